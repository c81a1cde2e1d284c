#!/usr/bin/env bash
# One very large picture through greylab-batch and through vips, each on every processor:
# a SIDE x SIDE picture (default 100000 x 100000, ten gigapixels) made of one 256 x 256 tile
# repeated, as a PNG and as a tiled BigTIFF, through the grey tone, the smoothing mask and a
# threshold at 128, written in its own format. libvips does the same with bandmean, a 3 x 3
# conv and relational_const, as one pipeline in one process (vips_pipeline.c, built here
# against Debian's libvips-dev), reading in order and writing as it goes, as greylab-batch
# does. For comparison, vips's command line is timed too: it runs one operation a process,
# so its steps hand over through .v files in the scratch folder (the sum of their times and
# the largest of their peaks). Each command runs once under /usr/bin/time, which gives its
# wall time and its peak resident set. The goals, against the pipeline: greylab-batch at
# most 0.8x its time and at most its memory.
# Usage: bench/batch/huge.sh [path/to/greylab-batch]
# Environment: SIDE (default 100000), TILE (the tile's side, default 256; TILE=SIDE with
# KINDS=png makes one picture of noise, nothing repeated), KINDS (default "png tiff"), BENCH_DIR (scratch folder on
# disk, default a new temporary one, removed afterwards; at SIDE=100000 it needs about 60 GB,
# most of it vips's two .v files and the TIFF), BASELINE (another greylab-batch, such as a
# build of an earlier version, timed alongside), VIPS_COMMANDS (0 leaves vips's command line
# out: at SIDE=100000 its .v files alone are 20 GB and it takes the longest).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"

# shellcheck source=bench/batch/greylab-batch-path.sh
source "$here/greylab-batch-path.sh"
batch="$(greylab_batch_path huge.sh "$root" "${1:-}")"
side="${SIDE:-100000}"
tile="${TILE:-256}"
kinds="${KINDS:-png tiff}"
baseline="${BASELINE:-}"
vips_commands="${VIPS_COMMANDS:-1}"

cleanup=()
trap 'rm -rf "${cleanup[@]}"' EXIT
work="${BENCH_DIR:-}"
if [ -z "$work" ]; then
  work="$(mktemp -d "${TMPDIR:-/var/tmp}/greylab-huge.XXXXXX")"
  cleanup+=("$work")
fi
mkdir -p "$work"
results="$work/results.tsv"
: >"$results"
printf '3 3 9 0\n1 1 1\n1 1 1\n1 1 1\n' >"$work/smooth.mat"
pipeline="$work/vips_pipeline"
# shellcheck disable=SC2046 # pkg-config's flags are separate words
cc -O2 -o "$pipeline" "$here/vips_pipeline.c" $(pkg-config --cflags --libs vips)

echo "== machine: $(nproc) processors; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== greylab-batch: $batch"
[ -n "$baseline" ] && echo "== baseline: $baseline"
echo "== vips: $(vips --version)"
echo "== $side x $side, tiles of $tile x $tile, in $work"

measure() {  # NAME KIND COMMAND...: one run, its wall time and peak resident set recorded
  local name="$1" kind="$2"
  shift 2
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@"
  read -r seconds kilobytes <"$work/time.txt"
  printf '%s\t%s\t%s\t%s\n' "$name" "$kind" "$seconds" "$kilobytes" >>"$results"
  echo "$name ($kind): $seconds s, peak $((kilobytes / 1024)) MiB"
}

for kind in $kinds; do
  case "$kind" in
    png) extension=png vips_options="" ;;
    tiff) extension=tif vips_options="[compression=deflate,bigtiff]" ;;
    *) echo "huge.sh: unknown kind $kind" >&2; exit 2 ;;
  esac
  input="$work/huge.$extension"
  echo
  echo "== making $input"
  start=$(date +%s)
  python3 "$here/make_tiled.py" "$kind" "$input" "$side" "$tile"
  echo "made in $(($(date +%s) - start)) s, $(du -h "$input" | cut -f1)"
  steps=grey,filter=smooth,threshold=128
  measure greylab-batch "$kind" "$batch" --steps "$steps" -o "$work/out-greylab.$extension" "$input"
  rm -f "$work/out-greylab.$extension"
  if [ -n "$baseline" ]; then
    measure baseline "$kind" "$baseline" --steps "$steps" -o "$work/out-baseline.$extension" "$input"
    rm -f "$work/out-baseline.$extension"
  fi
  measure vips-pipeline "$kind" "$pipeline" "$input" "$work/out-vips.$extension$vips_options"
  rm -f "$work/out-vips.$extension"
  if [ "$vips_commands" != 0 ]; then
    # Read in order, as greylab-batch reads it, rather than decoded whole to a temporary file.
    measure vips-bandmean "$kind" vips bandmean "$input[access=sequential]" "$work/grey.v"
    measure vips-conv "$kind" vips conv "$work/grey.v" "$work/smooth.v" "$work/smooth.mat"
    rm -f "$work/grey.v"
    measure vips-relational "$kind" vips relational_const "$work/smooth.v" \
      "$work/out-vips.$extension$vips_options" moreeq 128
    rm -f "$work/smooth.v" "$work/out-vips.$extension"
  fi
  rm -f "$input"
done

echo
echo "== load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 "$here/huge_summary.py" "$results"
