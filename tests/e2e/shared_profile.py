#!/usr/bin/env python3
"""Two users share a group-writable profile: user A's save is killed half-way, user B
saves, user A starts again. B's change stays; A is told once where A's journal was kept.

    shared_profile.py PROGRAM

Needs root (two throwaway accounts are made and removed) and strace, which kills A's
save at its first write into the profile, once its journal is whole; exits 77 otherwise.
"""

import glob
import grp
import os
import pwd
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import xharness as xh  # noqa: E402
from mizukaui import (  # noqa: E402
    FIRST_EDIT, MAIN, close_main, copy, enter, message_box, open_settings, profile_sections)
from xharness import check, cp932_file, ini_text, poll  # noqa: E402

SKIP = 77


def add_accounts(tag):
    group = f"mzj{tag}"
    users = [f"mzj{tag}a", f"mzj{tag}b"]
    subprocess.run(["groupadd", group], check=True, capture_output=True)
    for user in users:
        subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin",
                        "--gid", group, user], check=True, capture_output=True)
    return group, users


def remove_accounts(group, users):
    for user in users:
        subprocess.run(["userdel", user], capture_output=True)
    subprocess.run(["groupdel", group], capture_output=True)


def user_env(s, user, name):
    """A home, runtime folder and state folder of the user's own."""
    account = pwd.getpwnam(user)
    home = os.path.join(s.aux, f"home-{name}")
    runtime = os.path.join(s.aux, f"runtime-{name}")
    for folder, mode in [(home, 0o755), (runtime, 0o700)]:
        os.mkdir(folder, mode)
        os.chown(folder, account.pw_uid, account.pw_gid)
    return home, {"HOME": home, "XDG_RUNTIME_DIR": runtime}


def visible(s, name):
    """A window of the only copy running, found by its title: under strace the process
    that the harness started is not the program's."""
    res = s.run(["xdotool", "search", "--onlyvisible", "--name", name], check=False)
    found = res.stdout.split()
    return int(found[0]) if found else None


def as_user(s, user, name, command):
    """A script that runs `command` as the user, with the user's groups (which Popen's
    user= leaves as root's), in the same process, so the harness still knows its pid."""
    script = os.path.join(s.aux, name)
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\nexec setpriv --reuid {user} --regid {pwd.getpwnam(user).pw_gid} "
                f"--init-groups {command}\n")
    os.chmod(script, 0o755)
    return script


def start_as(s, user, env):
    s.start(env=env, program=as_user(s, user, f"mizuka-as-{user}", s.bin))
    return s.window("^Mizuka!")


def shared_profile(s, group, users):
    for folder in (s.root, s.aux):
        os.chmod(folder, 0o755)
    # The shared folder belongs to root: neither user may make a file there, so every save
    # writes the group-writable profile in place.
    shared = os.path.join(s.aux, "shared")
    os.makedirs(os.path.join(shared, "mizuka"), 0o755)
    ini = os.path.realpath(os.path.join(shared, "mizuka", "mizuka.INI"))
    cp932_file(ini, ini_text(profile_sections()))
    os.chown(ini, pwd.getpwnam(users[0]).pw_uid, grp.getgrnam(group).gr_gid)
    os.chmod(ini, 0o664)
    s.env["XDG_CONFIG_HOME"] = shared
    s.env.pop("XDG_STATE_HOME", None)
    home_a, env_a = user_env(s, users[0], "a")
    _, env_b = user_env(s, users[1], "b")
    state_a = os.path.join(home_a, ".local", "state", "mizuka")

    # A's save is killed at its first write into the profile.
    traced = as_user(s, users[0], "traced-mizuka",
                     f"strace -f -qq -o /dev/null -P {ini} -e trace=write "
                     f"-e inject=write:signal=KILL {s.bin}")
    s.start(env=env_a, program=traced)
    main = poll("A's main bar", lambda: visible(s, "^Mizuka!"))
    before = open(ini, "rb").read()
    s.click(main, *MAIN["入力..."])
    settings = poll("A's settings window", lambda: visible(s, "^データ設定"))
    s.focus(settings)
    s.click(settings, *FIRST_EDIT[4])
    enter(s, "Aの会社")
    s.key("alt+s")
    code = s.wait_exit()
    check(code != 0, "A's save was not killed")
    journals = glob.glob(os.path.join(state_a, "save-*.journal"))
    check(len(journals) == 1, f"A's journals: {journals}")
    check(open(ini, "rb").read() == before, "the profile changed before the kill")

    # B saves a change of the same field.
    main = start_as(s, users[1], env_b)
    settings = open_settings(s, main)
    s.click(settings, *FIRST_EDIT[4])
    enter(s, "Bの会社")
    s.key("alt+s")
    poll("B's save", lambda: "Panynam=Bの会社\r\n" in open(ini, "rb").read().decode("cp932"))
    close_main(s, main)
    after_b = open(ini, "rb").read()

    # A starts again: the journal is kept aside, and A is told once where.
    main = start_as(s, users[0], env_a)
    check(open(ini, "rb").read() == after_b, "A's start undid B's save")
    box = message_box(s, [main])
    check(s.title(box) == "mizuka", f"the notice is titled {s.title(box)!r}")
    s.key("Return")
    s.gone(box)
    copy(s, main, "会社名", "Bの会社")
    close_main(s, main)
    kept = glob.glob(os.path.join(state_a, "kept-*-save-*.journal"))
    check(len(kept) == 1 and not glob.glob(os.path.join(state_a, "save-*.journal")),
          f"A's state folder: {os.listdir(state_a)}")
    check("Aの会社".encode("cp932") in open(kept[0], "rb").read(), "the kept journal lost A's save")

    # Told once: the next start shows no box.
    main = start_as(s, users[0], env_a)
    time.sleep(0.5)
    check(s.windows(".") == [main], "the notice came again")
    close_main(s, main)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    if os.geteuid() != 0 or not shutil.which("strace") or not shutil.which("useradd"):
        print("SKIP: needs root, strace and useradd")
        return SKIP
    group, users = add_accounts(os.getpid() % 100000)
    try:
        return xh.run_journey("shared_profile", lambda: xh.Session(argv[1], "shared_profile"),
                              lambda s: shared_profile(s, group, users))
    finally:
        remove_accounts(group, users)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
