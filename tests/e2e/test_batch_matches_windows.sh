#!/usr/bin/env bash
# The same chain through the windows and through greylab-batch: grey, "Frei & Chen
# Gradient Filter X", a threshold, "Unsharp Filter". Both files must be equal byte for
# byte, and equal to the chain worked out from the rules.
source "$(dirname "$0")/lib.sh"

batch=${GREYLAB_BATCH:-}
if [[ -z $batch || ! -x $batch ]]; then
    echo "[test_batch_matches_windows] SKIPPED: no greylab-batch executable at '${batch}' (set GREYLAB_BATCH)"
    exit 0
fi
e2e_begin "$@"

fixture source "$WORK/colour.bmp" 37 23 5
frei_chen_x=5
unsharp=9
# At 8, one pixel of this picture tells the mask's single-precision 1.414 from the square
# root of two: its Frei & Chen value is 7 with the one and 8 with the other.
steps=8
chain=(grey "filter=$frei_chen_x" "threshold=$steps" "filter=$unsharp")
fixture expect "$WORK/colour.bmp" "$WORK/expected.bmp" "${chain[@]}"

e2e_start_program
open_file "$WORK/colour.bmp"
main_button grey
filter_row "$frei_chen_x"
threshold_steps "$steps"
filter_row "$unsharp"
save_as "$WORK/windows.bmp"
close_program

"$batch" --steps "$(IFS=,; echo "${chain[*]}")" -o "$WORK/batch.bmp" "$WORK/colour.bmp" \
    || fail "greylab-batch failed"

same_file "$WORK/batch.bmp" "$WORK/windows.bmp" "greylab-batch against the windows"
same_file "$WORK/windows.bmp" "$WORK/expected.bmp" "the windows against the rules"
