#!/usr/bin/env python3
"""The browser fill as a user meets it: headful Chromium under openbox with fcitx5 on, the
Mizuka extension loaded unpacked and its host's manifest in the browser's profile folder,
pointing at the host in a portable copy of Mizuka with the test profile and password file.
Each local form (tests/e2e/forms) is filled by one action and read back over DevTools:
every field must hold what the form's expected.json says, no field anything else, and the
panel's undo must give every field back what it held.

    browser_fill.py MIZUKA HOST EXTENSION JOURNEY

JOURNEY is `forms` (every form in one browser: the keyboard command, once the toolbar
button; the logins on their sites' hosts and on a look-alike host) or `handoff` (Mizuka
running: `mizuka --fill` with the browser focused hands the fill to the extension).

Exits 77 (skipped) where a tool is missing.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import browser_harness as bh  # noqa: E402
import fillharness as fh  # noqa: E402
import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import check, poll  # noqa: E402

# What the user pasted into a form before the fill, which the fill leaves alone.
PASTED = {"selects": {"#tel": "090-0000-0000"}}

# Every form once, in one browser; how the fill is started; on which host.
FORMS = [
    ("shop", "command", bh.FORMS_HOST),
    ("bank", "command", bh.FORMS_HOST),
    ("municipal", "toolbar", bh.FORMS_HOST),
    ("postal_lookup", "command", bh.FORMS_HOST),
    ("composition", "command", bh.FORMS_HOST),
    ("blur_convert", "command", bh.FORMS_HOST),
    ("controlled", "command", bh.FORMS_HOST),
    ("no_paste", "command", bh.FORMS_HOST),
    ("auto_advance", "command", bh.FORMS_HOST),
    ("selects", "command", bh.FORMS_HOST),
    ("bank_login", "command", bh.BANK_HOST),
    ("login", "command", bh.LOGIN_HOST),
    ("login", "command", bh.LOOKALIKE_HOST),
]


def starter(s, c, how):
    """The action that starts the fill."""
    def start():
        if how == "command":
            c.command()
        elif how == "toolbar":
            c.toolbar_button()
        elif how == "handoff":
            s.hand_off(c)
    return start


def composing(s, c):
    """The composition form's own script, typed into with the input method as a person
    does: the reading appears in フリガナ. A fill, which composes nothing, gets none."""
    c.open(s.url("composition"))
    x, y = json.loads(c.evaluate("JSON.stringify((r => [r.x + r.width / 2, r.y + r.height / 2])"
                                 "(document.getElementById('sei').getBoundingClientRect()))"))
    c.click_css(x, y)
    poll("fcitx5 on in the form", lambda: s.im_state() == "2")
    s.type("yamada")
    s.key("Return")
    poll("the page's reading of the typed name", lambda: c.evaluate(
        "document.getElementById('sei_kana').value") == "ヤマダ")


def forms(s):
    c = bh.Chromium(s)
    poll("the extension's service worker", c.extension_loaded, timeout=20)
    composing(s, c)
    for form, how, host in FORMS:
        bh.fill_one(s, c, form, how, host, starter(s, c, how), PASTED.get(form))
    s.done()


def handoff(s):
    """Mizuka running beside the browser: --fill with the browser focused goes to the
    extension, which fills the shop form; no paste, nothing on the clipboard."""
    ui.start(s)
    c = bh.Chromium(s)
    poll("the extension's service worker", c.extension_loaded, timeout=20)
    # The connected extension's host finds the running Mizuka at once and tells it.
    poll("the host's line to Mizuka", s.host_linked, timeout=20)
    s.set_clipboard("before")
    bh.fill_one(s, c, "shop", "handoff", bh.FORMS_HOST, starter(s, c, "handoff"))
    check(s.clipboard() == "before", f"the clipboard holds {s.clipboard()!r}")
    s.done()


JOURNEYS = {"forms": forms, "handoff": handoff}


def main(argv):
    if len(argv) != 5 or argv[4] not in JOURNEYS:
        print(__doc__, file=sys.stderr)
        return 2
    mizuka, host, extension, journey = argv[1:]
    missing = fh.missing_tools()
    if missing:
        return xh.run_journey(journey, None, None, missing)
    return xh.run_journey(
        f"browser_fill_{journey}",
        lambda: bh.BrowserSession(mizuka, host, extension, f"browser-{journey}"),
        JOURNEYS[journey], logs=(("chromium", lambda s: s.read_log("chromium.log")),))


if __name__ == "__main__":
    sys.exit(main(sys.argv))
