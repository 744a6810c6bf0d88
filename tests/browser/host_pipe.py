#!/usr/bin/env python3
"""The built mizuka-browser-host on a pipe, as a browser runs it: a copy of the program
in a folder of its own beside a profile, so that it reads that profile as the mizuka
beside it would. hello, a fill, a malformed message (one error and nothing else), a
length over 1 MiB (an error, then the host ends), stdin closed (exit 0). stdout holds
nothing but frames, and stderr never a value."""

import json
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HOST = sys.argv[1]
PROFILE = ("[全角]\r\nPostn=150-0001\r\nTodou=東京都\r\nKushi=渋谷区\r\nMachi=神宮前1-2-3\r\n"
           "Mansh=\r\nSeinm=山田\r\nNamem=太郎\r\n[ふりがな]\r\nSeinm=やまだ\r\nNamem=たろう\r\n"
           "[連絡]\r\nTelpo=03-1234-5678\r\nPfile=pw.dat\r\n")
PASSWORDS = "[login.example.test]\r\nid=taro-id\r\npd=s3cret-pd\r\n"
SECRETS = ["s3cret-pd", "taro-id"]


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def frame(message):
    payload = message if isinstance(message, bytes) else json.dumps(message).encode()
    return struct.pack("=I", len(payload)) + payload


class Host:
    def __init__(self, folder):
        self.proc = subprocess.Popen([os.path.join(folder, "mizuka-browser-host"),
                                      "chrome-extension://noaakcgeohkefoncadioanagbdaiedop/"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, cwd="/")
        self.out = b""

    def send(self, data):
        self.proc.stdin.write(data)
        self.proc.stdin.flush()

    def _fill(self, want, timeout):
        deadline = time.monotonic() + timeout
        while len(self.out) < want:
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            ready, _, _ = select.select([self.proc.stdout], [], [], left)
            if not ready:
                return False
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            if not chunk:
                return False
            self.out += chunk
        return True

    def reply(self, timeout=10):
        check(self._fill(4, timeout), "no reply came")
        (length,) = struct.unpack("=I", self.out[:4])
        check(length <= 1 << 20, f"a reply declares {length} bytes")
        check(self._fill(4 + length, timeout), "a reply was cut short")
        payload, self.out = self.out[4:4 + length], self.out[4 + length:]
        return json.loads(payload.decode("utf-8"))

    def nothing_more(self, wait=0.3):
        check(not self._fill(len(self.out) + 1, wait), f"more came than one reply: {self.out!r}")

    def close_and_wait(self, timeout=10):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass
        code = self.proc.wait(timeout)
        rest = self.proc.stdout.read()
        err = self.proc.stderr.read().decode("utf-8", "replace")
        return code, rest, err


def check_stderr(err):
    for secret in SECRETS + ["山田", "150-0001"]:
        check(secret not in err, f"stderr holds a value: {err!r}")


def journey(folder):
    # hello, then a fill of a small form, then a malformed message between two requests.
    host = Host(folder)
    host.send(frame({"type": "hello", "id": 1}))
    hello = host.reply()
    check(hello.get("type") == "hello" and hello.get("id") == 1 and hello.get("version"),
          f"hello: {hello}")
    fields = [
        {"index": 0, "tag": "input", "type": "text", "name": "zip", "id": "zip",
         "autocomplete": "postal-code", "inputmode": "numeric", "pattern": "", "placeholder": "",
         "maxlength": 8, "label": "郵便番号", "section": "", "x": 10, "y": 10, "w": 100, "h": 20,
         "filled": False, "readonly": False},
        {"index": 1, "tag": "input", "type": "text", "name": "login", "id": "login",
         "autocomplete": "username", "inputmode": "", "pattern": "", "placeholder": "",
         "maxlength": -1, "label": "ログインID", "section": "", "x": 10, "y": 40, "w": 100, "h": 20,
         "filled": False, "readonly": False},
        {"index": 2, "tag": "input", "type": "password", "name": "pw", "id": "pw",
         "autocomplete": "current-password", "inputmode": "", "pattern": "", "placeholder": "",
         "maxlength": -1, "label": "パスワード", "section": "", "x": 10, "y": 70, "w": 100, "h": 20,
         "filled": False, "readonly": False},
    ]
    # Not started by the user: whatever the fields get, never a secret.
    host.send(frame({"type": "fill", "id": 2, "url": "https://login.example.test/",
                     "user": False, "fields": fields}))
    fill = host.reply()
    check(fill.get("type") == "fill" and fill.get("id") == 2, f"fill: {fill}")
    named = [f["index"] for f in fill["fields"]] + [f["index"] for f in fill["left"]]
    check(sorted(named) == [0, 1, 2], f"every field is filled or left, once: {fill}")
    check(not any(s in json.dumps(fill, ensure_ascii=False) for s in SECRETS),
          f"a fill the user did not start holds a secret: {fill}")
    check(fill.get("site") == "none", f"the password file was looked at: {fill}")

    host.send(frame(b"this is not JSON"))
    error = host.reply()
    check(error.get("type") == "error" and error.get("message"), f"malformed: {error}")
    host.nothing_more()
    host.send(frame(b"[1, 2]"))
    check(host.reply().get("type") == "error", "a JSON array is answered with an error")
    host.send(frame({"type": "hello", "id": 3}))
    check(host.reply().get("id") == 3, "the host goes on after a malformed message")
    code, rest, err = host.close_and_wait()
    check(code == 0, f"stdin closed: exit {code}")
    check(rest == b"", f"stdout after the replies: {rest!r}")
    check_stderr(err)

    # A length over 1 MiB: an error, and the host ends (the stream is lost).
    host = Host(folder)
    host.send(struct.pack("=I", (1 << 20) + 1) + b"{")
    error = host.reply()
    check(error.get("type") == "error", f"over-long: {error}")
    check(host.proc.wait(10) != 0, "the host ends after an over-long length")
    check(host.proc.stdout.read() == b"", "nothing after the over-long length's error")

    # stdin closed in the middle of a frame: the host just ends.
    host = Host(folder)
    host.send(struct.pack("=I", 100) + b'{"type":')
    code, rest, err = host.close_and_wait()
    check(code == 0 and rest == b"", f"stdin closed mid-frame: exit {code}, {rest!r}")
    check_stderr(err)


def main():
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(HOST, os.path.join(folder, "mizuka-browser-host"))
        with open(os.path.join(folder, "mizuka.INI"), "wb") as f:
            f.write(PROFILE.encode("cp932"))
        with open(os.path.join(folder, "pw.dat"), "wb") as f:
            f.write(PASSWORDS.encode("cp932"))
        try:
            journey(folder)
        except Failure as e:
            print(f"FAIL: {e}")
            return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
