#!/usr/bin/env python3
"""The same extension in Firefox ESR: loaded from the profile's extensions/ folder (a file
named by its id that holds its path, unsigned), the fake host found in
~/.mozilla/native-messaging-hosts/ of a private HOME, the fill started by Alt+Shift+M on
the fake host's shop form, the values read back over WebDriver BiDi; then a field's
context menu, whose Mizuka submenu Firefox fills with the field's items while it is open.

    extension_firefox.py PROGRAM

PROGRAM (the built mizuka) is only carried as every journey's first argument. Exits 77
(skipped) where Firefox ESR, openbox or xdotool is missing.
"""

import json
import os
import shutil
import socket
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "tests", "e2e"))

import extension_fake_host as ext  # noqa: E402
import fillharness as fh  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, poll  # noqa: E402

GECKO_ID = "browser@mizuka.jp"

PREFS = {
    "xpinstall.signatures.required": False,
    # Extensions put into the profile by hand start enabled, without asking.
    "extensions.autoDisableScopes": 0,
    "extensions.enabledScopes": 15,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "remote.prefs.recommended": True,
}


class Page:
    """One browsing context over WebDriver BiDi, as much as reading a page needs."""

    def __init__(self, port):
        self.bidi = fh.DevTools(f"ws://127.0.0.1:{port}/session")
        self.bidi.call("session.new", capabilities={})
        self.context = None

    def find(self, url):
        tree = self.bidi.call("browsingContext.getTree")["contexts"]
        found = [c["context"] for c in tree if c["url"].startswith(url)]
        self.context = found[0] if found else None
        return self.context

    def evaluate(self, expression):
        r = self.bidi.call("script.evaluate", expression=expression, awaitPromise=False,
                           target={"context": self.context}, resultOwnership="none")
        if r.get("type") == "exception":
            raise Failure(f"the page threw: {r['exceptionDetails'].get('text')}")
        return r["result"].get("value")

    def close(self):
        self.bidi.close()


class FirefoxSession(ext.ExtensionSession):
    def install_host(self):
        super().install_host()
        os.unlink(self.manifest)
        folder = os.path.join(self.aux, ".mozilla", "native-messaging-hosts")
        os.makedirs(folder)
        self.manifest = os.path.join(folder, "jp.mizuka.host.json")
        with open(self.manifest, "w") as f:
            json.dump({"name": "jp.mizuka.host", "description": "fake",
                       "path": os.path.join(self.host_dir, "fake-host"), "type": "stdio",
                       "allowed_extensions": [GECKO_ID]}, f)

    def start_firefox(self):
        profile = os.path.join(self.aux, "firefox")
        os.makedirs(os.path.join(profile, "extensions"))
        with open(os.path.join(profile, "extensions", GECKO_ID), "w") as f:
            f.write(ext.EXTENSION)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in PREFS.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            port = probe.getsockname()[1]
        self.firefox = self._spawn(["firefox-esr", "--no-remote", "--profile", profile,
                                    f"--remote-debugging-port={port}", "--width", "900",
                                    "--height", "700", self.url], "firefox.log")
        self.page = poll("Firefox's WebDriver BiDi", lambda: self._connect(port), timeout=60)
        poll("the form in Firefox", lambda: self.page.find(self.url), timeout=60)
        poll("the form loaded", lambda: self.page.evaluate(
            "document.readyState == 'complete' && document.activeElement.id == 'name'"))
        self.browser = poll("Firefox's window", self._browser_window)
        return self.browser

    def _connect(self, port):
        try:
            return Page(port)
        except (OSError, Failure):
            time.sleep(0.2)
            return None

    def panel_text(self):
        # The panel's shadow root is closed to the page; its host element is seen.
        return self.page.evaluate("!!document.querySelector('mizuka-panel')")

    def browser_process(self):
        return self.firefox


def journey(s):
    s.install_host()
    s.start_firefox()
    check(s.form() == {**{k: "" for k in ext.FILLED}, **ext.UNTOUCHED},
          f"the form began as {s.form()}")
    poll("the extension's hello and present",
         lambda: [r["type"] for r in s.requests()][:2] == ["hello", "present"], timeout=30)
    s.fill_by_command()
    try:
        poll("the fill", lambda: s.form() == {**ext.FILLED, **ext.UNTOUCHED})
    except Failure:
        raise Failure(f"the form holds {s.form()}; requests {s.requests()}")
    state = s.state()
    check(all(state.get(k) == v for k, v in ext.FILLED.items() if k != "pref"),
          f"the page's own state did not follow the fill: {state}")
    poll("the panel", s.panel_text)
    fills = [r for r in s.requests() if r["type"] == "fill"]
    check(fills and all(r["user"] for r in fills), "a fill started by the command was not the user's")
    context_menu(s)


def context_menu(s):
    """Firefox's context menu of one field: Mizuka's submenu shows a line while the host
    has not answered (held back here), then the field's items themselves as entries of the
    menu; the second one (not Mizuka's choice) goes into the field. Firefox closes a
    submenu that is open when its entries change: it is opened again then, as a user
    would."""
    s.key("Escape")
    poll("the panel to close", lambda: not s.panel_text())
    asked = len([r for r in s.requests() if r["type"] == "menu"])
    s.control("hold")
    top, sub = s.context_menu("name")
    poll("the menu's request", lambda: len(
        [r for r in s.requests() if r["type"] == "menu"]) > asked, timeout=10)
    waiting = s.menus()[sub]
    s.control("release")

    def changed():
        # The one line that said the items were coming gives way to the two items.
        height = s.menus().get(sub)
        return "closed" if height is None else "grown" if height > waiting else None
    if poll("the items in the submenu", changed, timeout=10) == "closed":
        s.key("m")
        poll("the submenu with the items", lambda: any(
            h > waiting for w, h in s.menus().items() if w not in top), timeout=10)
    s.key("Down", "Down", "Down", "Return")
    try:
        poll("the chosen item", lambda: s.form()["name"] == "YAMADA TARO")
    except Failure:
        raise Failure(f"the form holds {s.form()}; requests {s.requests()}")
    check(s.form() == {**ext.FILLED, **ext.UNTOUCHED, "name": "YAMADA TARO"},
          f"the item reached other fields: {s.form()}")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    missing = [t for t in ("firefox-esr", "openbox", "Xvfb", "xdotool", "dbus-daemon")
               if shutil.which(t) is None]
    return xh.run_journey("extension_firefox", lambda: FirefoxSession(argv[1], "firefox"),
                          journey, missing)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
