"""Screenshots of the running program for looking at: each on a desktop of its own, over a
generated history, with the panel shown from the start.

    main(SHOTS, take, count)   the command line: OUTDIR [--build DIR] [--only NAME] [--count N]
"""

import argparse
import os
import subprocess
import time

from harness import Desktop
from program import Program


def shoot(path, build, size, dark, scale, settings, count, composited=True, then=None, prepare=None):
    """Starts the program at scale on a size screen, light or dark, with settings and count
    generated items (changed by prepare(history folder) before the start); does
    then(desktop, program) once the panel is painted; saves the screen to path."""
    with Desktop(size=size, bus=True) as d:
        d.portal(os.path.join(build, "tests/fakeportal"), 1 if dark else 2)
        if composited:
            d.compositor()
        p = Program(d, os.path.join(build, "src/app/vellumbox"))
        os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
        subprocess.run([os.path.join(build, "bench/makehistory"), p.history, str(count)], check=True)
        if prepare:
            prepare(p.history)
        p.write_settings(**settings)
        p.start(env=dict(d.env, VELLUMBOX_SHOW="1", QT_SCALE_FACTOR=str(scale)))
        p.wait_line("vellumbox: panel painted")
        if then:
            then(d, p)
        time.sleep(1.0)  # previews arrive from their pool thread
        d.screenshot(path)
        print(path)


def main(shots, take, count):
    """Takes every shot, or those named with --only: take(name, path, build, count)."""
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "../../build/default"))
    parser.add_argument("--only", action="append")
    parser.add_argument("--count", type=int, default=count)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name in args.only or shots:
        take(name, os.path.join(args.out, f"{name}.png"), os.path.abspath(args.build), args.count)
