#!/usr/bin/env bash
# Start-up, memory, panel open and capture during saves of the real program at 100,000 items.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/large.py --program build/default/src/app/vellumbox \
  --makehistory build/default/bench/makehistory --helper build/default/tests/e2e/cliphelper "$@"
