#!/usr/bin/env python3
"""Fill sequences into a real form: headful Chromium under openbox with fcitx5 (anthy)
switched on, the form served from 127.0.0.1, its fields read back through DevTools.

    fill.py PROGRAM JOURNEY [copyq]   (fill_form, fill_abort, fill_command, fill_at_start,
                                       fill_shortcut, fill_shortcut_held)

With `copyq`, CopyQ runs in the session, reading every item the fill offers; at the end its
history must hold none of them.

Exits 77 (skipped) where Chromium, openbox or fcitx5 is missing.
"""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fillharness as fh  # noqa: E402
import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import check, cp932_file, ini_text, poll  # noqa: E402



def profile(s, sequences=None, shortcuts=None):
    sections = ui.profile_sections()
    if sequences:
        sections.append(("入力手順", sequences))
    if shortcuts:
        sections.append(("入力手順のショートカット", shortcuts))
    cp932_file(s.path("mizuka.INI"), ini_text(sections))


def run_from_menu(s, main, known, entry=1):
    """Right-click on 入力..., pick the menu's entry (1 = the first sequence)."""
    s.click(main, *ui.MAIN["入力..."], button=3)
    menu = ui.popup(s, known)
    s.key(*(["Down"] * entry), "Return")
    return menu


def start_all(s, sequences=None):
    profile(s, sequences)
    browser = s.start_chromium()
    main = ui.start(s)
    # The user works in the browser, then turns to Mizuka.
    s.activate(browser)
    check(s.im_state() == "2", f"fcitx5 is not on in the form (state {s.im_state()!r})")
    s.set_clipboard("before")
    s.activate(main)
    return browser, main


def registration():
    """The form's fields after 会員登録."""
    p = ui.PERSON
    want = [p["全角"]["Seinm"] + p["全角"]["Namem"], "ヤマダハナコ", "123-4567",
            "".join(p["全角"][k] for k in ("Todou", "Kushi", "Machi", "Mansh")),
            p["連絡"]["Telpo"], p["連絡"]["Emai1"] + "@" + p["連絡"]["Emai2"]]
    return want + [""] * (len(fh.FORM_FIELDS) - len(want))


def fill_form(s):
    """会員登録 from the 入力... menu: the focus goes back to the form, the six fields are
    filled with the input method on, and the clipboard holds what it held."""
    browser, main = start_all(s)
    run_from_menu(s, main, [main])
    poll("the form filled", lambda: s.field_values() == registration(), timeout=20)
    check(s.active_window() == browser, "the browser lost the focus")
    s.wait_clipboard("before", "the clipboard given back")
    # The input method was on all along: keys typed into the form become kana.
    s.page.evaluate("document.getElementById('fax').focus()")
    s.key("k", "a", "Return")
    poll("anthy's kana in the form", lambda: s.field_values()[-1] == "か")
    ui.close_main(s, main)


def fill_abort(s):
    """The focus moves to another window mid-sequence: the fill stops there, says so, and
    gives the clipboard back."""
    browser, main = start_all(s, [("途中", "名前:全角,{TAB},{WAIT=4000},電話")])
    run_from_menu(s, main, [main])
    name = ui.PERSON["全角"]["Seinm"] + ui.PERSON["全角"]["Namem"]
    poll("the first field filled", lambda: s.field_values()[0] == name, timeout=20)
    # During the pause. Not waited for: the message box may take the focus at once.
    s.xdotool("windowactivate", main)
    box = ui.message_box(s, [main])
    check(s.title(box) == "入力手順", f"the message box is titled {s.title(box)!r}")
    time.sleep(0.5)
    check(s.field_values()[1] == "", f"filled after the abort: {s.field_values()}")
    s.wait_clipboard("before", "the clipboard given back")
    s.key("Return")
    ui.close_main(s, main)


def fill_command(s):
    """`mizuka --fill 会員登録`, as a desktop shortcut runs it while the form has the focus:
    the running copy fills the form; a name it does not know is refused with a message."""
    browser, main = start_all(s)
    s.activate(browser)
    done = s.run([s.bin, "--fill", "会員登録"], check=False)
    check(done.returncode == 0, f"--fill ended with {done.returncode}: {done.stderr!r}")
    poll("the form filled", lambda: s.field_values() == registration(), timeout=20)
    s.wait_clipboard("before", "the clipboard given back")
    unknown = s.run([s.bin, "--fill", "無い手順"], check=False)
    check(unknown.returncode == 1 and "無い手順" in unknown.stderr.decode(),
          f"an unknown sequence gave {unknown.returncode}: {unknown.stderr!r}")
    box = ui.message_box(s, [main])
    check(s.title(box) == "入力手順", f"the message box is titled {s.title(box)!r}")
    s.key("Return")
    ui.close_main(s, main)


