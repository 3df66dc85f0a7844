#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Files dragged from another program and dropped on the window, through the
# X server's drag and drop protocol: one file opens as by "Öffnen"; of
# several, the first opens and a message says the rest were not; a web
# address gets a message and changes nothing. The drag comes from a small
# helper (dragfiles) that the pointer carries over the window.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
DRAGFILES=$(dirname "$VELUMBRA")/dragfiles
[[ -x $DRAGFILES ]] || rw_fail "no helper at $DRAGFILES"
# The recent files this run adds stay in its own settings.
export XDG_CONFIG_HOME=$SCRATCH/config

W=FFFFFF R=FF0000 B=0000FF
"$SHOTPIXELS" picture "$SCRATCH/first.png" 40 30 $W 5,5,10,10=$R
"$SHOTPIXELS" picture "$SCRATCH/second one.png" 40 30 $W 20,10,10,10=$B
printf 'no picture at all\n' >"$SCRATCH/notes.png"

# rw_drop URL...: drags the URLs from the helper onto the window's client
# area and waits for the drag to end; prints the action the window took.
rw_drop() {
    rm -f "$SCRATCH/drag.out"
    "$DRAGFILES" 10,10 "$@" >"$SCRATCH/drag.out" 2>>"$SCRATCH/drag.log" &
    local pid=$! i
    RW_HELPER_PIDS+=("$pid")
    rw_wait_named dragfiles >/dev/null
    xdotool mousemove 50 40
    sleep 0.2
    xdotool mousedown 1
    for ((i = 1; i <= 12; i++)); do
        xdotool mousemove $((50 + (CX + 420 - 50) * i / 12)) $((40 + (CY + 300 - 40) * i / 12))
        sleep 0.05
    done
    sleep 0.2
    xdotool mouseup 1
    local deadline=$((SECONDS + RW_WAIT_MS / 1000))
    while kill -0 "$pid" 2>/dev/null; do
        ((SECONDS < deadline)) || rw_fail "the drag did not end"
        sleep 0.1
    done
    wait "$pid" 2>/dev/null || true
    cat "$SCRATCH/drag.out"
}

# rw_answer_message: a message shows; Return closes it.
rw_answer_message() {
    local box
    box=$(rw_wait_named "Velumbra")
    rw_focus "$box"
    rw_key Return
    rw_wait_named_gone "Velumbra"
}

rw_start_xvfb
rw_start_app "$SCRATCH/first.png"
rw_wait_window
rw_wait_caption "Velumbra - first.png"

# One file: it opens.
action=$(rw_drop "file://$SCRATCH/second%20one.png")
[[ $action == copy ]] || rw_fail "the window took the drop as \"$action\""
rw_wait_caption "Velumbra - second one.png"
rw_expect "Picture1 shows the dropped picture" "$RW_PICTURE1" 20,10,10,10=$B 0,0,20,30=$W

# Several: the first opens, a message names the rest.
rw_drop "file://$SCRATCH/first.png" "file://$SCRATCH/notes.png" >/dev/null
rw_wait_caption "Velumbra - first.png"
rw_answer_message
rw_expect "Picture1 shows the first of the dropped pictures" "$RW_PICTURE1" 5,5,10,10=$R 20,10,10,10=$W

# A web address: a message, and nothing changes.
rw_drop "https://example.org/picture.png" >/dev/null
rw_answer_message
[[ $(rw_caption) == "Velumbra - first.png" ]] || rw_fail "a web address changed the caption to \"$(rw_caption)\""
rw_expect "a web address leaves the picture" "$RW_PICTURE1" 5,5,10,10=$R

rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS"
rw_log passed
