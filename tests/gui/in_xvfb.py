#!/usr/bin/env python3
"""Runs a test program in a private Xvfb server of its own, on Qt's xcb platform.

    in_xvfb.py PROGRAM [ARGUMENT...]

Exits with the program's status, or 77 (skipped) where Xvfb or xdotool is missing.
"""

import os
import select
import shutil
import subprocess
import sys
import time


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    deadline = time.monotonic() + 15
    while not number.endswith(b"\n") and time.monotonic() < deadline and xvfb.poll() is None:
        if select.select([r], [], [], 0.1)[0]:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
    os.close(r)
    if not number.endswith(b"\n"):
        xvfb.kill()
        sys.exit("in_xvfb: Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def main():
    if shutil.which("Xvfb") is None or shutil.which("xdotool") is None:
        print("in_xvfb: Xvfb or xdotool is missing")
        return 77
    xvfb, display = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        env.pop("WAYLAND_DISPLAY", None)
        return subprocess.run(sys.argv[1:], env=env).returncode
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
