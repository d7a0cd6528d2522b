"""Whole-program panel figures under Xvfb + openbox, over generated histories.

- Open: a second launch asks the running program to show the panel; the program's trace
  line "vellumbox: panel painted with N cards, X ms after the request" times the request
  reaching the program to the first painted frame. The first show after start and the
  following hidden-to-shown cycles are reported apart.
- Memory: PSS (and USS) of the hidden program after start, then after the panel has been
  shown once and its previews have arrived.
- Idle CPU: clock ticks used by the hidden program over a quiet stretch.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from capture import memory  # noqa: E402
from harness import Desktop  # noqa: E402
from program import Program  # noqa: E402
from waiting import wait_for  # noqa: E402

PAINTED = re.compile(r"panel painted with (\d+) cards, ([0-9.]+) ms after the request")


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def started(d, a, count, image_every):
    p = Program(d, a.program)
    os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
    subprocess.run([a.makehistory, p.history, str(count), str(image_every)], check=True)
    p.start(env=dict(d.env, QT_LOGGING_RULES="vellumbox.trace.debug=true"))
    time.sleep(1.0)  # previews of the first page decode after start
    return p


def show(d, a, p):
    mark = p.count()
    t0 = time.monotonic()
    d.run([a.program], timeout=10)
    i, _ = p.wait_line("vellumbox: panel painted", start=mark, timeout=30)
    outside = (time.monotonic() - t0) * 1000
    m = PAINTED.search(p.lines[i][1])
    return float(m.group(2)), int(m.group(1)), outside


def hide(d, p):
    window = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == window, "the panel to have the focus")
    mark = p.count()
    d.run(["xdotool", "key", "Escape"])
    p.wait_line("vellumbox: panel hidden", start=mark)


def open_figures(a, count, cycles):
    with Desktop() as d:
        p = started(d, a, count, 5)
        first, cards, first_outside = show(d, a, p)
        hide(d, p)
        again, outside = [], []
        for _ in range(cycles):
            time.sleep(0.2)
            ms, _, out = show(d, a, p)
            again.append(ms)
            outside.append(out)
            hide(d, p)
        print(f"open at {count} items ({cards} cards): first show {first:.1f} ms "
              f"(second launch to painted: {first_outside:.0f} ms); hidden to shown again: median "
              f"{statistics.median(again):.1f} ms, max {max(again):.1f} ms over {cycles} "
              f"(second launch to painted: median {statistics.median(outside):.0f} ms)")


def memory_figures(a, count):
    with Desktop() as d:
        p = started(d, a, count, 4)
        pid = p.proc.pid
        hidden = memory(pid)
        t0 = cpu_ticks(pid)
        time.sleep(10)
        idle = cpu_ticks(pid) - t0
        show(d, a, p)
        time.sleep(1.5)
        shown = memory(pid)
        hide(d, p)
        print(f"memory at {count} items, a quarter images: PSS hidden {hidden[0]:.1f} MB, shown once "
              f"{shown[0]:.1f} MB (+{shown[0] - hidden[0]:.1f}); USS {hidden[1]:.1f} -> {shown[1]:.1f} MB")
        print(f"idle CPU while hidden: {idle} clock ticks in 10 s "
              f"({idle / os.sysconf('SC_CLK_TCK') / 10 * 100:.2f} %)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--makehistory", required=True)
    parser.add_argument("--cycles", type=int, default=20)
    args = parser.parse_args()
    for count in (2500, 10000):
        open_figures(args, count, args.cycles)
    memory_figures(args, 2500)


if __name__ == "__main__":
    main()
