#!/usr/bin/env bash
# Prints how long the real program takes from the start of a load to the first page's canvas for
# documents of 100, 1,000 and 5,000 pages (flat and balanced page trees) and a 600-page report, the part
# spent measuring pages, and the web process's memory after scrolling through 1,000 pages at 150 %.
# Usage: bench/open.sh
# Builds in build-bench/ (preset "bench", which turns the benchmark programs on).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build" bench --target ovelo >/dev/null
export OVELO_BIN="$root/build-bench/ovelo"
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/open.mjs"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/open.mjs"
fi
