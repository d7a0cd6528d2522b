"""The tray icon and its menu (open at login, settings, updates, clearing, quitting) and the
global shortcut."""

import os
import time

from cases import case, check
from program import Program, texts
from statusitem import StatusItem, drawn_sizes
from steps import CLEAR, LOGIN, QUIT, UPDATES, copy_text_and_image, copy_unsaved
from waiting import DEFAULT_TIMEOUT, wait_for
from xlib import CONTROL_MASK, MOD1_MASK, KeyGrab


MENU = ["Show history\tCtrl+Alt+V", "Settings…", "Check for updates…", "-", "[ ] Open at login",
        "Clear history…", "-", "Quit Vellumbox"]


@case(tray=True)
def tray_menu(d, a):
    p = Program(d, a.program).start()
    menu = p.open_tray_menu()
    check(menu == MENU, f"menu {menu}")
    d.xdotool("key", "Escape")

    # Open at login writes the autostart entry, the mark follows it, and off removes it.
    entry = os.path.join(d.env["XDG_CONFIG_HOME"], "autostart", "vellumbox.desktop")
    p.choose_from_tray(LOGIN)
    wait_for(lambda: os.path.exists(entry), "the autostart entry")
    check(os.stat(entry).st_mode & 0o777 == 0o600, f"entry mode {oct(os.stat(entry).st_mode)}")
    with open(entry) as f:
        exec_line = [line for line in f.read().splitlines() if line.startswith("Exec=")]
    check(exec_line == [f'Exec="{os.path.realpath(a.program)}" --opened-at-login'], f"entry {exec_line}")
    check(p.open_tray_menu()[4] == "[x] Open at login", "the mark did not follow")
    d.xdotool("key", "Escape")
    p.choose_from_tray(LOGIN)
    wait_for(lambda: not os.path.exists(entry), "the autostart entry removed")
    check(p.open_tray_menu()[4] == "[ ] Open at login", "the mark did not follow")
    d.xdotool("key", "Escape")

    # "Settings…" opens the panel on its settings page, "Show history" on the cards.
    mark = p.count()
    p.choose_from_tray(2)
    i, _ = p.wait_line("vellumbox: panel painted", start=mark)
    check(p.lines[i][1].endswith(", on the settings page"), f"not on the settings page: {p.lines[i][1]}")
    d.xdotool("key", "Escape")  # back to the cards
    d.xdotool("key", "Escape")  # and the panel goes
    p.wait_line("vellumbox: panel hidden", start=mark)
    mark = p.count()
    p.choose_from_tray(1)
    i, _ = p.wait_line("vellumbox: panel painted", start=mark)
    check(not p.lines[i][1].endswith(", on the settings page"), f"on the settings page: {p.lines[i][1]}")
    d.xdotool("key", "Escape")
    p.wait_line("vellumbox: panel hidden", start=mark)

    # The update service's item checks by hand; a development build says in the service's
    # window that it cannot update.
    p.choose_from_tray(UPDATES)
    found = d.run(["xdotool", "search", "--sync", "--name", "^Vellumbox update$"]).stdout.split()
    check(found, "no update window after the tray's check")

    # A launch from the entry runs like any other: the flag changes nothing.
    p.terminate()
    again = Program(d, a.program).start(args=["--opened-at-login"])
    d.xclip("after a login start")
    again.wait_items(lambda items: texts(items)[:1] == ["after a login start"], "a copy after a login start")


def registered_item(d, p):
    """The program's item once it has registered with the StatusNotifierItem host."""
    host = d.sni_host
    i = host.wait_match(lambda line: line.startswith("registered "), 0, DEFAULT_TIMEOUT,
                        lambda: "no item registered with the host; the program's log:\n" + p.log())
    _, service, path = host.lines[i][1].split()
    return StatusItem(d.env["DBUS_SESSION_BUS_ADDRESS"], service, path)


