#!/usr/bin/env bash
# Prints start-up times of Ovelo beside a bare WebKitGTK program showing the same page.
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
cmake --build "$build" --target ovelo bench_bare_webview >/dev/null
args=("$build/ovelo" "$build/bench/bench_bare_webview" "$root/www" "$runs")
if [ -n "${DISPLAY:-}" ]; then
  node "$root/bench/startup.mjs" "${args[@]}"
else
  xvfb-run -a -s "-screen 0 1600x1200x24" node "$root/bench/startup.mjs" "${args[@]}"
fi
