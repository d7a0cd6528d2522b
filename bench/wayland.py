"""Whole-program figures in a Wayland session: a headless sway with XWayland (the Wayland
lab of the end-to-end tests).

Capture latency, copy -> recorded (the trace line "vellumbox: history changed", stamped
when it arrives on the pipe), for copies by Wayland clients (wl-copy) and X clients
(xclip), median and p90 of 50 each, with the figures of a bare data-control watcher
(wl-paste --watch) in the same run as the anchor; then paste latency, Enter in the panel ->
the text in the target, into a Wayland and an X window, median and p90 of 20 each.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from waylandlab import Lab, enter_namespaces  # noqa: E402

enter_namespaces()

import wayland_cases as cases  # noqa: E402
from program import Program  # noqa: E402
from waiting import LineLog  # noqa: E402

COPIES = 50
PASTES = 20


def p90(values):
    return sorted(values)[max(0, int(round(0.9 * len(values))) - 1)]


def figures(name, seconds, anchor=None):
    ms = [s * 1000 for s in seconds]
    line = f"{name}: median {statistics.median(ms):.1f} ms, p90 {p90(ms):.1f} ms (n={len(ms)})"
    if anchor:
        a = [s * 1000 for s in anchor]
        line += f"; bare wl-paste --watch: median {statistics.median(a):.1f} ms, p90 {p90(a):.1f} ms"
    print(line, flush=True)


def capture(lab, p, copy, watcher=None):
    ours, bare = [], []
    for n in range(COPIES):
        mark = p.count()
        wmark = watcher.count() if watcher else 0
        t0 = time.monotonic()
        copy(f"latency probe {n} {t0}")
        ours.append(p.wait_line("vellumbox: history changed", start=mark, timeout=30)[1] - t0)
        if watcher:
            i = watcher.wait_match(lambda l: l.startswith("latency probe"), wmark, 30, lambda: "no watcher line")
            bare.append(watcher.lines[i][0] - t0)
    return ours, bare


def paste(lab, a, p, make, name):
    target = make(lab, a.target, name)
    times = []
    for _ in range(PASTES):
        lab.focus(name)
        cases.open_panel(lab, a, p)
        mark, tmark = p.count(), target.count()
        t0 = time.monotonic()
        lab.keys("key Return")
        i = target.wait_match(lambda l: l.startswith("text "), tmark, 10, lambda: "nothing pasted")
        times.append(target.lines[i][0] - t0)
        p.wait_line("vellumbox: panel hidden", start=mark)
    lab.stop(target.proc)
    return times


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--keyboard", required=True)
    parser.add_argument("--target", required=True)
    a = parser.parse_args()
    with Lab(a.keyboard) as lab:
        p = Program(lab, a.program).start()
        cases.wayland_target(lab, a.target, "focus holder")
        lab.focus("focus holder")
        watcher = LineLog()
        proc = lab.spawn(["wl-paste", "--watch", "sh", "-c", "cat; echo"], stdout=subprocess.PIPE)
        watcher.read_from(proc.stdout)
        time.sleep(0.3)
        ours, bare = capture(lab, p, lab.wl_copy, watcher)
        figures("capture, Wayland source (wl-copy), a Wayland window focused", ours, bare)
        n = [0]

        def xclip(text):
            n[0] += 1
            lab.xclip(text, name=f"x{n[0] % 2}")
        # The bare data-control watcher never sees these: XWayland passes X copies on only
        # while an X window has the focus.
        ours, _ = capture(lab, p, xclip)
        figures("capture, X source (xclip), a Wayland window focused", ours)
        lab.stop(proc)
        figures("paste into a Wayland window (Enter -> text)", paste(lab, a, p, cases.wayland_target, "wayland target"))
        figures("paste into an X window (Enter -> text)", paste(lab, a, p, cases.x_target, "x target"))


if __name__ == "__main__":
    main()
