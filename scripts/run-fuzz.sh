#!/usr/bin/env bash
# Runs the BMP decoder fuzzer for a given time in ONE process (the machine is shared).
# Usage: scripts/run-fuzz.sh BUILD_DIR [SECONDS]
# The corpus grows in BUILD_DIR/fuzz/corpus across runs; findings (crashes, leaks, slow
# inputs, allocations over the limits) land in BUILD_DIR/fuzz/findings/. A finding stops
# the run with a non-zero exit code: turn it into a case of tests/unit/bmp_hostile_test.cpp.
set -euo pipefail

build=${1:?usage: run-fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-600}
fuzzer=$build/fuzz/bmp_decode_fuzzer
corpus=$build/fuzz/corpus
findings=$build/fuzz/findings/

mkdir -p "$corpus" "$findings"
# rss_limit: a whole run may hold at most 2 GiB; malloc_limit: no single allocation may
# exceed 512 MiB, far above anything a small input justifies. timeout: one input, seconds.
exec "$fuzzer" \
  -max_total_time="$seconds" \
  -rss_limit_mb=2048 \
  -malloc_limit_mb=512 \
  -timeout=10 \
  -max_len=16384 \
  -print_final_stats=1 \
  -artifact_prefix="$findings" \
  "$corpus" "$build/fuzz/seeds"
