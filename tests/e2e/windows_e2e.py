#!/usr/bin/python3
"""End-to-end tests of the Windows program under Wine: one case per run.

    windows_e2e.py CASE --program .../vellumbox.exe --helper .../desktophelper.exe --prefix BUILD/wineprefix

The program's folder must hold what it needs to start (its DLLs and plug-ins). Without a
program (--program missing or not built) the case is skipped, with the reason.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import windows_cases  # noqa: E402,F401  (registers the cases)
from cases import CASES, OPTIONS, arguments  # noqa: E402
from waiting import Failure  # noqa: E402
from wine import WineDesktop  # noqa: E402

SKIP = 77

if __name__ == "__main__":
    parser = arguments("--helper", "--prefix")
    parser.add_argument("--program", default="", help="vellumbox.exe, deployed")
    args = parser.parse_args()
    if not args.program or not os.path.isfile(args.program):
        print(f"SKIP {args.case}: the Windows program is not built; it needs the Windows SDK in ../shared/windows-sdk "
              "(see its README; build it with make windows)")
        sys.exit(SKIP)
    desktop = WineDesktop(args.prefix, **OPTIONS[args.case])
    try:
        with desktop:
            CASES[args.case](desktop, args)
    except (Failure, subprocess.TimeoutExpired) as failure:
        if desktop.programs:
            print("the program's log:\n" + desktop.programs[-1].log(), file=sys.stderr)
        print(f"FAIL {args.case}: {failure}", file=sys.stderr)
        sys.exit(1)
    print(f"PASS {args.case}")
