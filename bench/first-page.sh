#!/usr/bin/env bash
# Prints the time from exec to the first page's text on screen for Ovelo and for Debian's document viewer
# (evince) on the same two real manuals: R's introduction (113 pages) and its full reference (2,415 pages).
# Installs with apt-get, when missing: evince and r-doc-pdf (the manuals). Builds the screen watch
# (bench/screen_poll.cpp) in build-bench/.
# Usage: bench/first-page.sh [RUNS]   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
set -euo pipefail
. "$(dirname "$0")/reference-viewer.sh"
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build" bench --target bench_screen_poll >/dev/null
export SCREEN_POLL="$root/build-bench/bench/bench_screen_poll"
# One session bus for the whole bench, as a desktop has, with its runtime folder outside the viewers' homes (the
# document portal that evince starts mounts itself there).
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime" 2>/dev/null || true' EXIT
XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$(dirname "$0")/run.sh" first-page.mjs /usr/share/R/doc/manual/R-intro.pdf /usr/share/R/doc/manual/fullrefman.pdf "${1:-5}"
