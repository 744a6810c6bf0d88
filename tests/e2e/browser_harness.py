"""The browser fill's desktop: the fill journeys' Xvfb with openbox, a private D-Bus session
and fcitx5 on in anthy, plus a portable copy of Mizuka with its browser host, the local forms
served on 127.0.0.1 under their host names, and the extension loaded into a fresh profile
of headful Chromium or Firefox ESR with the host's manifest where that browser looks.

Each form's fields are read back from the page (DevTools in Chromium, WebDriver BiDi in
Firefox) and compared with the form's `<name>.expected.json`.
"""

import functools
import http.server
import json
import os
import shutil
import threading
import time
import urllib.parse
import urllib.request

import fillharness as fh
import xharness as xh
from xharness import Failure, check, poll

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(HERE, "forms")
TOP = os.path.dirname(os.path.dirname(HERE))

HOST_NAME = "jp.mizuka.host"
CHROMIUM_ID = "noaakcgeohkefoncadioanagbdaiedop"
GECKO_ID = "browser@mizuka.jp"
COMMAND_KEYS = "alt+shift+m"

# Which host serves which form: the two logins on their sites' hosts (and the look-alike),
# every other form on a host no site of the password file names.
FORMS_HOST = "forms.example.test"
LOGIN_HOST = "login.example.test"
LOOKALIKE_HOST = "login.examp1e.test"
BANK_HOST = "bank.example.test"

# The panel as its own shadow root sees it (run with `this` the panel's closed shadow root,
# which DevTools and WebDriver BiDi reach): its text; each button's text and whether it is
# in view, where a click at its centre lands on it; whether its list scrolls; and which of
# its parts has the keyboard focus ("lists" for the scrolling list itself).
PANEL_STATE = """function () {
  const box = this.querySelector(".panel");
  const lists = this.querySelector(".lists");
  const seen = (b, x, y) => x >= 0 && y >= 0 && x < innerWidth && y < innerHeight &&
    this.elementFromPoint(x, y) === b;
  const name = (e) => e.getAttribute("aria-label") || e.textContent;
  const a = this.activeElement;
  return JSON.stringify({
    text: box ? box.innerText : "",
    buttons: [...this.querySelectorAll("button")].map((b) => {
      const r = b.getBoundingClientRect();
      const x = r.x + r.width / 2, y = r.y + r.height / 2;
      return { name: name(b), x, y, seen: seen(b, x, y) };
    }),
    scrolls: !!lists && lists.scrollHeight > lists.clientHeight + 1,
    focus: !a ? null : a === lists ? "lists" : name(a),
  });
}"""
UNDO = "元に戻す"
CLOSE = "閉じる"


def expected(name):
    with open(os.path.join(FORMS, f"{name}.expected.json"), encoding="utf-8") as f:
        return json.load(f)


# The fields of the page as the user sees them: every input, select and textarea, with
# what it holds (a box, whether it is checked). The same in both browsers' read-back.
READ_FIELDS = """JSON.stringify((() => {
  const out = {};
  document.querySelectorAll("input, select, textarea").forEach((el, i) => {
    if (el.type === "hidden" || el.type === "submit" || el.type === "button") return;
    const key = el.id ? "#" + el.id : "(" + el.localName + " " + i + ")";
    out[key] = (el.type === "checkbox" || el.type === "radio") ? String(el.checked) : el.value;
  });
  return out;
})())"""


# ---- the forms' server ----------------------------------------------------------------

class _Forms(http.server.SimpleHTTPRequestHandler):
    """The forms folder for every host name; also as a proxy gets them (an absolute URL in
    the request line), which is how Firefox, without a host-resolver switch, reaches them."""

    def translate_path(self, path):
        if "://" in path:
            path = urllib.parse.urlsplit(path).path
        return super().translate_path(path)

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass


def serve_forms():
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                            functools.partial(_Forms, directory=FORMS))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


