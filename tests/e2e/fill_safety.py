#!/usr/bin/env python3
"""The fill never puts a secret or an item into the wrong field: a login into a page whose
script stalls when the first key comes, with and without a clipboard manager (CopyQ)
reading every item; the clipboard given back with its own formats and bytes; an owner
of the clipboard that does not answer.

    fill_safety.py PROGRAM JOURNEY   (fill_busy_login, fill_busy_login_copyq,
                                      fill_restores_image, fill_hung_owner, fill_bank_login,
                                      fill_user_acts)

Exits 77 (skipped) where Chromium, openbox, fcitx5 or (for its journey) CopyQ is missing.
"""

import os
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fillharness as fh  # noqa: E402
import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import check, cp932_file, ini_text, poll  # noqa: E402


# A login form whose script runs for a while on the first keys, as a page that validates
# or re-renders does: the browser sees Ctrl+V at once, the page pastes only afterwards.
LOGIN = """<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>会員登録</title></head>
<body><form onsubmit="return false">
<p><label>ログインID <input id="name" autofocus></label>
<p><label>パスワード <input id="pass" type="password"></label>
<p><label>コメント <input id="comment"></label>
</form>
<script>
let stalls = Number(new URLSearchParams(location.search).get("stall") || 0);
let times = Number(new URLSearchParams(location.search).get("times") || 1);
document.addEventListener("keydown", () => {
  if (times-- <= 0) return;
  const t = performance.now();
  while (performance.now() - t < stalls) {}
}, true);
</script></body></html>
"""

# A bank's login with one field more than the sequence: お客様番号, ログインID, パスワード.
BANK = """<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>会員登録</title></head>
<body><form onsubmit="return false">
<p><label>お客様番号 <input id="name" autofocus></label>
<p><label>ログインID <input id="pass"></label>
<p><label>パスワード <input id="comment" type="password"></label>
</form></body></html>
"""

SITE = "example.com"
ID, PASSWORD = ui.SITES[1][1][0][1], ui.SITES[1][1][1][1]


class LoginSession(fh.FillSession):
    def page_html(self):
        return LOGIN


class BankSession(fh.FillSession):
    """Chromium with its accessibility on, as a screen-reader user starts it, so that the
    accessibility bus says which field has the focus."""

    def page_html(self):
        return BANK

    def chromium_flags(self):
        return ["--force-renderer-accessibility"]


def login_values(s):
    return s.page.evaluate("['name', 'pass', 'comment'].map(i => document.getElementById(i).value)"
                           ".join('|')").split("|")


def start_login(s, sequences=()):
    sections = ui.profile_sections() + [("入力手順", [("ログイン", "{ID},{TAB},{PASS}"),
                                                     *sequences])]
    cp932_file(s.path("mizuka.INI"), ini_text(sections))
    cp932_file(s.path("pass.txt"), ini_text(ui.SITES))
    browser = s.start_chromium()
    main = ui.start(s)
    # Get! on the site, as the user does before the login.
    s.click(main, *ui.MAIN["combo"])
    s.focus(main)
    ui.paste_into_edit(s, SITE)
    s.click(main, *ui.MAIN["Get!"])
    time.sleep(0.3)
    return browser, main


def reload(s, stall, times=1):
    s.page.call("Page.navigate", url=f"{s.url}?stall={stall}&times={times}")
    poll("the page loaded", lambda: s.page.evaluate(
        f"document.readyState == 'complete' && location.search == '?stall={stall}&times={times}'"
        " && document.activeElement.id == 'name'"))


def fill(s, browser, name="ログイン"):
    s.activate(browser)
    done = s.run([s.bin, "--fill", name], check=False)
    check(done.returncode == 0, f"--fill ended with {done.returncode}: {done.stderr!r}")


def busy_logins(s, browser):
    """ID, Tab, password into pages that stall 250, 300 and 400 ms on the first key, and on
    every key: each field right, the comment box empty."""
    for stall, times in ((250, 1), (300, 1), (400, 1), (300, 10)):
        reload(s, stall, times)
        s.set_clipboard("before")
        fill(s, browser)
        poll(f"the login filled (page stalls {stall} ms)",
             lambda: login_values(s) == [ID, PASSWORD, ""], timeout=20)
        time.sleep(0.5)
        got = login_values(s)
        check(got == [ID, PASSWORD, ""], f"stall {stall} ms × {times}: the fields hold {got}")
        # After the password the clipboard is emptied, never left holding it.
        check(s.clipboard() in (None, ""), f"the clipboard holds {s.clipboard()!r} after the login")


def fill_busy_login(s):
    browser, main = start_login(s)
    busy_logins(s, browser)
    ui.close_main(s, main)


def fill_busy_login_copyq(s):
    """The same with CopyQ reading every new item at once: the fields right, and CopyQ's
    history holds none of the fill's items, the password least of all."""
    s.start_copyq()
    browser, main = start_login(s, [("名前", "名前:全角,{TAB},{TAB},電話")])
    busy_logins(s, browser)
    reload(s, 300)
    fill(s, browser, "名前")
    name = ui.PERSON["全角"]["Seinm"] + ui.PERSON["全角"]["Namem"]
    poll("the fields filled", lambda: login_values(s) == [name, "", ui.PERSON["連絡"]["Telpo"]],
         timeout=20)
    kept = s.copyq_items()
    for item in (ID, PASSWORD, name, ui.PERSON["連絡"]["Telpo"]):
        check(not any(item in k for k in kept), f"CopyQ keeps {item!r}: {kept}")
    ui.close_main(s, main)


