#!/usr/bin/python3
"""A GTK window to paste into: one entry reporting on standard output, like pastetarget,

    ready WINDOW      once shown and focused; WINDOW is its X window id in decimal
    press KEY MODS    a key press reaching the entry ("press v ctrl")
    text TEXT         the entry's whole text after each change

    gtktarget.py [TITLE]"""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401  (GdkX11: window ids)


def say(line):
    print(line, flush=True)


def modifiers(state):
    names = [name for mask, name in ((Gdk.ModifierType.CONTROL_MASK, "ctrl"), (Gdk.ModifierType.MOD1_MASK, "alt"),
                                     (Gdk.ModifierType.SHIFT_MASK, "shift")) if state & mask]
    return "+".join(names) or "-"


def main():
    window = Gtk.Window(title=sys.argv[1] if len(sys.argv) > 1 else "gtk target")
    window.set_default_size(300, 40)
    entry = Gtk.Entry()
    window.add(entry)
    entry.connect("key-press-event", lambda _, e: say(f"press {Gdk.keyval_name(e.keyval)} {modifiers(e.state)}"))
    entry.connect("changed", lambda e: say("text " + e.get_text()))
    window.connect("destroy", Gtk.main_quit)

    def focused(*_):
        if window.is_active() and not getattr(window, "announced", False):
            window.announced = True
            say(f"ready {window.get_window().get_xid()}")
    window.connect("notify::is-active", focused)
    window.show_all()
    window.present()
    GLib.timeout_add(100, lambda: (focused(), not getattr(window, "announced", False))[1])
    Gtk.main()


main()
