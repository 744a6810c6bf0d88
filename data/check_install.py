#!/usr/bin/env python3
"""Installs the build into a fresh prefix (cmake --install --strip) and checks what a desktop
needs there: the program in bin/, stripped; a valid desktop entry and AppStream metainfo; the
manual page; the icon at each size and as SVG, each drawn from the 16 x 16 picture; and the
browser fill: the host in libexec/mizuka, stripped, and the extension unpacked, as the
repository holds it, in share/mizuka/browser-extension."""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib


def read_png(path):
    """(width, height, rows of (r, g, b, a)) for an 8-bit, non-interlaced PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG file")
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or interlace or colour not in (2, 3, 6):
        raise SystemExit(f"{path}: unexpected PNG layout (depth {depth}, colour {colour})")
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    raw, stride, prev, rows = zlib.decompress(idat), width * bpp, bytearray(width * bpp), []
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if colour == 3:
            rows.append([palette[v] + (255,) for v in line])
        elif colour == 2:
            rows.append([tuple(line[i:i + 3]) + (255,) for i in range(0, stride, 3)])
        else:
            rows.append([tuple(line[i:i + 4]) for i in range(0, stride, 4)])
    return width, height, rows


def elf_sections(path):
    """The section names of a 64-bit little-endian ELF file."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise SystemExit(f"{path}: not a 64-bit little-endian ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQ", data, shoff + i * shentsize) for i in range(shnum)]
    strtab = headers[shstrndx]
    names = data[strtab[4]:strtab[4] + strtab[5]]
    return {names[h[0]:names.index(b"\0", h[0])].decode() for h in headers}


