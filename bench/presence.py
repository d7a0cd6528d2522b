"""The program's presence under Xvfb + openbox, with a private bus and dunst:

- shortcut: `xdotool key ctrl+alt+v` (the moment xdotool starts) to the panel's first frame
  (the trace line "vellumbox: panel painted"), over a history of 2,500 items, median of 30
  hidden-to-shown cycles; also to the press reaching the program ("shortcut pressed").
  For scale: one whole xdotool run pressing a key nobody grabs.
- notification: a copy (xclip starting) to dunst showing it (`dunstctl count displayed`),
  median; and the copy to its record in the history with notifications on against off,
  measured side by side, so the capture is seen not to wait for the notification.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop, png  # noqa: E402
from program import Program  # noqa: E402
from waiting import wait_for  # noqa: E402

RUNS = 30
ITEMS = 2500


def ms(values):
    return f"{statistics.median(values) * 1000:.1f} ms (min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f})"


def shortcut(d, a):
    p = Program(d, a.program)
    os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
    subprocess.run([a.makehistory, p.history, str(ITEMS), "5"], check=True)
    p.start()
    time.sleep(1.0)  # previews of the first page decode after start
    painted, pressed, inside, anchors = [], [], [], []
    for n in range(RUNS + 1):
        mark = p.count()
        t0 = time.monotonic()
        d.xdotool("key", "ctrl+alt+v")
        i, t1 = p.wait_line("vellumbox: panel painted", start=mark, timeout=30)
        _, t2 = p.wait_line("vellumbox: shortcut pressed", start=mark)
        if n:  # the first show after start builds the page and is not a repeat
            painted.append(t1 - t0)
            pressed.append(t2 - t0)
            inside.append(float(re.search(r"([0-9.]+) ms after the request", p.lines[i][1]).group(1)) / 1000)
        # Hidden again only once the window manager has given it the focus, as a person would.
        panel = d.window("Vellumbox")
        wait_for(lambda: d.active_window() == panel, "the panel to have the focus")
        mark = p.count()
        d.xdotool("key", "ctrl+alt+v")
        p.wait_line("vellumbox: panel hidden", start=mark)
        t0 = time.monotonic()
        d.xdotool("key", "ctrl+alt+F12")
        anchors.append(time.monotonic() - t0)
        time.sleep(0.3)  # a person's pause: a show some 50 ms after a hide can lose the focus again
    p.terminate()
    print(f"shortcut press -> panel painted, {ITEMS} items: {ms(painted)}")
    print(f"  of which press -> program: {ms(pressed)}; show request -> first frame: {ms(inside)}")
    print(f"  for scale, one whole xdotool run with a key nobody grabs: {ms(anchors)}")


def notifications(d, program):
    results = {}
    for notify in (True, False):
        p = Program(d, program)
        p.write_settings(notify=notify)
        p.start()
        recorded, shown = [], []
        for n in range(RUNS):
            before = d.notifications_count("displayed")
            mark = p.count()
            t0 = time.monotonic()
            d.xclip(f"copy number {n} with notify {notify}", name=f"c{n}")
            _, t1 = p.wait_line("vellumbox: history changed", start=mark)
            recorded.append(t1 - t0)
            if notify:
                wait_for(lambda: d.notifications_count("displayed") > before, "the notification", interval=0.002)
                shown.append(time.monotonic() - t0)
                d.run(["dunstctl", "close-all"])
                wait_for(lambda: d.notifications_count("displayed") == 0, "the notifications closed")
        if notify:
            print(f"copy -> notification on screen: {ms(shown)}")
            shown = []
            for n in range(10):  # a 4K screenshot: its picture is scaled down on the notification's task
                before = d.notifications_count("displayed")
                t0 = time.monotonic()
                d.xclip(png(3840, 2160, (n, 80, 160)), target="image/png", name=f"shot{n}.png")
                wait_for(lambda: d.notifications_count("displayed") > before, "the image notification",
                         interval=0.002, timeout=30)
                shown.append(time.monotonic() - t0)
                d.run(["dunstctl", "close-all"])
            print(f"4K image copy -> notification on screen: {ms(shown)}")
        p.terminate()
        results[notify] = recorded
    print(f"copy -> recorded, notifications on: {ms(results[True])}")
    print(f"copy -> recorded, notifications off: {ms(results[False])}; "
          f"ratio on/off {statistics.median(results[True]) / statistics.median(results[False]):.2f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--makehistory", required=True)
    args = parser.parse_args()
    with Desktop(notifications=True) as d:
        shortcut(d, args)
        notifications(d, args.program)


if __name__ == "__main__":
    main()
