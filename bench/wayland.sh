#!/usr/bin/env bash
# Capture and paste latency of the real program in a headless sway with XWayland.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/wayland.py --program build/default/src/app/vellumbox \
  --keyboard build/default/tests/e2e/labkeyboard --target build/default/tests/e2e/pastetarget "$@"
