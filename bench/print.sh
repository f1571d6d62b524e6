#!/usr/bin/env bash
# Prints how long the real program takes to prepare a 100-page and a 2,415-page document for print, and
# the peak resident memory of all of its processes meanwhile.
# Usage: bench/print.sh   (PRINT_PAGES=100 for the short one alone, PRINT_ZOOM_OUTS=8 for 50 % alone)
# Builds in build-bench/ (preset "bench") unless OVELO_BIN names a binary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${OVELO_BIN:-}" ]; then
  "$root/scripts/build" bench --target ovelo >/dev/null
  export OVELO_BIN="$root/build-bench/ovelo"
fi
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/print.mjs"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/print.mjs"
fi
