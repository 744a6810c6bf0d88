#!/usr/bin/env python3
"""The browser host's share of a fill: from its start to the reply to a fill of a 30-field
form (a shop registration: names in three scripts, split postal code and phone, address,
e-mail twice, company), and its peak resident memory (VmHWM) after the reply. The host is
a copy in a folder of its own beside a full profile and a password file of 1000 sites.

    hostbench.py HOST [RUNS]
"""

import json
import os
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

PROFILE = ("[全角]\r\nPostn=150-0001\r\nTodou=東京都\r\nKushi=渋谷区\r\nMachi=神宮前1-2-3\r\n"
           "Mansh=コーポ桜101\r\nSeinm=山田\r\nNamem=太郎\r\n"
           "[ふりがな]\r\nPostn=\r\nTodou=とうきょうと\r\nKushi=しぶやく\r\nMachi=じんぐうまえ\r\n"
           "Mansh=こーぽさくら\r\nSeinm=やまだ\r\nNamem=たろう\r\n"
           "[ｶﾀｶﾅ]\r\nPostn=\r\nTodou=ﾄｳｷｮｳﾄ\r\nKushi=ｼﾌﾞﾔｸ\r\nMachi=ｼﾞﾝｸﾞｳﾏｴ\r\nMansh=ｺｰﾎﾟｻｸﾗ\r\n"
           "Seinm=ﾔﾏﾀﾞ\r\nNamem=ﾀﾛｳ\r\n"
           "[連絡]\r\nTelpo=03-1234-5678\r\nKeipo=090-1111-2222\r\nEmai1=taro\r\nEmai2=example.jp\r\n"
           "Url11=https://taro.example/\r\nOther=\r\nPfile=pw.dat\r\n"
           "[会社]\r\nPanynam=山田商事\r\nPostnam=営業部\r\nSectnam=第一課\r\nTelnumb=03-5555-6666\r\n"
           "Faxnumb=03-7777-8888\r\nEmail7=info@yamada.example\r\nUrl777=https://yamada.example/\r\n")

# label, autocomplete, type, maxlength
FORM = [
    ("姓", "family-name", "text", -1), ("名", "given-name", "text", -1),
    ("セイ", "", "text", -1), ("メイ", "", "text", -1),
    ("ふりがな（姓）", "", "text", -1), ("ふりがな（名）", "", "text", -1),
    ("郵便番号", "postal-code", "tel", 3), ("郵便番号", "postal-code", "tel", 4),
    ("都道府県", "address-level1", "text", -1), ("市区町村", "address-level2", "text", -1),
    ("番地", "address-line1", "text", -1), ("建物名", "address-line2", "text", -1),
    ("電話番号", "tel-area-code", "tel", 4), ("電話番号", "tel-local-prefix", "tel", 4),
    ("電話番号", "tel-local-suffix", "tel", 4), ("携帯電話", "tel", "tel", -1),
    ("メールアドレス", "email", "email", -1), ("メールアドレス（確認用）", "email", "email", -1),
    ("会社名", "organization", "text", -1), ("部署", "", "text", -1),
    ("会社電話", "", "tel", -1), ("FAX", "", "tel", -1), ("ホームページ", "url", "url", -1),
    ("氏名", "name", "text", -1), ("フリガナ", "", "text", -1), ("住所", "street-address", "text", -1),
    ("お名前（半角カナ）", "", "text", -1), ("〒", "", "text", 8), ("ご質問", "", "text", -1),
    ("備考", "", "text", -1),
]


def fields():
    out = []
    for i, (label, token, kind, maxlength) in enumerate(FORM):
        out.append({"index": i, "tag": "input", "type": kind, "name": f"f{i}", "id": f"f{i}",
                    "autocomplete": token, "inputmode": "", "pattern": "", "placeholder": "",
                    "maxlength": maxlength, "label": label, "section": "", "x": 20,
                    "y": 30 * i, "w": 200, "h": 24, "filled": False, "readonly": False})
    return out


def frame(message):
    payload = json.dumps(message, ensure_ascii=False).encode()
    return struct.pack("=I", len(payload)) + payload


def read_reply(stdout, timeout=10):
    data = b""
    deadline = time.monotonic() + timeout
    while True:
        if len(data) >= 4:
            (n,) = struct.unpack("=I", data[:4])
            if len(data) >= 4 + n:
                return json.loads(data[4:4 + n])
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stdout], [], [], left)[0]:
            raise SystemExit("hostbench: no reply from the host")
        chunk = os.read(stdout.fileno(), 1 << 16)
        if not chunk:
            raise SystemExit("hostbench: the host ended without a reply")
        data += chunk


def vm_hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def one_run(host, request):
    start = time.perf_counter()
    proc = subprocess.Popen([host, "chrome-extension://noaakcgeohkefoncadioanagbdaiedop/"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    proc.stdin.write(request)
    proc.stdin.flush()
    reply = read_reply(proc.stdout)
    elapsed = (time.perf_counter() - start) * 1000
    hwm = vm_hwm_kib(proc.pid)
    proc.stdin.close()
    code = proc.wait(10)
    if code != 0:
        raise SystemExit(f"hostbench: the host exited {code}")
    return elapsed, hwm, reply


def main():
    host_built = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    request = frame({"type": "fill", "id": 1, "url": "https://shop.example.test/register",
                     "user": True, "fields": fields()})
    with tempfile.TemporaryDirectory() as folder:
        host = os.path.join(folder, "mizuka-browser-host")
        shutil.copy(host_built, host)
        with open(os.path.join(folder, "mizuka.INI"), "wb") as f:
            f.write(PROFILE.encode("cp932"))
        with open(os.path.join(folder, "pw.dat"), "wb") as f:
            for i in range(1000):
                f.write(f"[site{i}.example.test]\r\nid=user{i}\r\npd=pass{i}\r\n"
                        f"other=https://site{i}.example.test/\r\n".encode())
        one_run(host, request)  # the program's pages in the cache, as after a first fill
        times, peaks = [], []
        reply = None
        for _ in range(runs):
            t, hwm, reply = one_run(host, request)
            times.append(t)
            peaks.append(hwm)
    kind = reply.get("type")
    answered = len(reply.get("fields", [])) + len(reply.get("left", []))
    print(f"host start → reply to a {len(FORM)}-field fill ({kind}, {answered} fields answered): "
          f"median {statistics.median(times):.1f} ms, max {max(times):.1f} ms over {runs} runs "
          f"(the whole fill's budget: 300 ms)")
    print(f"host peak memory (VmHWM): median {statistics.median(peaks) / 1024:.1f} MiB, "
          f"max {max(peaks) / 1024:.1f} MiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
