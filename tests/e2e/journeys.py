#!/usr/bin/env python3
"""The user's journeys with the real mizuka in a real X server.

    journeys.py PROGRAM JOURNEY...    (or "all")

Each journey gets a fresh folder with a copy of the program and its own Xvfb.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xharness as xh  # noqa: E402
from mizukaui import (  # noqa: E402
    FIRST_EDIT, FIXED_BUTTONS, MAIN, PAGE, PAGE_KEYS, PERSON, SCRIPT_BUTTONS, SECTIONS, SITES,
    centre, close_main, copy, copy_after_key, enter, expected, message_box, open_settings,
    paste_into_edit, popup, profile_sections, stacking, start, start_as)
from xharness import Failure, check, cp932_file, ini_text, poll  # noqa: E402


# ---- the journeys ------------------------------------------------------------------------


def first_start(s):
    """First start with no files: the main bar appears; nothing is written."""
    main = start(s)
    check(s.title(main) == "Mizuka!", f"main bar titled {s.title(main)!r}")
    check(s.geometry(main) == (141, 106, 830, 61), f"main bar at {s.geometry(main)}")
    check('"mizuka"' in s.prop(main, "WM_CLASS").lower(), s.prop(main, "WM_CLASS"))
    # Given right after the first frame.
    poll("the main bar's 16 x 16 icon", lambda: "Icon (16 x 16)" in s.prop(main, "_NET_WM_ICON"))
    # The settings window shows the defaults, which the buttons copy.
    copy(s, main, "〒", "郵便番号")
    copy(s, main, "Email(E)", "E-mail1@E-mail2")
    settings = open_settings(s, main)
    check(s.title(settings) == "データ設定", f"settings window titled {s.title(settings)!r}")
    check(s.geometry(settings)[:2] == (206, 152), f"settings window at {s.geometry(settings)}")
    close_main(s, main)
    check(s.files() == ["mizuka"], f"files after the first run: {s.files()}")


def copy_button(s):
    """A profile with only a telephone number: a mouse click on "電話(&T)" puts it on the
    clipboard."""
    cp932_file(s.path("mizuka.INI"), "[連絡]\r\nTelpo=03-1234-5678\r\n")
    main = start(s)
    copy(s, main, "電話(T)", "03-1234-5678")
    close_main(s, main)


def type_save_restart_copy(s):
    """Types the data into the settings window, saves with Alt+S, restarts and copies
    every group in every script."""
    main = start(s)
    settings = open_settings(s, main)
    # It opens on the last page, "会社"; Ctrl+Tab goes round to the first.
    for page, section in enumerate(SECTIONS):
        s.key("ctrl+Tab")
        s.click(settings, *FIRST_EDIT[page])
        for i, key in enumerate(PAGE_KEYS[section]):
            if i:
                s.key("Tab")
            if key:
                enter(s, PERSON[section][key])
    # Typed text is copied at once, before any save.
    copy(s, main, "会社名", PERSON["会社"]["Panynam"])
    copy(s, main, "Email", PERSON["連絡"]["Emai1"])
    s.focus(settings)
    s.key("alt+s")
    ini = s.path("mizuka.INI")
    poll("the profile to be saved", lambda: os.path.exists(ini))
    s.focus(settings)
    s.key("alt+c")
    s.gone(settings)
    close_main(s, main)

    data = open(ini, "rb").read()
    check(b"\n" not in data.replace(b"\r\n", b""), "the profile has line ends other than CR LF")
    text = data.decode("cp932")
    for section in SECTIONS:
        check(f"[{section}]\r\n" in text, f"section {section} missing from\n{text}")
        for key, value in PERSON[section].items():
            check(f"{key}={value}\r\n" in text, f"{section}/{key}={value} missing from\n{text}")

    main = start(s)
    for mode in (1, 2, 3):
        for button in SCRIPT_BUTTONS + FIXED_BUTTONS:
            copy(s, main, button, expected(mode, button))
        s.click(main, *MAIN["script"])
    copy(s, main, "〒", PERSON["全角"]["Postn"])  # three clicks went round to 全角
    close_main(s, main)


def windows_files(s):
    """Brings a profile and a password file made on Windows (code page 932, CR LF,
    comments, spacing) and copies from them; nothing is rewritten."""
    person = {k: dict(v) for k, v in PERSON.items()}
    person["連絡"]["Pfile"] = "Passwords.dat"
    profile = ("; Windows で作ったプロファイル\n" + ini_text(profile_sections(person))
               .replace("Todou=東京都", "Todou = 東京都").replace("[会社]", "[ 会社 ]"))
    written = cp932_file(s.path("mizuka.INI"), profile)
    passwords = cp932_file(s.path("Passwords.dat"), ini_text(SITES))
    main = start(s)
    for mode, button in [(1, "都道府県"), (1, "全住所"), (1, "名前"), (1, "その他"),
                         (1, "課名"), (1, "Email(E)")]:
        copy(s, main, button, expected(mode, button, person))
    s.click(main, *MAIN["script"])
    s.click(main, *MAIN["script"])
    copy(s, main, "ﾏﾝｼｮﾝ名", person["ｶﾀｶﾅ"]["Mansh"])
    # A Japanese site name, pasted into the combo box, finds its entry.
    s.click(main, *MAIN["combo"])
    s.focus(main)
    paste_into_edit(s, "みずか銀行")
    s.key("alt+g")
    copy_after_key(s, main, "id", "ヤマダ&ハナコ")
    copy(s, main, "pd", "銀行の暗証")
    close_main(s, main)
    check(open(s.path("mizuka.INI"), "rb").read() == written, "the profile was rewritten")
    check(open(s.path("Passwords.dat"), "rb").read() == passwords, "the password file changed")
    check(s.files() == sorted(["mizuka", "mizuka.INI", "Passwords.dat"]), f"files: {s.files()}")


def lookup_and_copy(s):
    """Pastes an address, presses Get!, copies ID and password (marked secret); a miss
    shows its message and keeps what was found."""
    cp932_file(s.path("mizuka.INI"), ini_text(profile_sections()))
    cp932_file(s.path("pass.txt"), ini_text(SITES))
    main = start(s)
    copy(s, main, "id", "Id")  # before any lookup
    s.click(main, *MAIN["combo"])
    s.focus(main)
    paste_into_edit(s, "https://www.example.com/login?next=%2Fhome")
    s.click(main, *MAIN["Get!"])
    copy(s, main, "id", "hanako(1)")
    check("x-kde-passwordManagerHint" not in s.targets(), "the ID copy is marked secret")
    copy(s, main, "pd", "s3cr&t pass")
    targets = s.targets()
    check("x-kde-passwordManagerHint" in targets, f"password copy not marked secret: {targets}")
    hint = s.clipboard("x-kde-passwordManagerHint")
    check(hint == "secret", f"x-kde-passwordManagerHint is {hint!r}")

    # An entry without a password keeps the one held; Alt+I copies the new ID.
    s.focus(main)
    s.click(main, *MAIN["combo"])
    s.key("ctrl+a")
    s.type("nopass")
    s.key("alt+g")
    s.set_clipboard("-")
    s.key("alt+i")
    s.wait_clipboard("only-id", "the copy by Alt+I")
    copy(s, main, "pd", "s3cr&t pass")

    # A miss: the message box names the text; ID and password stay.
    s.click(main, *MAIN["combo"])
    s.key("ctrl+a")
    s.type("nowhere.invalid")
    s.key("alt+g")
    box = message_box(s, [main])
    check(s.title(box) == "確認", f"not-found box titled {s.title(box)!r}")
    s.key("Return")
    s.gone(box)
    copy(s, main, "id", "only-id")
    copy(s, main, "pd", "s3cr&t pass")
    close_main(s, main)


def open_site(s):
    """The picture button hands the site's "other" value to xdg-open as one argument."""
    cp932_file(s.path("mizuka.INI"), ini_text(profile_sections()))
    cp932_file(s.path("pass.txt"), ini_text(SITES))
    record = os.path.join(s.aux, "xdg-open.args")
    s.fake_tool("xdg-open", f'#!/bin/sh\nprintf "%s\\0" "$@" > "{record}.part"\n'
                            f'mv "{record}.part" "{record}"\n')
    main = start(s)
    s.click(main, *MAIN["combo"])
    s.focus(main)
    paste_into_edit(s, "example.com")
    s.click(main, *MAIN["open"])
    poll("xdg-open to be run", lambda: os.path.exists(record))
    args = open(record, "rb").read().split(b"\0")[:-1]
    want = dict(SITES[1][1])["other"].encode()
    check(args == [want], f"xdg-open got {args!r}")
    check(not os.path.exists(s.path("HACKED")) and not os.path.exists(os.path.join(s.aux, "HACKED")),
          "part of the value was run by a shell")
    copy(s, main, "id", "hanako(1)")  # the open also looked the site up
    close_main(s, main)


