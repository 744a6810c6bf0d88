#!/usr/bin/env python3
"""The project's includes run one way (scripts/check-includes): the tree passes, and a
small tree with each kind of arrow back up fails, naming it.

    includes.py SOURCE-FOLDER
"""

import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-includes")

# Each tree: its files and what the check must say of it.
TREES = {
    "a room includes a window": (
        {"gui/fill/FillControl.cpp": '#include "gui/FrmMizuka.h"\n', "gui/FrmMizuka.h": ""},
        'fill/ includes the window header "gui/FrmMizuka.h"'),
    "the core includes the toolkit": (
        {"core/Profile.cpp": "#include <QString>\n"}, "the core includes the toolkit's <QString>"),
    "the sockets include a window's room": (
        {"instance/BrowserLinks.cpp": '#include "gui/fill/FillControl.h"\n'},
        'instance/ includes "gui/fill/FillControl.h"'),
    "the sockets include the host": (
        {"instance/BrowserLinks.cpp": '#include "browser/MizukaLink.h"\n'},
        'instance/ includes "browser/MizukaLink.h"'),
    "two windows include each other": (
        {"gui/FrmSet.cpp": '#include "gui/FrmFill.h"\n', "gui/FrmSet.h": "",
         "gui/FrmFill.cpp": '#include "gui/FrmSet.h"\n', "gui/FrmFill.h": ""},
        "a circle of includes: gui/FrmFill -> gui/FrmSet -> gui/FrmFill"),
}


def run(src):
    return subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)


def main(argv):
    real = run(argv[1])
    if real.returncode != 0:
        print(f"the tree's includes:\n{real.stdout}", file=sys.stderr)
        return 1
    for name, (files, said) in TREES.items():
        with tempfile.TemporaryDirectory() as src:
            for rel, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(src, rel)), exist_ok=True)
                with open(os.path.join(src, rel), "w") as f:
                    f.write(text)
            res = run(src)
            if res.returncode != 1 or said not in res.stdout:
                print(f"{name}: the check said {res.stdout!r} (exit {res.returncode})",
                      file=sys.stderr)
                return 1
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
