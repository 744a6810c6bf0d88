#!/usr/bin/env python3
"""Starts the real mizuka at the machine's limits and reports what each start did.

    bench/limits.py PROGRAM [--as FROM:TO:STEP] [--nofile FROM:TO] [--deadline SECONDS]

Each start runs in a private Xvfb with a session bus and the accessibility bridge on,
under `ulimit -v` (megabytes) or `ulimit -n`, with a password file large enough to be read
on the program's own thread. A start that shows the main bar then saves a changed field
in the settings window and closes the main bar. Every step has a deadline. A start ends
as one of:

    ok       the bar came up, the save wrote the file, the program ended when closed
    refused  the program ended by itself with a message on standard error or in a box
    hang     a step passed its deadline (the program was stopped)
    abort    the program ended by a signal
    silent   a save neither wrote the file nor showed a box
    mute     the program ended without a message

The exit status is 1 when any start hangs, aborts, saves silently or ends mutely. The sweep
is a script rather than a test: where the limit falls, in what the toolkit, the allocator
and the libraries take, varies with the machine and its load, so it is not deterministic.
"""

import argparse
import os
import resource
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import xharness as xh  # noqa: E402
from mizukaui import FIRST_EDIT, MAIN  # noqa: E402


def sites_file(path, count=40000):
    """A password file over the size the program reads without a thread of its own."""
    with open(path, "wb") as f:
        for i in range(count):
            f.write(f"[site{i:06d}.example.jp]\r\nid=user{i}\r\npd=pass{i}\r\n".encode())


def profile(path, pfile):
    xh.cp932_file(path, xh.ini_text([("連絡", [("Pfile", pfile)])]))


def limits(kind, value):
    if kind == "as":
        return {resource.RLIMIT_AS: value << 20}
    return {resource.RLIMIT_NOFILE: value}


def visible(s, proc):
    res = s.run(["xdotool", "search", "--all", "--onlyvisible", "--pid", str(proc.pid)],
                check=False)
    return [int(w) for w in res.stdout.split()]


def titled(s, window):
    res = s.run(["xdotool", "getwindowname", str(window)], check=False)
    return res.stdout.decode(errors="replace").strip()


def wait_for(deadline, probe, interval=0.05):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        got = probe()
        if got:
            return got
        time.sleep(interval)
    return None


def one_start(s, kind, value, deadline, backtrace=False):
    """The outcome of one start and what it said."""
    ini = s.path("mizuka.INI")
    for name in os.listdir(s.dir):
        if name != "mizuka" and name != "password.dat":
            os.remove(s.path(name))
    profile(ini, "password.dat")
    before = open(ini, "rb").read()
    logged = len(s.log())
    proc = s.start(limits=limits(kind, value))

    def said():
        s.stdout.flush()
        text = s.log()[logged:].strip()
        return text.splitlines()[-1] if text else ""

    def ended():
        code = proc.poll()
        if code is None:
            return None
        if code < 0:
            return "abort", f"signal {-code}: {said()}"
        return ("refused" if said() else "mute"), f"status {code}: {said()}"

    def stop(outcome, what):
        if outcome == "hang" and backtrace and proc.poll() is None:
            bt = subprocess.run(["gdb", "-p", str(proc.pid), "-batch", "-ex",
                                 "thread apply all bt 25"], capture_output=True, timeout=60)
            what += "\n" + bt.stdout.decode(errors="replace")
        if proc.poll() is None:
            os.killpg(proc.pid, 9)
            proc.wait()
        return outcome, what

    # The main bar, or a box, or an end.
    def first():
        if proc.poll() is not None:
            return "ended"
        for w in visible(s, proc):
            return w
        return None
    got = wait_for(deadline, first)
    if got is None:
        return stop("hang", f"nothing shown: {said()}")
    if got == "ended":
        return stop(*ended())
    main = got
    if not titled(s, main).startswith("Mizuka!"):
        # A box at the start: it is answered, and the program must end.
        s.run(["xdotool", "windowfocus", "--sync", str(main), "key", "Return"], check=False)
        if wait_for(deadline, lambda: proc.poll() is not None) is None:
            return stop("hang", f"after the box {titled(s, main)!r}: {said()}")
        return stop("refused", f"box {titled(s, main)!r}: {said()}")

    # The settings window, a changed field, a save.
    s.run(["xdotool", "mousemove", "--window", str(main), *map(str, MAIN["入力..."]), "click", "1"],
          check=False)
    settings = wait_for(deadline, lambda: ended() or [w for w in visible(s, proc) if w != main])
    if settings is None:
        return stop("hang", f"no settings window: {said()}")
    if isinstance(settings, tuple):
        return stop(*settings)
    settings = settings[0]
    x, y = FIRST_EDIT[4]
    s.run(["xdotool", "windowfocus", "--sync", str(settings), "mousemove", "--window",
           str(settings), str(x), str(y), "click", "1", "key", "ctrl+a", "type", "Limits"],
          check=False)
    known = set(visible(s, proc))
    s.run(["xdotool", "windowfocus", "--sync", str(settings), "key", "alt+s"], check=False)

    def saved():
        if ended():
            return ended()
        if open(ini, "rb").read() != before:
            return "written"
        boxes = [w for w in visible(s, proc) if w not in known]
        return boxes[0] if boxes else None
    result = wait_for(deadline, saved)
    if result is None:
        return stop("silent", f"the save wrote nothing and showed nothing: {said()}")
    if isinstance(result, tuple):
        return stop(*result)
    note = "saved"
    if result != "written":
        note = f"save refused in a box: {said()}"
        s.run(["xdotool", "windowfocus", "--sync", str(result), "key", "Return"], check=False)
    xh.send_wm_delete(s.display, main)
    if wait_for(deadline, lambda: proc.poll() is not None) is None:
        return stop("hang", f"did not end when closed: {said()}")
    if proc.returncode < 0:
        return stop("abort", f"at the end, signal {-proc.returncode}: {said()}")
    return stop("ok", note)


def span(text):
    parts = [int(p) for p in text.split(":")]
    return range(parts[0], parts[1] + 1, parts[2] if len(parts) > 2 else 1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--as", dest="as_", default="100:800:25", help="megabytes FROM:TO:STEP")
    ap.add_argument("--nofile", default="10:16", help="descriptors FROM:TO")
    ap.add_argument("--deadline", type=float, default=10.0, help="seconds per step")
    ap.add_argument("--backtrace", action="store_true", help="print a hung start's stacks (gdb)")
    args = ap.parse_args()
    cases = [("as", v) for v in span(args.as_)] + [("nofile", v) for v in span(args.nofile)]
    counts = {}
    with xh.Session(os.path.abspath(args.program), "limits") as s:
        xh.start_session_bus(s)
        for var in ("NO_AT_BRIDGE", "QT_ACCESSIBILITY"):
            s.env.pop(var, None)
        s.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        sites_file(s.path("password.dat"))
        for kind, value in cases:
            outcome, what = one_start(s, kind, value, args.deadline, args.backtrace)
            counts[outcome] = counts.get(outcome, 0) + 1
            label = f"ulimit -{'v' if kind == 'as' else 'n'} {value}{' MB' if kind == 'as' else ''}"
            print(f"{label:<22} {outcome:<8} {what}", flush=True)
    print("starts:", len(cases), " ".join(f"{k}={v}" for k, v in sorted(counts.items())))
    bad = sum(counts.get(k, 0) for k in ("hang", "abort", "silent", "mute"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
