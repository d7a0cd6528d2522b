#!/usr/bin/env bash
# Shortcut press and copy-notification latency of the real program under Xvfb with dunst.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/presence.py --program build/default/src/app/vellumbox \
  --makehistory build/default/bench/makehistory "$@"
