#!/usr/bin/env python3
"""Takes the README's pictures of the running mizuka under Xvfb, with fictional sample
data: the main bar after a lookup, and each page of the settings window.

    screenshots.py PROGRAM OUTPUT_FOLDER
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import mizukaui as ui  # noqa: E402
import xharness as xh  # noqa: E402

PAGES = ["settings-1-zenkaku", "settings-2-furigana", "settings-3-katakana",
         "settings-4-renraku", "settings-5-kaisha"]


def pixels(s, window, crop=None):
    """The window's picture; with crop (x, y, width, height), that part of the screen."""
    if crop is None:
        return s.run(["import", "-window", str(window), "ppm:-"]).stdout
    x, y, w, h = crop
    return s.run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                  "ppm:-"]).stdout


def shoot(s, window, out, previous=None, crop=None):
    """Saves the window once its picture has changed from `previous` and holds still."""
    shots = [previous]

    def settled():
        shots.append(pixels(s, window, crop))
        return shots[-1] != previous and shots[-1] == shots[-2]
    xh.poll(f"the picture for {out} to settle", settled, interval=0.05)
    # No time stamps in the file, so an unchanged picture gives an unchanged file.
    subprocess.run(["convert", "ppm:-", "-strip", "-define", "png:exclude-chunks=date,time",
                    out], input=shots[-1], check=True)
    print("wrote", out)
    return shots[-1]


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    exe, folder = argv[1], argv[2]
    os.makedirs(folder, exist_ok=True)
    with xh.Session(exe, "screenshots") as s:
        xh.cp932_file(s.path("mizuka.INI"), xh.ini_text(ui.profile_sections()))
        xh.cp932_file(s.path("pass.txt"), xh.ini_text(ui.SITES))
        main = ui.start(s)
        s.click(main, *ui.MAIN["combo"])
        s.focus(main)
        ui.paste_into_edit(s, "example.com")
        s.key("Home")
        s.click(main, *ui.MAIN["Get!"])  # the focus goes to the button: no blinking caret
        ui.copy_after_key(s, main, "id", "hanako(1)")
        s.click(main, *ui.MAIN["Get!"])
        bar = shoot(s, main, os.path.join(folder, "main-bar.png"))

        # The copy buttons' menu, opened with the right mouse button on "名前" in the
        # 全角 script, with the bar around it (a menu is a window of its own).
        known = set(s.windows("."))
        s.click(main, *ui.MAIN["名前"], button=3)
        menu = ui.popup(s, known)
        x, y, _, _ = s.geometry(main)
        mx, my, mw, mh = s.geometry(menu)
        crop = (x + 116, y, max(400, mx + mw + 8 - x - 116), max(136, my + mh + 8 - y))
        shoot(s, main, os.path.join(folder, "copy-menu.png"), bar, crop=crop)
        s.key("Escape")

        # The fill sequences' menu on 入力..., with the end of the bar around it.
        s.click(main, *ui.MAIN["入力..."], button=3)
        ui.popup(s, known)
        shoot(s, main, os.path.join(folder, "fill-menu.png"), bar, crop=(x + 470, y, 330, 90))
        s.key("Escape")

        settings = ui.open_settings(s, main)
        last = None
        # It opens on the last page; Ctrl+Tab goes round from the first. The focus stays
        # on the row of tabs.
        for name in PAGES:
            s.key("ctrl+Tab")
            last = shoot(s, settings, os.path.join(folder, name + ".png"), last)
        ui.close_main(s, main)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
