#!/usr/bin/env bash
# Prints what the page colours cost in the real program on R's 2,415-page reference manual (installed with
# apt-get from r-doc-pdf when missing and run as root): the drawing of the page in view after a layout and the
# web process's peak memory while scrolling, in Paper, Dark and Sepia (page-colours.mjs), then the frames while
# scrolling at 150 % in Paper and in Dark (scroll.mjs), then the time from exec to the first page's text on screen
# in Paper and in Dark (first-page.mjs --tones; builds the screen watch, bench/screen_poll.cpp, in build-bench/).
# Usage: bench/page-colours.sh [RUNS]   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
set -euo pipefail
if [ ! -e /usr/share/R/doc/manual/fullrefman.pdf ] && [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-doc-pdf >/dev/null
fi
here="$(dirname "$0")"
"$here/run.sh" page-colours.mjs "${1:-3}"
for tone in paper dark; do
  OVELO_PAGE_COLOUR=$tone "$here/run.sh" scroll.mjs "${1:-3}"
done
root="$(cd "$here/.." && pwd)"
"$root/scripts/build" bench --target bench_screen_poll >/dev/null
SCREEN_POLL="$root/build-bench/bench/bench_screen_poll" "$here/run.sh" first-page.mjs --tones \
  /usr/share/R/doc/manual/fullrefman.pdf "${1:-3}"