@case(sni=True)
def tray_sni(d, a):
    # The desktop's tray is a StatusNotifierItem host, with no XEmbed tray: the icon and its
    # menu go over D-Bus, and the host's clicks on the menu's items act as the menu's own.
    p = Program(d, a.program).start()
    host = d.sni_host
    item = registered_item(d, p)
    service, path = item.service, item.path
    check("vellumbox: tray: " not in p.log(), "the program found no tray:\n" + p.log())

    shown = item.properties()
    check(shown["Title"] == "Vellumbox" and shown["ToolTip"][2] == "Vellumbox",
          f"title {shown['Title']!r}, tooltip {shown['ToolTip'][2]!r}")
    sizes = drawn_sizes(shown["IconPixmap"], (240, 52, 95))
    check(any(w >= 32 and h >= 32 for w, h in sizes), f"icon images drawn: {sizes}")

    menu = item.menu()
    check([text for _, text in menu] == MENU, f"menu {menu}")

    # Open at login from the host's menu: the entry is written, and the menu tells the host
    # it changed; read again, it shows the mark and its items still act.
    entry = os.path.join(d.env["XDG_CONFIG_HOME"], "autostart", "vellumbox.desktop")
    login = MENU.index("[ ] Open at login")
    for sign, exists in (("[x] ", True), ("[ ] ", False)):
        changes = host.count()
        item.click(menu[login][0])
        wait_for(lambda: os.path.exists(entry) == exists, f"the autostart entry {'written' if exists else 'removed'}")
        host.wait_match(lambda line: line == f"menu changed {service}", changes, DEFAULT_TIMEOUT,
                        lambda: "the host was not told that the menu changed")
        menu = item.menu()
        check(menu[login][1] == sign + "Open at login", f"menu {menu}")

    mark = p.count()
    item.click(menu[0][0])  # "Show history"
    i, _ = p.wait_line("vellumbox: panel painted", start=mark)
    check(not p.lines[i][1].endswith(", on the settings page"), f"on the settings page: {p.lines[i][1]}")

    # "Settings…" opens the settings page; a language chosen there relabels the host's menu.
    mark = p.count()
    item.click(menu[1][0])
    p.wait_line("vellumbox: settings page open", start=mark)
    panel = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == panel, "the panel to have the focus")
    changes = host.count()
    d.xdotool("key", "--delay", "60", "shift+Tab", "Down")  # the Language list, then Español
    wait_for(lambda: p.setting("language") == "es", '"language": "es" in settings.json')
    host.wait_match(lambda line: line == f"menu changed {service}", changes, DEFAULT_TIMEOUT,
                    lambda: "the host was not told that the language changed the menu")
    menu = item.menu()
    check(menu[0][1] == "Mostrar historial\tCtrl+Alt+V" and menu[-1][1] == "Salir de Vellumbox", f"menu {menu}")

    item.click(menu[-1][0])  # "Quit Vellumbox"
    status = p.wait_exit()
    check(status == 0, f"exit status {status}")
    host.wait_match(lambda line: line == f"unregistered {service} {path}", 0, DEFAULT_TIMEOUT,
                    lambda: f"the item stayed with the host: {host.since(0)}")
    item.close()


@case
def tray_late(d, a):
    # The desktop's tray starts after the program (a start at login): the icon and its
    # menu appear once it is there.
    p = Program(d, a.program).start()
    p.wait_line("vellumbox: tray: no system tray is available yet")
    d.start_tray()
    check(p.open_tray_menu() == MENU, "no menu from a tray that came later")


@case(bus=True)
def tray_sni_late(d, a):
    # The same with a StatusNotifierItem host for the tray: the item registers once it is there.
    p = Program(d, a.program).start()
    p.wait_line("vellumbox: tray: no system tray is available yet")
    d.start_sni_host()
    item = registered_item(d, p)
    check([text for _, text in item.menu()] == MENU, "no menu from a host that came later")
    item.close()


