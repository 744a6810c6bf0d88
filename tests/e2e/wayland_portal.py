#!/usr/bin/env python3
"""A fill on KDE's Wayland through the real desktop portal: kwin_wayland's virtual back end
(no display needed), a private session bus on which xdg-desktop-portal starts with its KDE
back end (which opens a keyboard session without asking), mizuka native on Wayland, and
Chromium native on Wayland (--ozone-platform=wayland) showing the form, read back through
DevTools. `mizuka --fill 会員登録` fills the form through the portal's keys and the
compositor's data-control clipboard; every key the page saw was let go, in the order of a
paste (Ctrl, V, V up, Ctrl up), none repeated; the user's clipboard is given back.

    wayland_portal.py PROGRAM fill|xwayland

xwayland: Mizuka on KWin's XWayland, the form native on Wayland (see xwayland_journey).

Exits 77 (skipped) where kwin-wayland, xdg-desktop-portal(-kde), qtwayland5 (its Qt 5
plugin), Chromium or wl-clipboard is missing.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fill  # noqa: E402
import fillharness as fh  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, poll  # noqa: E402

SKIP = 77
SOCKET = "mizuka-kwin"
KWIN = "/usr/bin/kwin_wayland"
PORTAL = "/usr/libexec/xdg-desktop-portal"
PORTAL_KDE = glob.glob("/usr/lib/*/libexec/xdg-desktop-portal-kde")
QT5_WAYLAND = glob.glob("/usr/lib/*/qt5/plugins/platforms/libqwayland-generic.so")
QT6_WAYLAND = glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so")
LOADER = "/lib64/ld-linux-x86-64.so.2"
MIZUKA, CHROMIUM = "jp.mizuka.Mizuka", "chromium"

# Every key event the page sees, with its repeat flag.
KEY_LOG = """
window.keyLog = [];
for (const type of ['keydown', 'keyup'])
  addEventListener(type, e => keyLog.push([type, e.key, e.repeat]), true);