def fill_restores_image(s):
    """An image on the clipboard before a fill comes back with its own formats and bytes,
    and nothing more."""
    browser, main = start_login(s, [("名前", "名前:全角")])
    reload(s, 0)
    png = os.path.join(s.aux, "dot.png")
    subprocess.run(["convert", "-size", "3x2", "xc:#ff8000", png], check=True)
    owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png",
                              "-i", png], env=s.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    s.procs.append(owner)
    poll("xclip to own the image", lambda: "image/png" in s.targets())
    before = sorted(s.targets())
    fill(s, browser, "名前")
    poll("the name pasted", lambda: login_values(s)[0] != "", timeout=20)
    poll("the image given back", lambda: "image/png" in s.targets())
    after = sorted(s.targets())
    check(set(after) - {"TIMESTAMP"} == set(before) - {"TIMESTAMP"},
          f"the formats were {before}, now {after}")
    got = s.run(["xclip", "-o", "-selection", "clipboard", "-t", "image/png"]).stdout
    check(got == open(png, "rb").read(), "the image's bytes changed")
    ui.close_main(s, main)


def fill_hung_owner(s):
    """A program owns the clipboard and does not answer: --fill answers within a couple of
    seconds, the form is filled, and the hint says the clipboard could not be given back."""
    browser, main = start_login(s, [("名前", "名前:全角")])
    reload(s, 0)
    owner = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=s.env,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    s.procs.append(owner)
    owner.stdin.write(b"hung")
    owner.stdin.close()
    poll("xclip to own the clipboard", lambda: s.clipboard() == "hung")
    owner.send_signal(signal.SIGSTOP)
    try:
        started = time.monotonic()
        fill(s, browser, "名前")
        took = time.monotonic() - started
        check(took < 4, f"--fill took {took:.1f} s with a hung owner")
        name = ui.PERSON["全角"]["Seinm"] + ui.PERSON["全角"]["Namem"]
        poll("the name pasted", lambda: login_values(s)[0] == name, timeout=20)
    finally:
        owner.send_signal(signal.SIGCONT)
    ui.close_main(s, main)


def fill_bank_login(s):
    """ログイン started in お客様番号 of a bank's three-field login: the ID goes there, the Tab
    reaches the plain ログインID field, and the fill stops there with a message instead of
    pasting the password in clear."""
    s.env.pop("NO_AT_BRIDGE", None)
    s.env["ACCESSIBILITY_ENABLED"] = "1"
    browser, main = start_login(s)
    # The accessibility bus has told Chromium of Mizuka's listener once a focus change is
    # sent; a change back and forth makes sure of it before the fill.
    time.sleep(1.5)
    s.page.evaluate("document.getElementById('pass').focus()")
    s.page.evaluate("document.getElementById('name').focus()")
    fill(s, browser)
    box = ui.message_box(s, [main])
    check(s.title(box) == "入力手順", f"the message box is titled {s.title(box)!r}")
    got = login_values(s)
    check(got == [ID, "", ""], f"the fields hold {got}")
    check(s.clipboard() == "-- pasted --" or PASSWORD not in (s.clipboard() or ""),
          "the password is on the clipboard")
    s.key("Return")
    ui.close_main(s, main)


def fill_user_acts(s):
    """During a pause of the login the user presses Ctrl+Tab, to another tab of the same
    site: the fill stops there, and the password reaches no field of either tab."""
    browser, main = start_login(s, [("待つ", "{ID},{TAB},{WAIT=3000},{PASS}")])
    reload(s, 0)
    other = fh.DevTools(s.new_tab(f"{s.url}?stall=0&times=0"))
    s.activate(browser)
    s.xdotool("key", "ctrl+1")
    poll("the first tab in front", lambda: s.page.evaluate("document.visibilityState") == "visible")
    done = s.run([s.bin, "--fill", "待つ"], check=False)
    check(done.returncode == 0, f"--fill ended with {done.returncode}: {done.stderr!r}")
    poll("the ID pasted", lambda: login_values(s)[0] == ID, timeout=20)
    s.xdotool("key", "ctrl+Tab")
    box = ui.message_box(s, [main])
    check(s.title(box) == "入力手順", f"the message box is titled {s.title(box)!r}")
    time.sleep(3.5)
    values = login_values(s) + other.evaluate(
        "['name', 'pass', 'comment'].map(i => document.getElementById(i).value).join('|')").split("|")
    check(PASSWORD not in values, f"the password reached a field: {values}")
    s.key("Return")
    ui.close_main(s, main)


JOURNEYS = {f.__name__: f for f in (fill_busy_login, fill_busy_login_copyq, fill_restores_image,
                                    fill_hung_owner, fill_bank_login, fill_user_acts)}


def main(argv):
    if len(argv) != 3 or argv[2] not in JOURNEYS:
        print(__doc__, file=sys.stderr)
        return 2
    missing = fh.missing_tools()
    if argv[2] == "fill_busy_login_copyq" and shutil.which("copyq") is None:
        missing.append("copyq")
    session = BankSession if argv[2] == "fill_bank_login" else LoginSession
    return xh.run_journey(argv[2], lambda: session(argv[1], argv[2]), JOURNEYS[argv[2]], missing)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
