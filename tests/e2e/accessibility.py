#!/usr/bin/env python3
"""What a screen reader finds in the real mizuka, read through at-spi (pyatspi) in a private
Xvfb and D-Bus session, run as a Japanese user (ja_JP.UTF-8 where the locale is there): the
window icon at every size of the desktop entry's icon (16 to 256); the main bar a frame and the settings window a dialog, each named by its title; every settings
edit named by its label; the site box named, also with text in it, which is its edit's text;
each copy button describing what it copies; no ID or password left in the widget tree after a
copy while the X clipboard still holds it, and none sent out in a text-changed event on the
way; and the toolkit's own texts (an edit's context menu, the tab bar's scroll buttons) in
Japanese where Qt's translations are installed. Tab reaches every control of the main bar,
the サイトを開く picture button among them, and of the fill sequences' editor, a dialog
named by its title whose list and pickers are named by what they are, each control heard
with a role and a name as it gets the focus; walking them sends neither the ID nor the
password in an event.

    accessibility.py PROGRAM

Exits 77 (skipped) where pyatspi or dbus-daemon is missing.
"""

import glob
import os
import importlib.util
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, cp932_file, ini_text, poll  # noqa: E402

SKIP = 77

# Each settings page's edits in the order of the widget tree, as (accessible name, the
# profile key whose value the edit holds); "address" and "name" are the composed edits,
# "romaji" the owner's spellings, which the sample person leaves empty.
SETTINGS = {
    "全角": [("郵便番号", "Postn"), ("都道府県", "Todou"), ("区／市", "Kushi"), ("町～", "Machi"),
             ("マンション名", "Mansh"), ("全住所", "address"), ("氏", "Seinm"), ("名", "Namem"),
             ("氏名", "name")],
    "ふりがな": [("ゆうびんばんごう", "Postn"), ("とどうふけん", "Todou"), ("く／し", "Kushi"),
                 ("まち～", "Machi"), ("まんしょんめい", "Mansh"), ("ぜんじゅうしょ：", "address"),
                 ("な", "Seinm"), ("まえ", "Namem"), ("なまえ", "name"), ("ローマ字 氏", "romaji"),
                 ("ローマ字 名", "romaji")],
    "ｶﾀｶﾅ": [("ﾕｳﾋﾞﾝﾊﾞﾝｺﾞｳ", "Postn"), ("ﾄﾄﾞｳﾌｹﾝ", "Todou"), ("ﾏﾁ～", "Machi"),
             ("ﾏﾝｼｮﾝﾒｲ", "Mansh"), ("ｾﾞﾝｼﾞｭｳｼｮ：", "address"), ("ｸ／ｼ", "Kushi"),
             ("ﾅ", "Seinm"), ("ﾏｴ", "Namem"), ("ﾅﾏｴ", "name")],
    "連絡": [("電話番号", "Telpo"), ("E-mail  1", "Emai1"), ("携帯番号", "Keipo"), ("＠", "Emai2"),
             ("URL", "Url11"), ("その他", "Other"), ("ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ", "Pfile")],
    "会社": [("会社名", "Panynam"), ("部署名", "Postnam"), ("課名", "Sectnam"), ("E-Mail", "Email7"),
             ("電話番号", "Telnumb"), ("FAX", "Faxnumb"), ("URL", "Url777")],
}

# The main bar's copy buttons: (accessible name, description).
COPY_BUTTONS = [
    ("Id(I)", "IDをコピー"), ("ﾊﾟｽﾜｰﾄﾞ(P)", "パスワードをコピー"),
    ("〒", "郵便番号をコピー"), ("都道府県", "都道府県をコピー"), ("区・市", "区・市をコピー"),
    ("町～", "町名・番地をコピー"), ("ﾏﾝｼｮﾝ名", "マンション名をコピー"),
    ("全住所(A)", "全住所をコピー"), ("氏", "氏をコピー"), ("名", "名をコピー"),
    ("名前(N)", "氏名をコピー"), ("Email(E)", "メールアドレスをコピー"),
    ("Email", "メールアドレスの＠より前をコピー"),
    ("ﾌﾟﾛﾊﾞｲﾀﾞ", "メールアドレスの＠より後（プロバイダ）をコピー"),
    ("電話(T)", "電話番号をコピー"), ("携帯(K)", "携帯番号をコピー"),
    ("URL", "ホームページのURLをコピー"), ("その他", "その他をコピー"),
    ("会社名", "会社名をコピー"), ("部署名", "部署名をコピー"), ("課名", "課名をコピー"),
    ("電話", "会社の電話番号をコピー"), ("URL", "会社のURLをコピー"),
    ("FAX", "会社のFAX番号をコピー"), ("E-mail", "会社のメールアドレスをコピー"),
]

