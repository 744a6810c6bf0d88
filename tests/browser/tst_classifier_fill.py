#!/usr/bin/env python3
"""The classifier's verdicts as values, without a browser: each form the collector saw
(forms/<name>.collected.json) goes to the built host in a fill, with the journeys' profile
and password file (tests/e2e/forms), and every field must get the value the journey expects
of it (tests/e2e/forms/<name>.expected.json). A field the classifier's fixture
(forms/<name>.expect.json) leaves unknown must be left, with a reason.

    tst_classifier_fill.py HOST
"""

import glob
import json
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
FORMS = os.path.join(os.path.dirname(HERE), "e2e", "forms")
ORIGIN = "chrome-extension://noaakcgeohkefoncadioanagbdaiedop/"
# The hosts the journeys serve the logins on (tests/e2e/forms/README.md).
URLS = {"login": "http://login.example.test/login.html",
        "bank_login": "http://bank.example.test/bank_login.html"}


def frame(message):
    payload = json.dumps(message, ensure_ascii=False).encode()
    return struct.pack("=I", len(payload)) + payload


def fill(folder, url, fields, timeout=10):
    proc = subprocess.Popen([os.path.join(folder, "mizuka-browser-host"), ORIGIN],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, cwd="/")
    try:
        proc.stdin.write(frame({"type": "fill", "id": 1, "url": url, "user": True,
                                "fields": fields}))
        proc.stdin.flush()
        out, deadline = b"", time.monotonic() + timeout
        while len(out) < 4 or len(out) < 4 + struct.unpack("=I", out[:4])[0]:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
                raise RuntimeError("no reply came")
            chunk = os.read(proc.stdout.fileno(), 65536)
            if not chunk:
                raise RuntimeError("the host ended without a reply")
            out += chunk
        return json.loads(out[4:4 + struct.unpack("=I", out[:4])[0]])
    finally:
        proc.stdin.close()
        proc.wait(timeout)


def check_form(folder, name):
    with open(os.path.join(HERE, "forms", f"{name}.collected.json"), encoding="utf-8") as f:
        fields = json.load(f)["fields"]
    with open(os.path.join(HERE, "forms", f"{name}.expect.json"), encoding="utf-8") as f:
        unknown = {e["index"] for e in json.load(f)["expect"] if "unknown" in e}
    with open(os.path.join(FORMS, f"{name}.expected.json"), encoding="utf-8") as f:
        expected = json.load(f)
    reply = fill(folder, URLS.get(name, f"http://forms.example.test/{name}.html"), fields)
    if reply.get("type") != "fill":
        return [f"{name}: {reply}"]
    values = {e["index"]: e.get("value", e.get("option")) for e in reply["fields"]}
    left = {e["index"]: e for e in reply["left"]}
    faults = []
    for d in fields:
        where = f"{name} #{d['index']} {d['label'] or d['name']}"
        if d["index"] in unknown:
            if d["index"] not in left or not left[d["index"]].get("message"):
                faults.append(f"{where}: the classifier leaves it, the host gave {values.get(d['index'])!r}")
            continue
        want = expected.get(f"#{d['id']}")
        if want is None:
            continue
        got = values.get(d["index"], "")
        if got != want:
            why = left.get(d["index"], {}).get("message", "")
            faults.append(f"{where}: {got!r}, the journey wants {want!r} {why}".rstrip())
    return faults


def main():
    host = sys.argv[1]
    names = sorted(os.path.basename(p)[:-len(".collected.json")]
                   for p in glob.glob(os.path.join(HERE, "forms", "*.collected.json")))
    if not names:
        print("FAIL: no collected forms")
        return 1
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(host, os.path.join(folder, "mizuka-browser-host"))
        for data in ["mizuka.INI", "password.dat"]:
            shutil.copy(os.path.join(FORMS, data), folder)
        faults = [fault for name in names for fault in check_form(folder, name)]
    for fault in faults:
        print(f"FAIL: {fault}")
    if faults:
        return 1
    print(f"ok: {len(names)} forms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
