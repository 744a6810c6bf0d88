"""The two windows of mizuka as a user meets them in a journey: where the main bar's
buttons and the settings window's edits are, the fictional person and sites the journeys
type and read, and the steps a person takes (start, copy, open the settings, type, close).
"""

import time

import xharness as xh
from xharness import Failure, poll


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
    owner while later keys wait, so a shortcut pressed at once could overtake it.
    The clipboard is then given another text, so that the check cannot read the pasted
    one back from the clipboard itself; on a loaded machine that can happen before the
    edit has asked for the paste, which then brings the other text: the edit's text is
    selected and pasted again, with more time before the clipboard changes each round."""
    rounds = [0]

    def put():
        s.paste(text)
        time.sleep(min(0.2 * rounds[0], 1.0))
        s.set_clipboard("-- pasted --")

    def holds():
        s.key("ctrl+a", "ctrl+c")
        if s.clipboard() == text:
            return True
        rounds[0] += 1
        s.key("ctrl+a")
        put()
        return False
    put()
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


def start_as(s, user):
    s.start(user=user)
    return s.window("^Mizuka!")


def stacking(s):
    """The program's top-level windows from the bottom to the top, as the X server stacks
    them (no window manager runs, so they are the root's own children)."""
    out = s.run(["xwininfo", "-root", "-children"]).stdout.decode()
    top_first = [int(line.split()[0], 16) for line in out.splitlines()
                 if line.strip().startswith("0x")]
    return top_first[::-1]