"""


def missing():
    found = {"kwin-wayland": os.path.exists(KWIN), "xdg-desktop-portal": os.path.exists(PORTAL),
             "xdg-desktop-portal-kde": bool(PORTAL_KDE), "qtwayland5": bool(QT5_WAYLAND),
             "qt6-wayland": bool(QT6_WAYLAND), "chromium": bool(shutil.which("chromium")),
             "wl-clipboard": bool(shutil.which("wl-paste")),
             "dbus": bool(shutil.which("dbus-daemon"))}
    return [name for name, ok in found.items() if not ok]


class KdeSession(fh.FillSession):
    """KWin without a display, a session bus whose services see it, the form's server."""

    def __init__(self, exe, xwayland=False):
        self.xwayland = xwayland
        xh.Session.__init__(self, exe, "wayland-portal")
        # The bus has the compositor's variables: the portal and its back end are started
        # by it, with its environment. KWin on it says which windows it has.
        xh.start_session_bus(self)
        self.start_kwin()
        self.start_server()

    def _start_x(self, size):
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_IM_MODULE", "XMODIFIERS",
                                 "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS")}
        runtime = os.path.join(self.aux, "runtime")
        os.mkdir(runtime, 0o700)
        self.env.update(HOME=self.aux, XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8", LC_ALL="C.UTF-8",
                        NO_AT_BRIDGE="1", QT_ACCESSIBILITY="0", WAYLAND_DISPLAY=SOCKET,
                        XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="KDE",
                        QT_QPA_PLATFORM="wayland")
        self.runtime = runtime

    def start_kwin(self):
        # Through the loader: the binary's file capability (CAP_SYS_RESOURCE) makes its
        # exec fail where that capability cannot be had (a container); KWin's own platform
        # plugin then needs to be told it is in KWin.
        env = dict(self.env, KWIN_FORCE_OWN_QPA="1")
        argv = [LOADER, KWIN, "--virtual", "--no-lockscreen", "--socket", SOCKET,
                "--width", "1024", "--height", "700"]
        # With XWayland, KWin says which X display it is by the program it starts there.
        x_display = os.path.join(self.aux, "x-display")
        if self.xwayland:
            say = os.path.join(self.aux, "say-display")
            with open(say, "w") as f:
                f.write(f'#!/bin/sh\necho "$DISPLAY" > {x_display}.new && mv {x_display}.new {x_display}\n')
            os.chmod(say, 0o755)
            argv += ["--xwayland", say]
        kwin = self._spawn(argv, "kwin.log", env)

        def up():
            if kwin.poll() is not None:
                raise Failure(f"kwin_wayland ended:\n{self.aux_log('kwin.log')}")
            return os.path.exists(os.path.join(self.runtime, SOCKET))
        poll("kwin_wayland's socket", up)
        if self.xwayland:
            poll("KWin's X display", lambda: os.path.exists(x_display))
            with open(x_display) as f:
                self.x_display = f.read().strip()

    def windows(self):
        """The resource class of each window KWin has, the active one first (none before
        KWin is on the bus), through a script of KWin's own (its print goes to KWin's
        log)."""
        self.scripts = getattr(self, "scripts", 0) + 1
        name = f"mizuka-probe-{self.scripts}"
        mark = f"{name}:"
        path = os.path.join(self.aux, name + ".js")
        with open(path, "w") as f:
            f.write("const all = workspace.clientList().filter(c => c !== workspace.activeClient);\n"
                    "const active = workspace.activeClient ? [workspace.activeClient] : [];\n"
                    f"print('{mark}' + active.concat(all).map(c => c.resourceClass).join(' '));\n")
        call = ["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting"]
        if self.run(call + ["org.kde.kwin.Scripting.loadScript", "string:" + path,
                            "string:" + name], check=False).returncode != 0:
            return []  # KWin is not on the bus yet
        self.run(call + ["org.kde.kwin.Scripting.start"])
        # Unloaded only once it has printed: on a loaded machine an unload right after the
        # start can come before the script has run, and nothing is printed.
        try:
            lines = poll("KWin's script", lambda: [line for line in self.aux_log("kwin.log").splitlines()
                                                   if mark in line])
        finally:
            self.run(call + ["org.kde.kwin.Scripting.unloadScript", "string:" + name], check=False)
        return lines[0].split(mark, 1)[1].split()

    def aux_log(self, name):
        try:
            with open(os.path.join(self.aux, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def start_chromium(self):
        profile = os.path.join(self.aux, "chromium")
        argv = ["chromium", f"--user-data-dir={profile}", "--no-first-run",
                "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                "--remote-debugging-port=0", "--remote-allow-origins=*",
                "--ozone-platform=wayland", "--window-size=900,600",
                "--disable-features=Translate,MediaRouter", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", self.url]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        self._spawn(argv, "chromium.log")
        port_file = os.path.join(profile, "DevToolsActivePort")
        port = poll("Chromium's DevTools port",
                    lambda: os.path.exists(port_file) and open(port_file).read().split("\n")[0])

        def page():
            import urllib.request
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as r:
                pages = [t for t in json.load(r) if t["type"] == "page" and
                         t["url"].startswith(self.url)]
            return pages[0]["webSocketDebuggerUrl"] if pages else None
        self.page = fh.DevTools(poll("the form's page in Chromium", page))
        poll("the form loaded with the focus", lambda: self.page.evaluate(
            "document.readyState == 'complete' && document.activeElement.id == 'name' && "
            "document.hasFocus()"))

    def paste(self):
        res = subprocess.run(["wl-paste", "--no-newline"], env=self.env, capture_output=True,
                             timeout=xh.TIMEOUT)
        return res.stdout.decode(errors="replace") if res.returncode == 0 else None


def journey(s):
    fill.profile(s)
    s.start()
    # A later start hands its request over once the running copy listens.
    poll("mizuka listening", lambda: glob.glob(os.path.join(s.runtime, "mizuka-*")))
    poll("Mizuka's window", lambda: MIZUKA in s.windows())
    # The browser opens last and has the focus, as after the user clicked into the form.
    s.start_chromium()
    poll("the browser active", lambda: s.windows()[:1] == [CHROMIUM])
    copy = s._spawn(["wl-copy", "--foreground", "ユーザーの文"], "wl-copy.log")
    poll("the user's clipboard", lambda: s.paste() == "ユーザーの文")
    s.page.evaluate(KEY_LOG)
    began = time.monotonic()
    done = s.run([s.bin, "--fill", "会員登録"], check=False)
    check(done.returncode == 0, f"--fill ended with {done.returncode}: {done.stderr!r}")
    want = fill.registration()
    try:
        poll("the form filled", lambda: s.field_values() == want, timeout=20)
    except Failure:
        focus = s.page.evaluate("document.hasFocus()")
        raise Failure(f"the form holds {s.field_values()}, not {want} "
                      f"(the page has the focus: {focus})") from None
    print(f"filled in {time.monotonic() - began:.1f} s")
    poll("the user's clipboard given back", lambda: s.paste() == "ユーザーの文")
    keys = s.page.evaluate("JSON.stringify(keyLog)")
    log = json.loads(keys)
    check(not any(repeat for _, _, repeat in log), f"a key repeated: {log}")
    held = set()
    for kind, key, _ in log:
        if kind == "keydown":
            check(key not in held, f"{key} pressed twice without a release: {log}")
            held.add(key)
        else:
            held.discard(key)
    check(not held, f"left pressed: {sorted(held)} in {log}")
    pastes = [k for k, (kind, key, _) in enumerate(log) if kind == "keydown" and key == "v"]
    check(len(pastes) == 6, f"{len(pastes)} pastes: {log}")
    for k in pastes:
        got = [(kind, key) for kind, key, _ in log[k - 1:k + 3]]
        check(got == [("keydown", "Control"), ("keydown", "v"), ("keyup", "v"),
                      ("keyup", "Control")], f"a paste's keys came as {got}")
    copy.terminate()


def xwayland_journey(s):
    """Mizuka on XWayland, the form a Wayland window it cannot see: `mizuka --fill` goes
    step by step and says why, types nothing, and its first item reaches the Wayland
    clipboard through data control although the form has the focus."""
    fill.profile(s)
    s.start(env={"DISPLAY": s.x_display, "QT_QPA_PLATFORM": "xcb"})
    poll("mizuka listening", lambda: glob.glob(os.path.join(s.runtime, "mizuka-*")))
    poll("Mizuka's window", lambda: MIZUKA in s.windows() or "mizuka" in s.windows())
    s.start_chromium()
    poll("the browser active", lambda: s.windows()[:1] == [CHROMIUM])
    copy = s._spawn(["wl-copy", "--foreground", "ユーザーの文"], "wl-copy.log")
    poll("the user's clipboard", lambda: s.paste() == "ユーザーの文")
    s.page.evaluate(KEY_LOG)
    done = s.run([s.bin, "--fill", "会員登録"], check=False)
    check(done.returncode == 0, f"--fill ended with {done.returncode}: {done.stderr!r}")
    first = fill.registration()[0]
    poll("the first item on the clipboard", lambda: s.paste() == first)
    time.sleep(0.3)
    check(s.field_values() == [""] * len(fh.FORM_FIELDS), f"typed: {s.field_values()}")
    check(s.page.evaluate("keyLog.length") == 0, "keys were sent")
    check(s.page.evaluate("document.hasFocus()"), "the browser lost the focus")
    copy.terminate()


JOURNEYS = {"fill": (journey, False), "xwayland": (xwayland_journey, True)}


def main(argv):
    exe, name = argv[1], argv[2]
    gone = missing()
    if gone:
        print(f"SKIP: not installed: {', '.join(gone)}")
        return SKIP
    run, xwayland = JOURNEYS[name]
    return xh.run_journey(f"wayland_portal {name}", lambda: KdeSession(exe, xwayland), run,
                          logs=tuple((log, lambda s, log=log: s.aux_log(log)[-3000:])
                                     for log in ("kwin.log", "chromium.log")))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
