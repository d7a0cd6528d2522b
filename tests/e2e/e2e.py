#!/usr/bin/python3
"""End-to-end tests of the real program under Xvfb + openbox: one case per run.

    e2e.py CASE --program build/.../vellumbox --helper build/.../cliphelper
"""

import argparse
import json
import os
import re
import signal
import struct
import subprocess
import sys
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import CONTROL_MASK, MOD1_MASK, Desktop, Failure, KeyGrab, Program, wait_for  # noqa: E402

CASES = {}
DESKTOPS = {}  # case name -> the Desktop options it needs


def case(fn=None, **desktop):
    def add(fn):
        CASES[fn.__name__] = fn
        DESKTOPS[fn.__name__] = desktop
        return fn
    return add(fn) if fn else add


def check(condition, message):
    if not condition:
        raise Failure(message)


def png(width, height, rgb=(200, 30, 30)):
    """A small opaque PNG, written by hand so the test needs no imaging module."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    row = b"\x00" + bytes(rgb) * width
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


def texts(items):
    return [i.get("text", "") for i in items]


@case
def text(d, a):
    p = Program(d, a.program).start()
    d.xclip("hello from xclip\n")
    items = p.wait_items(lambda items: len(items) == 1, "the text item")
    check(items[0]["kind"] == "text", f"kind {items[0]['kind']}")
    check(items[0]["text"] == "hello from xclip\n", f"text {items[0]['text']!r}")
    check(len(items[0]["id"]) == 28, "id")


@case
def html(d, a):
    p = Program(d, a.program).start()
    d.helper(a.helper, "Bold words", html="<b>Bold</b> words")
    items = p.wait_items(lambda items: len(items) == 1, "the HTML item")
    check(items[0]["text"] == "Bold words", f"text {items[0].get('text')!r}")
    check(items[0].get("html") == "<b>Bold</b> words", f"html {items[0].get('html')!r}")


@case
def image(d, a):
    p = Program(d, a.program).start()
    data = png(1600, 900)
    d.xclip(data, target="image/png", name="shot.png")
    items = p.wait_items(lambda items: len(items) == 1, "the image item", timeout=20)
    item = items[0]
    check(item["kind"] == "image", f"kind {item['kind']}")
    check((item.get("width"), item.get("height")) == (1600, 900), f"size {item.get('width')}x{item.get('height')}")
    images = os.path.join(p.history, "images")
    with open(os.path.join(images, item["id"] + ".png"), "rb") as f:
        check(f.read() == data, "the full image is not the copied bytes")
    thumb = os.path.join(images, item["id"] + ".thumb.png")
    check(os.path.getsize(thumb) > 0, "no preview")
    with open(thumb, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", "the preview is not a PNG")
    w, h = struct.unpack(">II", head[16:24])
    check(max(w, h) < 1600, f"the preview is {w}x{h}")


@case
def files(d, a):
    p = Program(d, a.program).start()
    paths = [d.file("one.txt", "1"), d.file("two words.txt", "2")]
    uris = "".join("file://" + path.replace(" ", "%20") + "\r\n" for path in paths)
    d.xclip(uris, target="text/uri-list")
    items = p.wait_items(lambda items: len(items) == 1, "the file list")
    check(items[0]["kind"] == "files", f"kind {items[0]['kind']}")
    check(items[0].get("files") == paths, f"files {items[0].get('files')}")
    check(items[0]["text"] == "\n".join(paths), f"text {items[0]['text']!r}")


@case
def concealed(d, a):
    p = Program(d, a.program).start()
    d.helper(a.helper, "hunter2", markers=["x-kde-passwordManagerHint"])
    d.xclip("after the password")
    items = p.wait_items(lambda items: "after the password" in texts(items), "the copy after the password")
    check(texts(items) == ["after the password"], f"history {texts(items)}")


@case
def repeat(d, a):
    p = Program(d, a.program).start()
    for n, t in enumerate(["alpha", "beta"]):
        d.xclip(t)
        p.wait_items(lambda items, n=n: len(items) == n + 1, f"copy {t}")
    first = p.items()
    mark = p.count()
    d.xclip("alpha")
    p.wait_line("vellumbox: history changed", start=mark)
    items = p.wait_items(lambda items: texts(items) == ["alpha", "beta"], "alpha back on top")
    check(items[0]["id"] == first[1]["id"], "the repeated copy is a new item")
    check(items[0]["created"] != first[1]["created"], "the repeated copy kept its old time")


@case
def sigterm(d, a):
    # SIGTERM (a session logout) and SIGINT (Ctrl+C) take the quit path: the save still
    # pending 400 ms after the copy is written before the process ends.
    for n, sig in enumerate([signal.SIGTERM, signal.SIGINT]):
        p = Program(d, a.program).start()
        before = p.items()
        mark = p.count()
        text = f"saved on the way out {n}"
        d.xclip(text, name=f"quit{n}")
        p.wait_line("vellumbox: history changed", start=mark)
        check(p.items() == before, "saved before the quit; the test proves nothing")
        status = p.terminate(sig)
        check(status == 0, f"exit status {status} after {sig.name}")
        items = p.items()
        check(items is not None and texts(items)[:1] == [text], f"history after {sig.name}: {items}")


@case
def single_instance(d, a):
    first = Program(d, a.program).start()
    mark = first.count()
    t0 = time.monotonic()
    second = d.run([a.program], timeout=5)
    took = time.monotonic() - t0
    check(second.returncode == 0, f"second launch status {second.returncode}: {second.stderr!r}")
    check(took < 2, f"second launch took {took:.2f} s")
    print(f"second launch ended after {took * 1000:.0f} ms")
    first.wait_line("vellumbox: show:", start=mark)
    check(first.proc.poll() is None, "the first instance ended")
    d.xclip("still recording")
    first.wait_items(lambda items: texts(items) == ["still recording"], "a copy after the second launch")

    # A crash leaves the lock file and the socket behind; the next start takes over.
    first.terminate(signal.SIGKILL)
    runtime = d.env["XDG_RUNTIME_DIR"]
    check(os.path.exists(os.path.join(runtime, "vellumbox.sock")), "no socket left behind to test with")
    again = Program(d, a.program).start()
    d.xclip("after the crash")
    again.wait_items(lambda items: texts(items)[:1] == ["after the crash"], "a copy after the restart")

    # Two launches at once while none runs: exactly one stays.
    again.terminate()
    racers = [d.spawn([a.program], stderr=subprocess.DEVNULL) for _ in range(2)]
    wait_for(lambda: any(r.poll() is not None for r in racers), "one of two racing launches to end")
    time.sleep(0.3)  # give a wrongly surviving second instance time to show itself
    alive = [r for r in racers if r.poll() is None]
    check(len(alive) == 1, f"{len(alive)} instances survived a simultaneous start")


@case
def unusable_history(d, a):
    # The history folder's place is taken by a file: the program stops with status 1 and
    # the bare error text as its last, date-prefixed log line.
    p = Program(d, a.program)
    os.makedirs(p.data_dir, mode=0o700)
    with open(p.history, "w") as f:
        f.write("not a folder")
    p.start(wait_ready=False)
    status = p.wait_exit()
    check(status == 1, f"exit status {status}")
    check(p.lines, "nothing logged")
    last = p.lines[-1][1]
    print(f"stopped with: {last}")
    check(re.fullmatch(r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d (?!vellumbox: )\S.*", last), f"last log line {last!r}")


@case
def xterm_source(d, a):
    p = Program(d, a.program).start()
    d.spawn(["xterm", "-geometry", "60x5+10+10", "-xrm", "XTerm*selectToClipboard: true",
             "-e", "sh", "-c", "echo pickme-xterm; exec sleep 600"])
    found = wait_for(lambda: d.run(["xdotool", "search", "--onlyvisible", "--class", "xterm"]).stdout.split(),
                     "the xterm window")
    window = found[0].decode()
    # Wait for the line to be on screen: a triple click selects it, and with
    # selectToClipboard the selection goes to CLIPBOARD with xterm as its owner.
    def copied():
        d.run(["xdotool", "mousemove", "--window", window, "30", "10", "click", "--repeat", "3", "--delay", "60", "1"])
        items = p.items()
        return items if items and "pickme-xterm" in texts(items)[0] else None
    items = wait_for(copied, "the copy from xterm", interval=0.5)
    source = items[0].get("source", {})
    xterm = os.path.realpath("/usr/bin/xterm")
    check(source.get("path") == xterm, f"source path {source.get('path')!r}")
    check(source.get("id") == xterm.lower(), f"source id {source.get('id')!r}")
    check(source.get("name") == "XTerm", f"source name {source.get('name')!r}")
    icon = source.get("icon", "")
    check(re.fullmatch(r"[0-9a-f]{16}\.png", icon), f"source icon {icon!r}")
    with open(os.path.join(p.history, "icons", icon), "rb") as f:
        check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the icon file is not a PNG")
    check(re.fullmatch(r"#[0-9a-f]{6}", source.get("color", "")), f"source color {source.get('color')!r}")


MENU = ["Show history\tCtrl+Alt+V", "Settings…", "-", "[ ] Open at login", "Clear history…", "-",
        "Quit Vellumbox"]
LOGIN, CLEAR, QUIT = 3, 4, 5  # positions among the menu's items


def write_settings(p, **values):
    os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
    with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
        json.dump(values, f)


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
    check(p.open_tray_menu()[3] == "[x] Open at login", "the mark did not follow")
    d.xdotool("key", "Escape")
    p.choose_from_tray(LOGIN)
    wait_for(lambda: not os.path.exists(entry), "the autostart entry removed")
    check(p.open_tray_menu()[3] == "[ ] Open at login", "the mark did not follow")
    d.xdotool("key", "Escape")

    # "Settings…" and "Show history" reach the panel.
    mark = p.count()
    p.choose_from_tray(2)
    p.wait_line("vellumbox: show:", start=mark)

    # A launch from the entry runs like any other: the flag changes nothing.
    p.terminate()
    again = Program(d, a.program).start(args=["--opened-at-login"])
    d.xclip("after a login start")
    again.wait_items(lambda items: texts(items)[:1] == ["after a login start"], "a copy after a login start")


@case
def tray_late(d, a):
    # The desktop's tray starts after the program (a start at login): the icon and its
    # menu appear once it is there.
    p = Program(d, a.program).start()
    p.wait_line("vellumbox: tray: no system tray is available yet")
    d.start_tray()
    check(p.open_tray_menu() == MENU, "no menu from a tray that came later")


@case(tray=True)
def tray_language(d, a):
    p = Program(d, a.program)
    write_settings(p, language="es")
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
    # Pressed in another application's window, each press reaches the program once.
    p = Program(d, a.program).start()
    d.spawn(["xterm", "-geometry", "40x5+10+10", "-e", "sleep", "600"])
    window = wait_for(lambda: d.windows("--onlyvisible", "--class", "xterm"), "the xterm window")[0]
    d.xdotool("windowactivate", "--sync", window)
    for n, keys in enumerate([["key", "ctrl+alt+v"], ["key", "Num_Lock", "ctrl+alt+v", "Num_Lock"],
                              ["keydown", "ctrl+alt+v", "sleep", "1", "keyup", "ctrl+alt+v"]]):
        mark = p.count()
        d.xdotool(*keys)
        p.wait_line("vellumbox: shortcut pressed", start=mark)
        time.sleep(0.2)
        presses = sum("vellumbox: shortcut pressed" in line for _, line in p.lines[mark:])
        check(presses == 1, f"{keys}: {presses} presses")


@case(tray=True)
def clear_history(d, a):
    p = Program(d, a.program).start()
    d.xclip("keep me?")
    p.wait_items(lambda items: len(items) == 1, "the text")
    d.xclip(png(40, 30), target="image/png", name="small.png")
    p.wait_items(lambda items: len(items) == 2, "the image")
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
    mark = p.count()
    d.xclip("saved on quit")
    p.wait_line("vellumbox: history changed", start=mark)
    check(p.items() is None, "saved before the quit; the test proves nothing")
    p.choose_from_tray(QUIT)
    status = p.wait_exit()
    check(status == 0, f"exit status {status}")
    check(texts(p.items() or []) == ["saved on quit"], f"history {p.items()}")


@case(notifications=True)
def notifications(d, a):
    p = Program(d, a.program)
    write_settings(p, notify=True)
    p.start()
    d.xclip(" \tcopied\n\nwith  tabs\t")
    wait_for(lambda: d.notifications_count() == 1, "the notification")
    source = p.wait_items(lambda items: len(items) == 1, "the item")[0].get("source", {}).get("name", "")
    mark = p.count()
    d.run(["dunstctl", "action", "0"])
    p.wait_line("vellumbox: notification clicked", start=mark)

    monitor = d.spawn(["dbus-monitor", "--session", "--pcap", "interface='org.freedesktop.Notifications'"],
                      stdout=subprocess.PIPE)
    time.sleep(0.3)  # dbus-monitor has registered its match when it has written its header
    big = png(3000, 2000)
    d.xclip(big, target="image/png", name="big.png")
    wait_for(lambda: d.notifications_count("displayed") + d.notifications_count("waiting") >= 2
             or len(d.notifications_history()) >= 1, "the image notification", timeout=20)
    d.stop(monitor)
    wire = monitor.stdout.read()
    check(b"image-data" in wire, "the image notification carries no picture")
    check(len(wire) < 1_000_000, f"{len(wire)} bytes over the bus for one image notification")

    d.run(["dunstctl", "close-all"])
    shown = wait_for(lambda: (lambda h: h if len(h) >= 2 else None)(d.notifications_history()), "the history")
    by_body = {n["body"]: n for n in shown}
    check("copied with tabs" in by_body, f"bodies {list(by_body)}")
    title = f"Copied from {source}" if source else "Copied"
    check(by_body["copied with tabs"]["summary"] == title, f"title {by_body['copied with tabs']['summary']!r}")
    check(by_body["copied with tabs"]["appname"] == "Vellumbox", "app name")
    check("Image · 3000 × 2000" in by_body, f"bodies {list(by_body)}")
    check(p.log().count("vellumbox: notification:") == 0, "a notification failed:\n" + p.log())


@case(bus=True, tray=True)
def no_notification_service(d, a):
    # A session bus without a notification service, then no bus at all: the copy is
    # recorded, nothing is attempted and nothing is logged.
    for env in (d.env, dict(d.env, DBUS_SESSION_BUS_ADDRESS="disabled:")):
        p = Program(d, a.program)
        write_settings(p, notify=True)
        p.start(env=env)
        mark = p.count()
        d.xclip(f"quiet copy {len(env)}")
        p.wait_line("vellumbox: history changed", start=mark)
        time.sleep(0.3)
        noise = [line for _, line in p.lines if "history changed" not in line and "ready" not in line]
        check(noise == [], f"logged: {noise}")
        p.terminate()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    args = parser.parse_args()
    try:
        with Desktop(**DESKTOPS[args.case]) as desktop:
            CASES[args.case](desktop, args)
    except Failure as failure:
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        return 1
    print(f"PASS {args.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