def cell_colours(rows, size, cell, margin):
    """The colour at the centre of each of the 16 x 16 picture pixels of a tile icon."""
    return [[rows[margin + y * cell + cell // 2][margin + x * cell + cell // 2]
             for x in range(16)] for y in range(16)]


def same_picture(name, cells, base):
    """Black where the 16 px icon is black, yellow where it is yellow, fully opaque."""
    for y in range(16):
        for x in range(16):
            got, want = cells[y][x], base[y][x]
            if got[3] != 255 or abs(got[0] - want[0]) > 8 or abs(got[2] - want[2]) > 8:
                return f"{name}: picture pixel ({x}, {y}) is {got}, not {want}"
    return None


def check_tile(name, rows, size, cell, base):
    """A tile icon: the 16 px picture on a transparent margin, with rounded corners."""
    margin = (size - 16 * cell) // 2
    failures = []
    for x, y in [(0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1),
                 (margin, margin), (size - 1 - margin, size - 1 - margin), (size // 2, 0),
                 (0, size // 2)]:
        if rows[y][x][3] > 32:
            failures.append(f"{name}: ({x}, {y}) is not transparent: {rows[y][x]}")
    problem = same_picture(name, cell_colours(rows, size, cell, margin), base)
    if problem:
        failures.append(problem)
    return failures


def check_man(man):
    """The manual page reads without a warning in each locale, its Japanese caption shown
    where the terminal can show it and left out, not garbled, where it cannot."""
    failures = []
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    for lang, caption in (("C", False), ("C.UTF-8", True), ("ja_JP.UTF-8", True)):
        if lang.replace("UTF-8", "utf8") not in have and lang not in have:
            print(f"locale {lang} is not available: the manual page is not read in it")
            continue
        res = subprocess.run(["man", "--warnings", "-l", man], capture_output=True,
                             env=dict(os.environ, LANG=lang, LC_ALL=lang, MANWIDTH="80"))
        out = res.stdout.decode("utf-8", errors="replace")
        shown = "above the script switch (入力...)," in " ".join(out.split())
        if res.returncode != 0 or res.stderr.strip() or "--version" not in out:
            failures.append(f"man -l {man} under LANG={lang}:\n{res.stderr.decode(errors='replace')}")
        elif shown != caption or not out.isascii() and not caption:
            failures.append(f"man -l {man} under LANG={lang} shows the caption 入力... "
                            f"{'not ' if caption else ''}as it should:\n{out[:1200]}")
    return failures


def check_browser_fill(prefix):
    failures = []
    host = os.path.join(prefix, "libexec", "mizuka", "mizuka-browser-host")
    if not os.access(host, os.X_OK):
        return [f"{host} is missing or not executable"]
    kept = {n for n in elf_sections(host) if n == ".symtab" or n.startswith(".debug")}
    if kept:
        failures.append(f"{host} is not stripped: {sorted(kept)}")
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "browser-extension")
    installed = os.path.join(prefix, "share", "mizuka", "browser-extension")
    for folder, _, names in os.walk(source):
        for name in names:
            if name.endswith(".md") or name.startswith("LICENSE"):
                continue
            rel = os.path.relpath(os.path.join(folder, name), source)
            there = os.path.join(installed, rel)
            if not os.path.isfile(there):
                failures.append(f"the extension's {rel} is not installed")
            elif open(there, "rb").read() != open(os.path.join(folder, name), "rb").read():
                failures.append(f"the extension's {rel} is installed changed")
    if not os.path.isfile(os.path.join(installed, "manifest.json")):
        failures.append(f"{installed}/manifest.json is missing")
    return failures


def main():
    build, app_id, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    failures = []
    prefix = tempfile.mkdtemp(prefix="mizuka-install-")
    share = os.path.join(prefix, "share")
    try:
        res = subprocess.run(["cmake", "--install", build, "--prefix", prefix, "--strip"],
                             capture_output=True, text=True)
        if res.returncode != 0:
            raise SystemExit(f"cmake --install failed:\n{res.stdout}{res.stderr}")
        exe = os.path.join(prefix, "bin", "mizuka")
        if not os.access(exe, os.X_OK):
            failures.append(f"{exe} is missing or not executable")
        else:
            kept = {n for n in elf_sections(exe) if n == ".symtab" or n.startswith(".debug")}
            if kept:
                failures.append(f"{exe} is not stripped: {sorted(kept)}")
        failures += check_browser_fill(prefix)
        entry = os.path.join(share, "applications", app_id + ".desktop")
        if not os.path.isfile(entry):
            failures.append(f"{entry} is missing")
        elif shutil.which("desktop-file-validate"):
            res = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            if res.returncode != 0 or res.stdout.strip():
                failures.append(f"desktop-file-validate {entry}:\n{res.stdout}{res.stderr}")
        metainfo = os.path.join(share, "metainfo", app_id + ".metainfo.xml")
        if not os.path.isfile(metainfo):
            failures.append(f"{metainfo} is missing")
        elif shutil.which("appstreamcli"):
            res = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo],
                                 capture_output=True, text=True)
            if res.returncode != 0:
                failures.append(f"appstreamcli validate {metainfo}:\n{res.stdout}{res.stderr}")
        man = os.path.join(share, "man", "man1", "mizuka.1.gz")
        if not os.path.isfile(man):
            failures.append(f"{man} is missing")
        elif shutil.which("man"):
            failures += check_man(man)
        # The Japanese page, where man looks under a Japanese locale (read by manual_pages.py).
        if not os.path.isfile(os.path.join(share, "man", "ja", "man1", "mizuka.1.gz")):
            failures.append("share/man/ja/man1/mizuka.1.gz is missing")

        icons = {}
        for size in sizes:
            png = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps",
                               app_id + ".png")
            if not os.path.isfile(png):
                failures.append(f"{png} is missing")
                continue
            w, h, rows = read_png(png)
            if (w, h) != (size, size):
                failures.append(f"{png} is {w} x {h}, not {size} x {size}")
            icons[size] = rows
        base = icons.get(16)
        if base:
            colours = {p for row in base for p in row}
            if any(p[3] != 255 for p in colours):
                failures.append("the 16 px icon has transparent pixels")
            if not {(255, 255, 0, 255), (0, 0, 0, 255)} <= colours:
                failures.append(f"the 16 px icon is not black on yellow: {sorted(colours)}")
            for size, rows in icons.items():
                if size < 64:  # the title-bar icon scaled up, pixel for pixel
                    k = size // 16
                    if any(rows[y][x] != base[y // k][x // k]
                           for y in range(size) for x in range(size)):
                        failures.append(f"the {size} px icon is not the 16 px one scaled by {k}")
                else:  # whole device pixels per picture pixel, on a transparent margin
                    failures += check_tile(f"the {size} px icon", rows, size, size // 18, base)
        svg = os.path.join(share, "icons", "hicolor", "scalable", "apps", app_id + ".svg")
        if not os.path.isfile(svg):
            failures.append(f"{svg} is missing")
        elif base and shutil.which("rsvg-convert"):
            png = os.path.join(prefix, "svg.png")
            res = subprocess.run(["rsvg-convert", "-w", "180", "-h", "180", "-o", png, svg],
                                 capture_output=True, text=True)
            if res.returncode != 0:
                failures.append(f"rsvg-convert {svg}:\n{res.stderr}")
            else:
                _, _, rows = read_png(png)
                failures += check_tile("the SVG icon drawn at 180 px", rows, 180, 10, base)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print(f"installed: bin/mizuka (stripped), {app_id}.desktop, metainfo, mizuka.1.gz, "
          f"icons {sizes} and SVG, the browser host and extension")
    return 0


if __name__ == "__main__":
    sys.exit(main())
