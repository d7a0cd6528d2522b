#!/usr/bin/python3
"""End-to-end tests of the real program under Xvfb + openbox: one case per run.

    e2e.py CASE --program build/.../vellumbox --helper build/.../cliphelper [--target build/.../pastetarget]
           [--launcher build/.../launcher/bin/vellumbox]

The cases live by subject in *_cases.py beside this file.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# Importing them registers their cases.
import capture_cases, lifecycle_cases, notify_cases, panel_cases, passphrase_cases, paste_cases, tray_cases  # noqa: E402,F401
from cases import arguments, run  # noqa: E402

if __name__ == "__main__":
    parser = arguments("--program", "--helper")
    parser.add_argument("--target", help="the paste target (pastetarget)")
    parser.add_argument("--launcher", help="the command installed as vellumbox (src/launcher)")
    sys.exit(run(parser))
