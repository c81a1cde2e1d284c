#!/usr/bin/env bash
# Runs the fuzzers of formats/ one after the other, in ONE process at a time (the machine
# is shared): the BMP codec first, then the picture format library (PNG, JPEG, TIFF, PNM and
# the row readers).
# Usage: scripts/run-fuzz.sh [--each] BUILD_DIR [SECONDS]
#   SECONDS (600) are shared, half each; with --each every fuzzer runs SECONDS of its own
#   (CI's `make fuzz-ci`).
# Each fuzzer starts from its seed corpus (written by the build) and its own corpus, which
# grows in BUILD_DIR/fuzz/corpus (BMP) or BUILD_DIR/fuzz/picture-corpus across runs;
# findings (crashes, leaks, slow inputs, allocations over the limits) land in
# BUILD_DIR/fuzz/findings/ under the fuzzer's name. A finding ends that fuzzer's run with a
# non-zero exit code, which the script returns once both have run: turn a BMP finding into a
# case of tests/unit/bmp_hostile_test.cpp, a picture finding into one of
# tests/unit/formats/formats_messages_test.cpp.
set -uo pipefail

each=false
if [[ ${1:-} == --each ]]; then
  each=true
  shift
fi
build=${1:?usage: run-fuzz.sh [--each] BUILD_DIR [SECONDS]}
seconds=${2:-600}
findings=$build/fuzz/findings
mkdir -p "$findings"

# rss_limit: a whole run may hold at most 2 GiB; malloc_limit: no single allocation may
# exceed 512 MiB, far above anything an input of max_len bytes (64 KiB) justifies, short of
# a picture that really is that large. timeout: one input, seconds.
fuzz() {  # NAME CORPUS SEEDS SECONDS
  local name=$1 corpus=$2 seeds=$3 time=$4
  if [[ ! -x $build/fuzz/$name || ! -d $seeds ]]; then
    echo "$build/fuzz/$name or its seeds are missing: build the fuzz preset first" >&2
    return 1
  fi
  mkdir -p "$corpus"
  echo "== $name for $time s"
  "$build/fuzz/$name" \
    -max_total_time="$time" \
    -rss_limit_mb=2048 \
    -malloc_limit_mb=512 \
    -timeout=10 \
    -max_len=65536 \
    -print_final_stats=1 \
    -artifact_prefix="$findings/$name-" \
    "$corpus" "$seeds"
}

if $each; then
  first=$seconds
  second=$seconds
else
  first=$((seconds / 2))
  second=$((seconds - first))
fi
# Leaks inside the Debian libraries themselves are listed, with why, in the suppressions.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/.." && pwd)/fuzz/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
fuzz bmp_decode_fuzzer "$build/fuzz/corpus" "$build/fuzz/seeds" "$first" || status=$?
fuzz picture_decode_fuzzer "$build/fuzz/picture-corpus" "$build/fuzz/picture-seeds" \
  "$second" || status=$?
exit "$status"
