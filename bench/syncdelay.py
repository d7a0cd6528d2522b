"""A copy on one machine to its card on the other's panel, through two real Syncthing instances
on loopback (the sync lab of the end-to-end tests), split into its legs:

  taken     xclip started on A to the copy taken in by A (the program's capture)
  written   the copy taken in on A to A's log line on disk (the program's append delay)
  carried   A's line on disk to the same bytes in place on B's side (Syncthing's own delay)
  shown     B's file in place to B's open panel showing the card (the program's pick-up)

Every leg is stamped on one clock: the files are polled every 2 ms, the program's trace lines
("vellumbox: history changed", "vellumbox: panel shows N cards") are stamped as they arrive.

    syncdelay.py --program build/.../vellumbox [--copies 20]
"""

import argparse
import glob
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from sync_cases import started  # noqa: E402
from syncthinglab import SyncLab  # noqa: E402
from waiting import Failure  # noqa: E402

TIMEOUT = 30.0


def log_sizes(root):
    """{folder-relative path: size} of every device's log at this end of the folder."""
    sizes = {}
    for path in glob.glob(os.path.join(root, "devices", "*", "log-*.jsonl")):
        try:
            sizes[os.path.relpath(path, root)] = os.path.getsize(path)
        except FileNotFoundError:
            pass  # replaced by a compaction between listing and looking
    return sizes


def one_copy(lab, pa, pb, n):
    """One copy on A; returns (copied, taken, written, carried, shown) monotonic stamps."""
    a_end, b_end = lab.a.syncthing.folder, lab.b.syncthing.folder
    before = log_sizes(a_end)
    mark_a, mark_b = pa.count(), pb.count()
    copied = time.monotonic()
    lab.a.xclip(f"copy number {n} on A", name=f"clip-{n}")
    _, taken = pa.wait_line("vellumbox: history changed", start=mark_a, timeout=TIMEOUT)
    written = carried = None
    grown = None
    deadline = copied + TIMEOUT
    while True:
        now = time.monotonic()
        if written is None:
            grown = {p: s for p, s in log_sizes(a_end).items() if s > before.get(p, 0)}
            if grown:
                written = now
        if written is not None and carried is None:
            there = log_sizes(b_end)
            if all(there.get(p, 0) >= s for p, s in grown.items()):
                carried = now
        if carried is not None:
            break
        if now > deadline:
            raise Failure(f"copy {n}: A's line {'never reached B' if written else 'was never written'}")
        time.sleep(0.002)
    # Nothing else changes B's history meanwhile: its first repaint after the copy is this one.
    _, shown = pb.wait_line("vellumbox: panel shows", start=mark_b, timeout=TIMEOUT)
    return copied, taken, written, carried, shown


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--copies", type=int, default=20)
    a = ap.parse_args()
    with SyncLab() as lab:
        pa, pb = started(lab, a.program, settings={"maxItems": max(500, a.copies)},
                         b_env={"VELLUMBOX_SHOW": "1"})
        pb.wait_line("vellumbox: panel painted")
        legs = []
        for n in range(a.copies):
            time.sleep(0.3)  # no copy while the last one's save or scan is still going
            copied, taken, written, carried, shown = one_copy(lab, pa, pb, n)
            legs.append(((shown - copied) * 1000, (taken - copied) * 1000, (written - taken) * 1000,
                         (carried - written) * 1000, (shown - carried) * 1000))
    for i, name in enumerate(("copy on A to shown on B", "  copied on A to taken in by A",
                              "  taken in on A to written to A's log",
                              "  A's log to B's side (Syncthing)", "  B's side to shown on B's panel")):
        values = [leg[i] for leg in legs]
        print(f"sync, {name}: median {statistics.median(values):.0f} ms (min {min(values):.0f}, "
              f"max {max(values):.0f}, n = {len(values)})", flush=True)


if __name__ == "__main__":
    main()
