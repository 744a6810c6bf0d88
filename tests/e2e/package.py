#!/usr/bin/env python3
"""The Debian package, as a user gets it: cpack builds the .deb from the build folder, its
control fields, files, copyright and changelog are checked, the browser host's manifests
name the packaged host and the extension's id only, and Chromium's system extension is the
packaged one, lintian finds nothing to report
(where it is installed), and `dpkg -x` unpacks it into a throw-away root. The
program is started from there as a user who cannot write that root (nobody, when run as
root), saves the profile, starts again and copies the saved value through the real X
clipboard. Prints the package's size and the installed copy's start-up time.

    package.py CPACK BUILD_FOLDER    (MIZUKA_APP_ID, MIZUKA_PACKAGE_VERSION in the environment)

Exits 77 (skipped) where a tool it needs is missing.
"""

import os
import pwd
import shutil
import stat
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "..", "..", "data"))

import check_install  # noqa: E402
import gzip  # noqa: E402
import json  # noqa: E402
import re  # noqa: E402
import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402
from xharness import Failure, check, poll  # noqa: E402

SKIP = 77
# The build's application id and package version.
APP_ID = os.environ["MIZUKA_APP_ID"]
VERSION = os.environ["MIZUKA_PACKAGE_VERSION"]
DOC = "usr/share/doc/mizuka"
FILES = ["usr/bin/mizuka", f"{DOC}/copyright", f"{DOC}/changelog.Debian.gz", f"usr/share/applications/{APP_ID}.desktop",
         f"usr/share/metainfo/{APP_ID}.metainfo.xml", "usr/share/man/man1/mizuka.1.gz",
         "usr/share/man/ja/man1/mizuka.1.gz",
         f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"] + [
    f"usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in (16, 32, 48, 64, 128, 256)] + [
    "usr/libexec/mizuka/mizuka-browser-host", "usr/share/mizuka/browser-extension/manifest.json"]
# The browser host's manifests where each browser reads them (those in /etc are
# configuration files), by the family they are for, and the extension where Debian's
# Chromium loads the system's extensions.
HOST = "/usr/libexec/mizuka/mizuka-browser-host"
MANIFESTS = {"etc/chromium/native-messaging-hosts/jp.mizuka.host.json": "allowed_origins",
             "etc/opt/chrome/native-messaging-hosts/jp.mizuka.host.json": "allowed_origins",
             "usr/lib/mozilla/native-messaging-hosts/jp.mizuka.host.json": "allowed_extensions"}
ALLOWED = {"allowed_origins": ["chrome-extension://noaakcgeohkefoncadioanagbdaiedop/"],
           "allowed_extensions": ["browser@mizuka.jp"]}
CHROMIUM_EXTENSION = "usr/share/chromium/extensions/mizuka"
# Linked libraries come from dpkg-shlibdeps; the rest the program needs without linking.
DEPENDS = ["libqt6widgets6", "libqt6gui6", "libqt6core6", "libc6", "fonts-ipafont-gothic",
           "xdg-utils", "qt6-wayland"]
COMPANY = "みずか商事株式会社"


def run(argv, **kw):
    res = subprocess.run(argv, capture_output=True, **kw)
    if res.returncode != 0:
        raise Failure(f"{' '.join(argv)} failed:\n{res.stdout.decode(errors='replace')}"
                      f"{res.stderr.decode(errors='replace')}")
    return res.stdout.decode(errors="replace")


def build_package(cpack, build, out):
    run([cpack, "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", out])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    check(len(debs) == 1, f"cpack made {debs}")
    return os.path.join(out, debs[0])


