#!/usr/bin/env python3
"""The real mizuka at the machine's limits (descriptors, memory, threads): it ends in one
line, or runs, never hangs.

    limits.py PROGRAM JOURNEY...    (or "all")

The sweep over many memory limits, whose outcome depends on the machine, is
bench/limits.py; these are the limits that fail the same way everywhere.
"""

import os
import resource
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xharness as xh  # noqa: E402
from mizukaui import close_main  # noqa: E402
from xharness import check  # noqa: E402


def ends_in_one_line(s, limits, words):
    """Started under `limits`, the program ends by itself with status 1 and `words` on
    standard error, before it shows a window."""
    s.start(limits=limits)
    code = s.wait_exit()
    log = s.log().strip()
    check(code == 1, f"mizuka ended with {code}:\n{log}")
    check(words in log, f"no line saying {words!r}:\n{log}")


def too_few_descriptors(s):
    """Fewer descriptors than a run needs, with no room to raise them: refused in one line
    (the toolkit aborted or froze). With room, the program raises its own limit and runs."""
    ends_in_one_line(s, {resource.RLIMIT_NOFILE: 12},
                     "too few file descriptors: the limit is 12 (ulimit -n)")
    s.start(limits={resource.RLIMIT_NOFILE: (12, 4096)})
    main = s.window("^Mizuka!")
    close_main(s, main)


def too_little_memory(s):
    """Less address space than a run needs (the toolkit crashed in its own error box there):
    refused in one line. With room, the program raises its own limit and runs."""
    ends_in_one_line(s, {resource.RLIMIT_AS: 150 << 20},
                     "too little memory: the limit is 150 MB (ulimit -v)")
    s.start(limits={resource.RLIMIT_AS: (150 << 20, 1 << 30)})
    main = s.window("^Mizuka!")
    close_main(s, main)


def thread_cannot_start(s):
    """No thread can be started (each asks for more stack than there is address space):
    the program ends in one line instead of waiting for ever on the thread."""
    ends_in_one_line(s, {resource.RLIMIT_STACK: 1 << 48}, "cannot start a thread")


JOURNEYS = {f.__name__: f for f in (too_few_descriptors, too_little_memory, thread_cannot_start)}


def main():
    exe = os.path.abspath(sys.argv[1])
    names = list(JOURNEYS) if sys.argv[2:] == ["all"] else sys.argv[2:]
    for name in names:
        with xh.Session(exe, name) as s:
            JOURNEYS[name](s)
        print(f"ok {name}")


if __name__ == "__main__":
    main()
