"""The Windows program under Wine: start, recording copies made by Win32 and X11 programs,
the panel by a second launch and by the shortcut, pasting into an EDIT control, the tray
menu, the settings page, open at login, quitting and restarting.

The Linux cases that do not run here, and why:
  concealed             the X11 markers (x-kde-passwordManagerHint); the Windows markers are
                        in win_capture
  sigterm, display_lost a Windows program gets no signals and has no display connection to
                        lose; the session's end is the toolkit's quit, as the tray's Quit is
  single_instance, no_runtime_folder
                        the lock file, the socket's folder and its modes are Unix's; the
                        mutex and the pipe are in win_restart
  unusable_history      file modes; Windows keeps the history in the user's own profile
  xterm_source          an X11 source's process and desktop entry; the Win32 source
                        (version resource, shell icon) is in win_capture
  tray_sni, tray_sni_late, tray_late, tray_language
                        D-Bus and XEmbed trays; Wine's tray exists before any program
  shortcut_taken        an X key grab; a taken RegisterHotKey is in the Win32 layer's tests
  notifications, notify_write_back, no_notification_service
                        the freedesktop notification service; on Windows it is the tray
                        icon's balloon, which Wine shows without a way to read it back
  panel_placement, panel_corners
                        several X monitors (xrandr) and a compositing manager; Wine's
                        virtual desktop is one monitor with no compositor
  settings_* (but the page itself), paste_direct_off, paste_image_files, clear_history
                        the same code as on Linux above the system layer; the Windows side
                        of each (clipboard write, paste) is covered here and in the Win32
                        layer's tests
  update_install, update_rollback
                        the update service's Windows path is update_windows.py
"""

import os
import subprocess
import time

from cases import case, check
from harness import png
from program import texts
from waiting import DEFAULT_TIMEOUT, LineLog, wait_for
from wine import WINE, Copy, WineProgram

MENU = ["Show history\tCtrl+Alt+V", "Settings…", "Check for updates…", "-", "[ ] Open at login",
        "Clear history…", "-", "Quit Vellumbox"]
SETTINGS, LOGIN, QUIT = 2, 4, 6  # positions among the menu's items
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
PANEL_BACKGROUND = {"light": "#f2f0ec", "dark": "#1f1f22"}
DEFAULT_HEADER = "#5b6472"  # a source without an icon colour


