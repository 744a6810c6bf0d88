#!/usr/bin/env python3
"""The same extension in Firefox ESR: a temporary HOME and profile (user.js lets an unsigned
extension in and keeps first-run pages and the network out), the extension named by its id
in the profile's extensions folder, the host's manifest in ~/.mozilla/native-messaging-hosts
pointing at the host in a portable copy of Mizuka, which runs. The shop form and the logins
(on their site's host and on a look-alike) are filled by the keyboard command under openbox
with fcitx5 on, and read back over WebDriver BiDi; the panel's undo, by the keyboard, must
give every field back what it held. Then, after the browser was idle for longer than the
time Firefox gives an idle background (shortened here), `mizuka --fill` hands the fill of
the shop form to the extension: nothing is pasted.

    browser_firefox.py MIZUKA HOST EXTENSION

Exits 77 (skipped) where a tool is missing.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import browser_harness as bh  # noqa: E402
import fillharness as fh  # noqa: E402
import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import check, poll  # noqa: E402

FORMS = [
    ("shop", bh.FORMS_HOST),
    ("bank_login", bh.BANK_HOST),
    ("login", bh.LOGIN_HOST),
    ("login", bh.LOOKALIKE_HOST),
]


# Firefox ends an event page that has been idle this long (30 s unless told).
IDLE_MS = 1000


def firefox(s):
    ui.start(s)
    c = bh.Firefox(s, prefs={"extensions.background.idle.timeout": IDLE_MS})
    poll("the host's line to Mizuka", s.host_linked, timeout=20)
    host = s.host_pids()
    for form, host_name in FORMS:
        bh.fill_one(s, c, form, "command", host_name, c.command)

    # Idle: no event for the background for twice its timeout. The open port to the
    # host keeps it (an event page without one is ended and started again at its next
    # event, which the host's "start" is not), so the same host still holds the line.
    time.sleep(2 * IDLE_MS / 1000)
    check(s.host_pids() == host and s.host_linked(),
          f"the host {host} did not outlast the idle background: now {s.host_pids()}")
    s.set_clipboard("before")
    bh.fill_one(s, c, "shop", "handoff", bh.FORMS_HOST, lambda: s.hand_off(c))
    check(s.clipboard() == "before", f"the clipboard holds {s.clipboard()!r}")
    s.done()


def main(argv):
    if len(argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    mizuka, host, extension = argv[1:]
    missing = [t for t in fh.missing_tools() if t != "chromium"]
    if not shutil.which("firefox-esr"):
        missing.append("firefox-esr")
    if missing:
        return xh.run_journey("browser_firefox", None, None, missing)
    return xh.run_journey(
        "browser_firefox",
        lambda: bh.BrowserSession(mizuka, host, extension, "browser-firefox"),
        firefox, logs=(("firefox", lambda s: s.read_log("firefox.log")),))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
