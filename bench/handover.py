"""A second launch's figures under Xvfb + openbox, over generated histories, for one build or
two measured in turn (--compare): from starting the second launch to the running program's
panel painted, and the CPU the handing-over process itself used (user + system).

    handover.py --program NEW [--launcher NEW_LAUNCHER] [--compare OLD] --makehistory M
                [--counts 2500 10000] [--cycles 15]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop  # noqa: E402
from panel import hide  # noqa: E402
from program import Program  # noqa: E402


def started(d, a, count):
    """The program over a generated history of count items, kept whole (the limit set by hand)."""
    p = Program(d, a.program)
    os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
    subprocess.run([a.makehistory, p.history, str(count), "5"], check=True)
    with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
        f.write('{\n  "maxItems": %d\n}' % max(500, count))
    p.start(env=dict(d.env, QT_LOGGING_RULES="vellumbox.trace.debug=true"))
    time.sleep(1.0)  # previews of the first page decode after start
    return p


def launch(d, program, p):
    """One second launch: (ms to the panel painted, ms of CPU of the launch itself)."""
    mark = p.count()
    t0 = time.monotonic()
    proc = subprocess.Popen([program], env=d.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        raise SystemExit(f"the second launch ended with {proc.returncode}")
    _, painted = p.wait_line("vellumbox: panel painted", start=mark, timeout=30)
    return (painted - t0) * 1000, (usage.ru_utime + usage.ru_stime) * 1000


def history_size(p):
    return len(p.items() or [])


def figures(a, program, count):
    with Desktop() as d:
        p = started(d, a, count)
        launch(d, program, p)  # the first show builds the panel
        hide(d, p)
        painted, cpu = [], []
        for _ in range(a.cycles):
            time.sleep(0.2)
            ms, used = launch(d, program, p)
            painted.append(ms)
            cpu.append(used)
            hide(d, p)
        p.terminate()
        if history_size(p) != count:
            raise SystemExit(f"the history holds {history_size(p)} items, not {count}")
        return statistics.median(painted), max(painted), statistics.median(cpu), max(cpu)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--launcher", help="what a second launch of this build runs (its launcher), "
                    "when not the program itself")
    ap.add_argument("--compare", help="another build, measured in turn with this one")
    ap.add_argument("--makehistory", required=True)
    ap.add_argument("--counts", type=int, nargs="+", default=[2500, 10000])
    ap.add_argument("--cycles", type=int, default=15)
    ap.add_argument("--rounds", type=int, default=2)
    a = ap.parse_args()
    # Each build's program (the running instance) and what its second launch runs.
    builds = [("this", a.program, a.launcher or a.program)] + ([("other", a.compare, a.compare)] if a.compare else [])
    for count in a.counts:
        # The builds in turn each round, so that a change in the machine's load falls on both.
        runs = {name: [] for name, _, _ in builds}
        for _ in range(a.rounds):
            for name, program, second in builds:
                a.program = program
                runs[name].append(figures(a, second, count))
        for name, _, program in builds:
            r = runs[name]
            med = lambda k: statistics.median(x[k] for x in r)
            print(f"second launch at {count} items, {name} build ({program}): to painted median "
                  f"{med(0):.1f} ms (max {max(x[1] for x in r):.1f}); the launch's own CPU median "
                  f"{med(2):.1f} ms (max {max(x[3] for x in r):.1f})", flush=True)


if __name__ == "__main__":
    main()
