#!/usr/bin/python3
"""End-to-end tests of the settings page in the real program under Xvfb + openbox: opening
it from the tray and with Ctrl+",", moving the panel, recording a shortcut, switching the
language and clearing the history, each checked in "settings.json", the history and what
the program does next.

    settings_e2e.py CASE --program build/.../vellumbox
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cases import arguments, case, check, run  # noqa: E402
from program import Program, texts  # noqa: E402
from steps import copy_text_and_image, show_by_launch  # noqa: E402
from waiting import wait_for  # noqa: E402

SETTINGS_ITEM = 2  # "Settings…" among the tray menu's items


def wait_saved(p, key, value):
    wait_for(lambda: p.setting(key) == value, f'"{key}": {value!r} in settings.json')


def keys(d, p, *names, line=None):
    """Types keys into the focused window; waits for a log line after them when given."""
    mark = p.count()
    d.xdotool("key", "--delay", "60", *names)
    if line:
        p.wait_line(line, start=mark)


def open_page(d, a, p):
    """Shows the panel and opens its settings page with Ctrl+","; returns the window."""
    window = show_by_launch(d, a, p)
    wait_for(lambda: d.active_window() == window, "the panel to have the focus")
    keys(d, p, "ctrl+comma", line="vellumbox: settings page open")
    time.sleep(0.2)  # the page's first frame
    return window


@case(tray=True)
def settings_open(d, a):
    p = Program(d, a.program).start()
    # The tray's item opens the hidden panel on its settings page.
    mark = p.count()
    p.choose_from_tray(SETTINGS_ITEM)
    p.wait_line("vellumbox: panel shown", start=mark)
    p.wait_line("vellumbox: settings page open", start=mark)
    window = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == window, "the panel to have the focus")
    # Escape closes the page first, then the panel; Ctrl+"," toggles the page.
    keys(d, p, "Escape", line="vellumbox: settings page closed")
    keys(d, p, "ctrl+comma", line="vellumbox: settings page open")
    keys(d, p, "ctrl+comma", line="vellumbox: settings page closed")
    keys(d, p, "Escape", line="vellumbox: panel hidden")


@case
def settings_position(d, a):
    p = Program(d, a.program).start()
    window = open_page(d, a, p)
    sidebar = d.geometry(window)
    check(sidebar[2] == 380, f"sidebar {sidebar}")
    # The recorder has the focus; the Position list is two controls back.
    mark = p.count()
    keys(d, p, "shift+Tab", "shift+Tab", "End")
    wait_saved(p, "placement", "bottom")
    # At 1280 wide the page's cards take two rows: the strip grows from 360 to show them.
    strip = wait_for(lambda: (lambda g: g if g[2] > 1000 and g[3] > 360 else None)(d.geometry(window)),
                     "the panel at the bottom, grown for the page")
    check(strip[1] > sidebar[1] and strip[1] + strip[3] == sidebar[1] + sidebar[3], f"strip {strip}")
    keys(d, p, "Home")
    wait_saved(p, "placement", "right")
    wait_for(lambda: d.geometry(window) == sidebar, "the panel back at the right")
    check(not any("settings page closed" in line for _, line in p.lines[mark:]), "the page closed on the way")


@case
def settings_popup(d, a):
    # A select list's pop-up opens over the list, in every layout and from the first show
    # on; the window manager's framing must not leave the program believing the panel
    # sits at the screen's corner. Each start is a first show.
    for placement in ("right", "left", "bottom", "right"):
        p = Program(d, a.program)
        p.write_settings(placement=placement)
        p.start()
        panel = d.geometry(open_page(d, a, p))
        before = set(d.windows("--onlyvisible", "--classname", "vellumbox"))
        keys(d, p, "shift+Tab", "shift+Tab", "alt+Down")  # the Position list's pop-up
        popup = wait_for(lambda: [w for w in d.windows("--onlyvisible", "--classname", "vellumbox")
                                  if w not in before], "the pop-up")
        x, y, w, h = d.geometry(popup[0])
        inside = panel[0] <= x and x + w <= panel[0] + panel[2] and panel[1] <= y and y + h <= panel[1] + panel[3]
        check(inside, f"{placement}: pop-up at {(x, y, w, h)}, panel at {panel}")
        p.terminate()


@case
def settings_shortcut(d, a):
    p = Program(d, a.program).start()
    open_page(d, a, p)
    # Space starts a recording; the combination pressed next becomes the shortcut.
    keys(d, p, "space")
    keys(d, p, "ctrl+shift+k")
    wait_saved(p, "shortcut", "Ctrl+Shift+k")
    keys(d, p, "Escape", line="vellumbox: settings page closed")
    keys(d, p, "Escape", line="vellumbox: panel hidden")
    # The new one toggles the panel; the old one is free again.
    keys(d, p, "ctrl+shift+k", line="vellumbox: panel shown")
    keys(d, p, "ctrl+shift+k", line="vellumbox: panel hidden")
    mark = p.count()
    keys(d, p, "ctrl+alt+v")
    time.sleep(0.5)
    check(not any("shortcut pressed" in line for _, line in p.lines[mark:]), "Ctrl+Alt+V still registered")
    # The next start registers what was saved.
    p.terminate()
    again = Program(d, a.program).start()
    keys(d, again, "ctrl+shift+k", line="vellumbox: panel shown")


@case(tray=True)
def settings_language(d, a):
    p = Program(d, a.program).start()
    open_page(d, a, p)
    # The Language list is one control back from the recorder; Español is next to English.
    keys(d, p, "shift+Tab", "Down")
    wait_saved(p, "language", "es")
    keys(d, p, "Escape", line="vellumbox: settings page closed")
    menu = p.open_tray_menu()
    check(menu[0].startswith("Mostrar historial") and menu[1] == "Ajustes…", f"menu {menu}")


@case
def settings_clear(d, a):
    p = Program(d, a.program).start()
    copy_text_and_image(d, p, "to be cleared")
    window = open_page(d, a, p)
    x, y, w, h = d.geometry(window)
    # The clear button starts at the footer's left, 16 from the panel's bottom.
    button = (x + 16 + 30, y + h - 16 - 16)
    d.xdotool("mousemove", *button, "click", "1")
    time.sleep(0.6)  # two clicks, not a double click
    check(len(p.items()) == 2, "the first click cleared")
    mark = p.count()
    d.xdotool("click", "1")
    p.wait_items(lambda items: items == [], "the empty history")
    p.wait_line("vellumbox: settings page closed", start=mark)
    check(os.listdir(os.path.join(p.history, "images")) == [], "images left")
    check(texts(p.items()) == [], "items left")


if __name__ == "__main__":
    sys.exit(run(arguments("--program")))
