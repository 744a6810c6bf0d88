#!/usr/bin/env python3
"""A Japanese form with split fields, filled from the copy menu by real right-clicks and
pastes: headful Chromium under openbox, the form served from 127.0.0.1, its fields read
back through DevTools.

    form_fields.py PROGRAM

Exits 77 (skipped) where Chromium or openbox is missing, or the fill journeys' harness.
"""

import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, cp932_file, ini_text, poll  # noqa: E402

SKIP = 77

# The desktop with a browser comes from the fill journeys' harness; until that is in the
# tree, this journey is skipped.
try:
    import fillharness as fh  # noqa: E402
except ImportError:
    fh = None

# The fields as such forms have them: the postal code and the telephone number in parts
# whose length the browser enforces (a longer paste is cut), and a romaji field. The page's
# title and its first field's id are the ones the harness waits for.
FORM = """<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>会員登録</title></head>
<body><form onsubmit="return false">
<p>氏名 <input id="name" autofocus> セイ <input id="sei">
<p>〒 <input id="zip1" maxlength="3">－<input id="zip2" maxlength="4">
<p>電話 <input id="tel1" maxlength="5">－<input id="tel2" maxlength="4">－<input id="tel3" maxlength="4">
<p>ローマ字氏名 <input id="romaji" pattern="[A-Z]+ [A-Z]+">
</form></body></html>
"""


class FormSession(fh.FillSession if fh else object):
    """The fill journeys' desktop with this form and no input method: the menu's letters
    go to the menu, and every field is filled by pasting."""

    def start_fcitx(self):
        pass

    def page_html(self):
        return FORM

    def field(self, name):
        return self.page.evaluate(f"document.getElementById('{name}').value")


P = ui.PERSON
# Button, the entry's letter, the field, what it must hold.
STEPS = [
    ("名前", "s", "name", P["全角"]["Seinm"] + "\u3000" + P["全角"]["Namem"]),
    ("氏", "k", "sei", "ヤマダ"),  # the reading, with the switch at 全角
    ("〒", "1", "zip1", "123"),
    ("〒", "2", "zip2", "4567"),
    ("電話(T)", "1", "tel1", "03"),
    ("電話(T)", "2", "tel2", "0000"),
    ("電話(T)", "3", "tel3", "1234"),
    ("名前", "r", "romaji", "YAMADA HANAKO"),
]


def open_menu(s, main, button, known):
    """Right-clicks a copy button until its menu shows, as a person clicks again. A click
    that lands at once after the window manager has handed the focus back, with the pointer
    already resting on the button, can open no menu on an idle machine."""
    def shown():
        res = s.run(["xdotool", "search", "--onlyvisible", "--pid", str(s.app.pid)], check=False)
        new = [int(w) for w in res.stdout.split() if int(w) not in known]
        return new[0] if new else None
    for _ in range(5):
        s.activate(main)
        s.xdotool("mousemove", "--window", main, 1, 1)  # the pointer comes to the button
        s.click(main, *ui.MAIN[button], button=3)
        try:
            return poll("a menu", shown, timeout=2)
        except Failure:
            pass
    raise Failure(f"no copy menu opened on {button}")


def split_fields(s):
    cp932_file(s.path("mizuka.INI"), ini_text(ui.profile_sections()))
    browser = s.start_chromium()
    main = ui.start(s)
    known = set(s.windows("."))
    for button, letter, field, want in STEPS:
        menu = open_menu(s, main, button, known)
        s.key(letter)
        s.wait_clipboard(want, f"the entry {letter!r} of {button}")
        s.gone(menu)
        s.activate(browser)
        s.page.evaluate(f"document.getElementById('{field}').focus()")
        s.key("ctrl+v")
        poll(f"{field} to hold {want!r}", lambda: s.field(field) == want)
    values = s.field_values()
    check(values == [w for _, _, _, w in STEPS], f"the form holds {values}")
    romaji = s.field("romaji")
    check(re.fullmatch(r"[A-Z]+ [A-Z]+", romaji), f"romaji {romaji!r}")
    check(s.page.evaluate("document.getElementById('romaji').checkValidity()"),
          "the browser refuses the romaji")
    ui.close_main(s, main)


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if fh is None:
        print("skipped: tests/e2e/fillharness.py is not there", file=sys.stderr)
        return SKIP
    missing = [t for t in ("chromium", "openbox", "dbus-daemon", "xdotool", "xclip")
               if shutil.which(t) is None]
    return xh.run_journey("split_fields", lambda: FormSession(argv[1], "form_fields"),
                          split_fields, missing)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
