#!/usr/bin/python3
"""End-to-end tests of one history on two machines: two instances of the real program, two
desktops and two Syncthing instances on 127.0.0.1 (syncthinglab.py), one case per run.

    sync_e2e.py CASE --program build/.../vellumbox
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sync_cases  # noqa: E402,F401
from cases import arguments, run  # noqa: E402
from syncthinglab import SyncLab  # noqa: E402

if __name__ == "__main__":
    sys.exit(run(arguments("--program"), within=SyncLab))