class BrowserSession(fh.FillSession):
    """The fill journeys' desktop with the forms' server and a portable copy of Mizuka whose
    folder holds its browser host, the test profile and the password file."""

    def __init__(self, exe, host, extension, name):
        self.host_exe = host
        self.extension = os.path.abspath(extension)
        super().__init__(exe, name)
        self.host = os.path.join(self.dir, "mizuka-browser-host")
        shutil.copy2(host, self.host)
        for fixture in ("mizuka.INI", "password.dat"):
            shutil.copy2(os.path.join(FORMS, fixture), self.path(fixture))
        self.failures = []
        self.long_panels = []  # the forms whose panel had to scroll its list

    def start_server(self):
        self.httpd = serve_forms()
        self.port = self.httpd.server_address[1]

    def url(self, name, host=FORMS_HOST):
        return f"http://{host}:{self.port}/{name}.html"

    def read_log(self, name):
        try:
            with open(os.path.join(self.aux, name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    # -- what a journey records: every form is tried, the failures are told at the end --

    def fail(self, message):
        print(f"  WRONG {message}")
        self.failures.append(message)

    def done(self):
        # The shop form names enough fields for its panel's list to scroll: its buttons
        # must stay in view all the same.
        if not self.long_panels:
            self.fail("no panel's list had to scroll: the long panel was not tried")
        check(not self.failures, f"{len(self.failures)} checks failed:\n  " +
              "\n  ".join(self.failures))

    def compare(self, form, got, want, before=None):
        """Counts the fields that hold what they must; fields the form's expectations do not
        list must hold what they held before the fill. Gives (right, wrong)."""
        right, wrong = 0, []
        for selector, value in want.items():
            if selector not in got:
                wrong.append(f"{selector} is not on the page")
            elif got[selector] == value:
                right += 1
            else:
                wrong.append(f"{selector} = {got[selector]!r}, not {value!r}")
        for selector, value in (before or {}).items():
            if selector not in want and got.get(selector) != value:
                wrong.append(f"{selector} (not to be filled) = {got.get(selector)!r}")
        for w in wrong:
            self.fail(f"{form}: {w}")
        return right, len(wrong)

    def host_pids(self):
        """The host processes the browser started (the copy in this session's folder)."""
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/exe") == self.host:
                        pids.append(int(entry))
                except OSError:
                    pass
        return pids


    def host_linked(self):
        """Whether a host the browser started holds its line to the running Mizuka (a
        socket: its stdin and stdout are pipes)."""
        for pid in self.host_pids():
            try:
                fds = os.listdir(f"/proc/{pid}/fd")
                if any(os.readlink(f"/proc/{pid}/fd/{fd}").startswith("socket:") for fd in fds):
                    return True
            except OSError:
                pass
        return False

    def hand_off(self, c):
        """`mizuka --fill` with the browser window focused, as a fill shortcut would run it:
        the running Mizuka hands the fill to the extension."""
        c.activate()
        done = self.run([self.bin, "--fill", "会員登録"], check=False)
        check(done.returncode == 0, f"--fill ended with {done.returncode}: "
              f"{done.stderr.decode(errors='replace')}")


def peak_memory_kib(pid):
    """VmHWM of a process, in KiB; None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


# ---- Chromium --------------------------------------------------------------------------

class Chromium:
    """Headful Chromium with the extension loaded unpacked and the host's manifest in its
    profile folder; one tab, driven and read over DevTools."""

    def __init__(self, s, pinned=True):
        self.s = s
        self.profile = os.path.join(s.aux, "chromium")
        hosts = os.path.join(self.profile, "NativeMessagingHosts")
        os.makedirs(hosts)
        with open(os.path.join(hosts, f"{HOST_NAME}.json"), "w") as f:
            json.dump({"name": HOST_NAME, "description": "Mizuka", "path": s.host,
                       "type": "stdio",
                       "allowed_origins": [f"chrome-extension://{CHROMIUM_ID}/"]}, f)
        # The toolbar button shows beside the extensions menu, as after the user pinned it;
        # no offer to translate the Japanese pages covers them.
        os.makedirs(os.path.join(self.profile, "Default"))
        with open(os.path.join(self.profile, "Default", "Preferences"), "w") as f:
            json.dump({"extensions": {"pinned_extensions": [CHROMIUM_ID] if pinned else []},
                       "translate": {"enabled": False}}, f)
        rules = ", ".join(f"MAP {h} 127.0.0.1" for h in
                          (FORMS_HOST, LOGIN_HOST, LOOKALIKE_HOST, BANK_HOST))
        argv = ["/usr/bin/chromium", f"--user-data-dir={self.profile}", "--no-first-run",
                "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-features=Translate,MediaRouter,"
                "DisableLoadExtensionCommandLineSwitch",
                "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
                "--remote-allow-origins=*", "--ozone-platform=x11", "--test-type",
                "--lang=ja", "--accept-lang=ja",
                "--window-position=0,0", "--window-size=1100,860",
                f"--host-resolver-rules={rules}", f"--load-extension={s.extension}",
                "about:blank"]
        # Chromium's sandbox refuses to run as root; an ordinary user keeps it.
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        self.proc = s._spawn(argv, "chromium.log")
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        self.port = int(poll("Chromium's DevTools port",
                             lambda: os.path.exists(port_file) and
                             open(port_file).read().split("\n")[0], timeout=30))
        self.page = fh.DevTools(poll("Chromium's tab", self._tab))
        self.window = poll("Chromium's window", self._window)

    def _targets(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list") as r:
            return json.load(r)

    def _tab(self):
        pages = [t for t in self._targets() if t["type"] == "page"]
        return pages[0]["webSocketDebuggerUrl"] if pages else None

    def _window(self):
        res = self.s.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                         check=False)
        found = [int(w) for w in res.stdout.split()]
        return found[-1] if found else None

    def extension_loaded(self):
        return any(CHROMIUM_ID in t.get("url", "") for t in self._targets())

    def open(self, url):
        self.page.call("Page.navigate", url=url)
        poll(f"{url} to load", lambda: self.page.evaluate(
            f"location.href == {json.dumps(url)} && document.readyState == 'complete'"))

    def evaluate(self, expression):
        return self.page.evaluate(expression)

    def fields(self):
        return json.loads(self.page.evaluate(READ_FIELDS))

    def activate(self):
        self.s.activate(self.window)

    def command(self):
        """The extension's keyboard command, typed into the browser window."""
        self.activate()
        self.s.key(COMMAND_KEYS)

    def click_css(self, x, y):
        """A real click at a point of the page given in CSS pixels of its viewport."""
        chrome_w, chrome_h = json.loads(self.page.evaluate(
            "JSON.stringify([outerWidth - innerWidth, outerHeight - innerHeight])"))
        self.activate()
        border = chrome_w / 2  # the frame's border, the same at the bottom
        self.s.xdotool("mousemove", "--window", self.window, int(x + border),
                       int(y + chrome_h - border))
        self.s.xdotool("click", 1)

    def toolbar_button(self):
        """The extension's pinned toolbar button: left of the extensions menu, which is left of
        the browser's menu at the right end of the toolbar."""
        x, y, w, h = self.s.geometry(self.window)
        self.activate()
        self.s.xdotool("mousemove", "--window", self.window, w - TOOLBAR_FROM_RIGHT,
                       TOOLBAR_Y)
        self.s.xdotool("click", 1)

    def panel_state(self):
        """PANEL_STATE of the panel, or None while there is none."""
        doc = self.page.call("DOM.getDocument", depth=-1, pierce=True)["root"]
        stack = [doc]
        while stack:
            node = stack.pop()
            if node.get("localName") == "mizuka-panel" and node.get("shadowRoots"):
                root = node["shadowRoots"][0]
                try:
                    obj = self.page.call("DOM.resolveNode",
                                         backendNodeId=root["backendNodeId"])["object"]
                    r = self.page.call("Runtime.callFunctionOn", objectId=obj["objectId"],
                                       functionDeclaration=PANEL_STATE, returnByValue=True)
                except Failure:
                    return None  # gone between the two calls
                return json.loads(r["result"]["value"])
            stack.extend(node.get("children", []))
        return None

    def panel_shown(self):
        state = self.panel_state()
        return bool(state and any(b["name"] == CLOSE for b in state["buttons"]))

    def undo(self):
        """The panel's undo: by the keyboard where its list scrolls (the order of its stops
        is checked), else a real click at the button's centre, as it is in view. False when
        the panel has no undo button."""
        state = self.panel_state()
        if state and state["scrolls"]:
            return tab_to_undo(self)
        found = [b for b in (state or {}).get("buttons", []) if b["name"] == UNDO]
        if not found:
            return False
        self.click_css(found[0]["x"], found[0]["y"])
        return True

    def text(self):
        """Every text node of the page, in shadow roots too (the panel's is closed; DevTools
        sees it)."""
        doc = self.page.call("DOM.getDocument", depth=-1, pierce=True)["root"]
        parts = []

        def walk(node):
            if node.get("nodeType") == 3 and node.get("nodeValue", "").strip():
                parts.append(node["nodeValue"].strip())
            for child in node.get("children", []):
                if child.get("nodeName") not in ("STYLE", "SCRIPT"):
                    walk(child)
            for root in node.get("shadowRoots", []):
                if root.get("shadowRootType") != "user-agent":  # a field's own placeholder
                    walk(root)
        walk(doc)
        return "\n".join(parts)

    def panel_text(self):
        state = self.panel_state()
        return state["text"] if state else ""

    def close(self):
        self.page.close()


# Where the pinned button sits, from the window's right edge, at this window size; the
# journey checks that a click there started a fill.
TOOLBAR_FROM_RIGHT = 153
TOOLBAR_Y = 63


# ---- Firefox ESR -----------------------------------------------------------------------

FIREFOX_PREFS = {
    # The extension unsigned, from the profile's extensions folder, enabled without asking.
    "xpinstall.signatures.required": False,
    "extensions.autoDisableScopes": 0,
    "extensions.enabledScopes": 15,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    # No first-run pages, no questions, nothing fetched.
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "startup.homepage_welcome_url": "about:blank",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.policy.firstRunURL": "",
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "browser.translations.enable": False,
    "browser.translations.automaticallyPopup": False,
    "signon.rememberSignons": False,
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "extensions.systemAddon.update.enabled": False,
    "browser.region.update.enabled": False,
    "browser.search.update": False,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    # Remote settings from a port where nothing answers, rather than from the network.
    "services.settings.server": "http://127.0.0.1:9/",
    # Every host name to the forms' server, which answers as a proxy.
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.no_proxies_on": "",
    "network.proxy.allow_hijacking_localhost": True,
}


def free_port():
    import socket
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


def _bidi_value(remote):
    """A WebDriver BiDi remote value as Python: primitives, arrays and plain objects."""
    kind, value = remote.get("type"), remote.get("value")
    if kind == "array":
        return [_bidi_value(v) for v in value]
    if kind == "object":
        return {k if isinstance(k, str) else _bidi_value(k): _bidi_value(v) for k, v in value}
    if kind in ("undefined", "null"):
        return None
    return value


class Firefox:
    """Firefox ESR with a temporary profile: the extension named by its id in the profile's
    extensions folder, the host's manifest in ~/.mozilla/native-messaging-hosts, and one tab
    driven and read over WebDriver BiDi."""

    def __init__(self, s, prefs=None):
        self.s = s
        self.profile = os.path.join(s.aux, "firefox")
        os.makedirs(os.path.join(self.profile, "extensions"))
        with open(os.path.join(self.profile, "extensions", GECKO_ID), "w") as f:
            f.write(s.extension)
        prefs = dict(FIREFOX_PREFS, **{"network.proxy.http_port": s.port}, **(prefs or {}))
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        hosts = os.path.join(s.env["HOME"], ".mozilla", "native-messaging-hosts")
        os.makedirs(hosts, exist_ok=True)
        with open(os.path.join(hosts, f"{HOST_NAME}.json"), "w") as f:
            json.dump({"name": HOST_NAME, "description": "Mizuka", "path": s.host,
                       "type": "stdio", "allowed_extensions": [GECKO_ID]}, f)
        port = free_port()
        self.proc = s._spawn(["/usr/bin/firefox-esr", "--profile", self.profile, "--no-remote",
                              "--new-instance", "--remote-debugging-port", str(port),
                              "--width", "1100", "--height", "860", "about:blank"],
                             "firefox.log", env=dict(s.env, MOZ_CRASHREPORTER_DISABLE="1"))

        def connect():
            try:
                return fh.DevTools(f"ws://127.0.0.1:{port}/session")
            except (OSError, Failure):
                return None
        self.bidi = poll("Firefox's WebDriver BiDi", connect, timeout=40)
        self.bidi.call("session.new", capabilities={})
        tree = self.bidi.call("browsingContext.getTree")["contexts"]
        self.context = tree[0]["context"]
        self.window = poll("Firefox's window", self._window)

    def _window(self):
        res = self.s.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                         check=False)
        found = [int(w) for w in res.stdout.split()]
        return found[-1] if found else None

    def evaluate(self, expression):
        reply = self.bidi.call("script.evaluate", expression=expression,
                               target={"context": self.context}, awaitPromise=True,
                               resultOwnership="none")
        if reply.get("type") == "exception":
            raise Failure(f"Firefox: {expression[:60]}…: {reply['exceptionDetails']}")
        return _bidi_value(reply["result"])

    def open(self, url):
        self.bidi.call("browsingContext.navigate", context=self.context, url=url,
                       wait="complete")

    def fields(self):
        return json.loads(self.evaluate(READ_FIELDS))

    def activate(self):
        self.s.activate(self.window)

    def command(self):
        self.activate()
        self.s.key(COMMAND_KEYS)

    def click_css(self, x, y):
        """A real click at a point of the page: mozInnerScreenX/Y give the viewport's place
        on the screen."""
        sx, sy = json.loads(self.evaluate("JSON.stringify([mozInnerScreenX, mozInnerScreenY])"))
        self.activate()
        self.s.xdotool("mousemove", int(sx + x), int(sy + y))
        self.s.xdotool("click", 1)

    def panel_state(self):
        """PANEL_STATE of the panel, or None while there is none: BiDi gives the host's
        closed shadow root with the node."""
        found = self.bidi.call(
            "script.evaluate", expression="document.querySelector('mizuka-panel')",
            target={"context": self.context}, awaitPromise=False, resultOwnership="none",
            serializationOptions={"maxDomDepth": 0, "includeShadowTree": "all"})
        node = found.get("result", {})
        root = node.get("value", {}).get("shadowRoot") if node.get("type") == "node" else None
        if not root:
            return None
        r = self.bidi.call("script.callFunction", functionDeclaration=PANEL_STATE,
                           this={"sharedId": root["sharedId"]}, awaitPromise=False,
                           target={"context": self.context}, resultOwnership="none")
        if r.get("type") == "exception":
            return None  # gone between the two calls
        return json.loads(_bidi_value(r["result"]))

    def panel_shown(self):
        state = self.panel_state()
        return bool(state and any(b["name"] == CLOSE for b in state["buttons"]))

    def undo(self):
        """The panel's undo by the keyboard, its stops checked on the way."""
        return tab_to_undo(self)

    def text(self):
        return self.evaluate("document.documentElement.innerText")

    def panel_text(self):
        state = self.panel_state()
        return state["text"] if state else ""

    def close(self):
        try:
            self.bidi.call("session.end")
        except Failure:
            pass
        self.bidi.close()


# ---- the panel from the keyboard --------------------------------------------------------

def tab_to_undo(c):
    """From the page's last focusable element, Tab into the panel as a keyboard user does:
    its stops must be × (閉じる), the list itself only when it scrolls, then 元に戻す, which
    Return presses; the focus then stays in the panel, on 閉じる. False when the panel has
    no undo button; a Failure when the stops are not these."""
    state = c.panel_state()
    if not state or not any(b["name"] == UNDO for b in state["buttons"]):
        return False
    want = [CLOSE] + (["lists"] if state["scrolls"] else []) + [UNDO]
    c.evaluate("(all => (all[all.length - 1].focus(), true))(document.querySelectorAll("
               "'a[href], button, input, select, textarea'))")
    c.activate()
    stops = []
    for _ in want:
        c.s.key("Tab")
        stops.append(poll("the focus to move on", lambda: (
            lambda f: f if f and f not in stops else None)((c.panel_state() or {}).get("focus")),
            timeout=5))
        if stops[-1] != want[len(stops) - 1]:
            break
    check(stops == want, f"the panel's Tab stops are {stops}, not {want}")
    c.s.key("Return")
    poll("the focus on 閉じる after the undo",
         lambda: (c.panel_state() or {}).get("focus") == CLOSE, timeout=5)
    return True


# ---- one form, in either browser ---------------------------------------------------------

# The password file's secrets (tests/e2e/forms/password.dat): never text on any page.
SECRETS = ["hanako-login", "Login-Pa55!", "HY-2024-0601", "Bank-Secr3t", "decoy-id",
           "decoy-password"]


def wait_for_fill(c):
    """After the action: the panel (the fill is over), then no field changing for a moment
    (the page's own reactions, the fill's last check). False when no panel came."""
    try:
        poll("the panel", c.panel_shown, timeout=10, interval=0.1)
    except Failure:
        return False
    last, same_since = c.fields(), time.monotonic()
    while time.monotonic() - same_since < 0.6:
        time.sleep(0.1)
        now = c.fields()
        if now != last:
            last, same_since = now, time.monotonic()
    return True


def click_field(c, selector):
    x, y = poll(f"{selector} on the page", lambda: json.loads(c.evaluate(
        f"JSON.stringify((r => r && [r.x + r.width / 2, r.y + r.height / 2])"
        f"(document.querySelector({selector!r})?.getBoundingClientRect()))")))
    c.click_css(x, y)
    poll(f"the focus in {selector}", lambda: c.evaluate(
        f"document.activeElement === document.querySelector({selector!r})"))


def fill_one(s, c, form, how, host, start, pasted=None):
    """One form: open it, paste what the user put in first (`pasted`: selector → text,
    which the fill must leave), click into its first field, one action (`start()`), read
    every field back, then the panel's undo, which must give every field back what it held
    before the fill."""
    lookalike = host == LOOKALIKE_HOST
    want = expected(form)
    if lookalike:
        want = {selector: "" for selector in want}
    label = f"{form} on {host}" if host != FORMS_HOST else form
    c.open(s.url(form, host))
    for selector, text in (pasted or {}).items():
        click_field(c, selector)
        s.paste(text)
        poll(f"{selector} to hold the pasted text", lambda: c.fields().get(selector) == text)
        want = dict(want, **{selector: text})
    before = c.fields()
    click_field(c, next(iter(want)))
    start()
    panel = wait_for_fill(c)
    got = c.fields()
    right, wrong = s.compare(label, got, want, before)
    if form == "blur_convert":
        # The page converts when the focus leaves a field: leaving must change nothing.
        c.evaluate("document.activeElement && document.activeElement.blur(), true")
        s.compare(f"{label} after the focus left", c.fields(), want, before)
    if form == "controlled":
        state = json.loads(c.evaluate("document.getElementById('member').dataset.state"))
        for name, value in state.items():
            if want.get(f"#f_{name}") != value:
                s.fail(f"{label}: the page's state holds {name} = {value!r}")
    text = c.text()
    for secret in SECRETS:
        if secret in text:
            s.fail(f"{label}: the page shows the secret {secret!r} as text")
    if not panel:
        s.fail(f"{label}: no panel after the {how}")
    state = c.panel_state() if panel else None
    said = state["text"] if state else ""
    for button in (state or {}).get("buttons", []):
        if not button["seen"]:
            s.fail(f"{label}: the panel's {button['name']} is out of view")
    if state and state["scrolls"]:
        s.long_panels.append(label)
    if wrong or not panel:
        print(f"  the panel says: {said!r}")
    if lookalike and said and "パスワード" not in said:
        s.fail(f"{label}: the panel does not list the password field as left: {said!r}")
    if lookalike or not panel:
        print(f"{label} ({how}): {right}/{len(want)} right, {wrong} wrong")
        return
    if not c.undo():
        s.fail(f"{label}: no undo button on the panel")
        undone = "no undo button"
    else:
        try:
            poll(f"{label} given back", lambda: c.fields() == before, timeout=5)
            undone = "undo exact"
        except Failure:
            now = c.fields()
            for selector, value in before.items():
                if now.get(selector) != value:
                    s.fail(f"{label}: after undo {selector} = {now.get(selector)!r}, "
                           f"not {value!r}")
            undone = "undo NOT exact"
    scrolled = "; the panel's list scrolled" if label in s.long_panels else ""
    print(f"{label} ({how}): {right}/{len(want)} right, {wrong} wrong; {undone}{scrolled}")
