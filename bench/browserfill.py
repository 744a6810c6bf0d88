#!/usr/bin/env python3
"""Benchmark of the browser fill: the thirty-field form (tests/e2e/forms/bench30.html) in
headful Chromium under openbox with fcitx5 on, filled by the extension's keyboard command,
ROUNDS times. Each round is timed from the command's keys to the last value the page saw
set (its last `input` event); a cold round first ends the host, so that the browser starts
it again for the fill. Prints every round, how many were exact, the medians against the
goal, the host's own start (spawn to its answer to hello) and its peak memory (VmHWM).

    browserfill.py MIZUKA HOST EXTENSION [ROUNDS]      (default 10)

Exits 77 (skipped, with a line saying why) where a tool is missing; 1 when a round left a
field wrong.
"""

import json
import os
import signal
import statistics
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

import browser_harness as bh  # noqa: E402
import fillharness as fh  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, poll  # noqa: E402

GOAL_MS = 300
FORM = "bench30"


def host_start_ms(host, folder):
    """From starting the host to its answer to hello."""
    body = json.dumps({"type": "hello", "id": 1}).encode()
    began = time.monotonic()
    p = subprocess.Popen([host, f"chrome-extension://{bh.CHROMIUM_ID}/"], cwd=folder,
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    p.stdin.write(struct.pack("=I", len(body)) + body)
    p.stdin.flush()
    n = struct.unpack("=I", p.stdout.read(4))[0]
    p.stdout.read(n)
    took = (time.monotonic() - began) * 1000
    p.stdin.close()
    p.wait(10)
    return took


def end_hosts(s):
    """Ends the hosts the browser started (by their ids) and waits until they are gone."""
    for pid in s.host_pids():
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    poll("the host to end", lambda: not s.host_pids(), timeout=10)


def one_round(s, c, want, cold):
    """One fill; gives (milliseconds, exact, the host's VmHWM in KiB or None)."""
    c.open(s.url(FORM))
    x, y = json.loads(c.evaluate(
        "JSON.stringify((r => [r.x + r.width / 2, r.y + r.height / 2])"
        "(document.getElementById('sei').getBoundingClientRect()))"))
    c.click_css(x, y)
    poll("the focus in the form", lambda: c.evaluate("document.activeElement.id == 'sei'"))
    if cold:
        end_hosts(s)
    c.activate()
    began = time.time()
    s.key(bh.COMMAND_KEYS)
    try:
        poll("the thirty fields", lambda: all(
            c.fields().get(k) == v for k, v in want.items() if v), timeout=10, interval=0.02)
    except Failure:
        pass
    bh.wait_for_fill(c)
    last = c.evaluate("document.documentElement.dataset.lastInput")
    took = float(last) - began * 1000 if last else float("inf")
    got = c.fields()
    exact = all(got.get(k) == v for k, v in want.items())
    peaks = [bh.peak_memory_kib(pid) for pid in s.host_pids()]
    return took, exact, max([p for p in peaks if p] or [None]) if peaks else None, got


def bench(s, rounds):
    want = bh.expected(FORM)
    c = bh.Chromium(s)
    poll("the extension's service worker", c.extension_loaded, timeout=20)
    one_round(s, c, want, cold=False)  # the browser's own first-time work, not counted
    results = {"cold": [], "warm": []}
    exact, peak = 0, 0
    for r in range(1, rounds + 1):
        for kind in ("cold", "warm"):
            took, ok, hwm, got = one_round(s, c, want, cold=(kind == "cold"))
            results[kind].append(took)
            exact += ok
            peak = max(peak, hwm or 0)
            wrong = [f"{k} = {got.get(k)!r}" for k, v in want.items() if got.get(k) != v]
            print(f"round {r:2} {kind}: {took:6.0f} ms  "
                  f"{'exact' if ok else 'WRONG ' + ', '.join(wrong)}")
    starts = [host_start_ms(s.host, s.dir) for _ in range(rounds)]
    cold, warm = statistics.median(results["cold"]), statistics.median(results["warm"])
    print(f"browser fill of {len(want)} fields: {exact}/{2 * rounds} exact; "
          f"median {cold:.0f} ms with the host's start (worst {max(results['cold']):.0f} ms), "
          f"{warm:.0f} ms with the host running (goal {GOAL_MS} ms): "
          f"{'met' if exact == 2 * rounds and cold < GOAL_MS else 'NOT met'}")
    print(f"host start (to its answer to hello): median {statistics.median(starts):.0f} ms; "
          f"host peak memory (VmHWM): " +
          (f"{peak / 1024:.1f} MiB" if peak else "not seen (no host process found)"))
    return exact == 2 * rounds


def main(argv):
    if len(argv) not in (4, 5):
        print(__doc__, file=sys.stderr)
        return 2
    mizuka, host, extension = argv[1:4]
    rounds = int(argv[4]) if len(argv) == 5 else 10
    missing = fh.missing_tools()
    if missing:
        print(f"browser fill benchmark skipped: {', '.join(missing)} missing")
        return xh.SKIP
    s = bh.BrowserSession(mizuka, host, extension, "browserfill")
    try:
        return 0 if bench(s, rounds) else 1
    except Failure as e:
        print(f"browser fill benchmark failed: {e}")
        return 1
    finally:
        s.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
