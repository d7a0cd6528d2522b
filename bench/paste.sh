#!/usr/bin/env bash
# Paste latency of the real paste road under Xvfb + openbox, against a bare write + Ctrl+V.
set -euo pipefail
cd "$(dirname "$0")/.."
exec build/default/bench/paste build/default/tests/e2e/pastetarget "$@"
