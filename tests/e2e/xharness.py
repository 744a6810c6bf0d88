"""Drives the real mizuka in its own Xvfb server, the way a person at a desktop does.

No window manager runs: a window sits where the program puts it, and the harness does
the two things a window manager would do for the user: it gives a window the keyboard
focus and asks it to close (WM_DELETE_WINDOW). Input is real X input through xdotool;
the clipboard is the real X clipboard, read and written with xclip.

Every process started here is stopped by Session.close(), also when a check fails.
"""

import ctypes
import ctypes.util
import os
import resource
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = float(os.environ.get("MIZUKA_E2E_TIMEOUT", "15"))


class Failure(AssertionError):
    pass


def check(cond, message):
    if not cond:
        raise Failure(message)


_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _child_setup():
    """In each child: a session of its own (so it can be stopped with its children), and
    SIGTERM when the harness dies, even by SIGKILL, so nothing outlives a run."""
    os.setsid()
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def _raise_on_signal(signum, frame):
    raise SystemExit(f"stopped by signal {signum}")


for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_sig, _raise_on_signal)


def poll(what, probe, timeout=TIMEOUT, interval=0.02):
    """Calls probe() until it returns a true value; returns that value or fails."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)
        interval = min(interval * 1.5, 0.2)


def cp932_file(path, text):
    """Writes text as a file made on Windows: code page 932 bytes, CR LF line ends."""
    data = text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp932")
    with open(path, "wb") as f:
        f.write(data)
    return data


def ini_text(sections):
    """INI text from [(section, [(key, value), ...]), ...]."""
    lines = []
    for name, pairs in sections:
        lines.append(f"[{name}]")
        lines.extend(f"{k}={v}" for k, v in pairs)
        lines.append("")
    return "\n".join(lines)


# ---- WM_DELETE_WINDOW, as a window manager sends it ---------------------------------

class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_xlib = None


def _libx11():
    global _xlib
    if _xlib is None:
        lib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                   ctypes.c_long, ctypes.POINTER(_XEvent)]
        lib.XFlush.argtypes = [ctypes.c_void_p]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _xlib = lib
    return _xlib


def send_wm_delete(display, window):
    lib = _libx11()
    dpy = lib.XOpenDisplay(display.encode())
    if not dpy:
        raise Failure(f"cannot open X display {display}")
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = lib.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = lib.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        lib.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
        lib.XFlush(dpy)
    finally:
        lib.XCloseDisplay(dpy)


# ---- the session: one X server, one folder ------------------------------------------

def start_session_bus(session):
    """A private D-Bus session bus for the session's programs, ended with the session."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                            "--print-address=1"], env=session.env, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, preexec_fn=_child_setup)
    session.procs.append(bus)
    address = bus.stdout.readline().decode().strip()
    if not address:
        raise Failure("dbus-daemon gave no address")
    session.env["DBUS_SESSION_BUS_ADDRESS"] = address


def journey_displays():
    """The X displays a journey may take: those of MIZUKA_E2E_DISPLAYS ("200-299", so that
    suites side by side on one machine keep apart), or else the first free one."""
    displays = os.environ.get("MIZUKA_E2E_DISPLAYS", "").strip()
    if not displays:
        return [None]
    first, _, last = displays.partition("-")
    return list(range(int(first), int(last or first) + 1))


