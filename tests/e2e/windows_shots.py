#!/usr/bin/python3
"""Screenshots of the Windows program under Wine, for looking at: the panel in both
layouts, light and dark, and its settings page, over a generated history.

    windows_shots.py OUTDIR --program .../vellumbox.exe --helper .../desktophelper.exe \\
        --prefix BUILD/program-wine/shots --makehistory build/default/bench/makehistory
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wine import WineDesktop, WineProgram  # noqa: E402

PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"


def shoot(args, placement, dark):
    name = f"{placement}-{'dark' if dark else 'light'}"
    with WineDesktop(args.prefix) as d:
        d.reg("add", PERSONALIZE, "/v", "AppsUseLightTheme", "/t", "REG_DWORD", "/d", "0" if dark else "1", "/f")
        p = WineProgram(d, args.program)
        os.makedirs(p.data_dir, exist_ok=True)
        subprocess.run([args.makehistory, p.history, str(args.count)], check=True, stdout=subprocess.DEVNULL)
        p.write_settings(placement=placement)
        p.start()
        mark = p.count()
        d.wine(args.program, timeout=30)  # a second launch shows the panel
        p.wait_line("vellumbox: panel painted", start=mark)
        time.sleep(1.5)  # previews arrive from their pool thread
        d.screenshot(os.path.join(args.out, f"{name}.png"))
        mark = p.count()
        d.xdotool("key", "ctrl+comma")
        p.wait_line("vellumbox: settings page open", start=mark)
        time.sleep(0.5)
        d.screenshot(os.path.join(args.out, f"{name}-settings.png"))
        print(name)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--program", required=True)
    parser.add_argument("--helper", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--makehistory", required=True)
    parser.add_argument("--count", type=int, default=40)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for placement in ("right", "bottom"):
        for dark in (False, True):
            shoot(args, placement, dark)
