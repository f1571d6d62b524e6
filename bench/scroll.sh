#!/usr/bin/env bash
# Prints how smoothly the real program scrolls a 2,415-page real manual at 150 %: the p95 and longest gap
# between frames, per run and the median of the runs. The manual comes from Debian's r-doc-pdf, which this
# script installs with apt-get when it is missing and it runs as root; otherwise scroll.mjs falls back to a
# generated 2,400-page document.
# Usage: bench/scroll.sh [RUNS] [SECONDS]   (OVELO_BIN names the binary to measure; else it is built, see run.sh)
set -euo pipefail
if [ ! -e /usr/share/R/doc/manual/refman.pdf ] && [ "$(id -u)" = 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends r-doc-pdf >/dev/null || true
fi
exec "$(dirname "$0")/run.sh" scroll.mjs "$@"
