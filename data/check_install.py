#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what a desktop needs there: the
program in bin/, a valid desktop entry, and the icon at each size, drawn pixel for pixel
from the 16 x 16 picture."""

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


def main():
    build, app_id, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    failures = []
    prefix = tempfile.mkdtemp(prefix="mizuka-install-")
    try:
        res = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                             capture_output=True, text=True)
        if res.returncode != 0:
            raise SystemExit(f"cmake --install failed:\n{res.stdout}{res.stderr}")
        exe = os.path.join(prefix, "bin", "mizuka")
        if not os.access(exe, os.X_OK):
            failures.append(f"{exe} is missing or not executable")
        entry = os.path.join(prefix, "share", "applications", app_id + ".desktop")
        if not os.path.isfile(entry):
            failures.append(f"{entry} is missing")
        elif shutil.which("desktop-file-validate"):
            res = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            if res.returncode != 0 or res.stdout.strip():
                failures.append(f"desktop-file-validate {entry}:\n{res.stdout}{res.stderr}")
        icons = {}
        for size in sizes:
            png = os.path.join(prefix, "share", "icons", "hicolor", f"{size}x{size}", "apps",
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
                k = size // 16
                if any(rows[y][x] != base[y // k][x // k] for y in range(size) for x in range(size)):
                    failures.append(f"the {size} px icon is not the 16 px one scaled by {k}")
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    print(f"installed: bin/mizuka, {app_id}.desktop, icons {sizes}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
