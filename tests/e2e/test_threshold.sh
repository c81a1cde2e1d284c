#!/usr/bin/env bash
# Open, Grey Tone, Thresholding: the slider, moved with the keyboard, sets the threshold
# that "ok" applies; the saved file must be the grey picture binarised at that value.
# In a fresh run, "ok" with the slider untouched applies the 128 the preview shows.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

# The picture holds every grey value, so a threshold one off, or the 128 the preview
# starts at, gives another file.
fixture source "$WORK/colour.bmp" 37 23 2
steps=73
fixture expect "$WORK/colour.bmp" "$WORK/expected-moved.bmp" grey "threshold=$steps"
fixture expect "$WORK/colour.bmp" "$WORK/expected-untouched.bmp" grey threshold=128

e2e_start_program
open_file "$WORK/colour.bmp"
main_button grey
threshold_steps "$steps"
save_as "$WORK/saved-moved.bmp"
same_file "$WORK/saved-moved.bmp" "$WORK/expected-moved.bmp" "grey picture binarised at $steps"
close_program

e2e_start_program
open_file "$WORK/colour.bmp"
main_button grey
threshold_steps 0
save_as "$WORK/saved-untouched.bmp"
same_file "$WORK/saved-untouched.bmp" "$WORK/expected-untouched.bmp" "slider untouched: binarised at 128"
close_program
