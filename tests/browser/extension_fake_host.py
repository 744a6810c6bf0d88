#!/usr/bin/env python3
"""The extension in headful Chromium under Xvfb and openbox, with a fake native host
(fake_host.py) that answers from a fixed table: the fill started by its command
(Alt+Shift+M) on a page built like a script framework's form, the panel, the undo, the
context menu of one field, the host's unasked start, and a host that has gone. The fields
are read back through DevTools.

    extension_fake_host.py PROGRAM

PROGRAM (the built mizuka) is only carried as every journey's first argument. Exits 77
(skipped) where Chromium, openbox or xdotool is missing.
"""

import functools
import http.server
import json
import os
import shutil
import socket
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))

import fillharness as fh  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, poll  # noqa: E402

EXTENSION = os.path.join(TOP, "browser-extension")
CHROMIUM_ID = "noaakcgeohkefoncadioanagbdaiedop"

# What the fake host's table puts in each field of pages/shop.html.
FILLED = {
    "name": "山田 太郎", "kana": "ヤマダ タロウ", "zip1": "100", "zip2": "0001",
    "pref": "13", "city": "千代田区", "street": "千代田1-1", "building": "皇居ビル101",
    "tel": "03-1234-5678", "mail": "taro@example.jp", "mail2": "taro@example.jp",
}
UNTOUCHED = {"company": "自分で書いた会社", "wish": "", "off": ""}
FIELDS = list(FILLED) + list(UNTOUCHED)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class ExtensionSession(fh.FillSession):
    """A desktop with Chromium, the extension loaded unpacked, and the fake host in the
    profile's NativeMessagingHosts; no input method (the fill types nothing)."""

    def start_fcitx(self):
        pass

    def start_server(self):
        handler = functools.partial(Quiet, directory=os.path.join(HERE, "pages"))
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.url = f"{self.base}/shop.html"

    def install_host(self):
        self.host_dir = os.path.join(self.aux, "host")
        os.makedirs(self.host_dir)
        launcher = os.path.join(self.host_dir, "fake-host")
        with open(launcher, "w") as f:
            f.write(f"#!/bin/sh\nexec {sys.executable} {os.path.join(HERE, 'fake_host.py')} \"$@\"\n")
        os.chmod(launcher, 0o755)
        folder = os.path.join(self.aux, "chromium", "NativeMessagingHosts")
        os.makedirs(folder)
        self.manifest = os.path.join(folder, "jp.mizuka.host.json")
        with open(self.manifest, "w") as f:
            json.dump({"name": "jp.mizuka.host", "description": "fake", "path": launcher,
                       "type": "stdio", "allowed_origins": [f"chrome-extension://{CHROMIUM_ID}/"]}, f)
        self.env["MIZUKA_FAKE_HOST_DIR"] = self.host_dir

    def chromium_flags(self):
        return [f"--load-extension={EXTENSION}",
                "--disable-features=DisableLoadExtensionCommandLineSwitch"]

    def requests(self):
        try:
            with open(os.path.join(self.host_dir, "requests.jsonl"), encoding="utf-8") as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def control(self, line):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(xh.TIMEOUT)
            s.connect(os.path.join(self.host_dir, "control.sock"))
            s.sendall((line + "\n").encode())
            return s.makefile().readline()

    def host_exit(self):
        """Ends the host as a crash would, and waits until it has gone."""
        sock = os.path.join(self.host_dir, "control.sock")
        try:
            self.control("exit")
        except OSError:
            pass
        os.unlink(sock)

    def values(self):
        return self.page.evaluate(
            "JSON.stringify(Object.fromEntries(Array.from("
            "document.querySelectorAll('#shop input, #shop select'), e => [e.id, e.value])))")

    def form(self):
        return json.loads(self.values())

    def state(self):
        return json.loads(self.page.evaluate("JSON.stringify(window.state)"))

    # -- the panel, in its closed shadow root, as DevTools sees it --

    def panel_root(self):
        doc = self.page.call("DOM.getDocument", depth=-1, pierce=True)["root"]
        stack = [doc]
        while stack:
            node = stack.pop()
            if node.get("localName") == "mizuka-panel":
                return node["shadowRoots"][0] if node.get("shadowRoots") else None
            stack.extend(node.get("children", []))
            stack.extend(node.get("shadowRoots", []))
            if node.get("contentDocument"):
                stack.append(node["contentDocument"])
        return None

    def panel_text(self):
        root = self.panel_root()
        if not root:
            return None
        obj = self.page.call("DOM.resolveNode", backendNodeId=root["backendNodeId"])["object"]
        return self.page.call("Runtime.callFunctionOn", objectId=obj["objectId"],
                              functionDeclaration="function () { const p = this.querySelector('.panel');"
                              " return p ? p.innerText : ''; }",
                              returnByValue=True)["result"]["value"]

    def panel_button(self, text):
        """Gives the keyboard focus to the panel's button `text`."""
        root = self.panel_root()
        obj = self.page.call("DOM.resolveNode", backendNodeId=root["backendNodeId"])["object"]
        found = self.page.call(
            "Runtime.callFunctionOn", objectId=obj["objectId"], returnByValue=True,
            functionDeclaration="function (t) { const b = Array.from(this.querySelectorAll("
            "'button')).find(b => b.textContent == t); if (b) b.focus(); return !!b; }",
            arguments=[{"value": text}])["result"]["value"]
        check(found, f"the panel has no button {text!r}")

    def browser_process(self):
        return self.chromium

    def menus(self):
        """The browser's open menus (its visible windows beside the browser's): id → height."""
        res = self.run(["xdotool", "search", "--onlyvisible", "--pid",
                        str(self.browser_process().pid)], check=False)
        out = {}
        for w in map(int, res.stdout.split()):
            if w == self.browser:
                continue
            try:
                out[w] = self.geometry(w)[3]
            except Failure:
                pass  # a menu that closed between the search and the look
        return out

    def context_menu(self, field, *keys):
        """Opens the field's context menu from the keyboard, goes into its Mizuka submenu
        (found by its initial) and presses `keys` there. Gives the menus' windows."""
        self.activate(self.browser)
        self.page.evaluate(f"document.getElementById('{field}').focus()")
        self.key("shift+F10")
        top = poll("the field's context menu", lambda: list(self.menus()))
        # On a loaded machine the menu may show before it takes keys: the initial is
        # pressed again while no submenu has opened.
        for attempt in range(3):
            self.key("m")
            try:
                sub = poll("Mizuka's submenu",
                           lambda: [w for w in self.menus() if w not in top], timeout=4)[0]
                break
            except Failure:
                if attempt == 2:
                    raise
        self.key("Right", *keys)
        return top, sub

    def fill_by_command(self):
        self.activate(self.browser)
        self.page.evaluate("document.getElementById('name').focus()")
        self.key("alt+shift+m")


