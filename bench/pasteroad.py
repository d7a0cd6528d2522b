"""The whole paste road in the real program under Xvfb + openbox, median of 30: Enter on the
panel's first card to the text shown in the window that had the focus (a line edit of
another process). That includes the fixed 120 ms wait before the keystroke. The anchor, in
the same run: a key typed straight into that window, from the same xdotool call to the
same report, which is what the tools and the target take by themselves.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop  # noqa: E402
from program import Program, Target  # noqa: E402
from steps import open_panel  # noqa: E402
from waiting import wait_for  # noqa: E402

RUNS = 30
WAIT_MS = 120


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--makehistory", required=True)
    parser.add_argument("--target", required=True)
    parser.add_argument("--items", type=int, default=2500)
    args = parser.parse_args()
    with Desktop() as d:
        p = Program(d, args.program)
        os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
        subprocess.run([args.makehistory, p.history, str(args.items)], check=True)
        p.start()
        target = Target(d, args.target)
        road, anchor = [], []
        for _ in range(RUNS):
            wait_for(lambda: d.active_window() == target.window, "the target to have the focus")
            mark = target.count()
            t0 = time.monotonic()
            d.xdotool("key", "x")
            t, _ = target.wait("text ", mark)
            anchor.append((t - t0) * 1000)

            open_panel(d, p, target)
            mark = target.count()
            t0 = time.monotonic()
            d.xdotool("key", "Return")
            t, _ = target.wait("text ", mark)
            road.append((t - t0) * 1000)
        r, a = statistics.median(road), statistics.median(anchor)
        print(f"Enter on a card to the text in the target, {args.items} items: median {r:.1f} ms "
              f"(min {min(road):.1f}, max {max(road):.1f}) over {RUNS}; a key typed straight into the target: "
              f"median {a:.1f} ms; ours beyond the {WAIT_MS} ms wait and the anchor: {r - WAIT_MS - a:.1f} ms")


if __name__ == "__main__":
    main()
