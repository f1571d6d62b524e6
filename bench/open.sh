#!/usr/bin/env bash
# Prints how long the real program takes from the start of a load to the first page's canvas for
# documents of 100, 1,000 and 5,000 pages (flat and balanced page trees) and a 600-page report, the part
# spent measuring pages, and the web process's memory after scrolling through 1,000 pages at 150 %.
# Usage: bench/open.sh   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
exec "$(dirname "$0")/run.sh" open.mjs