class Session:
    """One scenario: a fresh folder holding a copy of the program, and an X server."""

    def __init__(self, exe, name, size="1280x800"):
        self.exe = exe
        # The program's folder holds only what the program and the scenario put there;
        # the harness keeps its own files (log, runtime folder, fake tools) beside it.
        self.root = tempfile.mkdtemp(prefix=f"mizuka-e2e-{name}-")
        self.dir = os.path.join(self.root, "app")
        self.aux = os.path.join(self.root, "aux")
        os.mkdir(self.dir)
        os.mkdir(self.aux)
        self.bin = os.path.join(self.dir, "mizuka")
        shutil.copy2(exe, self.bin)
        self.procs = []
        self.immutable = []
        self.app = None
        self._start_x(size)

    def path(self, name):
        return os.path.join(self.dir, name)

    def _try_x(self, size, display):
        """Xvfb on `display` (None: the first free one); its number, or None when that
        display is taken."""
        r, w = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb"] + ([f":{display}"] if display is not None else []) +
            ["-displayfd", str(w), "-screen", "0", f"{size}x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=_child_setup)
        os.close(w)
        number = b""
        deadline = time.monotonic() + TIMEOUT
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or xvfb.poll() is not None:
                os.close(r)
                if xvfb.poll() is None:
                    xvfb.kill()
                return None
            if not select.select([r], [], [], 0.1)[0]:
                continue
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
        os.close(r)
        self.procs.append(xvfb)
        return number.decode().strip()

    def _start_x(self, size):
        for display in journey_displays():
            number = self._try_x(size, display)
            if number:
                break
        else:
            raise Failure("Xvfb did not start" + (
                f" on any display of MIZUKA_E2E_DISPLAYS={os.environ['MIZUKA_E2E_DISPLAYS']}"
                if os.environ.get("MIZUKA_E2E_DISPLAYS") else ""))
        self.display = ":" + number
        self.env = dict(os.environ)
        for var in ("WAYLAND_DISPLAY", "QT_IM_MODULE", "XMODIFIERS", "QT_SCALE_FACTOR",
                    "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI", "SESSION_MANAGER"):
            self.env.pop(var, None)
        runtime = os.path.join(self.aux, "runtime")
        os.mkdir(runtime, 0o700)
        self.env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", HOME=self.aux,
                        XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        NO_AT_BRIDGE="1", QT_ACCESSIBILITY="0")
        poll("the X server", lambda: self.run(["xdpyinfo"], check=False).returncode == 0)

    def run(self, argv, check=True, input=None, timeout=TIMEOUT):
        res = subprocess.run(argv, env=self.env, input=input, capture_output=True,
                             timeout=timeout)
        if check and res.returncode != 0:
            raise Failure(f"{' '.join(argv)} failed: {res.stderr.decode(errors='replace')}")
        return res

    def xdotool(self, *args):
        return self.run(["xdotool", *[str(a) for a in args]]).stdout.decode().strip()

    # -- the program --

    def fake_tool(self, name, script):
        """A stand-in for a desktop tool, found first on the program's PATH."""
        folder = os.path.join(self.aux, "bin")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(script)
        os.chmod(path, 0o755)
        self.env["PATH"] = folder + os.pathsep + self.env.get("PATH", "")
        return path

    def files(self):
        """The names in the program's folder."""
        return sorted(os.listdir(self.dir))

    def start(self, env=None, user=None, program=None, limits=None, args=()):
        """Starts the program (or another copy of it, in its own folder) with `args`, as
        `user` when given (the harness must then be root), under `limits` when given:
        {resource.RLIMIT_…: value for soft and hard, or (soft, hard)}."""
        assert self.app is None or self.app.poll() is not None, "already running"
        e = dict(self.env)
        e.update(env or {})
        if getattr(self, "stdout", None):
            self.stdout.close()
        self.stdout = open(os.path.join(self.aux, "mizuka.log"), "ab")
        program = program or self.bin
        def setup():
            _child_setup()
            for which, value in (limits or {}).items():
                resource.setrlimit(which, value if isinstance(value, tuple) else (value, value))
        self.app = subprocess.Popen([program, *args], cwd=os.path.dirname(program), env=e,
                                    stdout=self.stdout,
                                    stderr=subprocess.STDOUT, preexec_fn=setup,
                                    user=user)
        self.procs.append(self.app)
        return self.app

    def log(self):
        try:
            with open(os.path.join(self.aux, "mizuka.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def wait_exit(self, timeout=TIMEOUT):
        try:
            code = self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("mizuka did not end")
        return code

    # -- windows --

    def windows(self, name):
        """Visible windows of the running program whose title matches the regex name."""
        if self.app is None or self.app.poll() is not None:
            return []
        res = self.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.app.pid),
                        "--name", name], check=False)
        return [int(w) for w in res.stdout.split()]

    def window(self, name, timeout=TIMEOUT):
        def probe():
            if self.app.poll() is not None:
                raise Failure(f"mizuka ended (code {self.app.returncode}) before "
                              f"showing {name!r}:\n{self.log()}")
            found = self.windows(name)
            return found[0] if found else None
        return poll(f"window {name!r}", probe, timeout)

    def gone(self, window, timeout=TIMEOUT):
        def probe():
            if self.app.poll() is not None:
                return True
            res = self.run(["xwininfo", "-id", str(window)], check=False)
            return res.returncode != 0 or b"IsViewable" not in res.stdout
        poll(f"window {window} to close", probe, timeout)

    def geometry(self, window):
        out = self.run(["xwininfo", "-id", str(window)]).stdout.decode()
        vals = {}
        for line in out.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    vals[key] = int(line.split(":")[1])
        return (vals["Absolute upper-left X"], vals["Absolute upper-left Y"], vals["Width"],
                vals["Height"])

    def title(self, window):
        return self.xdotool("getwindowname", window)

    def prop(self, window, name):
        return self.run(["xprop", "-id", str(window), name]).stdout.decode().strip()

    def close_window(self, window):
        """What the title bar's close box does: WM_DELETE_WINDOW."""
        send_wm_delete(self.display, window)

    def focus(self, window):
        """What a window manager does when the user activates a window."""
        self.xdotool("windowfocus", "--sync", window)

    def click(self, window, x, y, button=1):
        self.xdotool("mousemove", "--window", window, x, y)
        self.xdotool("click", button)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "20", *keys)

    def type(self, text):
        self.xdotool("type", "--delay", "8", text)

    # -- clipboard --

    def clipboard(self, target="UTF8_STRING"):
        res = self.run(["xclip", "-o", "-selection", "clipboard", "-t", target], check=False)
        return res.stdout.decode(errors="replace") if res.returncode == 0 else None

    def targets(self):
        return (self.clipboard("TARGETS") or "").split()

    def wait_clipboard(self, expected, what="the clipboard"):
        seen = []

        def probe():
            seen.append(self.clipboard())
            return seen[-1] == expected
        try:
            poll(f"{what} to hold {expected!r}", probe, timeout=TIMEOUT / 2)
        except Failure as e:
            raise Failure(f"{e}; it holds {seen[-1]!r}") from None

    def set_clipboard(self, text):
        """Another program (xclip) takes the clipboard with text, as a copy elsewhere."""
        owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                                 env=self.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 preexec_fn=_child_setup)
        self.procs.append(owner)
        owner.stdin.write(text.encode())
        owner.stdin.close()
        poll("xclip to own the clipboard", lambda: self.clipboard() == text)
        self._reap()

    def paste(self, text):
        """Enters text as a person does with an input method or a copy: by pasting."""
        self.set_clipboard(text)
        self.key("ctrl+v")

    def _reap(self):
        self.procs = [p for p in self.procs if p.poll() is None]

    # -- files --

    def make_immutable(self, path):
        """Makes a file unwritable also for root; False where the file system cannot."""
        res = subprocess.run(["chattr", "+i", path], capture_output=True)
        if res.returncode != 0:
            return False
        self.immutable.append(path)
        return True

    def screenshot(self, window, out):
        self.run(["import", "-window", str(window), out])

    def close(self):
        for path in self.immutable:
            subprocess.run(["chattr", "-i", path], capture_output=True)
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        for p in self.procs:
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
        if getattr(self, "stdout", None):
            self.stdout.close()
        if os.environ.get("MIZUKA_E2E_KEEP"):
            print(f"kept {self.root}")
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


SKIP = 77


def run_journey(name, make_session, journey, missing=(), logs=()):
    """Runs one journey the way every script does: skipped (77) where a tool is missing;
    on a Failure, says what failed, keeps a picture of the screen as aux/failure.png (the
    folder stays with MIZUKA_E2E_KEEP=1) and prints mizuka's output and any other `logs`
    (name, function giving the text); the session is closed in every case. Gives the exit
    status."""
    if missing:
        print(f"skipped: {', '.join(missing)} missing", file=sys.stderr)
        return SKIP
    began = time.monotonic()
    s = make_session()
    try:
        journey(s)
    except Failure as e:
        print(f"FAIL {name}: {e}", file=sys.stderr)
        shot = os.path.join(s.aux, "failure.png")
        if s.run(["import", "-window", "root", shot], check=False).returncode == 0:
            print(f"screen at the failure: {shot}", file=sys.stderr)
        for who, text in (("mizuka", lambda session: session.log()),) + tuple(logs):
            output = text(s)
            if output.strip():
                print(f"--- {who}'s output ---\n{output}", file=sys.stderr)
        return 1
    finally:
        s.close()
    print(f"ok {name} ({time.monotonic() - began:.1f} s)")
    return 0
