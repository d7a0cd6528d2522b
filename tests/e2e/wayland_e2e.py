#!/usr/bin/python3
"""End-to-end tests of the real program in a Wayland session: a headless sway with XWayland
(waylandlab.py), one case per run.

    wayland_e2e.py CASE --program .../vellumbox --keyboard .../labkeyboard --target .../pastetarget
                        --portal .../fakeshortcuts
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from waylandlab import Lab, enter_namespaces  # noqa: E402

enter_namespaces()

import wayland_cases  # noqa: E402,F401
from cases import arguments, run  # noqa: E402

if __name__ == "__main__":
    parser = arguments("--program", "--keyboard", "--target", "--portal")
    args = parser.parse_known_args()[0]
    sys.exit(run(parser, within=lambda **options: Lab(args.keyboard, **options)))
