#!/usr/bin/env python3
"""Benchmark of a fill: ten items (nineteen steps with the Tabs between them) pasted into
ten fields of a form in headful Chromium with fcitx5 (anthy) on, RUNS times. The page notes
when each field first changes; each run is timed from the Return that picks the menu's
entry: to the first field filled (which includes the focus going back to the browser),
and from the first field to the last, over the nine fields after the first. Prints every
run, how many were exact, and the medians and worst times against the goals.

    fillbench.py PROGRAM [RUNS] [--busy N]   (default 20 runs; N busy loops beside it)
"""

import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fill  # noqa: E402
import fillharness as fh  # noqa: E402
import mizukaui as ui  # noqa: E402
from xharness import Failure, poll  # noqa: E402

FIRST_GOAL = 0.100  # s, from the menu's choice to the first field
FIELD_GOAL = 0.040  # s per field after the first
TEN = ("名前:全角,{TAB},名前:振り:全角カタカナ,{TAB},〒:全角:半角,{TAB},全住所:全角,{TAB},"
       "電話,{TAB},Email(E),{TAB},会社名,{TAB},携帯,{TAB},部署名,{TAB},FAX")
# The page's clock (Date.now(), milliseconds) when each field first changed.
NOTE_INPUTS = ("window.changed = {}; document.addEventListener('input', e => "
               "{ if (!(e.target.id in changed)) changed[e.target.id] = Date.now(); }, true);")


def expected():
    p = ui.PERSON
    return [p["全角"]["Seinm"] + p["全角"]["Namem"], "ヤマダハナコ", "123-4567",
            "".join(p["全角"][k] for k in ("Todou", "Kushi", "Machi", "Mansh")),
            p["連絡"]["Telpo"], p["連絡"]["Emai1"] + "@" + p["連絡"]["Emai2"],
            p["会社"]["Panynam"], p["連絡"]["Keipo"], p["会社"]["Postnam"], p["会社"]["Faxnumb"]]


def busy_loops(n):
    """n loops that keep a core each busy, for ten minutes at most."""
    loop = "import time\nend = time.monotonic() + 600\nwhile time.monotonic() < end: pass"
    return [subprocess.Popen([sys.executable, "-c", loop]) for _ in range(n)]


def median_worst(values):
    return statistics.median(values), max(values)


def main(argv):
    args = argv[1:]
    busy = 0
    if "--busy" in args:
        at = args.index("--busy")
        busy = int(args[at + 1])
        del args[at:at + 2]
    if len(args) not in (1, 2):
        print(__doc__, file=sys.stderr)
        return 2
    runs = int(args[1]) if len(args) == 2 else 20
    missing = fh.missing_tools()
    if missing:
        print(f"fill benchmark skipped: {', '.join(missing)} missing")
        return 0
    want = expected()
    firsts, fields, exact = [], [], 0
    loops = []
    s = fh.FillSession(args[0], "fillbench")
    try:
        browser, main = fill.start_all(s, [("十項目", TEN)])
        loops = busy_loops(busy)
        for run in range(1, runs + 1):
            s.page.evaluate("document.querySelectorAll('input').forEach(i => i.value = '');"
                            "document.getElementById('name').focus();" + NOTE_INPUTS)
            s.activate(browser)
            s.activate(main)
            s.click(main, *ui.MAIN["入力..."], button=3)
            ui.popup(s, [main])
            s.key("Down")
            started = time.time()
            s.xdotool("key", "--clearmodifiers", "Return")
            try:
                poll("the ten fields", lambda: s.field_values()[-1] != "", timeout=20,
                     interval=0.01)
                got = s.field_values()
                changed = s.page.evaluate(
                    f"JSON.stringify({fh.FORM_FIELDS!r}.map(i => changed[i] || 0))")
                times = [t / 1000 for t in json.loads(changed)]
                first, field = times[0] - started, (times[-1] - times[0]) / (len(times) - 1)
            except Failure:
                first, field, got = float("inf"), float("inf"), s.field_values()
            ok = got == want
            exact += ok
            firsts.append(first)
            fields.append(field)
            print(f"run {run:2}: first field {first * 1000:6.1f} ms, "
                  f"{field * 1000:5.1f} ms per field {'exact' if ok else 'WRONG ' + repr(got)}")
            s.wait_clipboard("before", "the clipboard given back")
        beside = f", beside {busy} busy loops" if busy else ""
        for name, values, goal in (("to the first field", firsts, FIRST_GOAL),
                                   ("per field after it", fields, FIELD_GOAL)):
            median, worst = median_worst(values)
            print(f"fill of 10 items{beside}, {name}: median {median * 1000:.1f} ms, "
                  f"worst {worst * 1000:.1f} ms (goal {goal * 1000:.0f} ms): "
                  f"{'met' if median <= goal else 'MISSED'}")
        print(f"fill of 10 items{beside}: {exact}/{runs} exact: "
              f"{'met' if exact == runs else 'MISSED'}")
        ui.close_main(s, main)
    finally:
        for loop in loops:
            loop.kill()
            loop.wait()
        s.close()
    return 0 if exact == runs else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