def failing_save(s):
    """Saving over a file that cannot be written shows the error box, keeps the file as it
    was, and the program carries on."""
    ini = s.path("mizuka.INI")
    before = cp932_file(ini, ini_text(profile_sections()))
    if s.make_immutable(ini):
        reason = "immutable"
    else:
        # The file system has no immutable flag: a folder in the file's place cannot be
        # replaced by a file either.
        os.remove(ini)
        os.mkdir(ini)
        before = None
        reason = "a folder"
    main = start(s)
    settings = open_settings(s, main)
    s.click(settings, *FIRST_EDIT[4])
    enter(s, "変更した会社")
    s.key("alt+s")
    box = message_box(s, [main, settings])
    # The standard error box is captioned with the application's title.
    check(s.title(box) == "mizuka", f"error box ({reason}) titled {s.title(box)!r}")
    s.key("Return")
    s.gone(box)
    # The program carries on: the typed text is still there and is copied.
    copy(s, main, "会社名", "変更した会社")
    close_main(s, main)
    if before is not None:
        check(open(ini, "rb").read() == before, "the unwritable profile changed")
    check(s.files() == ["mizuka", "mizuka.INI"], f"files left after the failed save: {s.files()}")


def close_with_settings_open(s):
    """Closing the main bar while the settings window is open, with unsaved typing, ends
    the program at once; the profile stays as it was."""
    ini = s.path("mizuka.INI")
    before = cp932_file(ini, ini_text(profile_sections()))
    main = start(s)
    settings = open_settings(s, main)
    s.click(settings, *FIRST_EDIT[4])
    enter(s, "保存しない会社")
    copy(s, main, "会社名", "保存しない会社")
    close_main(s, main)
    check(open(ini, "rb").read() == before, "the profile changed")
    check(s.files() == ["mizuka", "mizuka.INI"], f"files: {s.files()}")


