#!/usr/bin/env python3
"""A GTK 3 window with a text entry and a hidden (password) entry, for the focused-field
journey. Reads "text" or "password" lines and gives that entry the focus; prints "ready"
once shown, "ok" after each line. Exits 77 where GTK 3's introspection data is missing."""

import sys

try:
    import gi
    gi.require_version("Gtk", "3.0")
    from gi.repository import GLib, Gtk
except (ImportError, ValueError):
    sys.exit(77)

window = Gtk.Window(title="gtk-fields")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL)
entries = {"text": Gtk.Entry(), "password": Gtk.Entry(visibility=False)}
for e in entries.values():
    box.add(e)
window.add(box)
window.connect("destroy", Gtk.main_quit)
window.show_all()


def line(channel, condition):
    word = sys.stdin.readline().strip()
    if not word:
        Gtk.main_quit()
        return False
    entries[word].grab_focus()
    print("ok", flush=True)
    return True


GLib.io_add_watch(GLib.IOChannel.unix_new(0), GLib.IO_IN | GLib.IO_HUP, line)
print("ready", flush=True)
Gtk.main()
