#!/usr/bin/env python3
"""The command line of the real program: --help and --version answer and end with 0, every
other argument is ignored (never an error, never handed to Qt), and a start without a
display is one line on standard error and exit status 1. The help and the messages are
Japanese under a Japanese UTF-8 locale and plain ASCII English otherwise (LANG=C, LC_ALL=C
over a Japanese LANG, a Japanese locale in EUC-JP).

    command_line.py PROGRAM    (MIZUKA_VERSION in the environment)
"""

import os
import shutil
import subprocess
import sys
import tempfile

VERSION = f"mizuka {os.environ['MIZUKA_VERSION']}\n"  # from the build
USAGE = ("Usage: mizuka [--help | --version | --fill <name> | --fill-next <name> |\n"
         "               --install-browser-host | --uninstall-browser-host]\n")
USAGE_JA = ("使い方: mizuka [--help | --version | --fill <名前> | --fill-next <名前> |\n"
            "                --install-browser-host | --uninstall-browser-host]\n")
NO_DISPLAY = "mizuka: cannot open the display"
NO_DISPLAY_JA = "mizuka: ディスプレイを開けません"
JA = {"LANG": "ja_JP.UTF-8"}

# (arguments, environment changes, exit status, what standard output is, standard error)
# None in the environment removes the variable; LANG is C unless a case sets it. Standard
# output is compared whole for the version, by its first lines for the usage; standard error
# must be empty or one line starting with the display message.
CASES = [
    (["--version"], {}, 0, VERSION, ""),
    (["-v"], {}, 0, VERSION, ""),
    (["--help"], {}, 0, USAGE, ""),
    (["-h"], {}, 0, USAGE, ""),
    (["--bogus", "--help", "file.txt"], {}, 0, USAGE, ""),
    (["-x", "--version"], {}, 0, VERSION, ""),
    # No display: one line, status 1, also when arguments Qt would take are given.
    ([], {}, 1, "", NO_DISPLAY),
    (["--bogus", "file.txt"], {}, 1, "", NO_DISPLAY),
    (["-platform", "offscreen"], {}, 1, "", NO_DISPLAY),
    (["-platform=offscreen", "-display", ":0"], {}, 1, "", NO_DISPLAY),
    ([], {"DISPLAY": ":98765"}, 1, "", NO_DISPLAY + ' (DISPLAY=":98765", WAYLAND_DISPLAY unset)'),
    ([], {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "mizuka-none"}, 1, "", NO_DISPLAY),
    ([], {"QT_QPA_PLATFORM": "xcb", "DISPLAY": ":98765\x1b[31m"}, 1, "", NO_DISPLAY),
    # In Japanese where the locale is Japanese and UTF-8, in ASCII everywhere else.
    (["--help"], JA, 0, USAGE_JA, ""),
    (["-h"], {"LC_MESSAGES": "ja_JP.utf8"}, 0, USAGE_JA, ""),
    (["--help"], {"LANG": "ja_JP.UTF-8", "LC_ALL": "C"}, 0, USAGE, ""),
    (["--help"], {"LANG": "ja_JP.eucJP"}, 0, USAGE, ""),
    (["--version"], JA, 0, VERSION, ""),
    ([], JA, 1, "", NO_DISPLAY_JA + "（DISPLAY も WAYLAND_DISPLAY も設定されていません）"),
]


def main(exe):
    work = tempfile.mkdtemp(prefix="mizuka-cli-")
    failures = []
    try:
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        app = os.path.join(work, "app")
        os.mkdir(app)
        local = os.path.join(app, "mizuka")
        shutil.copy2(exe, local)
        base = {k: v for k, v in os.environ.items()
                if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL",
                             "LC_MESSAGES", "LANGUAGE")}
        base.update(LANG="C", XDG_RUNTIME_DIR=runtime, HOME=work, XDG_CONFIG_HOME=os.path.join(work, "cfg"))
        for args, changes, status, out, err in CASES:
            env = dict(base)
            env.update({k: v for k, v in changes.items() if v is not None})
            try:
                res = subprocess.run([local, *args], env=env, cwd=app, capture_output=True,
                                     timeout=30)
            except subprocess.TimeoutExpired:
                failures.append(f"{args} {changes}: still running after 30 s")
                continue
            stdout, stderr = res.stdout.decode(errors="replace"), res.stderr.decode(errors="replace")
            what = f"{args} {changes}"
            japanese = out == USAGE_JA or err.startswith(NO_DISPLAY_JA)
            if not japanese and not (stdout + stderr).isascii():
                failures.append(f"{what}: not ASCII:\n{stdout}{stderr}")
            if res.returncode != status:
                failures.append(f"{what}: exit status {res.returncode}, not {status}\n{stderr}")
            if out in (USAGE, USAGE_JA):
                if not stdout.startswith(out) or "--version" not in stdout:
                    failures.append(f"{what}: usage is {stdout!r}")
            elif stdout != out:
                failures.append(f"{what}: standard output is {stdout!r}, not {out!r}")
            if err:
                lines = stderr.splitlines()
                if len(lines) != 1 or not lines[0].startswith(err) or "\x1b" in stderr:
                    failures.append(f"{what}: standard error is {stderr!r}, not one line "
                                    f"starting {err!r}")
            elif stderr:
                failures.append(f"{what}: standard error is {stderr!r}")
        if sorted(os.listdir(app)) != ["mizuka"]:
            failures.append(f"files written beside the program: {sorted(os.listdir(app))}")
        if os.path.exists(os.path.join(work, "cfg")):
            failures.append("a configuration folder was made")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print(f"{len(CASES)} command lines answered as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