def fill_at_start(s):
    """The window active before the main bar came up is the one filled: once through
    `mizuka --fill 会員登録` with no copy running (a desktop shortcut pressed in the form),
    once from the 入力... menu of a copy just started while the form had the focus."""
    profile(s)
    browser = s.start_chromium()
    for how in ("--fill", "menu"):
        s.page.evaluate("document.querySelectorAll('input').forEach(i => i.value = '');"
                        "document.getElementById('name').focus()")
        s.activate(browser)
        s.set_clipboard("before")
        s.start(args=["--fill", "会員登録"] if how == "--fill" else [])
        main = s.window("^Mizuka!")
        if how == "menu":
            poll("the main bar active", lambda: s.active_window() == main)
            run_from_menu(s, main, [main])
        poll(f"the form filled ({how})", lambda: s.field_values() == registration(), timeout=20)
        check(s.active_window() == browser, f"the browser lost the focus ({how})")
        s.wait_clipboard("before", "the clipboard given back")
        ui.close_main(s, main)
        s.wait_exit()


def fill_shortcut(s):
    """Shortcuts in the profile: 会員登録 on Ctrl+Alt+J, which Mizuka takes for the whole
    desktop, so that the keys pressed in the form fill it; ログイン on Ctrl+Alt+Left, which
    the window manager holds: a message at the start."""
    profile(s, shortcuts=[("会員登録", "Ctrl+Alt+J"), ("ログイン", "Ctrl+Alt+Left")])
    browser = s.start_chromium()
    main = ui.start(s)
    box = ui.message_box(s, [main])
    check(s.title(box) == "入力手順", f"the message box is titled {s.title(box)!r}")
    # Qt's boxes give their text to no one on X11: the GUI test reads it; here the box
    # comes, and the other key still works.
    s.key("Return")
    s.activate(browser)
    s.set_clipboard("before")
    s.xdotool("key", "ctrl+alt+j")
    poll("the form filled", lambda: s.field_values() == registration(), timeout=20)
    check(s.active_window() == browser, "the browser lost the focus")
    s.wait_clipboard("before", "the clipboard given back")
    ui.close_main(s, main)


def fill_shortcut_held(s):
    """The shortcut held down for longer than the fill waits for let-go keys: the key
    repeats all that time, and the form is filled once, after the keys are let go, with
    no message."""
    profile(s, shortcuts=[("会員登録", "Ctrl+Alt+J")])
    browser = s.start_chromium()
    main = ui.start(s)
    s.activate(browser)
    s.set_clipboard("before")
    s.xdotool("keydown", "ctrl+alt+j")
    time.sleep(4.5)
    s.xdotool("keyup", "j", "alt", "ctrl")
    poll("the form filled", lambda: s.field_values() == registration(), timeout=20)
    s.wait_clipboard("before", "the clipboard given back")
    time.sleep(1)
    check(s.windows(".") == [main], f"windows besides the main bar: {s.windows('.')}")
    check(s.field_values() == registration(), f"filled again: {s.field_values()}")
    ui.close_main(s, main)


JOURNEYS = {f.__name__: f for f in (fill_form, fill_abort, fill_command, fill_at_start,
                                    fill_shortcut, fill_shortcut_held)}


def no_item_kept(s):
    """CopyQ's history holds nothing of the sequences' items."""
    p = ui.PERSON
    items = [p["全角"]["Seinm"] + p["全角"]["Namem"], "ヤマダハナコ", "123-4567",
             p["連絡"]["Telpo"], p["連絡"]["Emai1"] + "@" + p["連絡"]["Emai2"]]
    kept = s.copyq_items()
    for item in items:
        check(not any(item in k for k in kept), f"CopyQ keeps {item!r}: {kept}")


def main(argv):
    copyq = argv[3:] == ["copyq"]
    if len(argv) not in (3, 4) or argv[2] not in JOURNEYS or (len(argv) == 4 and not copyq):
        print(__doc__, file=sys.stderr)
        return 2
    missing = fh.missing_tools() + (["copyq"] if copyq and shutil.which("copyq") is None else [])

    def journey(s):
        JOURNEYS[argv[2]](s)
        if copyq:
            no_item_kept(s)
    return xh.run_journey(argv[2], lambda: fh.FillSession(argv[1], argv[2], copyq=copyq),
                          journey, missing)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
