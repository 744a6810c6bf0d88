#!/usr/bin/env python3
"""`mizuka --install-browser-host` and `--uninstall-browser-host` of a portable copy (the
real program and host copied into a folder of their own), without a display, with HOME in
a temporary folder: the manifests go where Chromium, Google Chrome and Firefox read one
user's, mode 0644, naming the host beside the copy by its canonical path and only the
extension's id; folders that are missing are made, files already there replaced; a folder
that cannot be written is an error naming the file; a copy without the host writes
nothing; uninstall removes exactly our files and says when there was none. Run as nobody
when run as root, so that a read-only folder is one.

    browser_host.py PROGRAM HOST
"""

import json
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile

CHROMIUM = ".config/chromium/NativeMessagingHosts/jp.mizuka.host.json"
CHROME = ".config/google-chrome/NativeMessagingHosts/jp.mizuka.host.json"
FIREFOX = ".mozilla/native-messaging-hosts/jp.mizuka.host.json"
ALL = [CHROMIUM, CHROME, FIREFOX]
ORIGIN = "chrome-extension://noaakcgeohkefoncadioanagbdaiedop/"
FIREFOX_ID = "browser@mizuka.jp"
OTHERS = json.dumps({"name": "org.example.other", "path": "/bin/true", "type": "stdio"})

# (name, arguments, what is there before (path: text, or None for a read-only folder),
#  exit status, the files there afterwards, what standard output or error must name)
CASES = [
    ("folders missing", ["--install-browser-host"], {}, 0, ALL, ALL),
    ("files already there", ["--install-browser-host"],
     {CHROMIUM: '{"name": "jp.mizuka.host", "path": "/old"}', FIREFOX: "{}"}, 0, ALL, ALL),
    ("a folder that cannot be written", ["--install-browser-host"],
     {os.path.dirname(CHROME): None}, 1, [CHROMIUM], [CHROME]),
    ("uninstall", ["--uninstall-browser-host"],
     {CHROMIUM: '{"name": "jp.mizuka.host"}', CHROME: '{"name": "jp.mizuka.host"}',
      FIREFOX: '{"name": "jp.mizuka.host"}'}, 0, [], ALL),
    ("uninstall, nothing there", ["--uninstall-browser-host"], {}, 0, [], ["no manifest"]),
    ("uninstall leaves another's file", ["--uninstall-browser-host"],
     {CHROMIUM: OTHERS, FIREFOX: '{"name": "jp.mizuka.host"}'}, 0, [CHROMIUM], [CHROMIUM, FIREFOX]),
]


class User:
    """Who runs the program: nobody when the test runs as root (root writes anywhere)."""

    def __init__(self):
        self.root = os.geteuid() == 0
        self.uid, self.gid = ((pwd.getpwnam("nobody").pw_uid, pwd.getpwnam("nobody").pw_gid)
                              if self.root else (os.geteuid(), os.getegid()))

    def own(self, top):
        if not self.root:
            return
        for folder, dirs, files in os.walk(top):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, self.uid, self.gid)

    def argv(self, argv):
        return (["runuser", "-u", "nobody", "--"] if self.root else []) + argv


def lay(home, before):
    for rel, text in before.items():
        path = os.path.join(home, rel)
        if text is None:
            os.makedirs(path)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o600)


def manifests(home):
    return sorted(rel for rel in ALL if os.path.exists(os.path.join(home, rel)))


def check_manifest(home, rel, host):
    path = os.path.join(home, rel)
    mode = stat.S_IMODE(os.stat(path).st_mode)
    data = json.load(open(path))
    allowed = ({"allowed_extensions": [FIREFOX_ID]} if rel == FIREFOX
               else {"allowed_origins": [ORIGIN]})
    want = dict(name="jp.mizuka.host", path=host, type="stdio", **allowed)
    got = {k: data.get(k) for k in want}
    problems = []
    if mode != 0o644:
        problems.append(f"{rel}: mode {oct(mode)}")
    if got != want or set(data) != set(want) | {"description"}:
        problems.append(f"{rel}: {data}")
    return problems


def main(exe, host_exe):
    if os.geteuid() == 0 and not shutil.which("runuser"):
        print("SKIP: runuser is not installed")
        return 77
    user = User()
    work = tempfile.mkdtemp(prefix="mizuka-host-")
    os.chmod(work, 0o755)
    failures = []
    try:
        app = os.path.join(work, "app")
        os.mkdir(app)
        shutil.copy2(exe, os.path.join(app, "mizuka"))
        shutil.copy2(host_exe, os.path.join(app, "mizuka-browser-host"))
        bare = os.path.join(work, "bare")  # a copy without the host
        os.mkdir(bare)
        shutil.copy2(exe, os.path.join(bare, "mizuka"))
        host = os.path.realpath(os.path.join(app, "mizuka-browser-host"))
        cases = CASES + [("no host beside the copy", ["--install-browser-host"], {}, 1, [],
                          ["mizuka-browser-host", bare])]
        for n, (name, args, before, status, after, said) in enumerate(cases):
            home = os.path.join(work, f"home{n}")
            os.mkdir(home)
            lay(home, before)
            user.own(home)
            for rel, text in before.items():
                if text is None:
                    os.chmod(os.path.join(home, rel), 0o555)
            program = os.path.join(bare if name.startswith("no host") else app, "mizuka")
            env = {"HOME": home, "PATH": "/usr/bin:/bin", "LANG": "C"}
            res = subprocess.run(user.argv(["env", "-i", *[f"{k}={v}" for k, v in env.items()],
                                            program, *args]),
                                 capture_output=True, text=True, timeout=30, cwd="/")
            told = res.stdout + res.stderr
            what = f"{name}: {' '.join(args)}"
            if res.returncode != status:
                failures.append(f"{what}: exit status {res.returncode}, not {status}\n{told}")
            if manifests(home) != sorted(after):
                failures.append(f"{what}: files {manifests(home)}, not {sorted(after)}")
            for word in said:
                if (os.path.join(home, word) if word in ALL else word) not in told:
                    failures.append(f"{what}: does not name {word}:\n{told}")
            if status != 0 and len(res.stderr.splitlines()) != 1:
                failures.append(f"{what}: standard error is not one line:\n{res.stderr}")
            if args == ["--install-browser-host"] and status == 0:
                for rel in after:
                    failures += [f"{what}: {p}" for p in check_manifest(home, rel, host)]
            if name.startswith("uninstall") and os.path.exists(os.path.join(home, ".mozilla")) \
                    != (FIREFOX in before):
                failures.append(f"{what}: the folders changed")
    finally:
        subprocess.run(["chmod", "-R", "u+w", work], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print(f"{len(CASES) + 1} installs and removals of the browser host's manifests as expected"
              f" (run as {'nobody' if user.root else 'the user'})")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