SITE = ("mailbox", "mb-user", "pw-不可視-42")

# The toolkit's texts as Qt's Japanese translation has them: an edit's context menu, and the
# names of the tab bar's scroll buttons.
EDIT_MENU = ["元に戻す(U)", "やり直す(R)", "切り取り(T)", "コピー(C)", "貼り付け(P)", "削除",
             "すべてを選択"]
TAB_SCROLL = ["左へスクロール", "右へスクロール"]
LOCALE = "ja_JP.UTF-8"


def japanese_texts():
    """Whether Qt's Japanese translation is installed (qt6-translations-l10n)."""
    return bool(glob.glob("/usr/share/qt*/translations/qtbase_ja.qm")
                + glob.glob("/usr/lib/*/qt6/translations/qtbase_ja.qm"))


def value(section, key):
    person = ui.PERSON[section]
    if key == "address":
        return "".join(person[k] for k in ("Todou", "Kushi", "Machi", "Mansh"))
    if key == "name":
        return person["Seinm"] + person["Namem"]
    if key == "romaji":
        return ""
    return person[key]


class Node:
    """One accessible object, read once: role, name, description, text, children."""

    def __init__(self, acc, pyatspi):
        self.role = acc.getRoleName()
        self.name = acc.name or ""
        self.description = acc.description or ""
        self.showing = acc.getState().contains(pyatspi.STATE_SHOWING)
        self.enabled = acc.getState().contains(pyatspi.STATE_ENABLED)
        try:
            self.text = acc.queryText().getText(0, -1)
        except NotImplementedError:
            self.text = None
        self.children = [Node(acc.getChildAtIndex(i), pyatspi) for i in range(acc.childCount)]

    def all(self):
        yield self
        for c in self.children:
            yield from c.all()

    def find(self, role, name=None):
        return [n for n in self.all() if n.role == role and (name is None or n.name == name)]


