"""Whole-program figures over a large history (100,000 items unless told), under Xvfb +
openbox, for one build or two measured in turn (--compare), alternated each round so that a
change in the machine's load falls on both:

- start: launch to "vellumbox: ready" and to the first copy recorded, and the memory (USS,
  PSS) at ready, beside an idle companion instance that maps the same libraries;
- open: the global shortcut (xdotool) to the panel's first painted frame, as the program's
  trace times it from the key's arrival; the first show and the later hidden-to-shown
  cycles apart;
- saves: the capture latency (xclip set -> "history changed") of a stream of copies, each of
  which schedules the save of the whole "items.json", so that saves run all through the
  stream; the same stream over an almost empty history is the anchor.

The history is made once by makehistory (short and long texts, links, colour codes, file
lists and a few thousand images with previews) and copied into each run's folder; its limit
is set by hand in "settings.json".

    large.py --program NEW [--compare OLD] --makehistory M --helper H [--count 100000]
             [--only start open saves] [--rounds 3]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from capture import companion, memory  # noqa: E402
from harness import Desktop  # noqa: E402
from panel import PAINTED  # noqa: E402
from program import Program  # noqa: E402
from waiting import wait_for  # noqa: E402

STREAM = 120          # copies in the capture stream
STREAM_GAP = 0.15     # s between copies: under the save delay, so saves come every 2 s
IMAGES = 3000         # images in the large history


def percentile(values, p):
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100 * (len(s) - 1))))]


class Histories:
    """Generated history folders, made once per count, copied into each run."""

    def __init__(self, makehistory):
        self.makehistory = makehistory
        self.root = tempfile.mkdtemp(prefix="vellumbox-large-")
        self.made = {}

    def folder(self, count):
        if count not in self.made:
            path = os.path.join(self.root, str(count))
            # A large history: a few thousand images, and long texts rarer than in the small
            # ones (one text in fifty), which puts 100,000 items in about 55 MB.
            large = count >= 10 * IMAGES
            every = count // IMAGES if large else 5
            subprocess.run([self.makehistory, path, str(count), str(every), "2" if large else "10"], check=True)
            self.made[count] = path
            size = os.path.getsize(os.path.join(path, "items.json"))
            print(f"history of {count} items: items.json {size / 1e6:.1f} MB, one item in {every} an image",
                  flush=True)
        return self.made[count]

    def install(self, p, count):
        os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
        shutil.rmtree(p.history, ignore_errors=True)
        # cp keeps the hard links among the images (makehistory links repeated ones).
        subprocess.run(["cp", "-a", self.folder(count), p.history], check=True)
        with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
            f.write('{\n  "maxItems": %d\n}' % max(500, count))

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def start_figures(d, a, program, count):
    companion(d, program)
    p = Program(d, program)
    a.histories.install(p, count)
    t0 = time.monotonic()
    p.start(wait_ready=False)
    _, ready = p.wait_line("vellumbox: ready", timeout=30)
    at_ready = memory(p.proc.pid)
    mark = p.count()
    d.xclip("first copy after start")
    _, recorded = p.wait_line("vellumbox: history changed", start=mark, timeout=30)
    time.sleep(3)
    later = memory(p.proc.pid)
    p.terminate()
    return {"ready": (ready - t0) * 1000, "first": (recorded - t0) * 1000, "uss": at_ready[1],
            "pss": at_ready[0], "uss3": later[1]}


def press_and_paint(d, p):
    mark = p.count()
    d.xdotool("key", "ctrl+alt+v")
    i, _ = p.wait_line("vellumbox: panel painted", start=mark, timeout=30)
    return float(PAINTED.search(p.lines[i][1]).group(2))


def hide(d, p):
    window = d.window("Vellumbox")
    wait_for(lambda: d.active_window() == window, "the panel to have the focus")
    mark = p.count()
    d.xdotool("key", "Escape")
    p.wait_line("vellumbox: panel hidden", start=mark)


def open_figures(d, a, program, count):
    p = Program(d, program)
    a.histories.install(p, count)
    p.start(wait_ready=True)
    time.sleep(1.5)  # the shortcut is grabbed and the panel built after ready
    first = press_and_paint(d, p)
    hide(d, p)
    again = []
    for _ in range(a.cycles):
        time.sleep(0.2)
        again.append(press_and_paint(d, p))
        hide(d, p)
    p.terminate()
    return {"first": first, "again": statistics.median(again), "again_max": max(again)}


class SaveWatch:
    """Counts the saves of "items.json" (its file replaced) while it runs."""

    def __init__(self, path):
        self.path, self.saves, self.stop = path, 0, False
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def inode(self):
        try:
            return os.stat(self.path).st_ino
        except OSError:
            return None

    def run(self):
        last = self.inode()
        while not self.stop:
            now = self.inode()
            if now != last and now is not None:
                self.saves += 1
            last = now
            time.sleep(0.005)

    def end(self):
        self.stop = True
        self.thread.join()
        return self.saves


def saves_figures(d, a, program, count):
    p = Program(d, program)
    a.histories.install(p, count)
    p.start(wait_ready=True)
    # The whole history loaded, so that the stream measures the saves, not the start.
    time.sleep(3)
    watch = SaveWatch(os.path.join(p.history, "items.json"))
    took = []
    next_at = time.monotonic()
    for n in range(STREAM):
        time.sleep(max(0.0, next_at - time.monotonic()))
        next_at += STREAM_GAP
        mark = p.count()
        t0 = time.monotonic()
        d.xclip(f"stream copy {n} of the save benchmark", name=f"stream{n % 2}")
        _, t1 = p.wait_line("vellumbox: history changed", start=mark, timeout=30)
        took.append((t1 - t0) * 1000)
    time.sleep(3)  # the last save
    saves = watch.end()
    p.terminate()
    return {"p50": statistics.median(took), "p90": percentile(took, 90), "max": max(took), "saves": saves}


PARTS = {"start": start_figures, "open": open_figures, "saves": saves_figures}


def report(part, label, program, count, r):
    med = lambda k: statistics.median(x[k] for x in r)
    where = f"{label} build ({program}) at {count} items"
    if part == "start":
        return (f"start {where}: ready {med('ready'):.0f} ms, first copy recorded {med('first'):.0f} ms after "
                f"launch; at ready USS {med('uss'):.1f} MiB, PSS {med('pss'):.1f} MiB; 3 s after the copy USS "
                f"{med('uss3'):.1f} MiB")
    if part == "open":
        return (f"open {where}: shortcut to painted, first show {med('first'):.1f} ms; hidden to shown "
                f"again median {med('again'):.1f} ms (max {max(x['again_max'] for x in r):.1f})")
    return (f"capture during saves {where}: {STREAM} copies {STREAM_GAP * 1000:.0f} ms apart, xclip set -> "
            f"recorded p50 {med('p50'):.1f} ms, p90 {med('p90'):.1f} ms, max {max(x['max'] for x in r):.1f} ms; "
            f"{med('saves'):.0f} saves of items.json during the stream")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--compare", help="another build, measured in turn with this one")
    ap.add_argument("--makehistory", required=True)
    ap.add_argument("--helper", required=True)
    ap.add_argument("--count", type=int, default=100000)
    ap.add_argument("--only", nargs="+", choices=list(PARTS), default=list(PARTS))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--cycles", type=int, default=15)
    a = ap.parse_args()
    a.histories = Histories(a.makehistory)
    print("load average %.1f %.1f %.1f" % os.getloadavg(), flush=True)
    builds = [("this", a.program)] + ([("other", a.compare)] if a.compare else [])
    try:
        for part in a.only:
            counts = [a.count] + ([100] if part == "saves" else [])
            for count in counts:
                runs = {label: [] for label, _ in builds}
                for _ in range(a.rounds):
                    for label, program in builds:
                        with Desktop() as d:
                            runs[label].append(PARTS[part](d, a, program, count))
                for label, program in builds:
                    print(report(part, label, program, count, runs[label]), flush=True)
        print("load average %.1f %.1f %.1f" % os.getloadavg(), flush=True)
    finally:
        a.histories.remove()


if __name__ == "__main__":
    main()
