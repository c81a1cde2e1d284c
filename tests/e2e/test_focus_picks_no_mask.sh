#!/usr/bin/env bash
# The keyboard focus reaching the filtering list picks no mask: Tab into the list, then
# "ok"; and the list given the focus by a click under its rows, the main window clicked,
# "close", the window shown again, then "ok". Both times the saved file must be the grey
# picture, unfiltered.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

FORM3_CLOSE="509 300"
MAIN_BACKGROUND="700 60"
LIST_BELOW_ROWS="440 150" # the strip under the last row: the list takes the focus, no row

fixture source "$WORK/colour.bmp" 37 23 7
fixture expect "$WORK/colour.bmp" "$WORK/expected.bmp" grey

e2e_start_program
open_file "$WORK/colour.bmp"
main_button grey

main_button filter
form3=$(wait_window '^Form3$')
press "$form3" Tab Tab
click "$form3" "$FORM3_OK"
wait_until "the filtering window to close" window_hidden "$form3"
save_as "$WORK/after-tab.bmp"
same_file "$WORK/after-tab.bmp" "$WORK/expected.bmp" "Tab into the list, then ok"

# A closed window gives up its native window; each showing makes a new one.
main_button filter
form3=$(wait_window '^Form3$')
click "$form3" "$LIST_BELOW_ROWS"
click "$MAIN_WIN" "$MAIN_BACKGROUND"
click "$form3" "$FORM3_CLOSE"
wait_until "the filtering window to close" window_hidden "$form3"
main_button filter
form3=$(wait_window '^Form3$')
focus "$form3"
click "$form3" "$FORM3_OK"
wait_until "the filtering window to close" window_hidden "$form3"
save_as "$WORK/after-reshow.bmp"
same_file "$WORK/after-reshow.bmp" "$WORK/expected.bmp" "shown again after close, then ok"
close_program
