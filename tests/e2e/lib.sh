# Shared by the end-to-end tests: a private X server (and, when a test reads dialog texts,
# a private session bus), the real program, and the gestures a person makes with it.
#
# A test sources this file and calls `e2e_begin "$@"`; everything it starts is ended when
# the script exits, whether the test passed or not. Waits poll with a deadline instead of
# sleeping for a fixed time.

set -euo pipefail
# A helper that fails inside $(...) fails its caller too.
shopt -s inherit_errexit

E2E_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
E2E_NAME=$(basename "${BASH_SOURCE[1]}" .sh)
# Debian's interpreter: the accessibility bindings are installed for it, not for others.
PYTHON=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1 # keep the source tree clean
# Seconds to wait for any one thing to happen before the test fails.
E2E_TIMEOUT=${E2E_TIMEOUT:-15}
# Screenshots, and the pictures of a failed test, go here: never into the source tree.
ARTIFACTS=${GREYLAB_ARTIFACTS:-${TMPDIR:-/tmp}/greylab-e2e-artifacts}

GREYLAB=""
WORK=""
XVFB_PID=""
BUS_PID=""
APP_PID=""
MAIN_WIN=""

# Client coordinates of the centres of the controls the tests use.
declare -A FORM1_BUTTON=([open]="117 36" [grey]="213 36" [threshold]="309 36" [filter]="397 36" [save]="493 36")
FORM2_OK="133 396"
FORM2_SLIDER_LEFT_ARROW="84 340"
FORM3_FIRST_ROW="412 22"
FORM3_OK="389 300"

log() { echo "[$E2E_NAME] $*"; }

fail() {
    echo "[$E2E_NAME] FAIL: $*" >&2
    exit 1
}

# --- setting up and tearing down -----------------------------------------------------

e2e_begin() {
    GREYLAB=${1:-}
    [[ -n $GREYLAB && -x $GREYLAB ]] || fail "usage: $0 /path/to/greylab"
    GREYLAB=$(cd "$(dirname "$GREYLAB")" && pwd)/$(basename "$GREYLAB")
    local tool
    for tool in Xvfb xdotool xwininfo import "$PYTHON"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (scripts/install-deps.sh test)"
    done
    WORK=$(mktemp -d "${TMPDIR:-/tmp}/greylab-e2e.XXXXXX")
    trap e2e_end EXIT
    # A test stopped from outside (ctest's timeout, Ctrl+C) still ends what it started.
    trap 'exit 143' TERM
    trap 'exit 130' INT
    start_xvfb
}

start_xvfb() {
    # -displayfd: the server picks a free display itself and writes its number once it
    # accepts connections, so parallel runs and other servers never collide.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
        3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until "the X server to start" test -s "$WORK/display"
    DISPLAY=":$(head -n 1 "$WORK/display")"
    export DISPLAY
}

