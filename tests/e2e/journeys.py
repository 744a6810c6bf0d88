#!/usr/bin/env python3
"""The user's journeys with the real mizuka in a real X server.

    journeys.py MIZUKA_EXECUTABLE JOURNEY...    (or "all")

Each journey gets a fresh folder with a copy of the program and its own Xvfb.
"""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xharness as xh  # noqa: E402
from xharness import Failure, cp932_file, ini_text, poll  # noqa: E402

# ---- where things are: window coordinates of the main bar's buttons -----------------


def centre(left, top, width, height, parent=(0, 0)):
    return (parent[0] + left + width // 2, parent[1] + top + height // 2)


ADDRESS, NAME, CONTACT, COMPANY = (120, 0), (294, 0), (380, 0), (588, 0)
MAIN = {
    "Get!": centre(1, 2, 25, 17),
    "id": centre(30, 21, 87, 17),
    "pd": centre(29, 40, 88, 17),
    "open": centre(92, 0, 23, 17),
    "combo": centre(32, 0, 57, 20),
    "〒": centre(8, 19, 53, 17, ADDRESS),
    "全住所": centre(8, 36, 53, 17, ADDRESS),
    "区・市": centre(65, 36, 48, 17, ADDRESS),
    "都道府県": centre(65, 19, 48, 17, ADDRESS),
    "町～": centre(112, 19, 48, 17, ADDRESS),
    "ﾏﾝｼｮﾝ名": centre(112, 36, 48, 17, ADDRESS),
    "名前": centre(8, 16, 65, 17, NAME),
    "氏": centre(8, 32, 33, 17, NAME),
    "名": centre(40, 32, 33, 17, NAME),
    "Email(E)": centre(8, 16, 105, 17, CONTACT),
    "電話(T)": centre(120, 16, 40, 17, CONTACT),
    "携帯": centre(120, 32, 40, 17, CONTACT),
    "URL": centre(160, 16, 40, 17, CONTACT),
    "その他": centre(160, 32, 40, 17, CONTACT),
    "Email": centre(388, 32, 39, 17),
    "ﾌﾟﾛﾊﾞｲﾀﾞ": centre(439, 32, 54, 17),
    "会社名": centre(8, 16, 80, 17, COMPANY),
    "部署名": centre(8, 32, 40, 17, COMPANY),
    "FAX": centre(136, 16, 40, 17, COMPANY),
    "電話": centre(96, 16, 40, 17, COMPANY),
    "E-mail": centre(136, 32, 40, 17, COMPANY),
    "課名": centre(48, 32, 40, 17, COMPANY),
    "会社URL": centre(96, 32, 40, 17, COMPANY),
    "入力...": centre(776, 8, 49, 17),
    "script": centre(776, 32, 49, 17),
}

# The settings window: a page's client area starts below the row of tabs.
PAGE = (2, 25)
FIRST_EDIT = {  # page index -> centre of the page's first edit in the tab order
    0: centre(104, 16, 89, 20, (PAGE[0], PAGE[1] + 8)),  # zPostNum in "住所"
    1: centre(120, 16, 89, 20, (PAGE[0], PAGE[1] + 8)),  # fPostNum
    2: centre(112, 16, 89, 20, (PAGE[0], PAGE[1] + 8)),  # kPostNum
    3: centre(88, 21, 217, 20, (PAGE[0], PAGE[1] + 8)),  # cTelnumb
    4: centre(96, 13, 217, 20, (PAGE[0], PAGE[1] + 8)),  # mPanynam
}

# Copy buttons: the nine that follow the script switch, then the fixed fourteen.
SCRIPT_BUTTONS = ["〒", "都道府県", "区・市", "町～", "ﾏﾝｼｮﾝ名", "全住所", "氏", "名", "名前"]
FIXED_BUTTONS = ["Email(E)", "Email", "ﾌﾟﾛﾊﾞｲﾀﾞ", "電話(T)", "携帯", "URL", "その他",
                 "会社名", "部署名", "課名", "電話", "会社URL", "FAX", "E-mail"]
SCRIPT_KEYS = ["Postn", "Todou", "Kushi", "Machi", "Mansh", None, "Seinm", "Namem", None]
FIXED_KEYS = [None, "Emai1", "Emai2", "Telpo", "Keipo", "Url11", "Other",
              "Panynam", "Postnam", "Sectnam", "Telnumb", "Url777", "Faxnumb", "Email7"]
SECTIONS = ["全角", "ふりがな", "ｶﾀｶﾅ", "連絡", "会社"]

# ---- fictional sample data -----------------------------------------------------------

PERSON = {
    "全角": {"Postn": "１２３－４５６７", "Todou": "東京都", "Kushi": "みずか区",
             "Machi": "桜町九丁目９９番", "Mansh": "ソレイユ桜町１０１", "Seinm": "山田",
             "Namem": "花子"},
    "ふりがな": {"Postn": "いちにさん", "Todou": "とうきょうと", "Kushi": "みずかく",
                 "Machi": "さくらまち", "Mansh": "それいゆさくらまち", "Seinm": "やまだ",
                 "Namem": "はなこ"},
    "ｶﾀｶﾅ": {"Postn": "123-4567", "Todou": "ﾄｳｷｮｳﾄ", "Kushi": "ﾐｽﾞｶｸ", "Machi": "ｻｸﾗﾏﾁ",
             "Mansh": "ｿﾚｲﾕｻｸﾗﾏﾁ101", "Seinm": "ﾔﾏﾀﾞ", "Namem": "ﾊﾅｺ"},
    "連絡": {"Telpo": "03-0000-1234", "Keipo": "090-0000-5678", "Emai1": "hanako.yamada",
             "Emai2": "example.jp", "Url11": "www.example.jp/hanako", "Other": "趣味は表計算",
             "Pfile": "pass.txt"},
    "会社": {"Panynam": "みずか商事株式会社", "Postnam": "営業部", "Sectnam": "ソフト開発課",
             "Telnumb": "03-0000-9876", "Faxnumb": "03-0000-9877",
             "Email7": "yamada@example.co.jp", "Url777": "www.example.co.jp"},
}
PAGE_KEYS = {  # each page's edits in its tab order; None is a composed edit (not saved)
    "全角": ["Postn", "Todou", "Kushi", "Machi", "Mansh", None, "Seinm", "Namem", None],
    "ふりがな": ["Postn", "Todou", "Kushi", "Machi", "Mansh", None, "Seinm", "Namem", None],
    "ｶﾀｶﾅ": ["Postn", "Todou", "Machi", "Mansh", None, "Kushi", "Seinm", "Namem", None],
    "連絡": ["Telpo", "Emai1", "Keipo", "Emai2", "Url11", "Other", "Pfile"],
    "会社": ["Panynam", "Postnam", "Sectnam", "Email7", "Telnumb", "Faxnumb", "Url777"],
}
SITES = [
    ("mailbox", [("id", "mb-user"), ("pd", "mb-pass")]),
    ("example.com", [("id", "hanako(1)"), ("pd", "s3cr&t pass"),
                     ("other", "https://www.example.com/login?a=1&b='x y' ; $(touch HACKED)")]),
    ("みずか銀行", [("id", "ヤマダ&ハナコ"), ("pd", "銀行の暗証")]),
    ("nopass", [("id", "only-id")]),
]


def profile_sections(person=PERSON):
    return [(name, list(person[name].items())) for name in SECTIONS]


def expected(mode, button, person=PERSON):
    """What a copy button puts on the clipboard, from the values the program started with."""
    script = person[SECTIONS[mode - 1]]
    if button in SCRIPT_BUTTONS:
        key = SCRIPT_KEYS[SCRIPT_BUTTONS.index(button)]
        if key:
            return script[key]
        if button == "全住所":
            return "".join(script[k] for k in ("Todou", "Kushi", "Machi", "Mansh"))
        return script["Seinm"] + script["Namem"]
    key = FIXED_KEYS[FIXED_BUTTONS.index(button)]
    if key is None:
        return person["連絡"]["Emai1"] + "@" + person["連絡"]["Emai2"]
    return (person["連絡"] if key in person["連絡"] else person["会社"])[key]


# ---- steps a person takes --------------------------------------------------------------


def start(s):
    s.start()
    return s.window("^Mizuka!")


def copy(s, main, button, want):
    s.click(main, *MAIN[button])
    s.wait_clipboard(want, f"the copy of {button}")


def copy_after_key(s, main, button, want):
    """Copies once the effect of an accelerator key has happened. A key clicks its button
    as Qt does, with a short press animation, so the click comes a moment after the key;
    the copy is repeated until it gives the text (a copy changes nothing else)."""
    def probe():
        s.click(main, *MAIN[button])
        time.sleep(0.05)
        return s.clipboard() == want
    poll(f"the copy of {button} to hold {want!r} after the key", probe, timeout=xh.TIMEOUT / 2)


def open_settings(s, main):
    s.click(main, *MAIN["入力..."])
    settings = s.window("^データ設定")
    s.focus(settings)
    return settings


def enter(s, text):
    """Replaces the focused edit's text: ASCII typed on the keyboard, anything else pasted
    as an input method or a copy elsewhere would bring it."""
    s.key("ctrl+a")
    if text.isascii():
        s.type(text)
    else:
        paste_into_edit(s, text)


def paste_into_edit(s, text):
    """Pastes text into the focused edit and waits until the edit holds it: the edit's
    own Ctrl+A, Ctrl+C must give the text back. Qt fetches a paste from the clipboard
    owner while later keys wait, so a shortcut pressed at once could overtake it."""
    s.paste(text)
    s.set_clipboard("-- pasted --")

    def holds():
        s.key("ctrl+a", "ctrl+c")
        return s.clipboard() == text
    poll(f"the edit to hold the pasted {text!r}", holds, timeout=xh.TIMEOUT / 2, interval=0.05)


def close_main(s, main):
    s.close_window(main)
    code = s.wait_exit()
    if code != 0:
        raise Failure(f"mizuka ended with exit code {code}:\n{s.log()}")


def message_box(s, known):
    """Waits for a new window of the program (a message box) and gives it the focus.
    Qt on X11 offers no way to copy a message box's text, so the box is known by its
    title and by what happens around it."""
    def probe():
        new = [w for w in s.windows(".") if w not in known]
        return new[0] if new else None
    box = poll("a message box", probe)
    s.focus(box)
    return box


def popup(s, known):
    """Waits for a new window of the program that is not a named window: an open menu."""
    def probe():
        res = s.run(["xdotool", "search", "--onlyvisible", "--pid", str(s.app.pid)], check=False)
        new = [int(w) for w in res.stdout.split() if int(w) not in known]
        return new[0] if new else None
    return poll("a menu", probe)


def check(cond, message):
    if not cond:
        raise Failure(message)


# ---- the journeys ------------------------------------------------------------------------


def first_start(s):
    """First start with no files: the main bar appears; nothing is written."""
    main = start(s)
    check(s.title(main) == "Mizuka!", f"main bar titled {s.title(main)!r}")
    check(s.geometry(main) == (141, 106, 830, 61), f"main bar at {s.geometry(main)}")
    check('"mizuka"' in s.prop(main, "WM_CLASS").lower(), s.prop(main, "WM_CLASS"))
    check("Icon (16 x 16)" in s.prop(main, "_NET_WM_ICON"), "the main bar has no 16 x 16 icon")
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


def stacking(s):
    """The program's top-level windows from the bottom to the top, as the X server stacks
    them (no window manager runs, so they are the root's own children)."""
    out = s.run(["xwininfo", "-root", "-children"]).stdout.decode()
    top_first = [int(line.split()[0], 16) for line in out.splitlines()
                 if line.strip().startswith("0x")]
    return top_first[::-1]


def second_start(s):
    """A second start on the same profile raises the first copy's main bar and ends with
    status 0 and one line on standard error; it loads and saves nothing, so the first copy's
    saves stand. A copy with another profile starts on its own, and the socket that a killed
    copy leaves does not stop the next start."""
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

    # Killed, the first copy leaves its socket; the next start starts all the same.
    s.app.kill()
    s.wait_exit()
    main = start(s)
    copy(s, main, "部署名", "Dept One")
    close_main(s, main)


def start_as(s, user):
    s.start(user=user)
    return s.window("^Mizuka!")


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
                                    installed_copy, second_start]}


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
