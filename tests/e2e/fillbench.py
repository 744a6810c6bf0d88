#!/usr/bin/env python3
"""Benchmark of a fill: ten items (nineteen steps with the Tabs between them) pasted into
ten fields of a form in headful Chromium with fcitx5 (anthy) on, RUNS times. Each run is
timed from the menu's choice to the last field holding its item (DevTools polled every
10 ms), so it includes the focus going back to the browser. Prints every run, how many
were exact, and the median and worst times against the goal.

    fillbench.py PROGRAM [RUNS]      (default 20)
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import fill  # noqa: E402
import fillharness as fh  # noqa: E402
import mizukaui as ui  # noqa: E402
from xharness import Failure, poll  # noqa: E402

GOAL = 2.5
TEN = ("名前:全角,{TAB},名前:振り:全角カタカナ,{TAB},〒:全角:半角,{TAB},全住所:全角,{TAB},"
       "電話,{TAB},Email(E),{TAB},会社名,{TAB},携帯,{TAB},部署名,{TAB},FAX")


def expected():
    p = ui.PERSON
    return [p["全角"]["Seinm"] + p["全角"]["Namem"], "ヤマダハナコ", "123-4567",
            "".join(p["全角"][k] for k in ("Todou", "Kushi", "Machi", "Mansh")),
            p["連絡"]["Telpo"], p["連絡"]["Emai1"] + "@" + p["連絡"]["Emai2"],
            p["会社"]["Panynam"], p["連絡"]["Keipo"], p["会社"]["Postnam"], p["会社"]["Faxnumb"]]


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    runs = int(argv[2]) if len(argv) == 3 else 20
    missing = fh.missing_tools()
    if missing:
        print(f"fill benchmark skipped: {', '.join(missing)} missing")
        return 0
    want = expected()
    times, exact = [], 0
    s = fh.FillSession(argv[1], "fillbench")
    try:
        browser, main = fill.start_all(s, [("十項目", TEN)])
        for run in range(1, runs + 1):
            s.page.evaluate("document.querySelectorAll('input').forEach(i => i.value = '');"
                            "document.getElementById('name').focus()")
            s.activate(browser)
            s.activate(main)
            s.click(main, *ui.MAIN["入力..."], button=3)
            ui.popup(s, [main])
            started = time.monotonic()
            s.key("Down", "Return")
            try:
                poll("the ten fields", lambda: s.field_values()[-1] != "", timeout=20,
                     interval=0.01)
                took = time.monotonic() - started
                got = s.field_values()
            except Failure:
                took, got = float("inf"), s.field_values()
            ok = got == want
            exact += ok
            times.append(took)
            print(f"run {run:2}: {took:5.2f} s {'exact' if ok else 'WRONG ' + repr(got)}")
            s.wait_clipboard("before", "the clipboard given back")
        median, worst = statistics.median(times), max(times)
        print(f"fill of 10 items: {exact}/{runs} exact; median {median:.2f} s, "
              f"worst {worst:.2f} s (goal {GOAL} s): "
              f"{'met' if exact == runs and worst < GOAL else 'NOT met'}")
        ui.close_main(s, main)
    finally:
        s.close()
    return 0 if exact == runs else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
