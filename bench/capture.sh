#!/usr/bin/env bash
# Capture latency, throughput, start-up and memory of the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/capture.py --program build/default/src/app/vellumbox \
  --helper build/default/tests/e2e/cliphelper "$@"
