#!/usr/bin/python3
"""Screenshots of the settings page for looking at: both layouts, light and dark, English
and Spanish, at scale 1 and 2, and the card list in Spanish.

    prefsshots.py OUTDIR [--build build/default] [--only NAME]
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
from waiting import wait_for  # noqa: E402

SHOTS = {
    # name: placement, dark, language, scale, screen size, what
    "settings-right-light-en": ("right", False, "en", 1, "1280x800", "settings"),
    "settings-right-dark-es": ("right", True, "es", 1, "1280x800", "settings"),
    "settings-bottom-light-en": ("bottom", False, "en", 1, "1920x1080", "settings"),
    "settings-bottom-dark-es": ("bottom", True, "es", 1, "1920x1080", "settings"),
    "settings-bottom-light-en-narrow": ("bottom", False, "en", 1, "1366x768", "settings"),
    "settings-right-light-es-x2": ("right", False, "es", 2, "2560x1600", "settings"),
    "settings-bottom-dark-en-x2": ("bottom", True, "en", 2, "3840x2160", "settings"),
    "list-right-light-es": ("right", False, "es", 1, "1280x800", "list"),
    "list-bottom-dark-es": ("bottom", True, "es", 1, "1920x1080", "list"),
}

SETTINGS = {
    "maxItems": 300,
    "excludedApps": [{"name": "Terminal", "id": "org.example.terminal"}, {"path": "/usr/bin/keepassxc"}],
}


def take(name, out, build, count):
    placement, dark, language, scale, size, what = SHOTS[name]
    with Desktop(size=size, bus=True) as d:
        d.portal(os.path.join(build, "tests/fakeportal"), 1 if dark else 2)
        d.compositor()
        p = Program(d, os.path.join(build, "src/app/vellumbox"))
        os.makedirs(p.data_dir, mode=0o700, exist_ok=True)
        subprocess.run([os.path.join(build, "bench/makehistory"), p.history, str(count)], check=True)
        with open(os.path.join(p.data_dir, "settings.json"), "w") as f:
            json.dump(dict(SETTINGS, placement=placement, language=language), f)
        env = dict(d.env, VELLUMBOX_SHOW="1", QT_SCALE_FACTOR=str(scale))
        p.start(env=env)
        p.wait_line("vellumbox: panel painted")
        if what == "settings":
            window = d.window("Vellumbox")
            wait_for(lambda: d.active_window() == window, "the panel to have the focus")
            mark = p.count()
            d.xdotool("key", "ctrl+comma")
            p.wait_line("vellumbox: settings page open", start=mark)
        time.sleep(1.0)  # previews arrive from their pool thread
        path = os.path.join(out, f"{name}.png")
        d.screenshot(path)
        print(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--build", default=os.path.join(os.path.dirname(__file__), "../../build/default"))
    parser.add_argument("--only", action="append")
    parser.add_argument("--count", type=int, default=30)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name in args.only or SHOTS:
        take(name, args.out, os.path.abspath(args.build), args.count)


if __name__ == "__main__":
    main()