def installed_copy(s):
    """A copy installed where its user cannot write (run as nobody when the test is root,
    who may write anywhere): the first save makes ~/.config/mizuka/mizuka.INI, private,
    and nothing beside the program; "~/" in the password-file path is the home; after a
    restart the saved values and the site are copied."""
    user = "nobody" if os.geteuid() == 0 else None
    home = os.path.join(s.aux, "home")
    os.mkdir(home, 0o755)
    sites = cp932_file(os.path.join(home, "sites.txt"), ini_text(SITES))
    os.chmod(os.path.join(home, "sites.txt"), 0o644)
    for folder in (s.root, s.aux):
        os.chmod(folder, 0o755)
    if user:
        import pwd
        account = pwd.getpwnam(user)
        for folder in (home, s.env["XDG_RUNTIME_DIR"]):
            os.chown(folder, account.pw_uid, account.pw_gid)
    os.chmod(s.dir, 0o555)
    s.env.update(HOME=home)
    s.env.pop("XDG_CONFIG_HOME", None)
    try:
        main = start_as(s, user)
        settings = open_settings(s, main)
        s.key("ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab")  # round to the page 連絡
        s.click(settings, *FIRST_EDIT[3])
        s.key(*["Tab"] * 6)  # to ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ
        enter(s, "~/sites.txt")
        s.key("ctrl+Tab")
        s.click(settings, *FIRST_EDIT[4])
        enter(s, "インストール商事")
        s.key("alt+s")
        ini = os.path.join(home, ".config", "mizuka", "mizuka.INI")
        poll("the profile to be saved in the configuration folder", lambda: os.path.exists(ini))
        close_main(s, main)
        check(s.files() == ["mizuka"], f"files beside the installed program: {s.files()}")
        for path, mode in [(os.path.dirname(ini), 0o700), (ini, 0o600)]:
            st = os.stat(path)
            check(st.st_mode & 0o777 == mode, f"{path} has mode {st.st_mode & 0o777:o}")
            if user:
                check(st.st_uid == account.pw_uid, f"{path} is not the user's")
        text = open(ini, "rb").read().decode("cp932")
        check("Panynam=インストール商事\r\n" in text and "Pfile=~/sites.txt\r\n" in text, text)

        main = start_as(s, user)
        copy(s, main, "会社名", "インストール商事")
        s.click(main, *MAIN["combo"])
        s.focus(main)
        paste_into_edit(s, "example.com")
        s.click(main, *MAIN["Get!"])
        copy(s, main, "id", "hanako(1)")
        close_main(s, main)
        check(open(os.path.join(home, "sites.txt"), "rb").read() == sites, "sites.txt changed")
    finally:
        os.chmod(s.dir, 0o755)



