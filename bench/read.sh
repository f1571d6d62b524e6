#!/usr/bin/env bash
# Prints how fast read_pdf brings files of 8, 100 and 400 MB into the page of the real program.
# Usage: bench/read.sh [BUILD_DIR] [MB ...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
cmake --build "$build" --target ovelo >/dev/null
export OVELO_BIN="$build/ovelo"
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/read.mjs" "$@"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/read.mjs" "$@"
fi
