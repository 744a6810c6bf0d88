#!/usr/bin/env python3
"""A journey on native Wayland: weston (its X11 back end inside a private Xvfb, which gives
it a seat; the kiosk shell puts the main bar at the output's top-left corner), mizuka with
QT_QPA_PLATFORM=wayland and no X display, copy buttons clicked through weston, and wl-paste
reading what was copied: the text, and the secret mark of the password copy only.

    wayland.py PROGRAM

Exits 77 (skipped) where weston, wl-paste or Qt's Wayland plugin is missing.
"""

import glob
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, cp932_file, ini_text, poll  # noqa: E402

SKIP = 77
SOCKET = "mizuka-wayland"
HINT = "x-kde-passwordManagerHint"


def wayland_plugin():
    return glob.glob("/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so") or \
        glob.glob("/usr/lib/qt6/plugins/platforms/libqwayland-generic.so")


class WaylandSession(xh.Session):
    """Xvfb with weston in it; the program talks to weston only."""

    def start_weston(self):
        log = open(os.path.join(self.aux, "weston.log"), "ab")
        weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--shell=kiosk-shell.so", "--use-pixman",
             f"--socket={SOCKET}", "--width=1024", "--height=600", "--idle-time=0"],
            env=self.env, stdout=log, stderr=subprocess.STDOUT, preexec_fn=xh._child_setup)
        log.close()
        self.procs.append(weston)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], SOCKET)

        def up():
            if weston.poll() is not None:
                raise Failure(f"weston ended:\n{self.weston_log()}")
            return os.path.exists(socket) and self.output_window()
        self.output = poll("weston's output window", up)
        self.wayland_env = {k: v for k, v in self.env.items() if k != "DISPLAY"}
        self.wayland_env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")

    def weston_log(self):
        with open(os.path.join(self.aux, "weston.log"), "rb") as f:
            return f.read().decode(errors="replace")

    def output_window(self):
        tree = self.run(["xwininfo", "-root", "-tree"], check=False).stdout.decode()
        for line in tree.splitlines():
            if "Weston Compositor" in line:
                return int(line.split()[0], 16)
        return None

    def start(self, env=None):
        assert self.app is None or self.app.poll() is not None, "already running"
        self.stdout = open(os.path.join(self.aux, "mizuka.log"), "ab")
        self.app = subprocess.Popen([self.bin], cwd=self.dir, env=self.wayland_env,
                                    stdout=self.stdout, stderr=subprocess.STDOUT,
                                    preexec_fn=xh._child_setup)
        self.procs.append(self.app)
        return self.app

    def paste(self, *args):
        """What wl-paste gives, or None when the clipboard is empty or has no such type."""
        res = subprocess.run(["wl-paste", "--no-newline", *args], env=self.wayland_env,
                             capture_output=True, timeout=xh.TIMEOUT)
        return res.stdout.decode(errors="replace") if res.returncode == 0 else None

    def click_button(self, button):
        """A click on a main-bar button, through weston's seat."""
        if self.app.poll() is not None:
            raise Failure(f"mizuka ended (code {self.app.returncode}):\n{self.log()}")
        self.click(self.output, *ui.MAIN[button])

    def copied(self, button, want, what):
        """Clicks until wl-paste gives want: the first clicks may come before the window is
        mapped, and each click only copies."""
        seen = []

        def probe():
            self.click_button(button)
            time.sleep(0.1)
            seen.append(self.paste())
            return seen[-1] == want
        try:
            poll(f"wl-paste to give {what} {want!r}", probe, timeout=xh.TIMEOUT)
        except Failure as e:
            raise Failure(f"{e}; it gave {seen[-1] if seen else None!r}") from None


def journey(s):
    cp932_file(s.path("mizuka.INI"), ini_text(ui.profile_sections()))
    cp932_file(s.path("pass.txt"), ini_text(ui.SITES))
    s.start_weston()
    s.start()
    s.copied("〒", ui.PERSON["全角"]["Postn"], "the postal code")
    s.copied("会社名", ui.PERSON["会社"]["Panynam"], "the company name")
    check(HINT not in (s.paste("--list-types") or "").split(), "a profile copy is marked secret")

    # The lookup, typed through weston's keyboard.
    s.click_button("combo")
    s.type("mailbox")
    s.key("alt+g")
    s.copied("id", "mb-user", "the ID")
    check(HINT not in (s.paste("--list-types") or "").split(), "the ID copy is marked secret")
    s.copied("pd", "mb-pass", "the password")
    types = (s.paste("--list-types") or "").split()
    check(HINT in types, f"the password copy offers {types}, without {HINT}")
    hint = s.paste("--type", HINT)
    check(hint == "secret", f"{HINT} is {hint!r}")
    check("xcb" not in s.log(), f"mizuka did not run on Wayland:\n{s.log()}")
    s.app.terminate()
    s.wait_exit()


def main(argv):
    exe = argv[1]
    for tool in ("weston", "wl-paste", "Xvfb", "xdotool", "xwininfo"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return SKIP
    if not wayland_plugin():
        print("SKIP: Qt's Wayland platform plugin (qt6-wayland) is not installed")
        return SKIP
    return xh.run_journey("wayland", lambda: WaylandSession(exe, "wayland", "1024x600"), journey,
                          logs=(("weston", lambda s: s.weston_log()),))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
