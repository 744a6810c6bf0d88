#!/usr/bin/env python3
"""The same extension in Firefox ESR: a temporary HOME and profile (user.js lets an unsigned
extension in and keeps first-run pages and the network out), the extension named by its id
in the profile's extensions folder, the host's manifest in ~/.mozilla/native-messaging-hosts
pointing at the host in a portable copy of Mizuka. The shop form and the logins (on their
site's host and on a look-alike) are filled by the keyboard command under openbox with
fcitx5 on, and read back over WebDriver BiDi; the panel's undo, by the keyboard, must give
every field back what it held.

    browser_firefox.py MIZUKA HOST EXTENSION

Exits 77 (skipped) where a tool is missing, or while the extension or the host cannot fill
yet (the reason is printed).
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import browser_harness as bh  # noqa: E402
import fillharness as fh  # noqa: E402
import xharness as xh  # noqa: E402

FORMS = [
    ("shop", bh.FORMS_HOST),
    ("bank_login", bh.BANK_HOST),
    ("login", bh.LOGIN_HOST),
    ("login", bh.LOOKALIKE_HOST),
]


def firefox(s):
    c = bh.Firefox(s)
    for form, host in FORMS:
        bh.fill_one(s, c, form, "command", host, c.command)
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
    lacking = bh.extension_missing(extension) or bh.host_missing(host)
    if lacking:
        print(f"skipped: {lacking}", file=sys.stderr)
        return xh.SKIP
    return xh.run_journey(
        "browser_firefox",
        lambda: bh.BrowserSession(mizuka, host, extension, "browser-firefox"),
        firefox, logs=(("firefox", lambda s: s.read_log("firefox.log")),))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
