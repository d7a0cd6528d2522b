"""The program's presence under Xvfb + openbox, with a private bus and dunst:

- shortcut: `xdotool key ctrl+alt+v` to the moment the program acts on it (the trace line
  "vellumbox: shortcut pressed"; with the panel, the panel's first frame), median of 30.
  For scale: one whole xdotool run pressing a key nobody grabs.
- notification: a copy (xclip starting) to dunst showing it (`dunstctl count displayed`),
  median; and the copy to its record in the history with notifications on against off,
  measured side by side, so the capture is seen not to wait for the notification.
"""

import argparse
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop, Program, wait_for  # noqa: E402
from e2e import png  # noqa: E402

RUNS = 30


def ms(values):
    return f"{statistics.median(values) * 1000:.1f} ms (min {min(values) * 1000:.1f}, max {max(values) * 1000:.1f})"


def shortcut(d, program, line):
    p = Program(d, program).start()
    presses, anchors = [], []
    for _ in range(RUNS):
        mark = p.count()
        t0 = time.monotonic()
        d.xdotool("key", "ctrl+alt+v")
        _, t1 = p.wait_line(line, start=mark)
        presses.append(t1 - t0)
        t0 = time.monotonic()
        d.xdotool("key", "ctrl+alt+F12")
        anchors.append(time.monotonic() - t0)
        time.sleep(0.05)
    p.terminate()
    print(f"shortcut press -> {line!r}: {ms(presses)}")
    print(f"  for scale, one whole xdotool run with a key nobody grabs: {ms(anchors)}")


def notifications(d, program):
    results = {}
    for notify in (True, False):
        p = Program(d, program)
        os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
        with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
            json.dump({"notify": notify}, f)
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
    parser.add_argument("--line", default="vellumbox: shortcut pressed",
                        help="the log line that marks the program's response to the shortcut")
    args = parser.parse_args()
    with Desktop(notifications=True) as d:
        shortcut(d, args.program, args.line)
        notifications(d, args.program)


if __name__ == "__main__":
    main()
