#!/usr/bin/env bash
# Prints how fast find shows the first match and the full count of a word in a generated 2,400-page
# document in the real program, and how smoothly the pages scroll meanwhile.
# Usage: bench/find.sh [PAGES]   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
exec "$(dirname "$0")/run.sh" find.mjs "$@"
