#!/usr/bin/python3
"""Screenshots of the panel for looking at: both layouts, light and dark, at scale 1 and 2,
over a generated history with every kind of card.

    shots.py OUTDIR [--build build/default] [--only NAME]
"""

import argparse
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Desktop  # noqa: E402
from program import Program  # noqa: E402

SHOTS = {
    # name: placement, dark, scale, screen size, compositor
    "right-light": ("right", False, 1, "1280x800", True),
    "right-dark": ("right", True, 1, "1280x800", True),
    "bottom-light": ("bottom", False, 1, "1600x900", True),
    "bottom-dark": ("bottom", True, 1, "1600x900", True),
    "right-light-x2": ("right", False, 2, "2560x1600", True),
    "bottom-dark-x2": ("bottom", True, 2, "3200x1800", True),
    "left-light-square": ("left", False, 1, "1280x800", False),
}


def take(name, out, build, count):
    placement, dark, scale, size, composited = SHOTS[name]
    with Desktop(size=size, bus=True) as d:
        d.portal(os.path.join(build, "tests/fakeportal"), 1 if dark else 2)
        if composited:
            d.compositor()
        p = Program(d, os.path.join(build, "src/app/vellumbox"))
        os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
        subprocess.run([os.path.join(build, "bench/makehistory"), p.history, str(count)], check=True)
        with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
            json.dump({"placement": placement}, f)
        env = dict(d.env, VELLUMBOX_SHOW="1", QT_SCALE_FACTOR=str(scale))
        p.start(env=env)
        p.wait_line("vellumbox: panel painted")
        time.sleep(1.0)  # previews arrive from their pool thread
        path = os.path.join(out, f"{name}.png")
        d.screenshot(path)
        print(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "../../build/default"))
    parser.add_argument("--only", action="append")
    parser.add_argument("--count", type=int, default=60)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name in args.only or SHOTS:
        take(name, args.out, os.path.abspath(args.build), args.count)


if __name__ == "__main__":
    main()