def wait_filled(s, want):
    """Waits for the fill's report, and for the form to hold `want`."""
    try:
        poll("the fill's report", lambda: "入力しました" in (s.panel_text() or ""))
        poll("the fill", lambda: all(s.form().get(k) == v for k, v in want.items()))
    except Failure:
        raise Failure(f"the form holds {s.form()}; the panel says {s.panel_text()!r}")


def journey(s):
    s.install_host()
    s.start_chromium()
    before = s.form()
    check(before == {**{k: "" for k in FILLED}, **UNTOUCHED}, f"the form began as {before}")
    poll("the extension's hello and present",
         lambda: [r["type"] for r in s.requests()][:2] == ["hello", "present"])

    # One command fills every field the host knows, the re-drawn address block included.
    s.fill_by_command()
    wait_filled(s, FILLED)
    form = s.form()
    check(form == {**FILLED, **UNTOUCHED}, f"after the fill the form holds {form}")
    state = s.state()
    check(all(state.get(k) == v for k, v in FILLED.items() if k != "pref"),
          f"the page's own state did not follow the fill: {state}")
    check(s.page.evaluate("window.redraws") == 1, "the page did not redraw its address block")
    fills = [r for r in s.requests() if r["type"] == "fill"]
    check(len(fills) == 2, f"the extension asked {len(fills)} times, not again after the redraw")
    check(all(r["user"] for r in fills), "a fill started by the command was not the user's")
    first = {f["id"]: f["filled"] for f in fills[0]["fields"]}
    check(first.get("company") is True and "off" not in first,
          f"the descriptors said {first}")
    check(all(not f["filled"] for f in fills[1]["fields"] if f["id"] == "city"),
          "the city the page wrote counted as the user's")
    text = s.panel_text()
    for words in ("11 個の欄に入力しました", "2 個は入力していません", "〒 後4桁",
                  "ご要望", "判断できませんでした", "会社名", "入力済み", "元に戻す"):
        check(words in text, f"the panel lacks {words!r}: {text!r}")
    check("taro@example.jp" not in text and "山田" not in text, f"the panel shows values: {text!r}")

    # The undo, from the keyboard, gives every field back what it held.
    s.panel_button("元に戻す")
    s.key("Return")
    poll("the undo", lambda: "元に戻しました" in (s.panel_text() or ""))
    after = s.form()
    check(after == {**before, "pref": ""}, f"after the undo the form holds {after}")
    # Esc closes the panel.
    s.key("Escape")
    poll("the panel to close", lambda: s.panel_root() is None)

    # The context menu on one field: the list of its items, then the fill of that field
    # alone, over what the user wrote there.
    s.context_menu("wish", "Down", "Return")
    poll("the list of items", lambda: "「ご要望」に入力する項目" in (s.panel_text() or ""))
    s.key("Return")  # the first entry has the focus
    poll("the chosen entry", lambda: s.form()["wish"] == "YAMADA TARO")
    s.key("Escape")
    s.context_menu("company", "Return")
    poll("the field's fill", lambda: s.form()["company"] == "株式会社見本")
    # The fill is over when its report shows (it checks its value first): a start that
    # came before would find it still running.
    poll("the field's report", lambda: "1 個の欄に入力しました" in (s.panel_text() or ""))
    check(s.form() == {**before, "wish": "YAMADA TARO", "company": "株式会社見本"},
          f"the field's fill reached others: {s.form()}")
    s.key("Escape")
    poll("the panel to close", lambda: s.panel_root() is None)

    # Mizuka hands a fill over through the host: the focused window's tab takes it.
    s.activate(s.browser)
    reply = json.loads(s.control("start"))
    check(reply == {"type": "started", "id": "s1", "taken": True}, f"the start got {reply}")
    wait_filled(s, FILLED)

    # With no window of the browser focused, the start is not taken.
    s.xdotool("windowminimize", "--sync", s.browser)
    poll("the page to lose the focus", lambda: not s.page.evaluate("document.hasFocus()"))
    reply = json.loads(s.control("start"))
    check(reply == {"type": "started", "id": "s2", "taken": False}, f"the start got {reply}")

    # A host that ended is started again by itself, so that Mizuka has its line back.
    s.activate(s.browser)
    s.panel_button("元に戻す")
    s.key("Return")
    poll("the undo", lambda: "元に戻しました" in (s.panel_text() or ""))
    by_menu = {**before, "wish": "YAMADA TARO", "company": "株式会社見本"}
    check(s.form() == by_menu, f"after the undo the form holds {s.form()}")
    s.key("Escape")
    s.host_exit()
    poll("the port opened again", lambda: [r["type"] for r in s.requests()].count("hello") == 2)
    s.fill_by_command()
    wait_filled(s, FILLED)
    check([r["type"] for r in s.requests()].count("hello") == 2, "the port was opened twice again")

    # The host is gone and cannot be started again: the panel says how to install it.
    s.key("Escape")
    os.unlink(s.manifest)
    s.host_exit()
    s.fill_by_command()
    poll("the panel about the host", lambda: "mizuka --install-browser-host" in (s.panel_text() or ""))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    missing = [t for t in ("chromium", "openbox", "Xvfb", "xdotool", "dbus-daemon")
               if shutil.which(t) is None]
    return xh.run_journey("extension_fake_host",
                          lambda: ExtensionSession(argv[1], "extension"), journey, missing)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
