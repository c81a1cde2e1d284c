#!/usr/bin/env bash
# Runs the decoder fuzzers one after the other, in ONE process at a time (the machine is
# shared), sharing the given time: the BMP decoder first, then the picture format library
# (PNG, JPEG, TIFF, PNM and the row readers), half the seconds each.
# Usage: scripts/run-fuzz.sh BUILD_DIR [SECONDS]
# Each fuzzer's corpus grows in BUILD_DIR/fuzz/corpus (BMP) or BUILD_DIR/fuzz/picture-corpus
# across runs; findings (crashes, leaks, slow inputs, allocations over the limits) land in
# BUILD_DIR/fuzz/findings/ under the fuzzer's name. A finding ends that fuzzer's run with a
# non-zero exit code, which the script returns once both have run: turn a BMP finding into a
# case of tests/unit/bmp_hostile_test.cpp, a picture finding into one of
# tests/unit/formats/formats_hostile_test.cpp.
set -uo pipefail

build=${1:?usage: run-fuzz.sh BUILD_DIR [SECONDS]}
seconds=${2:-600}
findings=$build/fuzz/findings
mkdir -p "$findings"

# rss_limit: a whole run may hold at most 2 GiB; malloc_limit: no single allocation may
# exceed 512 MiB, far above anything a small input justifies. timeout: one input, seconds.
fuzz() {  # NAME CORPUS SEEDS SECONDS
  local name=$1 corpus=$2 seeds=$3 time=$4
  mkdir -p "$corpus"
  echo "== $name for $time s"
  "$build/fuzz/$name" \
    -max_total_time="$time" \
    -rss_limit_mb=2048 \
    -malloc_limit_mb=512 \
    -timeout=10 \
    -max_len=16384 \
    -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" \
    "$corpus" "$seeds"
}

first=$((seconds / 2))
status=0
fuzz bmp_decode_fuzzer "$build/fuzz/corpus" "$build/fuzz/seeds" "$first" || status=$?
fuzz picture_decode_fuzzer "$build/fuzz/picture-corpus" "$build/fuzz/picture-seeds" \
  $((seconds - first)) || status=$?
exit "$status"
