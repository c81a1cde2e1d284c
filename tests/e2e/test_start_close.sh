#!/usr/bin/env bash
# Start the real program: only the main window, captioned "Form1", comes up with its stored
# client size; asked to close as its close box does, the program ends with exit code 0.
source "$(dirname "$0")/lib.sh"
e2e_begin "$@"

e2e_start_program
read -r width height < <(xwininfo -id "$MAIN_WIN" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[[ "$width x $height" == "873 x 591" ]] || fail "main window client area is $width x $height, not 873 x 591"
log "main window 'Form1' is shown, client area $width x $height"

# The two secondary windows exist from the start but stay hidden.
for form in Form2 Form3; do
    [[ -z $(visible_windows "^$form\$") ]] || fail "$form is shown at start"
done

close_program
