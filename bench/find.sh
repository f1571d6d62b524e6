#!/usr/bin/env bash
# Prints how fast find shows the first match and the full count of a word in a generated 2,400-page
# document in the real program, and how smoothly the pages scroll meanwhile.
# Usage: bench/find.sh [PAGES]
# Builds in build-bench/ (preset "bench"), unless OVELO_BIN names the binary to measure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${OVELO_BIN:-}" ]; then
  "$root/scripts/build" bench --target ovelo >/dev/null
  export OVELO_BIN="$root/build-bench/ovelo"
fi
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/find.mjs" "$@"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/find.mjs" "$@"
fi
