"""The panel window: where it is placed on several monitors, closing and losing the focus,
and its corners with and without a compositor."""

import os

from cases import case, check
from program import Program
from steps import hide_by_escape, show_by_launch
from waiting import wait_for


PANEL_BACKGROUND_LIGHT = "#f2f0ec"


@case(size="2560x800")
def panel_placement(d, a):
    # Two monitors side by side; a 30-unit dock along the bottom of the right one.
    d.monitors("1280x800+0+0", "1280x800+1280+0")
    d.dock("bottom", 1280, 30)
    expected = {
        "right": {"B": (2170, 10, 380, 750), "A": (890, 10, 380, 780)},
        "left": {"B": (1290, 10, 380, 750), "A": (10, 10, 380, 780)},
        "bottom": {"B": (1290, 400, 1260, 360), "A": (10, 430, 1260, 360)},
    }
    for placement, places in expected.items():
        p = Program(d, a.program)
        p.write_settings(placement=placement)
        p.start()
        for monitor, pointer in (("B", (1900, 300)), ("A", (300, 300))):
            d.run(["xdotool", "mousemove", str(pointer[0]), str(pointer[1])])
            window = show_by_launch(d, a, p)
            got = d.geometry(window)
            check(got == places[monitor], f"{placement} on {monitor}: {got}, expected {places[monitor]}")
            hide_by_escape(d, p)
        p.terminate()


@case
def panel_live(d, a):
    p = Program(d, a.program).start(env=dict(d.env, VELLUMBOX_SHOW="1"))
    p.wait_line("vellumbox: panel painted")
    window = d.window("Vellumbox")
    mark = p.count()
    d.xclip("copied while the panel is open")
    p.wait_line("vellumbox: panel shows 1 cards", start=mark)

    # The system's close command hides the panel; the program runs on and shows it again.
    mark = p.count()
    d.run(["xdotool", "windowactivate", "--sync", window, "key", "alt+F4"])
    p.wait_line("vellumbox: panel hidden", start=mark)
    check(p.proc.poll() is None, "the program ended on a close request")
    window = show_by_launch(d, a, p)
    wait_for(lambda: d.active_window() == window, "the panel to have the focus")

    # Another window taking the focus hides the panel (a new xterm takes it as it maps).
    mark = p.count()
    d.spawn(["xterm", "-geometry", "40x5+10+10"])
    p.wait_line("vellumbox: panel hidden", start=mark)


@case
def panel_corners(d, a):
    # The sidebar's top left corner: panel colour without a compositor (square), the
    # desktop with one (rounded through alpha).
    p = Program(d, a.program).start()
    window = show_by_launch(d, a, p)
    x, y, w, h = d.geometry(window)
    shot = d.screenshot(os.path.join(d.root, "square.png"))
    check(d.pixel(shot, x, y) == PANEL_BACKGROUND_LIGHT, f"square corner {d.pixel(shot, x, y)}")
    hide_by_escape(d, p)

    d.compositor()
    show_by_launch(d, a, p)
    shot = d.screenshot(os.path.join(d.root, "rounded.png"))
    desktop = d.pixel(shot, x - 5, y + 100)
    check(d.pixel(shot, x, y) == desktop, f"rounded corner {d.pixel(shot, x, y)}, desktop {desktop}")
    check(d.pixel(shot, x + 1, y + h // 2) == PANEL_BACKGROUND_LIGHT, f"panel edge {d.pixel(shot, x + 1, y + h // 2)}")
