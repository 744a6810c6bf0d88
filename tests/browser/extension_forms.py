#!/usr/bin/env python3
"""The extension's fill on each form of tests/e2e/forms, with the fake host giving each
field the value the form expects (fake_host.py with MIZUKA_FAKE_HOST_ANSWERS): what the
page's own scripts do to a fill (postal-code lookups, boxes that move the focus, blur
conversions, framework state, paste blocks, selects) against the extension's setting,
waiting, collecting again and checking; then the undo gives each form back as it was.

    extension_forms.py PROGRAM

The real host and its classifier have their own journeys over these forms (tests/e2e).
Exits 77 (skipped) where Chromium, openbox or xdotool is missing.
"""

import functools
import glob
import http.server
import json
import os
import shutil
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))

import extension_fake_host as ext  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, poll  # noqa: E402

FORMS = os.path.join(TOP, "tests", "e2e", "forms")

# Every field's value, and a box's check, as the page holds them.
READ = ("JSON.stringify(Object.fromEntries(Array.from(document.querySelectorAll("
        "'input, select, textarea'), e => ['#' + e.id, e.type == 'checkbox' ? e.checked "
        ": e.value])))")


class Pages(ext.Quiet):
    """The forms, and the harness's first page (the extension's own shop form)."""

    def translate_path(self, path):
        if path.split("?")[0] == "/start.html":
            return os.path.join(HERE, "pages", "shop.html")
        return super().translate_path(path)


class FormsSession(ext.ExtensionSession):
    def start_server(self):
        handler = functools.partial(Pages, directory=FORMS)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.httpd.server_address[1]}"
        self.url = f"{self.base}/start.html"

    def install_host(self):
        super().install_host()
        self.env["MIZUKA_FAKE_HOST_ANSWERS"] = FORMS

    def open_form(self, name):
        self.page.call("Page.navigate", url=f"{self.base}/{name}.html")
        poll(f"{name}.html to load", lambda: self.page.evaluate(
            f"location.pathname == '/{name}.html' && document.readyState == 'complete'"))

    def read(self):
        return json.loads(self.page.evaluate(READ))


def one_form(s, name):
    with open(os.path.join(FORMS, f"{name}.expected.json"), encoding="utf-8") as f:
        want = json.load(f)
    s.open_form(name)
    before = s.read()
    s.activate(s.browser)
    s.key("alt+shift+m")
    try:
        poll(f"the fill of {name}", lambda: "入力しました" in (s.panel_text() or ""))
    except Failure:
        raise Failure(f"{name}: no report; the panel says {s.panel_text()!r}")
    got = s.read()
    wrong = {k: got.get(k) for k, v in want.items() if got.get(k) != v}
    kept = {k: v for k, v in got.items() if k not in want and v != before.get(k)}
    check(not wrong and not kept, f"{name}: wrong {wrong}, changed {kept}; "
          f"the panel says {s.panel_text()!r}")
    s.panel_button("元に戻す")
    s.key("Return")
    poll(f"the undo of {name}", lambda: "元に戻しました" in (s.panel_text() or ""))
    after = s.read()
    check(after == before, f"{name}: after the undo {after}, before {before}")
    s.key("Escape")


def journey(s):
    s.install_host()
    s.start_chromium()
    names = sorted(os.path.basename(p)[:-len(".html")] for p in glob.glob(f"{FORMS}/*.html"))
    failures = []
    for name in names:
        try:
            one_form(s, name)
        except Failure as e:
            failures.append(str(e))
    check(not failures, "\n".join(failures))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    missing = [t for t in ("chromium", "openbox", "Xvfb", "xdotool", "dbus-daemon")
               if shutil.which(t) is None]
    if not glob.glob(f"{FORMS}/*.expected.json"):
        missing.append("tests/e2e/forms")
    return xh.run_journey("extension_forms", lambda: FormsSession(argv[1], "forms"),
                          journey, missing)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
