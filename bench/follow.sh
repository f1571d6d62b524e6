#!/usr/bin/env bash
# Prints how long a followed document takes to show again after each kind of writer rewrote it: to the host's
# notice and from it to the new page on screen, for documents of 5 and 500 pages.
# Usage: bench/follow.sh [PAGES ...]   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
exec "$(dirname "$0")/run.sh" follow.mjs "$@"
