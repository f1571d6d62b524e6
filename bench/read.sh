#!/usr/bin/env bash
# Prints how fast read_pdf brings files of 8, 100 and 400 MB into the page of the real program, and how long a
# valid 2 GB document takes from the page's read_pdf call to its first page drawn.
# Usage: bench/read.sh [MB ...]   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
exec "$(dirname "$0")/run.sh" read.mjs "$@"
