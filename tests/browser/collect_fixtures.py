#!/usr/bin/env python3
"""The classifier's fixtures: what the extension's collector sees in each form. Opens every
FORMS/*.html in headless Chromium (served from 127.0.0.1), evaluates
browser-extension/collect.js on its own and writes OUT/<name>.collected.json.

    collect_fixtures.py [FORMS [OUT]]

FORMS defaults to tests/e2e/forms, OUT to tests/browser/forms. The page is collected after
it has loaded, with the focus where the page puts it (autofocus): the focused form, or the
page. Exits 77 (skipped) where Chromium is missing.
"""

import functools
import glob
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(TOP, "tests", "e2e"))

from fillharness import DevTools  # noqa: E402

SKIP = 77
TIMEOUT = 30


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    handler = functools.partial(QuietHandler, directory=folder)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd


def poll(what, probe, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.05)
    raise RuntimeError(f"timed out waiting for {what}")


def start_chromium(profile):
    argv = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={profile}", "--remote-debugging-port=0",
            "--remote-allow-origins=*", "--window-size=1280,900", "about:blank"]
    # Chromium's sandbox refuses to run as root; an ordinary user keeps it.
    if os.geteuid() == 0:
        argv.insert(1, "--no-sandbox")
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    port = poll("Chromium's DevTools port",
                lambda: os.path.exists(port_file) and open(port_file).read().split("\n")[0])
    return proc, int(port)


def open_page(port, url):
    req = urllib.request.Request(f"http://127.0.0.1:{port}/json/new?{url}", method="PUT")
    with urllib.request.urlopen(req) as r:
        target = json.load(r)
    page = DevTools(target["webSocketDebuggerUrl"])
    poll(f"{url} to load", lambda: page.evaluate("document.readyState == 'complete'"))
    # Frames load after their parent: wait until each is complete or of another origin.
    poll(f"{url}'s frames", lambda: page.evaluate(
        "Array.from(document.querySelectorAll('iframe')).every(f => { try {"
        " return !f.contentDocument || f.contentDocument.readyState == 'complete'; }"
        " catch (e) { return true; } })"))
    return target["id"], page


def main(argv):
    forms = os.path.abspath(argv[1]) if len(argv) > 1 else os.path.join(TOP, "tests", "e2e", "forms")
    out = os.path.abspath(argv[2]) if len(argv) > 2 else os.path.join(HERE, "forms")
    if shutil.which("chromium") is None:
        print("skipped: chromium missing", file=sys.stderr)
        return SKIP
    pages = sorted(glob.glob(os.path.join(forms, "*.html")))
    if not pages:
        print(f"no forms in {forms}", file=sys.stderr)
        return 1
    with open(os.path.join(TOP, "browser-extension", "collect.js"), encoding="utf-8") as f:
        collector = f.read()
    os.makedirs(out, exist_ok=True)
    httpd = serve(forms)
    profile = tempfile.mkdtemp(prefix="mizuka-collect-")
    proc, port = start_chromium(profile)
    try:
        for path in pages:
            name = os.path.splitext(os.path.basename(path))[0]
            url = f"http://127.0.0.1:{httpd.server_address[1]}/{os.path.basename(path)}"
            target, page = open_page(port, url)
            text = page.evaluate(collector)
            page.close()
            urllib.request.urlopen(f"http://127.0.0.1:{port}/json/close/{target}").close()
            if not isinstance(text, str):
                print(f"{path}: the collector gave no result", file=sys.stderr)
                return 1
            result = json.loads(text)
            target_file = os.path.join(out, f"{name}.collected.json")
            with open(target_file, "w", encoding="utf-8") as f:
                json.dump(result, f, ensure_ascii=False, indent=1)
                f.write("\n")
            print(f"{target_file}: {len(result['fields'])} fields"
                  + (", truncated" if result["truncated"] else "")
                  + (f", {result['skippedFrames']} frames skipped" if result["skippedFrames"] else ""))
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        httpd.shutdown()
        shutil.rmtree(profile, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
