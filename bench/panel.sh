#!/usr/bin/env bash
# The panel's open time, memory and idle CPU in the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/panel.py --program build/default/src/app/vellumbox \
  --makehistory build/default/bench/makehistory "$@"