def check_package(deb):
    fields = {f: run(["dpkg-deb", "-f", deb, f]).strip()
              for f in ("Package", "Version", "Depends", "Recommends", "Maintainer")}
    check(fields["Package"] == "mizuka" and fields["Version"] == VERSION, f"package {fields}")
    check(fields["Recommends"] == "qt6-translations-l10n", f"Recommends: {fields['Recommends']}")
    depends = [d.split()[0] for d in fields["Depends"].split(", ")]
    missing = [d for d in DEPENDS if d not in depends]
    check(not missing, f"Depends lacks {missing}: {fields['Depends']}")
    listed = {line.split()[-1].lstrip("./") for line in run(["dpkg-deb", "-c", deb]).splitlines()}
    check(not [f for f in FILES if f not in listed], f"package lacks {[f for f in FILES if f not in listed]}")
    missing = [f for f in MANIFESTS if f not in listed]
    check(not missing, f"package lacks the host's manifests {missing}")
    conffiles = run(["dpkg-deb", "--info", deb, "conffiles"]).split()
    check(sorted(conffiles) == sorted("/" + f for f in MANIFESTS if f.startswith("etc/")),
          f"conffiles: {conffiles}")
    owners = {tuple(line.split()[1].split("/")) for line in run(["dpkg-deb", "-c", deb]).splitlines()}
    check(owners == {("root", "root")}, f"files owned by {owners}")
    return fields


def paragraphs(text):
    """The paragraphs of a Debian control-style file, each a dict of its fields, the lines
    of a field joined with newlines and their leading space kept off."""
    result = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields, name = {}, None
        for line in block.splitlines():
            if line.startswith((" ", "\t")) and name:
                fields[name] += "\n" + line[1:]
            else:
                name, _, value = line.partition(":")
                fields[name] = value.strip()
        result.append(fields)
    return result


def words(text):
    return " ".join(text.replace("\n.\n", "\n").split())


def check_copyright(root):
    """Machine-readable: the program's files under the MIT licence of LICENSE, the
    data-control protocol's description under its own, and the licences of the libraries
    it links, Qt's LGPL-3 and ICU's Unicode licence."""
    text = open(os.path.join(root, DOC, "copyright"), encoding="utf-8").read()
    header, *rest = paragraphs(text)
    check(header.get("Format") ==
          "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
          f"copyright Format: {header.get('Format')!r}")
    check(header.get("Upstream-Name") == "Mizuka", f"copyright header {header}")
    files = [p for p in rest if "Files" in p]
    check([(p["Files"], p["License"].split("\n")[0]) for p in files] ==
          [("*", "MIT"),
           ("src/gui/fill/protocols/wlr-data-control-unstable-v1.xml", "HPND-sell-variant")],
          f"copyright Files paragraphs: {files}")
    licence = open(os.path.join(here, "..", "..", "LICENSE"), encoding="utf-8").read()
    body = licence.split("\n\n", 2)[2]  # after the title and the copyright line
    check(words(files[0]["License"].split("\n", 1)[1]) == words(body),
          "the copyright file's MIT text is not the text of LICENSE")
    check(files[0]["Copyright"] in licence, f"copyright holder {files[0]['Copyright']!r}")
    standalone = {p["License"].split("\n")[0]: p for p in rest if "Files" not in p}
    check(sorted(standalone) == ["LGPL-3", "Unicode-DFS-2016"],
          f"copyright licence paragraphs: {sorted(standalone)}")
    check("/usr/share/common-licenses/LGPL-3" in standalone["LGPL-3"]["License"]
          and "Qt 6" in standalone["LGPL-3"].get("Comment", ""), "the LGPL-3 paragraph")
    check("UNICODE, INC. LICENSE AGREEMENT" in standalone["Unicode-DFS-2016"]["License"]
          and "ICU" in standalone["Unicode-DFS-2016"].get("Comment", ""),
          "the Unicode licence paragraph")


def check_changelog(root, fields):
    """The Debian changelog of this version, by the package's maintainer, compressed."""
    path = os.path.join(root, DOC, "changelog.Debian.gz")
    text = gzip.open(path).read().decode("utf-8")
    lines = text.splitlines()
    check(lines[0] == f"mizuka ({VERSION}) unstable; urgency=medium",
          f"changelog starts {lines[0]!r}")
    trailer = re.fullmatch(r" -- (.+ <.+>)  (\w{3}, \d{1,2} \w{3} \d{4} [\d:]{8} [+-]\d{4})",
                           lines[-1])
    check(trailer and trailer.group(1) == fields["Maintainer"],
          f"changelog trailer {lines[-1]!r}, maintainer {fields['Maintainer']!r}")


