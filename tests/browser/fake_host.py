#!/usr/bin/env python3
"""A stand-in for jp.mizuka.host in the extension's own journeys: it speaks the native
messaging protocol of docs/BROWSER.md and answers `fill` and `menu` from a fixed table of
labels, so that the extension's side can be tried without the real classifier.

The browser starts it with the extension's origin as its argument. With
MIZUKA_FAKE_HOST_ANSWERS set, it answers from the forms' expected values instead. With
MIZUKA_FAKE_HOST_DIR set, it appends each message it gets to requests.jsonl there (field
values are never in them) and listens on control.sock there: a line "start" makes it send
an unasked {"type": "start"} and gives back the extension's answer; "hold" keeps the
replies to `menu` back until "release" (a host that takes its time); "exit" ends it as a
crash would.
"""

import json
import os
import socket
import struct
import sys
import threading

# The label a field shows → (value or option, caption). A (label, maxlength) pair wins over
# the label alone, as split boxes share one label.
TABLE = {
    "お名前": ("山田 太郎", "氏名"),
    "フリガナ": ("ヤマダ タロウ", "フリガナ"),
    ("〒", 3): ("100", "〒 前3桁"),
    ("〒", 4): ("0001", "〒 後4桁"),
    "都道府県": ("13", "都道府県"),
    "市区町村": ("千代田区", "市区町村"),
    "番地": ("千代田1-1", "町名・番地"),
    "建物名": ("皇居ビル101", "建物名"),
    "電話番号": ("03-1234-5678", "電話番号"),
    "メールアドレス": ("taro@example.jp", "メールアドレス"),
    "メールアドレス（確認用）": ("taro@example.jp", "メールアドレス（確認用）"),
    "会社名": ("株式会社見本", "会社名"),
}

lock = threading.Lock()
out = sys.stdout.buffer
log_dir = os.environ.get("MIZUKA_FAKE_HOST_DIR")
answers = {}
answered = threading.Condition()
menus_go = threading.Event()  # cleared while the control says "hold"
menus_go.set()


def send(message):
    data = json.dumps(message, ensure_ascii=False).encode()
    with lock:
        out.write(struct.pack("=I", len(data)) + data)
        out.flush()


def receive():
    head = sys.stdin.buffer.read(4)
    if len(head) < 4:
        return None
    (n,) = struct.unpack("=I", head)
    if n > 1024 * 1024:
        send({"type": "error", "id": 0, "message": "too long"})
        sys.exit(1)
    return json.loads(sys.stdin.buffer.read(n))


def note(message):
    if not log_dir:
        return
    kept = {k: v for k, v in message.items() if k not in ("fields", "field")}
    if "fields" in message:
        kept["fields"] = [{"index": f["index"], "id": f.get("id"), "label": f.get("label"),
                           "filled": f.get("filled")} for f in message["fields"]]
    if "field" in message:
        kept["field"] = {"id": message["field"].get("id"), "label": message["field"].get("label")}
    with open(os.path.join(log_dir, "requests.jsonl"), "a", encoding="utf-8") as f:
        f.write(json.dumps(kept, ensure_ascii=False) + "\n")


def verdict(field):
    return TABLE.get((field.get("label"), field.get("maxlength"))) or TABLE.get(field.get("label"))


def answers_for(url):
    """With MIZUKA_FAKE_HOST_ANSWERS (a folder), the answers for the page <name>.html are
    those of <name>.expected.json there: "#id" → value, "" for a field left alone."""
    folder = os.environ.get("MIZUKA_FAKE_HOST_ANSWERS")
    if not folder:
        return None
    name = url.split("?")[0].rsplit("/", 1)[-1].removesuffix(".html")
    with open(os.path.join(folder, f"{name}.expected.json"), encoding="utf-8") as f:
        return {k[1:]: (v, k[1:]) for k, v in json.load(f).items() if v != ""}


def fill(message):
    fields, left = [], []
    table = answers_for(message.get("url", ""))
    for f in message["fields"]:
        v = table.get(f.get("id")) if table is not None else verdict(f)
        if v is None:
            left.append({"index": f["index"], "reason": "unknown",
                         "message": "何を入れる欄か判断できませんでした"})
        elif f.get("tag") == "select":
            fields.append({"index": f["index"], "option": v[0], "caption": v[1]})
        else:
            fields.append({"index": f["index"], "value": v[0], "caption": v[1]})
    return {"type": "fill", "id": message["id"], "fields": fields, "left": left, "site": "none"}


def menu(message):
    v = verdict(message["field"])
    entries = [{"caption": v[1], "value": v[0], "best": True}] if v else []
    entries.append({"caption": "氏名（ローマ字）", "value": "YAMADA TARO", "best": False})
    return {"type": "menu", "id": message["id"], "entries": entries}


def control():
    path = os.path.join(log_dir, "control.sock")
    try:
        os.unlink(path)
    except FileNotFoundError:
        pass
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen()
    count = 0
    while True:
        conn, _ = server.accept()
        with conn:
            line = conn.makefile().readline().strip()
            if line == "exit":
                os._exit(3)
            if line in ("hold", "release"):
                (menus_go.clear if line == "hold" else menus_go.set)()
                conn.sendall(b"ok\n")
            if line == "start":
                count += 1
                sid = f"s{count}"
                send({"type": "start", "id": sid})
                with answered:
                    answered.wait_for(lambda: sid in answers, timeout=10)
                    reply = answers.pop(sid, None)
                conn.sendall((json.dumps(reply) + "\n").encode())


def main():
    if log_dir:
        threading.Thread(target=control, daemon=True).start()
    while True:
        message = receive()
        if message is None:
            return 0
        note(message)
        kind = message.get("type")
        if kind == "hello":
            send({"type": "hello", "id": message["id"], "version": "1.0.0"})
        elif kind == "fill":
            send(fill(message))
        elif kind == "menu":
            reply = menu(message)
            threading.Thread(target=lambda: (menus_go.wait(), send(reply)), daemon=True).start()
        elif kind == "started":
            with answered:
                answers[message["id"]] = message
                answered.notify_all()
        elif kind != "present":
            send({"type": "error", "id": message.get("id", 0), "message": "unknown type"})


if __name__ == "__main__":
    sys.exit(main())
