#!/usr/bin/env bash
# Whole-process timings of greylab-batch, with hyperfine when it is installed (Debian:
# hyperfine) and a plain repeat timer otherwise:
#   1. one 6000 x 4000 picture: grey tone, a 3x3 convolution and a threshold, against
#      ImageMagick's convert doing the same in the same run (goal: at most 0.25x its time);
#   2. one hundred 2-megapixel pictures with --jobs 2 against --jobs 1 (goal: at least
#      1.8x faster), in the scratch folder and again in /dev/shm when it is there. Every
#      save ends with the data synced to the device, so on a disk the hundred files are
#      bound by its write speed; in memory what is left is the program's own work.
# Usage: bench/batch/run.sh [path/to/greylab-batch]
# Environment: RUNS (repeats per command, default 10), BENCH_DIR (scratch folder, default a
# new temporary one; it needs about 1.5 GB).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

batch="${1:-${GREYLAB_BATCH:-}}"
if [ -z "$batch" ]; then
  for candidate in "$root"/build/{release,batch}/batch/greylab-batch; do
    [ -x "$candidate" ] && batch="$candidate" && break
  done
fi
[ -x "$batch" ] || { echo "run.sh: build greylab-batch first or pass its path" >&2; exit 2; }
batch="$(cd "$(dirname "$batch")" && pwd)/$(basename "$batch")"
# The real ImageMagick binary, not a wrapper script that may stand first on the PATH.
convert="$(command -v convert-im6.q16 || command -v convert)"
runs="${RUNS:-10}"

cleanup=()
trap 'rm -rf "${cleanup[@]}"' EXIT
work="${BENCH_DIR:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d)"
  cleanup+=("$work")
fi
mkdir -p "$work"

echo "== machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== greylab-batch: $batch"
echo "== ImageMagick: $("$convert" -version | head -1)"

python3 "$root/scripts/make-scene.py" "$work/large.bmp" 6000 4000
mkdir -p "$work/many"
python3 "$root/scripts/make-scene.py" "$work/many/p000.bmp" 1732 1155  # 2.0 megapixels
for i in $(seq -f %03g 1 99); do cp "$work/many/p000.bmp" "$work/many/p$i.bmp"; done

# Both sides do the same work: the average of the three channels, the smoothing mask
# (weights 1/9) and a threshold at the middle grey, written as a 24-bit BMP.
greylab_large="$batch --steps grey,filter=smooth,threshold=128 -o $work/large-greylab.bmp $work/large.bmp"
magick_large="$convert $work/large.bmp -grayscale Average -define convolve:scale=! \
-morphology Convolve 3x3:1,1,1,1,1,1,1,1,1 -threshold 50% -type TrueColor BMP3:$work/large-magick.bmp"
jobs1="$batch --steps grey,filter=smooth,threshold=128 -j 1 -d $work/out-j1 $work/many/*.bmp"
jobs2="$batch --steps grey,filter=smooth,threshold=128 -j 2 -d $work/out-j2 $work/many/*.bmp"

time_commands() {  # JSON-FILE NAME COMMAND [NAME COMMAND]...
  local json="$1"
  shift
  if command -v hyperfine >/dev/null; then
    local args=()
    while [ $# -gt 0 ]; do args+=(-n "$1" "$2"); shift 2; done
    hyperfine --warmup 1 --runs "$runs" --export-json "$json" "${args[@]}"
  else
    python3 "$here/repeat_timer.py" --runs "$runs" --json "$json" "$@"
  fi
}

echo
echo "== one 6000 x 4000 picture"
time_commands "$work/large.json" greylab-batch "$greylab_large" imagemagick "$magick_large"
echo
echo "== 100 pictures of 2 megapixels"
time_commands "$work/many.json" jobs-1 "$jobs1" jobs-2 "$jobs2"

summaries=("$work/large.json" "$work/many.json")
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  memory="$(mktemp -d /dev/shm/greylab-bench.XXXXXX)"
  cleanup+=("$memory")
  cp -r "$work/many" "$memory/many"
  echo
  echo "== the same 100 pictures in memory (/dev/shm)"
  time_commands "$work/many-memory.json" \
    jobs-1 "${jobs1//$work/$memory}" jobs-2 "${jobs2//$work/$memory}"
  summaries+=("$work/many-memory.json")
fi

echo
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/summary.py" "${summaries[@]}"
