#!/usr/bin/env bash
# A copy on one machine to its card on the other's panel, through two Syncthing instances on
# loopback, with Syncthing's own delay apart.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 bench/syncdelay.py --program build/default/src/app/vellumbox "$@"
