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
import struct
import subprocess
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

# The panel's buttons, by what they say: undo (only after a fill that set something) and
# close (on every panel).
UNDO_WORDS = ("元に戻す",)
CLOSE_WORDS = ("閉じる",)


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


# ---- native messaging, as the browser speaks it ------------------------------------------

def _frame(message):
    body = json.dumps(message).encode()
    return struct.pack("=I", len(body)) + body


def _replies(data):
    out = []
    while len(data) >= 4:
        (n,) = struct.unpack("=I", data[:4])
        try:
            out.append(json.loads(data[4:4 + n]))
        except ValueError:
            out.append(None)
        data = data[4 + n:]
    return out


def host_missing(host):
    """Why the host cannot fill yet, or None: it must answer a hello, and a fill of one
    field with a fill (its stub answers "not yet"). It runs as a portable copy beside the
    test profile, as in the journeys."""
    import tempfile
    folder = tempfile.mkdtemp(prefix="mizuka-host-check-")
    try:
        copy = os.path.join(folder, "mizuka-browser-host")
        shutil.copy2(host, copy)
        for fixture in ("mizuka.INI", "password.dat"):
            shutil.copy2(os.path.join(FORMS, fixture), os.path.join(folder, fixture))
        field = {"index": 0, "tag": "input", "type": "text", "name": "sei", "id": "sei",
                 "autocomplete": "family-name", "inputmode": "", "pattern": "",
                 "placeholder": "姓", "maxlength": -1, "label": "氏名", "section": "",
                 "x": 0, "y": 0, "w": 100, "h": 20, "filled": False, "readonly": False}
        ask = _frame({"type": "hello", "id": 1}) + _frame(
            {"type": "fill", "id": 2, "url": "http://forms.example.test/shop.html",
             "user": True, "fields": [field]})
        try:
            res = subprocess.run([copy, f"chrome-extension://{CHROMIUM_ID}/"], input=ask,
                                 capture_output=True, timeout=xh.TIMEOUT, cwd=folder)
        except subprocess.TimeoutExpired:
            return "the host did not end when its input closed"
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    replies = _replies(res.stdout)
    if not replies or not replies[0] or replies[0].get("type") != "hello":
        return f"the host gave no answer to hello (code {res.returncode})"
    fill = replies[1] if len(replies) > 1 else None
    if fill and fill.get("type") == "error" and fill.get("message") == "not yet":
        return "the host does not read field descriptors yet"
    return None


