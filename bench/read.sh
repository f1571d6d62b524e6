#!/usr/bin/env bash
# Prints how fast read_pdf brings files of 8, 100 and 400 MB into the page of the real program.
# Usage: bench/read.sh [MB ...]
# Builds in build-bench/ (preset "bench", which turns the benchmark programs on).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build" bench --target ovelo >/dev/null
export OVELO_BIN="$root/build-bench/ovelo"
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/read.mjs" "$@"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/read.mjs" "$@"
fi
