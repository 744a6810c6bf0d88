"""A desktop for filling a form: Xvfb with openbox (which keeps _NET_ACTIVE_WINDOW), a
private D-Bus session with fcitx5 switched on in anthy, a form served from 127.0.0.1, and
headful Chromium showing it, whose fields are read back through the DevTools protocol.
"""

import base64
import http.server
import json
import os
import shutil
import socket
import subprocess
import threading
import urllib.request

import xharness as xh
from xharness import Failure, poll

FORM_FIELDS = ["name", "kana", "postal", "address", "phone", "email", "company", "mobile",
               "dept", "fax"]

FORM = """<!doctype html>
<html lang="ja"><head><meta charset="utf-8"><title>会員登録</title></head>
<body><form onsubmit="return false">
{fields}
</form></body></html>
"""


def form_html():
    rows = [f'<p><label>{n} <input id="{n}" name="{n}"{" autofocus" if i == 0 else ""}></label>'
            for i, n in enumerate(FORM_FIELDS)]
    return FORM.format(fields="\n".join(rows))


def missing_tools():
    return [t for t in ("openbox", "fcitx5", "chromium", "dbus-daemon", "Xvfb", "xdotool",
                        "xclip") if shutil.which(t) is None]


def _serving(html):
    """A quiet request handler that gives `html` for every path."""
    body = html.encode()

    class Page(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    return Page


# ---- the DevTools protocol over a WebSocket, as much as reading a page needs --------

class DevTools:
    def __init__(self, url):
        rest = url.split("://", 1)[1]
        hostport, path = rest.split("/", 1)
        host, port = hostport.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)), timeout=xh.TIMEOUT)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{path} HTTP/1.1\r\nHost: {hostport}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(1)
            if not chunk:
                raise Failure("DevTools closed the connection")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise Failure(f"DevTools refused the WebSocket: {head!r}")
        self.next_id = 0

    def _exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise Failure("DevTools closed the connection")
            data += chunk
        return data

    def _send(self, text):
        data = text.encode()
        n = len(data)
        head = bytearray([0x81])
        if n < 126:
            head.append(0x80 | n)
        elif n < 65536:
            head.append(0x80 | 126)
            head += n.to_bytes(2, "big")
        else:
            head.append(0x80 | 127)
            head += n.to_bytes(8, "big")
        mask = os.urandom(4)
        self.sock.sendall(bytes(head) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _receive(self):
        message = b""
        while True:
            b0, b1 = self._exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = int.from_bytes(self._exact(2), "big")
            elif n == 127:
                n = int.from_bytes(self._exact(8), "big")
            message += self._exact(n)
            if b0 & 0x80:
                return message.decode()

    def call(self, method, **params):
        self.next_id += 1
        self._send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self._receive())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise Failure(f"DevTools {method}: {reply['error']}")
                return reply["result"]

    def evaluate(self, expression):
        return self.call("Runtime.evaluate", expression=expression,
                         returnByValue=True)["result"].get("value")

    def close(self):
        self.sock.close()


