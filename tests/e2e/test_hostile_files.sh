#!/usr/bin/env bash
# One process opens three hostile files through the real dialog: each must bring up the
# error box with its text, and the program must carry on; a good picture (stored
# top-down this time) then opens, turns grey and saves byte for byte as expected.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

fixture hostile short "$WORK/short.bmp"
fixture hostile not-bm "$WORK/not-bm.bmp"
fixture hostile huge "$WORK/huge.bmp"
fixture source "$WORK/colour.bmp" 37 23 6 --top-down
fixture expect "$WORK/colour.bmp" "$WORK/expected.bmp" grey

e2e_start_session_bus
e2e_start_program

# open_rejected FILE [TEXT]: the error box must appear, say TEXT (any text when none is
# given) and go with Return, leaving the program running.
open_rejected() {
    local text
    open_file "$1"
    text=$(dismiss_box greylab)
    if [[ -n ${2:-} ]]; then
        [[ $text == "$2" ]] || fail "$(basename "$1"): the error box said '$text', not '$2'"
    else
        [[ -n $text ]] || fail "$(basename "$1"): the error box has no text"
    fi
    app_running || fail "the program ended after $(basename "$1")"
    log "$(basename "$1"): error box '$text'"
}

open_rejected "$WORK/short.bmp" "Stream read error."
open_rejected "$WORK/not-bm.bmp" "Bitmap image is not valid."
open_rejected "$WORK/huge.bmp"

open_file "$WORK/colour.bmp"
main_button grey
save_as "$WORK/saved.bmp"
same_file "$WORK/saved.bmp" "$WORK/expected.bmp" "grey picture after the hostile files"
close_program