@case(tray=True)
def tray_language(d, a):
    p = Program(d, a.program)
    p.write_settings(language="es")
    p.start()
    menu = p.open_tray_menu()
    check(menu[0] == "Mostrar historial\tCtrl+Alt+V" and menu[-1] == "Salir de Vellumbox", f"menu {menu}")


@case(tray=True)
def shortcut_taken(d, a):
    # Another program holds Ctrl+Alt+V: the start logs it and the menu shows no shortcut.
    rival = KeyGrab(d.display, "v", CONTROL_MASK | MOD1_MASK)
    p = Program(d, a.program).start()
    p.wait_line('vellumbox: shortcut "Ctrl+Alt+V": another application holds Ctrl+Alt+V')
    check(p.open_tray_menu()[0] == "Show history", "the menu names a shortcut that is not registered")
    rival.release()


@case
def shortcut_press(d, a):
    # Pressed in another application's window, each press toggles the panel once, and
    # hiding it gives the focus back to that window.
    p = Program(d, a.program).start()
    d.spawn(["xterm", "-geometry", "40x5+10+10", "-e", "sleep", "600"])
    xterm = wait_for(lambda: d.windows("--onlyvisible", "--class", "xterm"), "the xterm window")[0]
    d.xdotool("windowactivate", "--sync", xterm)
    steps = [(["key", "ctrl+alt+v"], "vellumbox: panel shown"),
             (["key", "Num_Lock", "ctrl+alt+v", "Num_Lock"], "vellumbox: panel hidden"),
             (["keydown", "ctrl+alt+v", "sleep", "1", "keyup", "ctrl+alt+v"], "vellumbox: panel shown"),
             (["key", "Caps_Lock", "ctrl+alt+v", "Caps_Lock"], "vellumbox: panel hidden")]
    for keys, fact in steps:
        mark = p.count()
        d.xdotool(*keys)
        p.wait_line(fact, start=mark)
        time.sleep(0.2)
        presses = sum("vellumbox: shortcut pressed" in line for _, line in p.lines[mark:])
        check(presses == 1, f"{keys}: {presses} presses")
        if fact.endswith("shown"):
            panel = d.window("Vellumbox")
            wait_for(lambda: d.active_window() == panel, "the panel to take the focus")
        else:
            wait_for(lambda: d.active_window() == xterm, "the focus back in xterm")


@case(tray=True)
def clear_history(d, a):
    p = Program(d, a.program).start()
    copy_text_and_image(d, p, "keep me?")
    images = os.path.join(p.history, "images")
    check(os.listdir(images), "no image files to clear")

    def dialog_then(*keys):
        mark = p.count()
        p.choose_from_tray(CLEAR)
        p.wait_line("vellumbox: clear dialog shown", start=mark)
        window = wait_for(lambda: d.windows("--onlyvisible", "--name", "^Vellumbox$"), "the dialog")[0]
        d.xdotool("windowactivate", "--sync", window)
        d.xdotool("key", "--delay", "40", *keys)
        wait_for(lambda: not d.windows("--onlyvisible", "--name", "^Vellumbox$"), "the dialog to close")

    for keys in (["Escape"], ["Return"]):  # Escape, then Cancel (the default button)
        dialog_then(*keys)
        time.sleep(0.3)
        check(len(p.items()) == 2, f"{keys} cleared the history")
    dialog_then("Tab", "space")  # "Clear all"
    p.wait_items(lambda items: items == [], "the empty history")
    check(os.listdir(images) == [], f"images left: {os.listdir(images)}")
    icons = os.path.join(p.history, "icons")
    check(not os.path.isdir(icons) or os.listdir(icons) == [], "icons left")


@case(tray=True)
def quit_from_tray(d, a):
    p = Program(d, a.program).start()
    copy_unsaved(d, p, "saved on quit", None)
    p.choose_from_tray(QUIT)
    status = p.wait_exit()
    check(status == 0, f"exit status {status}")
    check(texts(p.items() or []) == ["saved on quit"], f"history {p.items()}")
