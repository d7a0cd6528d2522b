#!/usr/bin/python3
"""Start-up under Wine beside the Linux build, in one run: time from launch to "ready",
from a copy to its record ("history changed"), and the written private memory at ready
(the Linux process's USS; for the Windows program, that of the Wine process running it).

    bench/wine_startup.py --linux build/default/src/app/vellumbox \\
        --windows build/windows-app/src/app/vellumbox.exe --prefix build/windows-app/program-wine/bench [--runs 5]
"""

import argparse
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop  # noqa: E402
from program import Program  # noqa: E402
from wine import WineDesktop, WineProgram  # noqa: E402


def private_kib(pid):
    """Written private memory of a process, in KiB, from smaps_rollup: the closest to what
    Windows counts as private bytes (Wine maps an executable's image privately, so its
    clean pages would count too, though Windows shares them)."""
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    return 0


def once(desktop, program):
    p = program
    start = time.monotonic()
    p.start()
    ready = p.lines[p.wait_line("vellumbox: ready")[0]][0] - start
    time.sleep(1.0)  # what start-up leaves to the pool threads settles
    memory = private_kib(p.proc.pid)
    mark = p.count()
    copied = time.monotonic()
    desktop.xclip(f"benchmark copy {copied}")
    recorded = p.lines[p.wait_line("vellumbox: history changed", start=mark)[0]][0] - copied
    p.terminate()
    return ready, recorded, memory


def measure(name, make_desktop, make_program, runs):
    results = []
    for _ in range(runs):
        with make_desktop() as d:
            results.append(once(d, make_program(d)))
    ready, recorded, memory = (statistics.median(r[i] for r in results) for i in range(3))
    print(f"{name:8} start to ready {ready * 1000:7.0f} ms   copy to record {recorded * 1000:6.0f} ms   "
          f"written private memory at ready {memory / 1024:6.1f} MiB   (median of {runs})")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--runs", type=int, default=5)
    a = parser.parse_args()
    measure("Linux", Desktop, lambda d: Program(d, a.linux), a.runs)
    measure("Wine", lambda: WineDesktop(a.prefix), lambda d: WineProgram(d, a.windows), a.runs)
