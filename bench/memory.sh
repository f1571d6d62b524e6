#!/usr/bin/env bash
# Prints the memory (PSS of each whole process tree) of Ovelo and of Debian's document viewer (evince) on the
# same two real manuals: R's introduction (113 pages) and its full reference (2,415 pages), at rest and after
# End, and Ovelo's after random jumps in the long one at 150 %. Installs with apt-get, when missing: evince
# and r-doc-pdf (the manuals).
# Usage: bench/memory.sh   (OVELO_BIN names the binary to measure; else it is built, see run.sh;
# MEMORY_DETAIL=1 adds where the web process's memory lies)
set -euo pipefail
. "$(dirname "$0")/reference-viewer.sh"
# One session bus for the whole bench, as a desktop has, with its runtime folder outside the viewers' homes.
runtime="$(mktemp -d)"
trap 'rm -rf "$runtime" 2>/dev/null || true' EXIT
XDG_RUNTIME_DIR="$runtime" dbus-run-session -- "$(dirname "$0")/run.sh" memory.mjs /usr/share/R/doc/manual/R-intro.pdf /usr/share/R/doc/manual/fullrefman.pdf
