#!/usr/bin/env python3
"""The extension's icons are the program's own: each committed PNG is the one the build draws.

    extension_icons.py DRAWN_FOLDER EXTENSION_ICONS_FOLDER SIZE...

The extension is loaded as it lies in the source tree, so its icons are kept there; when the
program's picture changes, copy the drawn ones (build/data/icons/SIZE.png) over them.
"""

import os
import sys


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    drawn, kept, sizes = argv[1], argv[2], argv[3:]
    faults = []
    for size in sizes:
        a, b = os.path.join(drawn, f"{size}.png"), os.path.join(kept, f"{size}.png")
        try:
            with open(a, "rb") as fa, open(b, "rb") as fb:
                if fa.read() != fb.read():
                    faults.append(f"{b} is not the icon the build draws ({a})")
        except OSError as e:
            faults.append(f"{e.filename}: {e.strerror}")
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