# Qt publishes the texts of its widgets over AT-SPI, which is how a test reads a message
# box (its text is drawn, not kept in the X window tree). The bus is the test's own, and
# the accessibility bus it starts on demand lives and dies with it.
e2e_start_session_bus() {
    command -v dbus-daemon >/dev/null || fail "dbus-daemon is missing (scripts/install-deps.sh test)"
    "$PYTHON" -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi is missing (scripts/install-deps.sh test)"
    dbus-daemon --session --nofork --nopidfile --print-address=3 \
        3>"$WORK/bus" >"$WORK/bus.log" 2>&1 &
    BUS_PID=$!
    wait_until "the session bus to start" test -s "$WORK/bus"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$WORK/bus")
    export DBUS_SESSION_BUS_ADDRESS
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# Ends PID and every process below it, children first.
stop_tree() {
    local pid=$1 child
    [[ -n $pid ]] || return 0
    for child in $(pgrep -P "$pid" || true); do stop_tree "$child"; done
    kill "$pid" 2>/dev/null || true
}

e2e_end() {
    local status=$?
    set +e
    if ((status != 0)); then
        if [[ -n $XVFB_PID ]]; then
            screenshot "failed-$E2E_NAME" root && echo "[$E2E_NAME] screen: $ARTIFACTS/failed-$E2E_NAME.png" >&2
        fi
        if [[ -s $WORK/greylab.log ]]; then
            echo "[$E2E_NAME] program output:" >&2
            cat "$WORK/greylab.log" >&2
        fi
        mkdir -p "$ARTIFACTS/$E2E_NAME" && cp "$WORK"/*.bmp "$ARTIFACTS/$E2E_NAME/" 2>/dev/null &&
            echo "[$E2E_NAME] pictures kept in $ARTIFACTS/$E2E_NAME" >&2
    fi
    if [[ -n $APP_PID ]]; then
        kill "$APP_PID" 2>/dev/null
        wait "$APP_PID" 2>/dev/null
    fi
    stop_tree "$BUS_PID"
    stop_tree "$XVFB_PID"
    wait 2>/dev/null
    rm -rf "$WORK"
    exit "$status"
}

# --- waiting -----------------------------------------------------------------------------

# wait_until WHAT COMMAND...: runs COMMAND every 50 ms until it succeeds.
wait_until() {
    local what=$1
    shift
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until "$@"; do
        ((SECONDS < deadline)) || fail "timed out waiting for $what"
        sleep 0.05
    done
}

app_running() {
    local state
    state=$(ps -o stat= -p "$APP_PID" 2>/dev/null) && [[ $state != Z* ]]
}

app_ended() { ! app_running; }

# The ids of mapped top-level windows whose title matches the pattern. Override-redirect
# windows (the file dialog's completer list, which Qt also titles "greylab") don't count.
visible_windows() {
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null || true); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: no' && echo "$id"
    done
    return 0
}

window_shown() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

window_hidden() { ! window_shown "$1"; }

# wait_window PATTERN: prints the id of the first window whose title matches, once shown.
wait_window() {
    local pattern=$1 ids
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while :; do
        ids=$(visible_windows "$pattern")
        if [[ -n $ids ]]; then
            echo "${ids%%$'\n'*}"
            return 0
        fi
        app_running || fail "the program ended while a window '$pattern' was awaited"
        ((SECONDS < deadline)) || fail "no window '$pattern' appeared"
        sleep 0.05
    done
}

# hidden_within WINDOW SECONDS: whether the window is gone within that time.
hidden_within() {
    local deadline=$((SECONDS + $2))
    until window_hidden "$1"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
}

wait_file() { wait_until "the file $1" test -s "$1"; }

# --- gestures ----------------------------------------------------------------------------

# click WINDOW "X Y": a left click at client coordinates of the window.
click() {
    local x y
    read -r x y <<<"$2"
    xdotool windowraise "$1"
    xdotool mousemove --window "$1" "$x" "$y" click 1
}

# focus WINDOW: gives the window the keyboard focus (no window manager does it here).
focus() {
    timeout "$E2E_TIMEOUT" xdotool windowfocus --sync "$1" || fail "window $1 did not take the focus"
}

# press WINDOW KEY...: gives the window the keyboard focus, then presses the keys in turn.
press() {
    focus "$1"
    shift
    xdotool key --delay 15 "$@"
}

# repeat N KEY: the key name N times, for press.
repeat() {
    local i
    for ((i = 0; i < $1; i++)); do echo "$2"; done
}

input_free() { "$PYTHON" "$E2E_HERE/input_free.py"; }

# choose_file TITLE PATH: types PATH into the name field of the file dialog titled TITLE
# and presses Return until the dialog goes. While the field's completer list is shown it
# takes a Return for itself and closes; the next Return reaches the dialog. The list's
# grab of pointer and keyboard can outlast the dialog a moment, and a click sent then
# would be lost: the dialog is done only once the grab is released.
choose_file() {
    local title=$1 path=$2 dialog attempt
    dialog=$(wait_window "^$title\$")
    focus "$dialog"
    xdotool key ctrl+a
    xdotool type --delay 2 "$path"
    for attempt in 1 2 3 4; do
        xdotool key Return
        if hidden_within "$dialog" 3; then
            wait_until "the program to release pointer and keyboard" input_free
            return 0
        fi
    done
    fail "the '$title' dialog did not take $path"
}

# --- the program ---------------------------------------------------------------------------

e2e_start_program() {
    mkdir -p -m 700 "$WORK/runtime"
    # The dialogs open in the working folder: the test's own.
    (cd "$WORK" && exec env -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_STYLE_OVERRIDE \
        QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$WORK/runtime" "$GREYLAB") >>"$WORK/greylab.log" 2>&1 &
    APP_PID=$!
    MAIN_WIN=$(wait_window '^Form1$')
}

# close_program: asks the main window to close, as its close box does; the program must
# then end by itself with exit code 0.
close_program() {
    "$PYTHON" "$E2E_HERE/close_window.py" "$MAIN_WIN"
    wait_until "the program to end" app_ended
    local status=0
    wait "$APP_PID" || status=$?
    APP_PID=""
    ((status == 0)) || fail "the program ended with exit code $status"
    log "the program ended with exit code 0"
}

main_button() { click "$MAIN_WIN" "${FORM1_BUTTON[$1]}"; }

open_file() {
    main_button open
    choose_file Open "$1"
}

save_as() {
    rm -f "$1"
    main_button save
    choose_file "Save As" "$1"
    wait_file "$1"
}

# threshold_steps N: shows the thresholding window, moves its slider N steps to the right
# with the keyboard and applies it with "ok". The slider must stand at 0 (its place until
# it is first moved): the click that gives it the focus lands on its left arrow, which
# does nothing there.
threshold_steps() {
    main_button threshold
    local form2
    form2=$(wait_window '^Form2$')
    click "$form2" "$FORM2_SLIDER_LEFT_ARROW"
    if (($1 > 0)); then
        # shellcheck disable=SC2046
        press "$form2" $(repeat "$1" Right)
    fi
    click "$form2" "$FORM2_OK"
    wait_until "the thresholding window to close" window_hidden "$form2"
}

# filter_row K: shows the filtering window, selects row K of the list (a click on the
# first row, then K times Down) and applies it with "ok".
filter_row() {
    main_button filter
    local form3
    form3=$(wait_window '^Form3$')
    click "$form3" "$FORM3_FIRST_ROW"
    if (($1 > 0)); then
        # shellcheck disable=SC2046
        press "$form3" $(repeat "$1" Down)
    fi
    click "$form3" "$FORM3_OK"
    wait_until "the filtering window to close" window_hidden "$form3"
}

# read_box_text CAPTION: the text of the shown box, through AT-SPI, into $WORK/box.txt.
read_box_text() { "$PYTHON" "$E2E_HERE/box_text.py" "$1" >"$WORK/box.txt" 2>/dev/null; }

# dismiss_box CAPTION: waits for the program's message or error box, prints its text
# (when the session bus runs), dismisses it with Return and waits for it to go.
dismiss_box() {
    local caption=$1 box
    box=$(wait_window "^$caption\$")
    : >"$WORK/box.txt"
    if [[ -n $BUS_PID ]]; then
        wait_until "the text of the '$caption' box" read_box_text "$caption"
    fi
    press "$box" Return
    wait_until "the '$caption' box to close" window_hidden "$box"
    cat "$WORK/box.txt"
}

# --- files and pictures ------------------------------------------------------------------

fixture() { "$PYTHON" "$E2E_HERE/fixture.py" "$@"; }

# same_file ACTUAL EXPECTED WHAT: byte-for-byte equality, with the first difference shown.
same_file() {
    if ! cmp "$1" "$2"; then
        fail "$3: $1 differs from the expected $2"
    fi
    log "$3: equal byte for byte ($(stat -c %s "$1") bytes)"
}

# region_rgb WINDOW X Y WIDTH HEIGHT OUT: the window's pixels in a client rectangle, as raw
# top-down RGB bytes.
region_rgb() {
    import -window "$1" -crop "${4}x${5}+${2}+${3}" +repage -depth 8 "rgb:$6"
}

# screenshot NAME [WINDOW]: a PNG of the window (default: the whole screen) in ARTIFACTS.
screenshot() {
    mkdir -p "$ARTIFACTS"
    import -window "${2:-root}" "$ARTIFACTS/$1.png"
}
