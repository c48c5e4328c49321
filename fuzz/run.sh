#!/usr/bin/env bash
# Fuzzes FUZZER for SECONDS, seeded with the shared corpus and the sample
# book, each behind a few sets of options. Fails on any finding.
set -euo pipefail
fuzzer=$1
seconds=${2:-120}
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(dirname "$fuzzer")/fuzz-work
mkdir -p "$work/corpus" "$work/seeds" "$work/artifacts"

n=0
for book in "$top"/samples/*.inf "$top"/../shared/corpus/*/*; do
  [ -f "$book" ] || continue
  case "$book" in *.md|*.tsv) continue ;; esac
  # mode, arg 4, arg 5, presence, width, margin, style, follow, subheads, pattern
  for opts in '\x00\x00\x00\xff\x7f\x03\x50\x00\x01\x01\x01\x00' \
              '\x02\x03\x00\x05\x00\x03\x28\x02\x02\x01\x01\x00' \
              '\x01\x00\x00\x00\x00\x00\x50\x00\x01\x00\x00\x00' \
              '\x04\x00\x00\x02\x00\x03\x50\x00\x01\x00\x00\x03the' \
              '\x05\x00\x00\x00\x00\x01\x50\x00\x01\x00\x00\x04File'; do
    n=$((n + 1))
    { printf "$opts"; head -c "${FUZZ_SEED_BYTES:-65536}" "$book"; } > "$work/seeds/seed$n"
  done
done

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$fuzzer" "$work/corpus" "$work/seeds" -max_total_time="$seconds" -max_len=${FUZZ_MAX_LEN:-65600} -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" 2>&1 | tail -n 25
