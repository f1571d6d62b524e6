#!/usr/bin/env bash
# Prints how long Save takes in the real program for a document of 1 GiB and a byte (or of the sizes given, in
# MiB and a byte), from the click to the dialog and from confirming it to the notice, and the peak resident
# memory of each of the program's processes during the save.
# Usage: bench/save-large.sh [MiB ...]   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
exec "$(dirname "$0")/run.sh" save-large.mjs "$@"
