#!/usr/bin/env bash
# Runs a benchmark of the real program: node bench/SCRIPT [ARGS...], on the display there is or on a
# private X server. Builds in build-bench/ (preset "bench") unless OVELO_BIN names the binary to measure.
# Usage: bench/run.sh SCRIPT [ARGS...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
script="$root/bench/$1"
shift
if [ -z "${OVELO_BIN:-}" ]; then
  "$root/scripts/build" bench --target ovelo >/dev/null
  export OVELO_BIN="$root/build-bench/ovelo"
fi
if [ -n "${DISPLAY:-}" ]; then
  node "$script" "$@"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$script" "$@"
fi
