"""One benchmark program of two builds, run in turn, with the medians side by side.

    compare.py --old OLD_BUILD_DIR [--new build/default] [--rounds 5] bench_search [FILTER]

Each round runs the old build's program, then the new one's; the figure for each is the
median over all rounds of every repetition, so a change in the machine's load falls on
both alike.
"""

import argparse
import json
import os
import statistics
import subprocess


def run(program, flt):
    argv = [program, "--benchmark_format=json", "--benchmark_repetitions=3"]
    if flt:
        argv.append(f"--benchmark_filter={flt}")
    out = subprocess.run(argv, check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            times.setdefault(b["run_name"], []).append((b["real_time"], b["time_unit"]))
    return times


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--old", required=True, help="the other build folder (as build/default)")
    ap.add_argument("--new", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "default"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("program", help="a benchmark program's name, as bench_search")
    ap.add_argument("filter", nargs="?")
    a = ap.parse_args()
    results = {"old": {}, "new": {}}
    for _ in range(a.rounds):
        for label, folder in (("old", a.old), ("new", a.new)):
            for name, runs in run(os.path.join(folder, "bench", a.program), a.filter).items():
                results[label].setdefault(name, []).extend(runs)
    print(f"{'benchmark':45} {'old':>12} {'new':>12} {'new/old':>8}")
    for name, runs in results["new"].items():
        new = statistics.median(t for t, _ in runs)
        unit = runs[0][1]
        old_runs = results["old"].get(name)
        if not old_runs:
            print(f"{name:45} {'-':>12} {new:>9.1f} {unit:2}")
            continue
        old = statistics.median(t for t, _ in old_runs)
        print(f"{name:45} {old:>9.1f} {unit:2} {new:>9.1f} {unit:2} {new / old:>8.2f}")


if __name__ == "__main__":
    main()
