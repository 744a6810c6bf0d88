#!/usr/bin/env python3
"""What the focused field is, as TFocusedField reads it from the accessibility bus in a
private D-Bus session: a bank's login form in headful Chromium under openbox, the focus moved
by DevTools, gives Text for the number and the ID and Password for the password, and
Unknown when asked about another program or once a window that exposes nothing has the
focus; a GTK 3 window's hidden entry and a Qt line edit in password mode are passwords too,
and their plain fields text; stopped, it says nothing.

Chromium exposes its objects only when the user asked for it: ACCESSIBILITY_ENABLED=1 (its
windows) and --force-renderer-accessibility (the pages), as a journey's browser does here.

    focused_field.py PROBE

PROBE is the focus_probe program. Exits 77 (skipped) where Chromium, openbox, dbus-daemon
or the accessibility bus is missing.
"""

import os
import select
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fillharness as fh  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, poll  # noqa: E402


FORM = """<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>会員登録</title></head>
<body><form onsubmit="return false">
<p><label>お客様番号 <input id="name" autofocus></label>
<p><label>ログインID <input id="login"></label>
<p><label>パスワード <input id="pw" type="password"></label>
</form></body></html>
"""


class FocusSession(fh.FillSession):
    def start_fcitx(self):
        pass

    def page_html(self):
        return FORM

    def chromium_flags(self):
        return ["--force-renderer-accessibility"]

    def focus(self, field):
        self.page.evaluate(f"document.getElementById('{field}').focus()")


class Talker:
    """A program that answers each line on its standard input with one line."""

    def __init__(self, s, argv, env):
        self.p = subprocess.Popen(argv, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, preexec_fn=xh._child_setup)
        s.procs.append(self.p)

    def read(self, may_end=False):
        if not select.select([self.p.stdout], [], [], xh.TIMEOUT)[0]:
            raise Failure(f"{self.p.args[0]} gave no answer")
        line = self.p.stdout.readline().decode().strip()
        if not line and not may_end:
            raise Failure(f"{self.p.args[0]} ended (code {self.p.poll()})")
        return line

    def say(self, line):
        self.p.stdin.write(line.encode() + b"\n")
        self.p.stdin.flush()
        return self.read()


def answer(probe, pid, want, what):
    seen = []

    def probe_once():
        seen.append(probe.say(f"ask {pid}"))
        return seen[-1] == want
    try:
        poll(f"{what} to be {want}", probe_once, timeout=xh.TIMEOUT / 2)
    except Failure as e:
        raise Failure(f"{e}; the answer is {seen[-1]}") from None


def gtk_window(s, env):
    """The GTK 3 window of gtk_fields.py and its id; None where GTK 3 cannot be used."""
    gtk = Talker(s, [sys.executable, os.path.join(os.path.dirname(__file__), "gtk_fields.py")],
                 env)
    if gtk.read(may_end=True) != "ready":
        print("GTK 3's introspection data is missing: the GTK entries were not checked")
        return None
    found = poll("the GTK window", lambda: s.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(gtk.p.pid), "--name", "gtk-fields"],
        check=False).stdout.split())
    return gtk, int(found[0])


def journey(s, probe_exe):
    s.env.pop("NO_AT_BRIDGE", None)
    s.env["ACCESSIBILITY_ENABLED"] = "1"
    browser = s.start_chromium()
    chromium = s.chromium.pid
    probe_env = dict(s.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    probe_env.pop("QT_ACCESSIBILITY", None)
    probe = Talker(s, [probe_exe], probe_env)
    check(probe.say("start") == "ok", "the probe did not start")
    mine = probe.p.pid

    # The registry tells Chromium of the listener a moment after the start: until then a
    # focus change is not sent, so the first one is made again until it is heard.
    def heard():
        s.focus("login")
        s.focus("pw")
        return probe.say(f"ask {chromium}") == "Password"
    poll("the first focus change in Chromium to be heard", heard)

    for field, kind in (("name", "Text"), ("pw", "Password"), ("login", "Text"),
                        ("pw", "Password")):
        s.focus(field)
        answer(probe, chromium, kind, f"Chromium's field {field}")
        check(probe.say("ask 0") == kind, f"with no program named, {field} is not {kind}")
        check(probe.say(f"ask {mine}") == "Unknown",
              f"another program's focus is said to be in Chromium's field {field}")

    # A window that exposes nothing takes the focus: Chromium's field no longer has it,
    # though Chromium sends no loss of the focus for it, only that its window went inactive.
    silent = gtk_window(s, dict(s.env, NO_AT_BRIDGE="1"))
    if silent:
        s.activate(silent[1])
        answer(probe, 0, "Unknown", "the focus in a window that exposes nothing")
        s.activate(browser)
        answer(probe, chromium, "Password", "Chromium's password field with its window back")
        silent[0].p.stdin.close()

    gtk = gtk_window(s, s.env)
    if gtk:
        gtk, window = gtk
        s.activate(window)
        for word, kind in (("password", "Password"), ("text", "Text")):
            gtk.say(word)
            answer(probe, gtk.p.pid, kind, f"the GTK {word} entry")
        check(probe.say(f"ask {chromium}") == "Unknown",
              "Chromium is said to have the focus after a GTK window took it")

    window = int(probe.say("show").split()[1])
    poll("the probe's window", lambda: b"IsViewable" in s.run(
        ["xwininfo", "-id", str(window)], check=False).stdout)
    s.activate(window)
    for word, kind in (("password", "Password"), ("text", "Text")):
        probe.say(f"focus {word}")
        answer(probe, mine, kind, f"the Qt {word} line edit")

    s.activate(browser)
    s.focus("pw")
    answer(probe, chromium, "Password", "Chromium's password field again")
    check(probe.say("stop") == "ok", "the probe did not stop")
    check(probe.say("ask 0") == "Unknown", "stopped, it still answers")
    gap, start = probe.say("gap").split()
    print(f"the probe's event loop was held up {gap} ms at most; the longest start took "
          f"{start} ms")


def main():
    probe_exe = sys.argv[1]
    missing = fh.missing_tools() + [t for t in ("/usr/libexec/at-spi-bus-launcher",)
                                    if not os.path.exists(t)]
    missing = [t for t in missing if t not in ("fcitx5",)]
    return xh.run_journey("focused_field", lambda: FocusSession(probe_exe, "focused_field"),
                          lambda s: journey(s, probe_exe), missing)


if __name__ == "__main__":
    sys.exit(main())