class Edit(LineLog):
    """The helper's window with an EDIT control: what it is given, line by line."""

    def __init__(self, d, helper, title="edit target"):
        super().__init__()
        self.proc = d.spawn([WINE, helper, "edit", title], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.read_from(self.proc.stdout)
        i = self.wait_match(lambda line: line.startswith("ready "), 0, DEFAULT_TIMEOUT,
                            lambda: "the edit helper did not start")
        self.hwnd = self.lines[i][1].split()[1]

    def wait(self, line, start=0, timeout=DEFAULT_TIMEOUT):
        return self.wait_match(lambda got: got == line, start, timeout,
                               lambda: f"the edit never reported {line!r}; it reported:\n" + "\n".join(self.since(0)))


def program(d, a):
    return WineProgram(d, a.program)


def show_by_launch(d, a, p):
    mark = p.count()
    d.wine(a.program, timeout=30)
    p.wait_line("vellumbox: panel painted", start=mark)
    return d.window_titled(a.helper, "Vellumbox")


def pixels(d, panel):
    """The first card's header and the panel's edge, from a screenshot."""
    shot = d.screenshot(os.path.join(d.root, "panel.png"))
    # The first card's header: below the top bar, inside the card's padding.
    return d.pixel(shot, panel["x"] + 40, panel["y"] + 74), d.pixel(shot, panel["x"] + 4, panel["y"] + panel["h"] // 2)


def panel_takes_keys(d, p, panel, header):
    """Typing reaches the panel's search (the card goes), Escape clears it (the card is
    back), a second Escape hides the panel."""
    background = PANEL_BACKGROUND["light"]
    d.xdotool("type", "--delay", "30", "zz")
    wait_for(lambda: pixels(d, panel)[0] == background, "the search to hide the card", interval=0.2)
    mark = p.count()
    d.xdotool("key", "Escape")
    wait_for(lambda: pixels(d, panel)[0] == header, "the search cleared", interval=0.2)
    check(not any("vellumbox: panel hidden" in line for line in p.since(mark)), "the panel hid by itself")
    d.xdotool("key", "Escape")
    p.wait_line("vellumbox: panel hidden", start=mark)


def tray_menu(d, a, p):
    """Right-clicks the icon in Wine's tray; returns the menu as the program logs it."""
    tray = wait_for(lambda: next((w for w in d.windows_list(a.helper)[0] if w["cls"] == "Shell_TrayWnd"), None),
                    "Wine's taskbar")
    mark = p.count()
    d.xdotool("mousemove", tray["x"] + tray["w"] - 10, tray["y"] + tray["h"] // 2, "click", "3")
    index, _ = p.wait_line("vellumbox: tray menu: ", start=mark)
    time.sleep(0.3)  # the menu's window takes the keyboard once shown
    return p.lines[index][1].split("vellumbox: tray menu: ", 1)[1].split(" | ")


# Choosing is done with the pointer: Wine leaves the keyboard with its taskbar once that has
# been clicked. The toolkit lays the menu out as rows of one height after a 4-unit margin
# (2 below), separators 9 high; the row height follows the font.
MENU_MARGINS, SEPARATOR = 6, 9


def item_offset(menu, height, position):
    """Where the menu's item at position (1-based, separators skipped) is, from its top."""
    separators = menu.count("-")
    row = (height - MENU_MARGINS - separators * SEPARATOR) / (len(menu) - separators)
    y, n = 4.0, 0
    for entry in menu:
        if entry == "-":
            y += SEPARATOR
            continue
        n += 1
        if n == position:
            return int(y + row / 2)
        y += row
    raise ValueError(position)


def choose_from_tray(d, a, p, position):
    menu = tray_menu(d, a, p)
    popup = wait_for(lambda: next((w for w in d.windows_list(a.helper)[0] if w["cls"].startswith("Qt642QWindowPopup")),
                                  None), "the menu's window")
    d.xdotool("mousemove", popup["x"] + 40, popup["y"] + item_offset(menu, popup["h"], position),
              "sleep", "0.2", "click", "1")
    return menu


@case
def win_capture(d, a):
    p = program(d, a).start()
    items = []

    def copied(kind, what):
        mark = p.count()
        c = Copy(d, a.helper, kind)
        got = p.wait_items(lambda got: len(got) == len(items) + 1, what, timeout=20)
        c.close()
        items[:] = got
        return got[0], mark

    item, _ = copied("text", "the Unicode text")
    check(item["kind"] == "text" and item["text"] == "Grüße aus Win32 ☃ 😀", f"text {item}")
    source = item.get("source", {})
    check(source.get("path", "").lower().endswith("desktophelper.exe"), f"source {source}")
    item, _ = copied("html", "the HTML copy")
    check(item.get("html") == "<b>bold</b> words" and item["text"] == "bold words", f"html {item}")
    item, _ = copied("png", "the PNG")
    check(item["kind"] == "image", f"png {item}")
    item, _ = copied("dibv5", "the bitmap")
    check(item["kind"] == "image", f"dibv5 {item}")
    item, _ = copied("files", "the file drop")
    check(item["kind"] == "files" and item.get("files") == [r"C:\windows\win.ini", r"C:\windows\system.ini"],
          f"files {item}")

    # A marked copy is left alone; the X11 copy after it shows the program was listening.
    mark = p.count()
    c = Copy(d, a.helper, "marked")
    time.sleep(1)
    c.close()
    d.xclip("copied by an X11 program")
    got = p.wait_items(lambda got: len(got) == len(items) + 1, "the X11 copy", timeout=20)
    check(got[0]["text"] == "copied by an X11 program", f"x11 {got[0]}")
    check("a password" not in texts(got), "the marked copy was recorded")


@case
def win_panel(d, a):
    p = program(d, a).start()
    Copy(d, a.helper, "text").close()
    items = p.wait_items(lambda got: len(got) == 1, "the copy", timeout=20)

    # A second launch shows the panel with its card painted, on an opaque background.
    panel = show_by_launch(d, a, p)
    header, edge = pixels(d, panel)
    expected = items[0].get("source", {}).get("color", DEFAULT_HEADER)
    check(header == expected, f"first card's header {header}, expected {expected}")
    check(edge == PANEL_BACKGROUND["light"], f"panel background {edge}: the desktop shows through")
    panel_takes_keys(d, p, panel, header)

    # The shortcut from another program's window shows it with the keyboard.
    edit = Edit(d, a.helper)
    wait_for(lambda: d.foreground(a.helper) == edit.hwnd, "the edit in the foreground")
    mark = p.count()
    d.xdotool("key", "ctrl+alt+v")
    p.wait_line("vellumbox: shortcut pressed", start=mark)
    p.wait_line("vellumbox: panel painted", start=mark)
    panel_takes_keys(d, p, d.window_titled(a.helper, "Vellumbox"), header)


@case
def win_paste(d, a):
    p = program(d, a).start()
    Copy(d, a.helper, "text").close()
    p.wait_items(lambda got: len(got) == 1, "the copy", timeout=20)
    edit = Edit(d, a.helper)
    wait_for(lambda: d.foreground(a.helper) == edit.hwnd, "the edit in the foreground")
    mark, seen = p.count(), edit.count()
    d.xdotool("key", "ctrl+alt+v")
    p.wait_line("vellumbox: panel painted", start=mark)
    wait_for(lambda: d.foreground(a.helper) != edit.hwnd, "the panel to take the foreground")
    d.xdotool("key", "Return")
    edit.wait("text Grüße aus Win32 ☃ 😀", start=seen)
    p.wait_line("vellumbox: panel hidden", start=mark)
    wait_for(lambda: d.foreground(a.helper) == edit.hwnd, "the focus back in the edit")
    edit.wait("focus", start=seen)
    # Typing on is not tried: Wine moves the X focus along only with an activation made by
    # the window's own thread, so after one made by another program its keys go nowhere
    # until a click.


@case
def win_tray(d, a):
    p = program(d, a).start()
    Copy(d, a.helper, "text").close()
    p.wait_items(lambda got: len(got) == 1, "the copy", timeout=20)
    menu = tray_menu(d, a, p)
    check(menu == MENU, f"menu {menu}")
    d.xdotool("key", "Escape")

    # Open at login: the Run value names the program by its native path, and goes again.
    choose_from_tray(d, a, p, LOGIN)
    value = wait_for(lambda: d.registry_value(RUN_KEY, "vellumbox"), "the Run value")
    status, where = d.wine("winepath", "-w", a.program)
    expected = f'"{where.strip()}" --opened-at-login'
    check(value == expected, f"Run value {value!r}, expected {expected!r}")
    check(choose_from_tray(d, a, p, LOGIN)[4] == "[x] Open at login", "the mark did not follow")
    wait_for(lambda: d.registry_value(RUN_KEY, "vellumbox") is None, "the Run value removed")

    # "Settings…" opens the panel on its settings page.
    mark = p.count()
    choose_from_tray(d, a, p, SETTINGS)
    i, _ = p.wait_line("vellumbox: panel painted", start=mark)
    check(p.lines[i][1].endswith(", on the settings page"), f"not on the settings page: {p.lines[i][1]}")
    d.screenshot(os.path.join(d.root, "settings.png"))
    # The keyboard stays with Wine's taskbar until a click on the panel (its count label).
    panel = d.window_titled(a.helper, "Vellumbox")
    d.xdotool("mousemove", panel["x"] + panel["w"] - 85, panel["y"] + 28, "click", "1")
    d.xdotool("key", "--delay", "100", "Escape", "Escape")
    p.wait_line("vellumbox: panel hidden", start=mark)

    # Quit saves the history where Windows keeps application data, and ends.
    choose_from_tray(d, a, p, QUIT)
    check(p.wait_exit(20) == 0, f"exit status {p.proc.returncode}")
    saved = p.items()
    check(saved is not None and texts(saved) == ["Grüße aus Win32 ☃ 😀"], f"items.json {saved}")
    check(os.path.isfile(os.path.join(d.user_folder(), "AppData", "Roaming", "Vellumbox", "history", "items.json")),
          "not under %APPDATA%")


@case
def win_restart(d, a):
    # Restarts in the same session, each quit through the tray.
    for n in range(5):
        p = program(d, a).start()
        d.xclip(f"copy {n}")
        p.wait_items(lambda got, n=n: len(got) == n + 1, f"copy {n}", timeout=20)
        choose_from_tray(d, a, p, QUIT)
        check(p.wait_exit(20) == 0, f"restart {n}: exit status {p.proc.returncode}\n{p.log()}")

    # The whole session ends under a running program: the next session starts it at once,
    # whatever process IDs it hands out again.
    p = program(d, a).start()
    d.stop_server()
    p.wait_exit(20)
    d.start_server()
    p = program(d, a).start()
    check(len(p.items()) == 5, "history lost")
    panel = show_by_launch(d, a, p)
    check(panel["w"] > 0, "no panel")


@case(virtual=False, tray=True)
def win_plain_window_manager(d, a):
    # Straight on the X desktop under openbox, Wine's windows managed by it. Wine 8 asks
    # the manager for no activation (it has no _NET_ACTIVE_WINDOW), so the keyboard comes
    # with the user's first click; until then the panel must stay, not take the missing
    # focus for a click elsewhere. (The shortcut reaches Wine only while one of its
    # windows has the X focus, which is the manager's choice here.) Nothing the program
    # can do changes that: it already calls SetForegroundWindow with the foreground right
    # the hand-over grants; a tool window, or the panel shown without activation and then
    # activated (which Wine maps as a window the manager does not handle), still got no
    # keys; and asking the manager for activation is Wine's X11 driver's to do, not ours.
    p = program(d, a).start()
    d.xclip("hello from xclip")
    p.wait_items(lambda got: len(got) == 1, "the copy", timeout=20)
    panel = show_by_launch(d, a, p)
    mark = p.count()
    time.sleep(1.5)
    check(not any("vellumbox: panel hidden" in line for line in p.since(mark)), "the panel hid by itself")
    header, _ = pixels(d, panel)
    check(header != PANEL_BACKGROUND["light"], f"no card painted: {header}")
    d.xdotool("mousemove", panel["x"] + panel["w"] - 85, panel["y"] + 28, "click", "1")
    panel_takes_keys(d, p, panel, header)