class FillSession(xh.Session):
    """A session with a window manager, an input method and a browser."""

    def __init__(self, exe, name, copyq=False):
        super().__init__(exe, name, size="1280x900")
        self.start_bus()
        self.start_openbox()
        self.start_fcitx()
        self.start_server()
        if copyq:
            self.start_copyq()

    def start_copyq(self):
        """CopyQ, the clipboard manager that reads every new clipboard at once."""
        os.makedirs(os.path.join(self.aux, ".config", "copyq"), exist_ok=True)
        self._spawn(["copyq", "--start-server"], "copyq.log")
        poll("CopyQ to answer",
             lambda: self.run(["copyq", "eval", "1"], check=False).returncode == 0, timeout=20)
        self.copyq = True

    def copyq_items(self):
        """What CopyQ keeps in its history."""
        count = int(self.run(["copyq", "count"]).stdout.decode().strip() or 0)
        return [self.run(["copyq", "read", str(i)]).stdout.decode(errors="replace")
                for i in range(count)]

    def _spawn(self, argv, log_name, env=None):
        log = open(os.path.join(self.aux, log_name), "ab")
        p = subprocess.Popen(argv, env=env or self.env, stdout=log, stderr=subprocess.STDOUT,
                             preexec_fn=xh._child_setup)
        log.close()
        self.procs.append(p)
        return p

    def start_bus(self):
        xh.start_session_bus(self)

    def start_openbox(self):
        self._spawn(["openbox", "--sm-disable"], "openbox.log")
        poll("openbox to manage the screen",
             lambda: "_NET_SUPPORTING_WM_CHECK" in self.run(
                 ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False).stdout.decode()
             and "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                         check=False).stdout.decode())

    def start_fcitx(self):
        """fcitx5 with anthy as the input method, switched on in every field."""
        conf = os.path.join(self.aux, ".config", "fcitx5")
        os.makedirs(conf, exist_ok=True)
        with open(os.path.join(conf, "profile"), "w") as f:
            f.write("[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=anthy\n\n"
                    "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                    "[Groups/0/Items/1]\nName=anthy\nLayout=\n\n[GroupOrder]\n0=Default\n")
        with open(os.path.join(conf, "config"), "w") as f:
            f.write("[Behavior]\nActiveByDefault=True\nShareInputState=All\n")
        self.env.update(GTK_IM_MODULE="fcitx", QT_IM_MODULE="fcitx", XMODIFIERS="@im=fcitx")
        self._spawn(["fcitx5", "--keep"], "fcitx5.log")
        poll("fcitx5 on the session bus",
             lambda: self.run(["fcitx5-remote"], check=False).returncode == 0 and
             self.run(["fcitx5-remote"], check=False).stdout.strip() != b"0")

    def im_state(self):
        """fcitx5-remote's answer: 2 while the input method is on in the focused field."""
        return self.run(["fcitx5-remote"], check=False).stdout.decode().strip()

    def page_html(self):
        """The page served on 127.0.0.1."""
        return form_html()

    def start_server(self):
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _serving(self.page_html()))
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/form.html"

    def chromium_flags(self):
        """Flags a journey adds to Chromium's command line."""
        return []

    def start_chromium(self):
        profile = os.path.join(self.aux, "chromium")
        argv = ["chromium", f"--user-data-dir={profile}", "--no-first-run",
                "--no-default-browser-check", "--disable-gpu", "--password-store=basic",
                "--remote-debugging-port=0", "--remote-allow-origins=*",
                "--ozone-platform=x11", "--window-position=0,200", "--window-size=900,600",
                "--disable-features=Translate,MediaRouter", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", *self.chromium_flags(), self.url]
        # Chromium's sandbox refuses to run as root; an ordinary user keeps it.
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")
        self.chromium = self._spawn(argv, "chromium.log")
        port_file = os.path.join(profile, "DevToolsActivePort")
        port = poll("Chromium's DevTools port",
                    lambda: os.path.exists(port_file) and open(port_file).read().split("\n")[0])
        self.devtools_port = int(port)

        def page():
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list") as r:
                pages = [t for t in json.load(r) if t["type"] == "page" and
                         t["url"].startswith(self.url)]
            return pages[0]["webSocketDebuggerUrl"] if pages else None
        self.page = DevTools(poll("the form's page in Chromium", page))
        poll("the form loaded", lambda: self.page.evaluate(
            "document.readyState == 'complete' && document.activeElement.id == 'name'"))
        self.browser = poll("Chromium's window", lambda: self._browser_window())
        return self.browser

    def new_tab(self, url):
        """Opens `url` in a new tab of the browser; gives the tab's DevTools address."""
        req = urllib.request.Request(
            f"http://127.0.0.1:{self.devtools_port}/json/new?{url}", method="PUT")
        with urllib.request.urlopen(req) as r:
            return json.load(r)["webSocketDebuggerUrl"]

    def _browser_window(self):
        res = self.run(["xdotool", "search", "--onlyvisible", "--name", "会員登録"], check=False)
        found = [int(w) for w in res.stdout.split()]
        return found[0] if found else None

    def values(self):
        return self.page.evaluate(
            "JSON.stringify(Array.from(document.querySelectorAll('input')).map(i => i.value))")

    def field_values(self):
        return json.loads(self.values())

    def activate(self, window):
        """What a click on a window's title bar does under a window manager."""
        self.xdotool("windowactivate", "--sync", window)

    def active_window(self):
        out = self.run(["xdotool", "getactivewindow"], check=False).stdout.decode().strip()
        return int(out) if out else 0

    def close(self):
        if getattr(self, "page", None):
            self.page.close()
        if getattr(self, "httpd", None):
            self.httpd.shutdown()
        super().close()
