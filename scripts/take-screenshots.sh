#!/usr/bin/env bash
# Takes the screenshots in docs/screenshots/ from the real program under a private X server:
# the generated scene opened through the file dialog and turned grey (main-window.png), the
# thresholding window with its slider moved (thresholding.png) and the filtering window with
# a mask selected (filtering.png). Each is taken once the window shows exactly the pixels the
# reference rules give, so a screenshot never catches a half-drawn window.
# Usage: scripts/take-screenshots.sh [path/to/greylab]
# Needs what the end-to-end tests need (scripts/install-deps.sh test).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

greylab="${1:-}"
if [[ -z $greylab ]]; then
    for candidate in "$root"/build/{release,app}/app/greylab; do
        [[ -x $candidate ]] && greylab="$candidate" && break
    done
fi
[[ -x $greylab ]] || { echo "take-screenshots.sh: build greylab first or pass its path" >&2; exit 2; }

source "$root/tests/e2e/lib.sh"
e2e_begin "$greylab"

out="$root/docs/screenshots"
mkdir -p "$out"
THRESHOLD=100
MASK_ROW=9 # Unsharp Filter
# Small enough for every view to show it whole.
WIDTH=280
HEIGHT=210

# The status line shows the picture's path: a fixed one keeps the screenshots the same
# from run to run.
pictures=/tmp/greylab-screenshots
rm -rf "$pictures"
mkdir -p "$pictures"
trap 'status=$?; rm -rf "$pictures"; (exit $status); e2e_end' EXIT
scene="$pictures/scene.bmp"
python3 "$root/scripts/make-scene.py" "$scene" "$WIDTH" "$HEIGHT"
for steps in "grey" "grey threshold=$THRESHOLD" "grey filter=$MASK_ROW"; do
    name=${steps// /-}
    # shellcheck disable=SC2086
    fixture expect "$scene" "$WORK/$name.bmp" $steps
    fixture screen "$WORK/$name.bmp" "$WORK/$name.rgb"
done

# shows WINDOW X Y EXPECTED: whether the view at client X, Y shows the expected picture.
shows() {
    region_rgb "$1" "$2" "$3" "$WIDTH" "$HEIGHT" "$WORK/view.rgb" && cmp -s "$WORK/view.rgb" "$4"
}

# capture WINDOW NAME: the window's own pixels, without metadata that changes every run.
capture() {
    import -window "$1" "$WORK/capture.png"
    convert "$WORK/capture.png" -strip -define png:exclude-chunks=date,time "$out/$2.png"
    log "wrote docs/screenshots/$2.png"
}

e2e_start_program
open_file "$scene"
main_button grey
wait_until "the grey picture" shows "$MAIN_WIN" 448 112 "$WORK/grey.rgb"
capture "$MAIN_WIN" main-window

main_button threshold
form2=$(wait_window '^Form2$')
# The slider stands at 0 until it first moves; the click on its left arrow only focuses it.
click "$form2" "$FORM2_SLIDER_LEFT_ARROW"
# shellcheck disable=SC2046
press "$form2" $(repeat "$THRESHOLD" Right)
wait_until "the preview at $THRESHOLD" shows "$form2" 72 16 "$WORK/grey-threshold=$THRESHOLD.rgb"
capture "$form2" thresholding
click "$form2" "$FORM2_OK"
wait_until "the thresholding window to close" window_hidden "$form2"

# Filtering works on the grey picture, not on the binarised one.
main_button grey
main_button filter
form3=$(wait_window '^Form3$')
click "$form3" "$FORM3_FIRST_ROW"
# shellcheck disable=SC2046
press "$form3" $(repeat "$MASK_ROW" Down)
wait_until "the preview of mask $MASK_ROW" shows "$form3" 24 16 "$WORK/grey-filter=$MASK_ROW.rgb"
capture "$form3" filtering

close_program
