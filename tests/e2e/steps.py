"""Steps several cases take with the program: copies it takes in, showing the panel, by a
second launch or with the shortcut from another window, and waiting for it to go again."""

from cases import check
from harness import png
from waiting import wait_for

UPDATES, LOGIN, CLEAR, QUIT = 3, 4, 5, 6  # positions among the tray menu's items


def copy_unsaved(d, p, text, before, name="clip"):
    """Copies text and waits for the program to take it in, while the save it makes is still
    pending: the history on disk is still before."""
    mark = p.count()
    d.xclip(text, name=name)
    p.wait_line("vellumbox: history changed", start=mark)
    check(p.items() == before, "saved at once; the test proves nothing")


def copy_text_and_image(d, p, text):
    """Copies text, then a small image, each waited for: a history with files to delete."""
    d.xclip(text)
    p.wait_items(lambda items: len(items) == 1, "the text")
    d.xclip(png(40, 30), target="image/png", name="small.png")
    p.wait_items(lambda items: len(items) == 2, "the image")


def show_by_launch(d, a, p):
    """A second launch shows the panel; returns its window once painted."""
    mark = p.count()
    d.run([a.program], timeout=5)
    p.wait_line("vellumbox: panel painted", start=mark)
    return d.window("Vellumbox")


def hide_by_escape(d, p):
    """Escape hides the shown panel."""
    mark = p.count()
    d.run(["xdotool", "key", "Escape"])
    p.wait_line("vellumbox: panel hidden", start=mark)


def open_panel(d, p, target):
    """The global shortcut pressed in the target's window opens the panel with the focus."""
    wait_for(lambda: d.active_window() == target.window, "the target to have the focus")
    mark = p.count()
    d.xdotool("key", "ctrl+alt+v")
    p.wait_line("vellumbox: panel painted", start=mark)
    panel = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == panel, "the panel to have the focus")
    return panel


def focus_back(d, p, target, mark):
    """The panel hid after log line mark and the focus went back to the target."""
    p.wait_line("vellumbox: panel hidden", start=mark)
    wait_for(lambda: d.active_window() == target.window, "the focus back in the target")


def clear_by_tray(d, p):
    """Clears the whole history through the tray menu's "Clear history…" and its dialog."""
    mark = p.count()
    p.choose_from_tray(CLEAR)
    p.wait_line("vellumbox: clear dialog shown", start=mark)
    window = wait_for(lambda: d.windows("--onlyvisible", "--name", "^Vellumbox$"), "the dialog")[0]
    d.xdotool("windowactivate", "--sync", window)
    d.xdotool("key", "--delay", "40", "Tab", "space")  # "Clear all"
