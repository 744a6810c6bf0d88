#!/usr/bin/env python3
"""The manual pages as a user reads them: `man mizuka` from a manual folder laid out as an
installation lays it out (man1 and ja/man1) gives the Japanese page under ja_JP.UTF-8 and
the English one, in plain ASCII, under LANG=C; neither makes troff warn (lintian's own
check); and each page lists every option with the very sentence --help prints for it in
that language, so the pages and --help cannot say different things.

    manual_pages.py PROGRAM DATA_DIR    (DATA_DIR: the build's data folder)

Exits 77 (skipped) where man or the Japanese locale is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
# (locale, what the page's options heading is, the program's help heading)
LANGUAGES = [("ja_JP.UTF-8", "オプション", "オプション:"), ("C", "OPTIONS", "Options:")]


def flat(text):
    """Text without the layout: blanks, line breaks and troff's hyphenation gone."""
    return re.sub(r"[\s\u2010]+", "", text)


def help_sentences(exe, locale):
    """Each option's sentence in --help: the text after its names, its lines joined."""
    env = dict(os.environ, LANG=locale)
    env.pop("LC_ALL", None)
    env.pop("LC_MESSAGES", None)
    out = subprocess.run([exe, "--help"], env=env, capture_output=True, text=True,
                         timeout=30).stdout
    sentences, current = [], None
    for line in out.split("\n"):
        if line.startswith("  -"):
            if current is not None:
                sentences.append(current)
            current = line[24:] if len(line) > 24 else ""
        elif current is not None and line.startswith(" " * 24):
            current += line[24:]
    if current is not None:
        sentences.append(current)
    return out, sentences


def main(exe, data):
    if not shutil.which("man"):
        print("SKIP: man is not installed")
        return SKIP
    locales = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    if "ja_JP.utf8" not in locales:
        print("SKIP: the locale ja_JP.UTF-8 is not there")
        return SKIP
    failures = []
    work = tempfile.mkdtemp(prefix="mizuka-man-")
    try:
        for source, folder in (("mizuka.1.gz", "man1"), (os.path.join("ja", "mizuka.1.gz"),
                                                         os.path.join("ja", "man1"))):
            os.makedirs(os.path.join(work, folder))
            shutil.copy(os.path.join(data, source), os.path.join(work, folder, "mizuka.1.gz"))
        for locale, heading, help_heading in LANGUAGES:
            env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "MAN"))}
            env.update(LANG=locale, MANPATH=work, MANWIDTH="80", MANPAGER="cat", PAGER="cat",
                       HOME=work)
            res = subprocess.run(["man", "--warnings", "mizuka"], env=env, capture_output=True,
                                 timeout=60)
            page = res.stdout.decode("utf-8", errors="replace")
            stderr = res.stderr.decode("utf-8", errors="replace")
            what = f"man mizuka under LANG={locale}"
            if res.returncode != 0 or stderr:
                failures.append(f"{what}: status {res.returncode}, warnings:\n{stderr}")
            if heading not in page:
                failures.append(f"{what}: no {heading!r} in\n{page[:400]}")
            if locale == "C" and not res.stdout.isascii():
                failures.append(f"{what}: not ASCII")
            out, sentences = help_sentences(exe, locale)
            options = out.split(help_heading)[0].count(" --") + 1  # the usage names each
            if help_heading not in out or len(sentences) != options:
                failures.append(f"--help under LANG={locale}: {out!r}")
            for sentence in sentences:
                if flat(sentence) not in flat(page):
                    failures.append(f"{what}: the page lacks --help's {sentence!r}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("PASS manual_pages: both pages as --help has them, without warnings")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