def check_lintian(deb):
    """Nothing to report at any level, pedantic included (overrides name their reasons)."""
    if not shutil.which("lintian"):
        print("lintian is not installed: not run")
        return
    res = subprocess.run(["lintian", "-I", "--pedantic", "--no-cfg", deb], capture_output=True,
                         text=True)
    tags = [line for line in res.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    check(res.returncode == 0 and not tags, f"lintian:\n{res.stdout}{res.stderr}")


def check_browser_fill(root):
    """Each manifest names the packaged host, which is there, and only the extension's own
    id; the extension Chromium loads is the packaged one, by a relative link."""
    check(os.access(os.path.join(root, HOST.lstrip("/")), os.X_OK), f"{HOST} is not executable")
    for path, key in MANIFESTS.items():
        manifest = json.load(open(os.path.join(root, path), encoding="utf-8"))
        want = {"name": "jp.mizuka.host", "path": HOST, "type": "stdio", key: ALLOWED[key]}
        got = {k: manifest.get(k) for k in want}
        check(got == want and set(manifest) == set(want) | {"description"},
              f"{path}: {manifest}")
    link = os.path.join(root, CHROMIUM_EXTENSION)
    check(os.readlink(link) == "../../mizuka/browser-extension", f"{link} -> {os.readlink(link)}")
    check(os.path.isfile(os.path.join(link, "manifest.json")), f"{link} holds no manifest.json")


def check_root(root):
    exe = os.path.join(root, "usr", "bin", "mizuka")
    kept = {n for n in check_install.elf_sections(exe) if n == ".symtab" or n.startswith(".debug")}
    check(not kept, f"the packaged program is not stripped: {sorted(kept)}")
    if shutil.which("appstreamcli"):
        run(["appstreamcli", "validate", "--no-net",
             os.path.join(root, "usr", "share", "metainfo", APP_ID + ".metainfo.xml")])
    if shutil.which("desktop-file-validate"):
        out = run(["desktop-file-validate",
                   os.path.join(root, "usr", "share", "applications", APP_ID + ".desktop")])
        check(not out.strip(), f"desktop-file-validate: {out}")


def listing(root):
    found = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            path = os.path.join(folder, name)
            st = os.lstat(path)
            found.append((os.path.relpath(path, root), st.st_mode, st.st_size, st.st_mtime_ns))
    return sorted(found)


class User:
    """Who runs the installed copy: nobody when the test runs as root, else the same user
    with the unpacked root made read-only."""

    def __init__(self, work, root):
        self.as_root = os.geteuid() == 0
        self.home = os.path.join(work, "home")
        self.runtime = os.path.join(work, "runtime")
        os.mkdir(self.home, 0o700)
        os.mkdir(self.runtime, 0o700)
        if self.as_root:
            nobody = pwd.getpwnam("nobody")
            for path in (self.home, self.runtime):
                os.chown(path, nobody.pw_uid, nobody.pw_gid)
            self.name, self.uid = "nobody", nobody.pw_uid
        else:
            for folder, dirs, files in os.walk(root):
                for name in dirs + files + ["."]:
                    path = os.path.join(folder, name)
                    if not os.path.islink(path):
                        os.chmod(path, os.stat(path).st_mode & ~0o222)
            self.name, self.uid = pwd.getpwuid(os.geteuid()).pw_name, os.geteuid()
        self.config = os.path.join(self.home, ".config")

    def argv(self, display, program, *args):
        env = ["env", "-i", f"HOME={self.home}", f"XDG_CONFIG_HOME={self.config}",
               f"XDG_RUNTIME_DIR={self.runtime}", f"DISPLAY={display}", "PATH=/usr/bin:/bin",
               "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "QT_QPA_PLATFORM=xcb", "NO_AT_BRIDGE=1",
               "DBUS_SESSION_BUS_ADDRESS=disabled:",
               program, *args]
        return (["runuser", "-u", self.name, "--"] if self.as_root else []) + env


class PackageSession(xh.Session):
    """The X session of the journey; the program is the unpacked one, run as the user."""

    def __init__(self, exe, user):
        self.user = user
        self.installed = exe
        super().__init__(exe, "package")
        self.program_pid = None

    def start(self, env=None):
        assert self.app is None or self.app.poll() is not None, "already running"
        if getattr(self, "stdout", None):
            self.stdout.close()
        self.stdout = open(os.path.join(self.aux, "mizuka.log"), "ab")
        self.app = subprocess.Popen(self.user.argv(self.display, self.installed),
                                    cwd="/", stdout=self.stdout, stderr=subprocess.STDOUT,
                                    preexec_fn=xh._child_setup)
        self.procs.append(self.app)
        self.program_pid = self.app.pid if not self.user.as_root else None
        return self.app

    def _program(self):
        """runuser waits for the program as its child: that child owns the windows."""
        if self.program_pid is None:
            try:
                with open(f"/proc/{self.app.pid}/task/{self.app.pid}/children") as f:
                    children = f.read().split()
            except OSError:
                children = []
            self.program_pid = int(children[0]) if children else None
        return self.program_pid

    def windows(self, name):
        if self.app is None or self.app.poll() is not None or self._program() is None:
            return []
        res = self.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                        str(self._program()), "--name", name], check=False)
        return [int(w) for w in res.stdout.split()]