def start_bus(s):
    xh.start_session_bus(s)
    s.env.pop("NO_AT_BRIDGE", None)
    s.env.update(QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "ja_JP.utf8" in locales:
        s.env.update(LANG=LOCALE, LC_ALL=LOCALE)
    else:
        print(f"the locale {LOCALE} is not there: the program runs in {s.env.get('LANG')}")
    # pyatspi reaches the accessibility bus through this session bus and X display.
    os.environ.update(DBUS_SESSION_BUS_ADDRESS=s.env["DBUS_SESSION_BUS_ADDRESS"], DISPLAY=s.display)


def application(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)

    def probe():
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "mizuka" and app.childCount > 0:
                return app
        return None
    return poll("mizuka on the accessibility bus", probe)


def tree(pyatspi, app, title):
    """The accessible tree of the window titled title, once it is there."""
    def probe():
        for i in range(app.childCount):
            w = app.getChildAtIndex(i)
            if w is not None and w.name == title:
                return Node(w, pyatspi)
        return None
    return poll(f"window {title!r} on the accessibility bus", probe)


def check_settings(pyatspi, app):
    settings = tree(pyatspi, app, "データ設定")
    check(settings.role in ("dialog", "frame"), f"the settings window is a {settings.role}")
    tabs = {"全角": "全角", "ふりがな": "ふりがな", "ｶﾀｶﾅ": "半角ｶﾀｶﾅ", "連絡": "連絡", "会社": "会社"}
    check([t.name for t in settings.find("page tab")] == list(tabs.values()),
          f"pages: {[t.name for t in settings.find('page tab')]}")
    # The pages' edits in tree order; the hidden whole e-mail address has no label.
    edits = [(n.name, n.text) for n in settings.find("text")]
    want = [(name, value(section, key)) for section in SETTINGS for name, key in SETTINGS[section]]
    mail = value("連絡", "Emai1") + "@" + value("連絡", "Emai2")
    want.insert(want.index(("ﾊﾟｽﾜｰﾄﾞﾌｧｲﾙ", value("連絡", "Pfile"))) + 1, ("", mail))
    for got, expected in zip(edits, want):
        check(got == expected, f"settings edit named {got[0]!r} holds {got[1]!r}; "
                               f"expected {expected[0]!r} holding {expected[1]!r}")
    check(len(edits) == len(want), f"{len(edits)} settings edits, not {len(want)}")
    # Named by the label, never by the group box around it.
    groups = {n.name for n in settings.find("panel")}
    check(not groups & {name for name, _ in edits},
          f"edits named after their group: {groups & {name for name, _ in edits}}")


def check_main_bar(pyatspi, app):
    main = tree(pyatspi, app, "Mizuka!")
    check(main.role == "frame", f"the main bar is a {main.role}")
    combos = main.find("combo box")
    check([c.name for c in combos] == ["サイト"], f"combo boxes: {[c.name for c in combos]}")
    described = sorted((b.name, b.description) for b in main.find("push button")
                       if b.description and b.name != "サイトを開く")
    check(described == sorted(COPY_BUTTONS),
          f"copy buttons and their descriptions:\n{described}\nexpected\n{sorted(COPY_BUTTONS)}")


def check_editor(s, pyatspi, app, focus):
    """The editor opened from the keyboard (Alt+J): a dialog named by its title, its list
    and pickers named, every control reached by Tab with a name; Alt+C closes it."""
    s.key("alt+j")
    editor = tree(pyatspi, app, EDITOR)
    check(editor.role == "dialog", f"the editor is a {editor.role}, not a dialog")
    named = {(n.role, n.name) for n in editor.all() if (n.role, n.name) in EDITOR_NAMED}
    check(named == EDITOR_NAMED, f"the editor's list and pickers are named "
                                 f"{[(n.role, n.name) for n in editor.all() if n.role in ('list', 'combo box')]}")
    window = s.window("^" + EDITOR + "$")
    s.focus(window)
    walked = focus.walk(s)
    check_walk(walked, tree(pyatspi, app, EDITOR), "the editor")
    s.key("alt+c")
    s.gone(window)


def icon_sizes(s, window):
    """The sizes of the window's icons in _NET_WM_ICON, which the window manager and the
    task switcher show: (width, height, then the pixels) for each."""
    out = s.run(["xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON"]).stdout.decode()
    values = [int(v) for v in out.partition("=")[2].replace(",", " ").split()]
    sizes = []
    while len(values) >= 2:
        width, height = values[:2]
        sizes.append((width, height))
        values = values[2 + width * height:]
    return sizes


def check_nothing_left(pyatspi, app, secret, what):
    """No accessible object of the program shows secret as its name, description or text;
    the ID may stand on its own button."""
    for i in range(app.childCount):
        for n in Node(app.getChildAtIndex(i), pyatspi).all():
            shown = what == "ID" and n.role == "push button" and n.name == secret + "(I)"
            check(shown or all(secret not in f for f in (n.name, n.description, n.text or "")),
                  f"the {what} {secret!r} is readable in the tree: {n.role} {n.name!r} "
                  f"{n.text!r}")


# The controls a user reaches with Tab, by the role at-spi gives them.
CONTROLS = ("push button", "toggle button", "combo box", "text", "list", "page tab list",
            "check box", "radio button", "spin button")
# The fill sequences' editor: its window, and the names its list and pickers must have.
EDITOR = "入力手順"
EDITOR_NAMED = {("list", "入力手順"), ("combo box", "項目"), ("combo box", "表記"),
                ("combo box", "変換")}


class FocusEvents:
    """The objects that get the focus, as a screen reader hears them: (role, name) of each
    focus event's source; an edit inside a combo box is heard as the combo box."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.heard = []
        self.every = []  # every one heard, over all walks
        self._listen = lambda event: self._event(event)
        pyatspi.Registry.registerEventListener(self._listen, "object:state-changed:focused")

    def _event(self, event):
        if not event.detail1 or event.source is None:
            return
        acc = event.source
        try:
            parent = acc.parent
            if acc.getRoleName() == "text" and parent is not None and \
                    parent.getRoleName() == "combo box":
                acc = parent
            self.heard.append((acc.getRoleName(), acc.name or ""))
            self.every.append((acc.getRoleName(), acc.name or "", acc.description or ""))
        except Exception as e:  # an object gone meanwhile (a popup's): heard as such
            self.heard.append(("gone", str(e)))

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def walk(self, s, limit=60):
        """Presses Tab until the focus comes back to where the first Tab took it; what got
        the focus after each, in order, that first one at both ends."""
        self.pump()
        self.heard.clear()
        walked = []
        while len(walked) < 2 or walked[-1] != walked[0]:
            check(len(walked) < limit, f"Tab does not come round: {walked}")
            before = len(self.heard)
            s.key("Tab")
            poll("a focus event after Tab", lambda: self.pump() or len(self.heard) > before)
            walked.append(self.heard[-1])
        return walked


def check_walk(walked, window, what):
    """Tab went round once: every control of the window's tree that shows was reached,
    and each was heard with a name."""
    shown = {(n.role, n.name) for n in window.all()
             if n.showing and n.enabled and n.role in CONTROLS and (n.role != "text" or n.name)}
    unnamed = [w for w in walked if not w[1] or w[0] not in CONTROLS]
    check(not unnamed, f"{what}: focused without a role of a control or a name: {unnamed}")
    missed = shown - set(walked)
    check(not missed, f"{what}: not reached by Tab: {sorted(missed)}\nwalked: {walked}")


class TextEvents:
    """Every object:text-changed event of the bus, as a listener of a screen reader gets
    it: (event type, the text inserted or deleted)."""

    def __init__(self, pyatspi):
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.seen = []
        pyatspi.Registry.registerEventListener(self._event, "object:text-changed")

    def _event(self, event):
        self.seen.append((event.type, str(event.any_data or "")))

    def pump(self, seconds=0.0):
        """Delivers the events that have arrived, for at least `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            while self.context.pending():
                self.context.iteration(False)
            if time.monotonic() >= deadline:
                return
            time.sleep(0.02)

    def inserted(self):
        self.pump()
        return "".join(text for kind, text in self.seen if "insert" in kind)

    def carrying(self, secret):
        self.pump()
        return [e for e in self.seen if secret in e[1]]


def journey(s, pyatspi):
    cp932_file(s.path("mizuka.INI"), ini_text(ui.profile_sections()))
    name, site_id, password = SITE
    cp932_file(s.path("pass.txt"), ini_text([(name, [("id", site_id), ("pd", password)])]))
    events = TextEvents(pyatspi)
    main = ui.start(s)
    # The window icon (given right after the first frame) is the whole family of the
    # desktop entry's icon.
    want = [(n, n) for n in (16, 32, 48, 64, 128, 256)]
    poll("the window icons", lambda: sorted(icon_sizes(s, main)) == want)
    app = application(pyatspi)
    check_main_bar(pyatspi, app)

    s.click(main, *ui.MAIN["combo"])
    s.focus(main)
    s.type(name)
    # Holding text, the site box keeps its name; the text is its edit's.
    seen = []

    def site_box():
        seen[:] = [(c.name, [t.text for t in c.find("text")])
                   for c in tree(pyatspi, app, "Mizuka!").find("combo box")]
        return seen == [("サイト", [name])]
    try:
        poll("the typed site in the site box", site_box)
    except Failure:
        raise Failure(f"the site box holding {name!r}: (name, text) {seen}") from None
    # The listener hears the typing: the program sends it text-changed events.
    poll("the typed site name in text-changed events", lambda: name in events.inserted())
    s.key("alt+g")
    poll("the ID on its button", lambda: tree(pyatspi, app, "Mizuka!").find(
        "push button", site_id + "(I)"))
    for button, copied, what in (("pd", password, "password"), ("id", site_id, "ID")):
        s.set_clipboard("-")
        s.click(main, *ui.MAIN[button])
        s.wait_clipboard(copied, f"the {what} copy")
        check_nothing_left(pyatspi, app, copied, what)
        # The copy is still the clipboard's, from the program that made it.
        time.sleep(0.2)
        check(s.clipboard() == copied, f"the clipboard lost the {what}: {s.clipboard()!r}")
    check("x-kde-passwordManagerHint" not in s.targets(), "the ID copy is marked secret")
    # Neither copy went through a widget that announced it.
    events.pump(0.5)
    for secret, what in ((password, "password"), (site_id, "ID")):
        sent = events.carrying(secret)
        check(not sent and secret not in events.inserted(),
              f"the {what} {secret!r} was sent in text-changed events: {sent}")

    # Tab goes round the whole bar, the picture button right after the site box.
    focus = FocusEvents(pyatspi)
    s.focus(main)
    s.click(main, *ui.MAIN["combo"])
    walked = focus.walk(s)
    check(walked[0] == ("push button", "サイトを開く"),
          f"after the site box, Tab reaches {walked[0]}, not サイトを開く")
    check_walk(walked, tree(pyatspi, app, "Mizuka!"), "the main bar")

    # The settings window lies over part of the main bar: opened last.
    settings = ui.open_settings(s, main)
    check_settings(pyatspi, app)
    check_nothing_left(pyatspi, app, password, "password")
    check_editor(s, pyatspi, app, focus)
    s.focus(settings)
    for secret, what in ((password, "password"), (site_id, "ID")):
        check_nothing_left(pyatspi, app, secret, what)
        sent = events.carrying(secret) + [
            e for e in focus.every if secret in e[2] or secret in e[1] and
            not (what == "ID" and e[:2] == ("push button", secret + "(I)"))]
        check(not sent, f"the {what} {secret!r} was sent in events while walking: {sent}")
    if s.env.get("LANG") == LOCALE and japanese_texts():
        check_toolkit_texts(s, pyatspi, app, settings)
    else:
        print("Qt's Japanese translation or the locale is not installed: the toolkit's texts "
              "are not checked")
    ui.close_main(s, main)


def highlighted_menu(s, pyatspi):
    """The item names of the open menu, found as a screen reader finds a menu (it is no
    child of the application): the Down key highlights an item, whose focus event names it;
    its parent is the menu."""
    from gi.repository import GLib
    context = GLib.MainContext.default()
    focused = []

    def heard(event):
        if event.source is not None and event.source.getRoleName() == "menu item":
            focused.append(event.source)
    kinds = ("focus:", "object:state-changed:focused")
    for kind in kinds:
        pyatspi.Registry.registerEventListener(heard, kind)
    try:
        def probe():
            while context.pending():
                context.iteration(False)
            if not focused:
                s.key("Down")
            return focused[0] if focused else None
        menu = poll("a highlighted menu item", probe, interval=0.2).parent
        # An item's name is its text and, after a tab, its shortcut.
        return [c.name.split("\t")[0]
                for c in (menu.getChildAtIndex(i) for i in range(menu.childCount))
                if c is not None and c.getRoleName() == "menu item"]
    finally:
        for kind in kinds:
            pyatspi.Registry.deregisterEventListener(heard, kind)


def check_toolkit_texts(s, pyatspi, app, settings):
    """An edit's context menu and the tab bar's scroll buttons speak Japanese."""
    tabs = tree(pyatspi, app, "データ設定")
    scroll = [b.name for b in tabs.find("push button") if b.name in TAB_SCROLL + [
        "Scroll Left", "Scroll Right"]]
    check(sorted(scroll) == sorted(TAB_SCROLL), f"the tab bar's scroll buttons: {scroll}")
    # The edit the window opens with, on its page 会社.
    s.click(settings, *ui.FIRST_EDIT[4], button=3)
    items = highlighted_menu(s, pyatspi)
    check(items[:len(EDIT_MENU)] == EDIT_MENU, f"the edit's context menu: {items}")
    s.key("Escape")


def main(argv):
    exe = argv[1]
    if importlib.util.find_spec("pyatspi") is None:
        print("SKIP: python3-pyatspi is not installed")
        return SKIP
    for tool in ("dbus-daemon", "Xvfb", "xdotool", "xclip"):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return SKIP
    began = time.monotonic()
    with xh.Session(exe, "accessibility") as s:
        try:
            start_bus(s)
            import pyatspi  # after the bus is known: it connects to it
            journey(s, pyatspi)
        except Failure as e:
            print(f"FAIL accessibility: {e}")
            log = s.log()
            if log.strip():
                print("mizuka's output:\n" + log)
            return 1
    print(f"PASS accessibility ({time.monotonic() - began:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
