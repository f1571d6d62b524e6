#!/usr/bin/env bash
# Prints how fast read_pdf brings files of 8, 100 and 400 MB into the page of the real program, and how long a
# valid 2 GB document takes from the page's read_pdf call to its first page drawn.
# Usage: bench/read.sh [MB ...]
# Builds in build-bench/ (preset "bench", which turns the benchmark programs on), unless OVELO_BIN names the
# binary to measure (for example an older build, for a figure before and after).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ -z "${OVELO_BIN:-}" ]; then
  "$root/scripts/build" bench --target ovelo >/dev/null
  export OVELO_BIN="$root/build-bench/ovelo"
fi
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/read.mjs" "$@"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/read.mjs" "$@"
fi
