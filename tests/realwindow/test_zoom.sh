#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The zoom with the real keyboard and wheel: Ctrl+= and Ctrl+wheel step it,
# the status bar tells it to a screen reader, and Ctrl+0 brings back the
# window exactly as designed, Picture1's pixels at their places.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_own_session_bus "$@"
rw_init "$@"

W=FFFFFF C=2080C0
"$SHOTPIXELS" picture "$SCRATCH/block.png" 80 60 $W 8,8,16,12=$C

rw_start_xvfb
rw_start_a11y
rw_start_app "$SCRATCH/block.png"
rw_wait_window
rw_wait_caption "Velumbra - block.png"
rw_expect "Picture1 shows the block" "$RW_PICTURE1" 8,8,16,12=$C 0,0,80,8=$W
rw_focus

zoom_reads() { # TEXT
    local deadline=$((SECONDS + RW_WAIT_MS / 1000)) got
    while :; do
        got=$(rw_atspi describe "Velumbra - block.png" "Zoom level" || true)
        [[ $got == *"|$1" ]] && return 0
        ((SECONDS < deadline)) || rw_fail "the zoom reads \"$got\", expected \"$1\""
        sleep 0.2
    done
}

rw_key ctrl+equal
zoom_reads "Zoom 200 %"
rw_key ctrl+plus
zoom_reads "Zoom 300 %"

# Ctrl+wheel over Picture1, now first of the panels side by side at the
# top left: one notch, one step.
rw_move 100 100
xdotool keydown ctrl click 4 keyup ctrl
zoom_reads "Zoom 400 %"
# Back to one: the panels go back to their designed places.
xdotool keydown ctrl click 5 click 5 click 5 keyup ctrl
zoom_reads "Zoom 100 %"
rw_key ctrl+minus
zoom_reads "Zoom 50 %"

rw_key ctrl+0
rw_expect "at one, Picture1 is back at its designed place, pixel for pixel" "$RW_PICTURE1" \
    8,8,16,12=$C 0,0,80,8=$W 24,8,56,52=$W 0,8,8,52=$W
# shellcheck disable=SC2034 # set by getwindowgeometry, read or not
X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
eval "$(xdotool getwindowgeometry --shell "$WIN")"
((WIDTH == WIN_W && HEIGHT == WIN_H)) || rw_fail "the window is $WIDTH x $HEIGHT, was $WIN_W x $WIN_H"

rw_app_alive || rw_fail "the program ended"
rw_log passed