def extension_missing(folder):
    """What the extension still lacks for a fill from a command, or None."""
    try:
        with open(os.path.join(folder, "manifest.json"), encoding="utf-8") as f:
            manifest = json.load(f)
    except (OSError, ValueError) as e:
        return f"no manifest in {folder}: {e}"
    if "background" not in manifest:
        return "the extension has no background script yet"
    if "commands" not in manifest:
        return "the extension has no command yet"
    return None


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

    def find_buttons(self, words):
        """Buttons of the page whose text holds one of `words`, in any shadow root, open or
        closed (DevTools sees them all): their centres in CSS pixels."""
        doc = self.page.call("DOM.getDocument", depth=-1, pierce=True)["root"]
        found = []

        def text(node):
            if node.get("nodeType") == 3:
                return node.get("nodeValue", "")
            parts = [text(c) for c in node.get("children", [])]
            parts += [text(r) for r in node.get("shadowRoots", [])]
            return "".join(parts)

        def walk(node):
            name = node.get("nodeName", "").lower()
            attrs = node.get("attributes", [])
            role = dict(zip(attrs[::2], attrs[1::2])).get("role")
            if name == "button" or role == "button":
                label = text(node) + " " + dict(zip(attrs[::2], attrs[1::2])).get(
                    "aria-label", "") + dict(zip(attrs[::2], attrs[1::2])).get("title", "")
                if any(w in label for w in words):
                    found.append(node["nodeId"])
            for key in ("children", "shadowRoots"):
                for c in node.get(key, []):
                    walk(c)
            if "contentDocument" in node:
                walk(node["contentDocument"])
        walk(doc)
        centres = []
        for node_id in found:
            try:
                # As the user scrolls a long panel to its buttons.
                self.page.call("DOM.scrollIntoViewIfNeeded", nodeId=node_id)
                quad = self.page.call("DOM.getBoxModel", nodeId=node_id)["model"]["border"]
            except Failure:
                continue
            xs, ys = quad[0::2], quad[1::2]
            centres.append((sum(xs) / 4, sum(ys) / 4))
        return centres

    def panel_shown(self):
        return bool(self.find_buttons(CLOSE_WORDS))

    def undo(self):
        """Clicks the panel's undo button; False when the panel has none."""
        buttons = self.find_buttons(UNDO_WORDS)
        if not buttons:
            return False
        self.click_css(*buttons[0])
        return True

    def text(self, shadow_only=False):
        """Every text node of the page, in shadow roots too (the panel's is closed; DevTools
        sees it); with `shadow_only`, only those in shadow roots."""
        doc = self.page.call("DOM.getDocument", depth=-1, pierce=True)["root"]
        parts = []

        def walk(node, inside):
            if node.get("nodeType") == 3 and (inside or not shadow_only):
                if node.get("nodeValue", "").strip():
                    parts.append(node["nodeValue"].strip())
            for child in node.get("children", []):
                if child.get("nodeName") not in ("STYLE", "SCRIPT"):
                    walk(child, inside)
            for root in node.get("shadowRoots", []):
                if root.get("shadowRootType") != "user-agent":  # a field's own placeholder
                    walk(root, True)
        walk(doc, False)
        return "\n".join(parts)

    def panel_text(self):
        return self.text(shadow_only=True)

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

    def __init__(self, s):
        self.s = s
        self.profile = os.path.join(s.aux, "firefox")
        os.makedirs(os.path.join(self.profile, "extensions"))
        with open(os.path.join(self.profile, "extensions", GECKO_ID), "w") as f:
            f.write(s.extension)
        prefs = dict(FIREFOX_PREFS, **{"network.proxy.http_port": s.port})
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

    def panel_shown(self):
        # The panel's closed shadow root is out of a page script's reach; its host is not.
        return self.evaluate("!!document.querySelector('mizuka-panel')")

    def undo(self):
        """The panel's undo by the keyboard, as its closed shadow root hides the button from
        the page: from the page's last focusable element Tab into the panel, where Firefox
        stops first on the panel itself when it scrolls, then on its close box; the next
        Tab is undo. Whether it scrolls shows in its height (at most 60 % of the view)."""
        height, view = json.loads(self.evaluate("""JSON.stringify((() => {
          const host = document.querySelector("mizuka-panel");
          let top = null;
          for (let y = innerHeight - 20; y > 0; y -= 4) {
            if (document.elementFromPoint(innerWidth - 40, y) === host) top = y;
            else if (top !== null) break;
          }
          return [top === null ? 0 : innerHeight - 16 - top, innerHeight];
        })())"""))
        self.evaluate("(all => (all[all.length - 1].focus(), true))(document.querySelectorAll("
                      "'a[href], button, input, select, textarea'))")
        self.activate()
        for _ in range(4):
            self.s.key("Tab")
            if self.evaluate("document.activeElement?.localName === 'mizuka-panel'"):
                break
        else:
            return False
        if height >= 0.6 * view - 8:
            self.s.key("Tab")
        self.s.key("Tab", "Return")
        return True

    def text(self):
        return self.evaluate("document.documentElement.innerText")

    def panel_text(self):
        return ""

    def close(self):
        try:
            self.bidi.call("session.end")
        except Failure:
            pass
        self.bidi.close()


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
    said = c.panel_text()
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
    print(f"{label} ({how}): {right}/{len(want)} right, {wrong} wrong; {undone}")
