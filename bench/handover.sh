#!/usr/bin/env bash
# A second launch's time to the painted panel and its own CPU, in the real program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/handover.py --program build/default/src/app/vellumbox \
  --launcher build/default/launcher/bin/vellumbox --makehistory build/default/bench/makehistory "$@"
