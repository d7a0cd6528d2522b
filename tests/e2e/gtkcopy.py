#!/usr/bin/python3
"""A GTK window that copies what standard input asks, one line each ("copy TEXT"), through
the toolkit's own clipboard: under GDK_BACKEND=wayland a native Wayland copy. It prints
"ready" once its window is shown and "copied TEXT" after each copy."""

import sys

import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def main():
    window = Gtk.Window(title=sys.argv[1] if len(sys.argv) > 1 else "gtk copier")
    window.set_default_size(300, 200)
    window.connect("destroy", Gtk.main_quit)
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)

    def command(source, condition):
        line = sys.stdin.readline()
        if not line:
            Gtk.main_quit()
            return False
        verb, _, rest = line.rstrip("\n").partition(" ")
        if verb == "copy":
            clipboard.set_text(rest, -1)
            print(f"copied {rest}", flush=True)
        return True

    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, command)
    window.connect("map-event", lambda *_: print("ready", flush=True))
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
