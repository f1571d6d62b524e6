#!/usr/bin/env bash
# Prints start-up times of Ovelo beside a bare WebKitGTK program showing the same page.
# Usage: bench/startup.sh [RUNS]
# Builds in build-bench/ (preset "bench", which turns the benchmark programs on).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
runs="${1:-7}"
"$root/scripts/build" bench --target ovelo bench_bare_webview ovelo_www >/dev/null
# The bare program serves the same staged page files that are embedded in ovelo.
args=("$build/ovelo" "$build/bench/bench_bare_webview" "$build/www" "$runs")
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/startup.mjs" "${args[@]}"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/startup.mjs" "${args[@]}"
fi
