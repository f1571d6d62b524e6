#!/usr/bin/env bash
# Prints how long a save of 10, 100 and 400 MB takes per stage (JSON arguments, base64 decode, write),
# beside `cp` of the same file on the same disk (both flushed to disk). Usage: bench/save.sh [MB ...]
# Builds in build-bench/ (preset "bench", which turns the benchmark programs on).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
sizes=("$@")
[ "${#sizes[@]}" -gt 0 ] || sizes=(10 100 400)

"$root/scripts/build" bench --target bench_save >/dev/null
work="$(mktemp -d "${TMPDIR:-/tmp}/ovelo-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

"$build/bench/bench_save" "$work" "${sizes[@]}"
for mb in "${sizes[@]}"; do
  sync
  start=$(date +%s%N)
  cp "$work/bench-$mb.pdf" "$work/copy-$mb.pdf"
  sync "$work/copy-$mb.pdf"  # flushed to disk, as the save is
  end=$(date +%s%N)
  awk -v mb="$mb" -v ns="$((end - start))" \
    'BEGIN { printf "cp      %4d MB  %8.1f ms  %8.0f MB/s\n", mb, ns / 1e6, mb * 1e3 / (ns / 1e6) }'
  rm -f "$work/copy-$mb.pdf"
done
