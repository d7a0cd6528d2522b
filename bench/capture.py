"""Whole-program capture figures under Xvfb + openbox (the end-to-end harness).

The moment a copy is recorded is the program's trace line "vellumbox: history changed"
(QT_LOGGING_RULES=vellumbox.trace.debug=true), stamped when it arrives on the pipe. The
anchor is a bare toolkit listener (cliphelper --watch) that reads the same clipboard in the
same run.
"""

import argparse
import hashlib
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from harness import Desktop  # noqa: E402
from program import Program  # noqa: E402
from waiting import wait_for  # noqa: E402

COPIES = 50


def memory(pid):
    """PSS and USS in MB from /proc/PID/smaps_rollup."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[1].isdigit():
                fields[parts[0].rstrip(":")] = int(parts[1])
    uss = fields.get("Private_Clean", 0) + fields.get("Private_Dirty", 0)
    return fields.get("Pss", 0) / 1024, uss / 1024


def copy_and_wait(d, p, data, target=None, name="clip", timeout=30):
    """Sets the clipboard with xclip; returns seconds until the program recorded it."""
    mark = p.count()
    t0 = time.monotonic()
    d.xclip(data, target=target, name=name)
    _, t1 = p.wait_line("vellumbox: history changed", start=mark, timeout=timeout)
    return t1 - t0


class Watcher:
    def __init__(self, d, helper):
        self.proc = d.spawn([helper, "--watch"], stdout=subprocess.PIPE)
        assert self.proc.stdout.readline().strip() == b"ready"

    def wait(self):
        self.proc.stdout.readline()
        return time.monotonic()


def latency(d, a):
    p = Program(d, a.program).start()
    watcher = Watcher(d, a.helper)
    ours, bare = [], []
    for n in range(COPIES):
        mark = p.count()
        t0 = time.monotonic()
        d.xclip(f"latency probe {n}", name=f"lat{n % 2}")
        bare.append(watcher.wait() - t0)
        ours.append(p.wait_line("vellumbox: history changed", start=mark)[1] - t0)
    p.terminate()
    return statistics.median(ours) * 1000, statistics.median(bare) * 1000


def burst(d, a, spacing, count=200):
    p = Program(d, a.program).start()
    start = time.monotonic()
    for n in range(count):
        target = start + n * spacing
        while time.monotonic() < target:
            time.sleep(max(0.0, min(0.002, target - time.monotonic())))
        d.xclip(f"burst {spacing} {n}", name=f"burst{n % 4}")
    # Wait until the history stops growing, then count what was saved.
    last = [None, time.monotonic()]

    def settled():
        items = p.items() or []
        n = len(items)
        if n != last[0]:
            last[0], last[1] = n, time.monotonic()
        return time.monotonic() - last[1] > 1.5
    wait_for(settled, "the burst to settle", timeout=60, interval=0.1)
    p.terminate()
    items = p.items() or []
    return len({i["text"] for i in items if i.get("text", "").startswith("burst")})


def seed_history(p, count):
    os.makedirs(p.history, mode=0o700, exist_ok=True)
    words = "clipboard history panel search item copied text source application icon colour".split()
    items = []
    for n in range(count):
        text = " ".join(words[(n + k) % len(words)] for k in range(40)) + f" #{n}"
        items.append({
            "id": f"20260101T{n // 3600 % 24:02d}{n // 60 % 60:02d}{n % 60:02d}-{n:012x}",
            "kind": "text", "text": text,
            "hash": hashlib.sha256(b"text\0" + text.encode()).hexdigest(),
            "source": {"name": "Editor", "id": "/usr/bin/editor", "path": "/usr/bin/editor"},
            "created": "2026-01-01T10:00:00Z",
        })
    with open(os.path.join(p.history, "items.json"), "w") as f:
        json.dump(items, f, separators=(",", ":"))
    with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
        f.write('{\n  "maxItems": %d\n}' % max(500, count))


def startup(d, a, count):
    p = Program(d, a.program)
    if count:
        seed_history(p, count)
    t0 = time.monotonic()
    p.start(wait_ready=False)
    _, ready = p.wait_line("vellumbox: ready", timeout=20)
    mark = p.count()
    d.xclip("first copy after start")
    _, recorded = p.wait_line("vellumbox: history changed", start=mark)
    time.sleep(0.5)
    pss, uss = memory(p.proc.pid)
    p.terminate()
    return (ready - t0) * 1000, (recorded - t0) * 1000, pss, uss


def big(d, a, kind):
    if kind == "text":
        data = ("0123456789abcdef" * 64 + "\n").encode() * (10 * 1024 * 1024 // 1025)
        target, label = None, "10 MB text"
    else:
        png = a.png or os.path.join(d.root, "4k.png")
        if not a.png:
            subprocess.run(["convert", "-size", "3840x2160", "plasma:fractal", png], check=True, timeout=120)
        data = open(png, "rb").read()
        target, label = "image/png", f"3840x2160 PNG ({len(data) / 1e6:.1f} MB)"

    # The anchor first, alone: a bare listener reading the same bytes from xclip.
    watcher = Watcher(d, a.helper)
    t0 = time.monotonic()
    d.xclip(data, target=target, name="big-anchor")
    bare = watcher.wait() - t0
    d.stop(watcher.proc)

    p = Program(d, a.program).start()
    time.sleep(0.5)
    before = memory(p.proc.pid)
    took = copy_and_wait(d, p, data, target=target, name="big", timeout=60)
    small = copy_and_wait(d, p, "small copy right after", name="small")
    time.sleep(1.0)  # the delayed save and the preview have finished
    after = memory(p.proc.pid)
    p.terminate()
    return label, took * 1000, bare * 1000, small * 1000, after[0] - before[0], after[1] - before[1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--helper", required=True)
    ap.add_argument("--only", choices=("latency", "burst", "startup", "text", "image"),
                    help="run one part alone")
    ap.add_argument("--png", help="the 3840x2160 PNG to copy, instead of making one (17 s)")
    a = ap.parse_args()

    def part(name):
        return a.only in (None, name)

    def fresh(fn, *args):
        with Desktop() as d:
            return fn(d, a, *args)

    if part("latency"):
        ours, bare = fresh(latency)
        print(f"capture latency, xclip set -> in the store, median of {COPIES}: {ours:.1f} ms "
              f"(bare toolkit listener reading the same copy: {bare:.1f} ms; ratio {ours / bare:.2f})")
    for spacing in (0.010, 0.050) if part("burst") else ():
        got = fresh(burst, spacing)
        print(f"200 distinct copies {spacing * 1000:.0f} ms apart: {got} recorded")
    for count in (0, 2500) if part("startup") else ():
        ready, first, pss, uss = fresh(startup, count)
        print(f"start-up with {count} items: ready {ready:.0f} ms, first copy recorded {first:.0f} ms "
              f"after launch; at ready PSS {pss:.1f} MB, USS {uss:.1f} MB")
    for kind in [k for k in ("text", "image") if part(k)]:
        label, took, bare, small, dpss, duss = fresh(big, kind)
        print(f"{label}: recorded in {took:.0f} ms (bare listener reading it: {bare:.0f} ms); "
              f"a small copy right after: {small:.0f} ms; memory growth PSS {dpss:+.1f} MB, USS {duss:+.1f} MB")

if __name__ == "__main__":
    main()
