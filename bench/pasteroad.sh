#!/usr/bin/env bash
# Enter on a card to the text in the target window, the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/pasteroad.py --program build/default/src/app/vellumbox \
  --makehistory build/default/bench/makehistory --target build/default/tests/e2e/pastetarget "$@"
