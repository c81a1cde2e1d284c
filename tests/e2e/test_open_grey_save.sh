#!/usr/bin/env bash
# Open a picture through the real file dialog, turn it grey, save it: the saved file must be
# the grey picture byte for byte, and both views must show what they hold. Then, in a
# second run, opening a file that does not exist must show the error box with its text.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

# 37 pixels of 3 bytes need 1 filler byte a row; the file is stored bottom-up.
fixture source "$WORK/colour.bmp" 37 23 1
fixture expect "$WORK/colour.bmp" "$WORK/expected.bmp" grey
fixture screen "$WORK/colour.bmp" "$WORK/colour.rgb"
fixture screen "$WORK/expected.bmp" "$WORK/expected.rgb"

source_shown() {
    region_rgb "$MAIN_WIN" 16 112 37 23 "$WORK/source-view.rgb" && cmp -s "$WORK/source-view.rgb" "$WORK/colour.rgb"
}
result_grey_shown() {
    region_rgb "$MAIN_WIN" 448 112 37 23 "$WORK/result-view.rgb" && cmp -s "$WORK/result-view.rgb" "$WORK/expected.rgb"
}

e2e_start_program
open_file "$WORK/colour.bmp"
main_button grey
# The views paint the bitmaps at natural size from their top-left corners.
wait_until "the result view to show the grey picture" result_grey_shown
wait_until "the source view to show the picture as opened" source_shown
screenshot main-window-grey "$MAIN_WIN"
log "both views show their pictures pixel for pixel ($ARTIFACTS/main-window-grey.png)"

save_as "$WORK/saved.bmp"
same_file "$WORK/saved.bmp" "$WORK/expected.bmp" "saved grey picture"
close_program

# Second run: a name the dialog accepts but that cannot be opened.
e2e_start_session_bus
e2e_start_program
missing="$WORK/no-such-picture.bmp"
open_file "$missing"
text=$(dismiss_box greylab)
[[ $text == "Cannot open file $missing." ]] || fail "error box said '$text'"
log "error box: $text"
window_shown "$MAIN_WIN" || fail "the main window went away after the error box"
close_program
