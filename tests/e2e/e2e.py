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
from harness import Desktop, Failure, Program, wait_for  # noqa: E402

CASES = {}
DESKTOPS = {}  # the Desktop options of a case, when not the defaults


def case(fn=None, **desktop):
    def register(fn):
        CASES[fn.__name__] = fn
        DESKTOPS[fn.__name__] = desktop
        return fn
    return register(fn) if fn else register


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
    first.wait_line("vellumbox: panel shown", start=mark)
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


# --- the panel ------------------------------------------------------------------------------

PANEL_BACKGROUND_LIGHT = "#f2f0ec"


def settings(p, **values):
    os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
    with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
        f.write(json.dumps(values))


def show_by_launch(d, a, p):
    """A second launch shows the panel; returns its window once painted."""
    mark = p.count()
    d.run([a.program], timeout=5)
    p.wait_line("vellumbox: panel painted", start=mark)
    return d.window("Vellumbox")


def hide_by_escape(d, p):
    mark = p.count()
    d.run(["xdotool", "key", "Escape"])
    p.wait_line("vellumbox: panel hidden", start=mark)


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
        settings(p, placement=placement)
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
