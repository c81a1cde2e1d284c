#!/usr/bin/env bash
# Renders the gallery of greylab-batch's steps: a synthetic scene, its grey tone, each of
# the ten masks applied to the grey tone, and two thresholds, as PNG files in gallery/.
# Usage: scripts/make-gallery.sh [path/to/greylab-batch]
# Needs python3 and ImageMagick's convert (Debian: imagemagick).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

batch="${1:-${GREYLAB_BATCH:-}}"
if [ -z "$batch" ]; then
  for candidate in "$root"/build/{release,batch}/batch/greylab-batch; do
    [ -x "$candidate" ] && batch="$candidate" && break
  done
fi
[ -x "$batch" ] || { echo "make-gallery.sh: build greylab-batch first or pass its path" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gallery="$root/gallery"
mkdir -p "$gallery"

scene="$work/scene.bmp"
python3 "$root/scripts/make-scene.py" "$scene" 320 240

# name → steps; the file gallery/NAME.png shows the result.
declare -a renders=(
  "grey=grey"
  "threshold-100=grey,threshold=100"
  "threshold-160=grey,threshold=160"
)
for mask in smooth prewitt-x prewitt-y sobel-x sobel-y frei-chen-x frei-chen-y \
            laplacian-1 laplacian-2 unsharp; do
  renders+=("filter-$mask=grey,filter=$mask")
done

to_png() {
  # No time stamps or other metadata, so that an unchanged picture gives an unchanged file.
  convert "$1" -strip -define png:exclude-chunks=date,time "$2"
}

to_png "$scene" "$gallery/scene.png"
for render in "${renders[@]}"; do
  name="${render%%=*}"
  steps="${render#*=}"
  "$batch" --steps "$steps" -o "$work/$name.bmp" "$scene"
  to_png "$work/$name.bmp" "$gallery/$name.png"
done
echo "Wrote $((${#renders[@]} + 1)) pictures to $gallery"
