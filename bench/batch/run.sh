#!/usr/bin/env bash
# Whole-process timings of greylab-batch, with hyperfine when it is installed (Debian:
# hyperfine) and a plain repeat timer otherwise:
#   1. one 6000 x 4000 picture: grey tone, a 3x3 convolution and a threshold, against
#      ImageMagick's convert doing the same in the same run (goal: at most 0.25x its time);
#   2. one hundred 2-megapixel pictures with --jobs 2 against --jobs 1 (goal: at least
#      1.8x faster), in the scratch folder and again in /dev/shm when it is there. Every
#      save ends with the data synced to the device, so on a disk the hundred files are
#      bound by its write speed; in memory what is left is the program's own work.
#   3. one 24-megapixel photo-like picture (the scene with Gaussian noise) as a JPEG and as
#      a PNG: decoded, grey tone, smoothing mask, threshold, encoded in its own format,
#      against ImageMagick on one thread and vips (Debian: libvips-tools) on one thread
#      and on its default number of threads (goals: at most 0.25x ImageMagick's time and
#      at most 1.0x vips's, one thread each: greylab-batch's file is held to one thread). The vips command line runs one operation a
#      process, so its steps hand over through .v files in memory (/dev/shm).
#   4. the same picture as a HEIC (heif-enc, quality 90) and as a lossy WebP (cwebp,
#      quality 90): decoded and written raw, greylab-batch to a PPM and vips to its own .v
#      file, in memory, against vips on one thread and on its default number of threads.
# Usage: bench/batch/run.sh [path/to/greylab-batch]
# Environment: RUNS (repeats per command, default 10), BENCH_DIR (scratch folder, default a
# new temporary one; it needs about 1.5 GB), SECTIONS (which of "large many photos decoders"
# to run, default all).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

# shellcheck source=bench/batch/greylab-batch-path.sh
source "$here/greylab-batch-path.sh"
batch="$(greylab_batch_path run.sh "$root" "${1:-}")"
# The real ImageMagick binary, not a wrapper script that may stand first on the PATH.
convert="$(command -v convert-im6.q16 || command -v convert)"
runs="${RUNS:-10}"
sections=" ${SECTIONS:-large many photos decoders} "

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
# --jobs 1 alone would read and write each file on two threads (one file at a time leaves a
# processor idle); held to one thread, it is the one-processor run the two jobs are against.
jobs1="env GREYLAB_BATCH_ROW_THREADS=1 $batch --steps grey,filter=smooth,threshold=128 -j 1 -d $work/out-j1 $work/many/*.bmp"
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

summaries=()
if [[ $sections == *" large "* ]]; then
  echo
  echo "== one 6000 x 4000 picture"
  time_commands "$work/large.json" greylab-batch "$greylab_large" imagemagick "$magick_large"
  summaries+=("$work/large.json")
fi
if [[ $sections == *" many "* ]]; then
  echo
  echo "== 100 pictures of 2 megapixels"
  time_commands "$work/many.json" jobs-1 "$jobs1" jobs-2 "$jobs2"
  summaries+=("$work/many.json")
fi

if [[ $sections == *" many "* ]] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  memory="$(mktemp -d /dev/shm/greylab-bench.XXXXXX)"
  cleanup+=("$memory")
  cp -r "$work/many" "$memory/many"
  echo
  echo "== the same 100 pictures in memory (/dev/shm)"
  time_commands "$work/many-memory.json" \
    jobs-1 "${jobs1//$work/$memory}" jobs-2 "${jobs2//$work/$memory}"
  summaries+=("$work/many-memory.json")
fi

if [[ $sections == *" photos "* ]]; then
  # Noise makes the scene compress like a photograph rather than like flat drawing.
  "$convert" "$work/large.bmp" -attenuate 0.5 +noise Gaussian -quality 90 "$work/photo.jpg"
  "$convert" "$work/photo.jpg" "$work/photo.png"
  printf '3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n' >"$work/smooth.mat"
  scratch="$work"
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch="$(mktemp -d /dev/shm/greylab-vips.XXXXXX)"
    cleanup+=("$scratch")
  fi
  echo "== vips: $(vips --version)"
  for kind in jpg png; do
    photo="$work/photo.$kind"
    [ "$kind" = jpg ] && vips_options="[Q=92]" || vips_options=""
    vips_chain() {  # ENVIRONMENT: the vips steps one after the other, handing over in memory
      echo "env $1 vips bandmean $photo $scratch/grey.v && env $1 vips conv $scratch/grey.v \
$scratch/smooth.v $work/smooth.mat && env $1 vips relational_const $scratch/smooth.v \
'$work/photo-vips.$kind$vips_options' moreeq 128"
    }
    echo
    echo "== one 24-megapixel photo-like picture as .$kind"
    time_commands "$work/photo-$kind.json" \
      greylab-batch "env GREYLAB_BATCH_ROW_THREADS=1 $batch --steps grey,filter=smooth,threshold=128 \
-o $work/photo-greylab.$kind $photo" \
      imagemagick-1 "env MAGICK_THREAD_LIMIT=1 $convert $photo -grayscale Average \
-define convolve:scale=! -morphology Convolve 3x3:1,1,1,1,1,1,1,1,1 -threshold 50% -quality 92 \
$work/photo-magick.$kind" \
      vips-1 "$(vips_chain VIPS_CONCURRENCY=1)" \
      vips-default "$(vips_chain "-u VIPS_CONCURRENCY")"
  done
fi

if [[ $sections == *" decoders "* ]]; then
  [ -f "$work/photo.png" ] || {
    "$convert" "$work/large.bmp" -attenuate 0.5 +noise Gaussian "$work/photo.png"
  }
  heif-enc -q 90 "$work/photo.png" -o "$work/photo.heic" >/dev/null
  cwebp -quiet -q 90 "$work/photo.png" -o "$work/photo.webp"
  raw="$work"
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    raw="$(mktemp -d /dev/shm/greylab-decode.XXXXXX)"
    cleanup+=("$raw")
  fi
  for kind in heic webp; do
    echo
    echo "== one 24-megapixel photo-like picture decoded from .$kind"
    time_commands "$work/decode-$kind.json" \
      greylab-batch "$batch -o $raw/decoded-greylab.ppm $work/photo.$kind" \
      vips-1 "env VIPS_CONCURRENCY=1 vips copy $work/photo.$kind $raw/decoded-vips.v" \
      vips-default "env -u VIPS_CONCURRENCY vips copy $work/photo.$kind $raw/decoded-vips.v"
  done
fi

echo
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ ${#summaries[@]} -gt 0 ] && python3 "$here/summary.py" "${summaries[@]}"
if [[ $sections == *" photos "* ]]; then
  python3 "$here/photo_summary.py" "$work/photo-jpg.json" "$work/photo-png.json"
fi
if [[ $sections == *" decoders "* ]]; then
  python3 "$here/decode_summary.py" "$work/decode-heic.json" "$work/decode-webp.json"
fi
