#!/usr/bin/env bash
# Open, Grey Tone, Filtering with "Sobel Edge Detector X" (row 3 of the list), then
# Thresholding a few steps: the saved file must be that chain worked out from the rules,
# the untouched outermost rows and columns included.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

fixture source "$WORK/colour.bmp" 37 23 3
sobel_x=3
steps=5
fixture expect "$WORK/colour.bmp" "$WORK/expected.bmp" grey "filter=$sobel_x" "threshold=$steps"

e2e_start_program
open_file "$WORK/colour.bmp"
main_button grey
filter_row "$sobel_x"
threshold_steps "$steps"
save_as "$WORK/saved.bmp"
same_file "$WORK/saved.bmp" "$WORK/expected.bmp" "Sobel X, then binarised at $steps"
close_program
