#!/usr/bin/python3
"""Screenshots of the panel for looking at: both layouts, light and dark, at scale 1 and 2,
over a generated history with every kind of card, a search showing its matches, the
"pins-" shots with two pinned items and a copied token, masked, on top of the history, and
the "deleted-" shots with the note after a deletion.

    shots.py OUTDIR [--build build/default] [--only NAME]
"""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenshots import main, shoot  # noqa: E402
from waiting import wait_for  # noqa: E402

SHOTS = {
    # name: placement, dark, scale, screen size, compositor
    "right-light": ("right", False, 1, "1280x800", True),
    "right-dark": ("right", True, 1, "1280x800", True),
    "bottom-light": ("bottom", False, 1, "1600x900", True),
    "bottom-dark": ("bottom", True, 1, "1600x900", True),
    "right-light-x2": ("right", False, 2, "2560x1600", True),
    "bottom-dark-x2": ("bottom", True, 2, "3200x1800", True),
    "left-light-square": ("left", False, 1, "1280x800", False),
    "search-right-light": ("right", False, 1, "1280x800", True),
    "search-bottom-dark": ("bottom", True, 1, "1600x900", True),
    "deleted-right-light": ("right", False, 1, "1280x800", True),
    "deleted-right-dark": ("right", True, 1, "1280x800", True),
    "deleted-bottom-light": ("bottom", False, 1, "1600x900", True),
    "deleted-bottom-dark-x2": ("bottom", True, 2, "3200x1800", True),
    "pins-right-light": ("right", False, 1, "1280x800", True),
    "pins-right-dark": ("right", True, 1, "1280x800", True),
    "pins-bottom-light": ("bottom", False, 1, "1600x900", True),
    "pins-bottom-dark": ("bottom", True, 1, "1600x900", True),
    "pins-right-light-x2": ("right", False, 2, "2560x1600", True),
    "pins-bottom-dark-x2": ("bottom", True, 2, "3200x1800", True),
    "edit-right-light": ("right", False, 1, "1280x800", True),
    "edit-bottom-dark": ("bottom", True, 1, "1600x900", True),
    "menu-right-light": ("right", False, 1, "1280x800", True),
    "menu-right-dark": ("right", True, 1, "1280x800", True),
}
# The search typed for a shot, accents left out: the matches are highlighted all the same.
SEARCHES = {"search-right-light": "cafe review", "search-bottom-dark": "espana"}


def focused(d):
    window = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == window, "the panel to have the focus")


def card_menu(d, p):
    """The second card's context menu, opened from the keyboard."""
    focused(d)
    d.xdotool("key", "Down", "Menu")


def search(query):
    def typed(d, p):
        focused(d)
        d.xdotool("type", "--delay", "30", query)
    return typed


TOKEN = "ghp_AbCdEfGhIjKlMnOpQrStUvWxYz0123456789"


def pin_two(history):
    """Moves the first two text items of the generated history into "pinned.json"."""
    path = os.path.join(history, "items.json")
    with open(path) as f:
        items = json.load(f)
    texts = [i for i, item in enumerate(items) if item["kind"] == "text"][:2]
    pinned = [items[i] for i in texts]
    kept = [item for i, item in enumerate(items) if i not in texts]
    for name, data in (("pinned.json", pinned), ("items.json", kept)):
        with open(os.path.join(history, name), "w") as f:
            json.dump(data, f, separators=(",", ":"))


def copy_token(d, p):
    d.xclip(TOKEN)
    p.wait_line("vellumbox: history changed")
    time.sleep(0.5)


def delete_first(d, p):
    """Deletes the selected (first) card; its note shows for a few seconds."""
    focused(d)
    d.xdotool("key", "Delete")


def edit_first(d, p):
    """Opens the selected (first) card in the editor."""
    focused(d)
    d.xdotool("key", "F2")
    time.sleep(0.3)


def take(name, path, build, count):
    placement, dark, scale, size, composited = SHOTS[name]
    pins = name.startswith("pins-")
    then = (search(SEARCHES[name]) if name in SEARCHES else copy_token if pins
            else edit_first if name.startswith("edit-") else None)
    if name.startswith("deleted-"):
        then = delete_first
    if name.startswith("menu-"):
        then = card_menu
    shoot(path, build, size, dark, scale, {"placement": placement}, count, composited,
          then=then, prepare=pin_two if pins else None)


if __name__ == "__main__":
    main(SHOTS, take, count=60)