def journey(s, user, root):
    before = listing(root)
    cannot = subprocess.run(user.argv(s.display, "/bin/sh", "-c",
                                      f'test -w "{root}/usr/bin" || test -w "{root}"'))
    check(cannot.returncode != 0, f"{user.name} can write the unpacked root")

    main = ui.start(s)
    ui.copy(s, main, "〒", "郵便番号")  # no profile yet: the defaults
    settings = ui.open_settings(s, main)
    s.click(settings, *ui.FIRST_EDIT[4])
    ui.enter(s, COMPANY)
    s.key("alt+s")
    ini = os.path.join(user.config, "mizuka", "mizuka.INI")
    try:
        poll("the profile to be saved in the user's configuration folder",
             lambda: os.path.exists(ini))
    except Failure as e:
        raise Failure(f"{e}; files under {user.home}: "
                      f"{[p for p, *_ in listing(user.home)]}") from None
    ui.close_main(s, main)
    folder = os.stat(os.path.dirname(ini))
    profile = os.stat(ini)
    check(stat.S_IMODE(folder.st_mode) == 0o700, f"profile folder mode {oct(folder.st_mode)}")
    check(stat.S_IMODE(profile.st_mode) == 0o600, f"profile mode {oct(profile.st_mode)}")
    check(profile.st_uid == user.uid, f"profile owned by uid {profile.st_uid}")
    check(f"Panynam={COMPANY}\r\n".encode("cp932") in open(ini, "rb").read(),
          "the saved company name is not in the profile")
    check(listing(root) == before, "the unpacked root changed")

    # Started again, it copies the saved value; the start-up is timed for the record.
    times = []
    for _ in range(3):
        began = time.monotonic()
        main = ui.start(s)
        times.append(time.monotonic() - began)
        ui.copy(s, main, "会社名", COMPANY)
        ui.close_main(s, main)
    check(listing(root) == before, "the unpacked root changed")
    return statistics.median(times)


def main(argv):
    cpack, build = argv[1], argv[2]
    for tool in ("dpkg-deb", "dpkg-shlibdeps", "Xvfb", "xdotool", "xclip") + (
            ("runuser",) if os.geteuid() == 0 else ()):
        if not shutil.which(tool):
            print(f"SKIP: {tool} is not installed")
            return SKIP
    work = tempfile.mkdtemp(prefix="mizuka-package-")
    os.chmod(work, 0o755)  # the user must reach the unpacked root
    began = time.monotonic()
    try:
        deb = build_package(cpack, build, os.path.join(work, "out"))
        size = os.path.getsize(deb)
        fields = check_package(deb)
        check_lintian(deb)
        root = os.path.join(work, "root")
        run(["dpkg", "-x", deb, root])
        check_root(root)
        check_browser_fill(root)
        check_copyright(root)
        check_changelog(root, fields)
        user = User(work, root)
        with PackageSession(os.path.join(root, "usr", "bin", "mizuka"), user) as s:
            try:
                startup = journey(s, user, root)
            except Failure:
                log = s.log()
                if log.strip():
                    print("mizuka's output:\n" + log)
                raise
    except Failure as e:
        print(f"FAIL package: {e}")
        return 1
    finally:
        if os.geteuid() != 0:
            subprocess.run(["chmod", "-R", "u+w", work], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)
    print(f"package {os.path.basename(deb)}: {size} bytes; installed copy started in "
          f"{startup * 1000:.0f} ms (median of 3, run as {user.name})")
    print(f"PASS package ({time.monotonic() - began:.1f} s)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