def second_start(s):
    """A second start on the same profile raises the first copy's main bar and ends with
    status 0 and one line on standard error; it loads and saves nothing, so the first copy's
    saves stand. A copy with another profile starts on its own, one on a hard link of the
    profile does not, and the socket that a killed copy leaves does not stop the next start."""
    ini = s.path("mizuka.INI")
    cp932_file(ini, ini_text(profile_sections()))
    main = start(s)
    settings = open_settings(s, main)
    s.click(settings, *FIRST_EDIT[4])
    enter(s, "First Co")
    s.key("alt+s")
    poll("the first save", lambda: "Panynam=First Co\r\n" in open(ini, "rb").read().decode("cp932"))
    order = stacking(s)
    check(order.index(settings) > order.index(main), "the settings window is not over the main bar")

    try:
        second = s.run([s.bin], check=False, timeout=xh.TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the second start did not end: it runs as a second copy") from None
    err = second.stderr.decode(errors="replace")
    check(second.returncode == 0, f"the second start ended with {second.returncode}: {err}")
    check(len(err.splitlines()) == 1 and "already running" in err and ini in err,
          f"the second start said {err!r}")
    poll("the main bar to be raised",
         lambda: stacking(s).index(main) > stacking(s).index(settings))
    check(s.windows(".") and s.app.poll() is None, "the first copy is gone")

    # The first copy goes on; its next save keeps its first one.
    s.focus(settings)
    s.click(settings, *FIRST_EDIT[4])
    s.key("Tab")
    enter(s, "Dept One")
    s.key("alt+s")
    poll("the second save", lambda: "Postnam=Dept One\r\n" in open(ini, "rb").read().decode("cp932"))
    check("Panynam=First Co\r\n" in open(ini, "rb").read().decode("cp932"), "the first save was undone")
    copy(s, main, "会社名", "First Co")

    # Another profile (a copy of the program elsewhere) is another copy, with its own window.
    other = os.path.join(s.aux, "other")
    os.mkdir(other)
    shutil.copy2(s.bin, os.path.join(other, "mizuka"))
    first = s.app
    s.app = None
    s.start(program=os.path.join(other, "mizuka"))
    other_main = s.window("^Mizuka!")
    close_main(s, other_main)
    s.app = first

    # The same file by another name (a hard link beside a copy of the program) is the same
    # profile, also after the saves above put a new file in the old one's place.
    linked = os.path.join(s.aux, "linked")
    os.mkdir(linked)
    shutil.copy2(s.bin, os.path.join(linked, "mizuka"))
    os.link(ini, os.path.join(linked, "mizuka.INI"))
    try:
        third = s.run([os.path.join(linked, "mizuka")], check=False, timeout=xh.TIMEOUT)
    except subprocess.TimeoutExpired:
        raise Failure("the start through a hard link runs as a second copy") from None
    err = third.stderr.decode(errors="replace")
    check(third.returncode == 0 and "already running" in err,
          f"the start through a hard link ended with {third.returncode}: {err!r}")

    # Killed, the first copy leaves its socket; the next start starts all the same.
    s.app.kill()
    s.wait_exit()
    main = start(s)
    copy(s, main, "部署名", "Dept One")
    close_main(s, main)



def copy_in_form(s):
    """A copy button's context menu, opened with the right mouse button, the Menu key and
    Shift+F10, copies the item in the form chosen by its letter; left clicks and the script
    stay as they were."""
    cp932_file(s.path("mizuka.INI"), ini_text(profile_sections()))
    main = start(s)
    known = set(s.windows("."))
    s.click(main, *MAIN["script"])  # 振り
    s.set_clipboard("-")
    s.click(main, *MAIN["名前"], button=3)
    menu = popup(s, known)
    s.key("k")
    s.wait_clipboard("ヤマダハナコ", "全角カタカナ of 名前 in 振り")
    s.gone(menu)
    # The open menu took the letter: 携帯(K) was not clicked by it.
    time.sleep(0.3)
    check(s.clipboard() == "ヤマダハナコ", f"after the menu the clipboard holds {s.clipboard()!r}")
    # The keyboard: the Menu key and Shift+F10 on the button that has the focus.
    copy(s, main, "電話(T)", PERSON["連絡"]["Telpo"])  # the click gives it the focus
    s.focus(main)
    s.key("Menu")
    menu = popup(s, known)
    s.key("b")
    s.wait_clipboard("0300001234", "ハイフンなし of 電話 by the Menu key")
    s.gone(menu)
    s.key("shift+F10")
    menu = popup(s, known)
    s.key("z")
    s.wait_clipboard("０３－００００－１２３４", "全角 of 電話 by Shift+F10")
    s.gone(menu)
    # Left clicks copy the items as they are, in the script still chosen.
    copy(s, main, "電話(T)", PERSON["連絡"]["Telpo"])
    copy(s, main, "名前", PERSON["ふりがな"]["Seinm"] + PERSON["ふりがな"]["Namem"])
    close_main(s, main)


# ローマ字 氏 on the page ふりがな: in the group な　ま　え, which starts 152 down the page.
ROMAJI_SEINAME = centre(72, 152 + 45, 81, 20, PAGE)


def own_romaji(s):
    """The owner's spelling of a name its kana cannot tell, typed into ローマ字 氏 and saved
    in capitals, is what the ローマ字 entries copy, before and after a restart; a telephone
    number written with parentheses is offered in its parts."""
    person = {k: dict(v) for k, v in PERSON.items()}
    person["ふりがな"].update(Seinm="まつうら", Namem="ゆうこ")
    person["連絡"]["Telpo"] = "03(0000)1234"
    cp932_file(s.path("mizuka.INI"), ini_text(profile_sections(person)))
    main = start(s)
    settings = open_settings(s, main)
    s.key("ctrl+Tab", "ctrl+Tab")  # from 会社 round to ふりがな
    s.click(settings, *ROMAJI_SEINAME)
    enter(s, "matsuura")
    s.key("alt+s")
    ini = s.path("mizuka.INI")
    poll("the spelling to be saved",
         lambda: "[ローマ字]\r\nSeinm=MATSUURA\r\n" in open(ini, "rb").read().decode("cp932"))
    s.focus(main)
    known = set(s.windows("."))
    for button, letter, want in [("名前", "r", "MATSUURA YUKO"), ("電話(T)", "2", "0000")]:
        s.set_clipboard("-")
        s.click(main, *MAIN[button], button=3)
        menu = popup(s, known)
        s.key(letter)
        s.wait_clipboard(want, f"the entry {letter} of {button}")
        s.gone(menu)
    # A left click copies the number as it is and gives the button the focus.
    copy(s, main, "電話(T)", "03(0000)1234")
    s.key("shift+F10")
    menu = popup(s, known)
    s.key("b")
    s.wait_clipboard("0300001234", "ハイフンなし of 電話")
    s.gone(menu)
    close_main(s, main)

    main = start(s)
    known = set(s.windows("."))
    s.click(main, *MAIN["氏"], button=3)
    menu = popup(s, known)
    s.key("r")
    s.wait_clipboard("MATSUURA", "ローマ字 of 氏 after a restart")
    s.gone(menu)
    close_main(s, main)


def scaled_twice(s):
    """On a screen scaled by 2 the main bar grows as a whole: the window doubles and each
    button sits at twice its place."""
    cp932_file(s.path("mizuka.INI"), ini_text(profile_sections()))
    s.start(env={"QT_SCALE_FACTOR": "2"})
    main = s.window("^Mizuka!")
    check(s.geometry(main) == (282, 212, 1660, 122), f"scaled main bar at {s.geometry(main)}")
    for button in ["都道府県", "ﾌﾟﾛﾊﾞｲﾀﾞ", "E-mail"]:
        x, y = MAIN[button]
        s.click(main, 2 * x, 2 * y)
        s.wait_clipboard(expected(1, button), f"the copy of {button} at scale 2")
    close_main(s, main)


scaled_twice.screen = "1920x1080"  # room for the doubled bar at its doubled place


JOURNEYS = {f.__name__: f for f in [first_start, copy_button, type_save_restart_copy, windows_files,
                                    lookup_and_copy, open_site, failing_save,
                                    close_with_settings_open, copy_in_form, scaled_twice,
                                    installed_copy, second_start, own_romaji]}


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        print("journeys:", " ".join(JOURNEYS))
        return 2
    exe, names = argv[1], argv[2:]
    if names == ["all"]:
        names = list(JOURNEYS)
    failed = 0
    for name in names:
        began = time.monotonic()
        journey = JOURNEYS[name]
        with xh.Session(exe, name, getattr(journey, "screen", "1280x800")) as s:
            try:
                journey(s)
                print(f"PASS {name} ({time.monotonic() - began:.1f} s)")
            except Failure as e:
                failed += 1
                print(f"FAIL {name}: {e}")
                shot = os.path.join(s.aux, "failure.png")
                if s.run(["import", "-window", "root", shot], check=False).returncode == 0:
                    print(f"screen at the failure: {shot}")
                log = s.log()
                if log.strip():
                    print("mizuka's output:\n" + log)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
