#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Einfügen" from a program that announces its picture in pieces and then
# sends none: after the wait one message says why, and nothing changed.
# From one that sends a byte a second, the window goes on meanwhile (its
# status bar says the paste is on its way, its keys work), and a copy
# gives the paste up: no message comes of it, and the clipboard holds the
# copy.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
command -v xclip >/dev/null || rw_fail "xclip is not installed"
OWNER=$(dirname "$VELUMBRA")/xselectionreader
[[ -x $OWNER ]] || rw_fail "no stalling owner at $OWNER"

W=FFFFFF R=FF0000
"$SHOTPIXELS" picture "$SCRATCH/fixture.png" 40 30 $W 20,14,14,12=$R
PICTURE=(20,14,14,12=$R 2,2,10,10=$W)

rw_start_xvfb
rw_start_app "$SCRATCH/fixture.png"
rw_wait_window
rw_wait_caption "Velumbra - fixture.png"

# own_clipboard NAME: an owner of the reader test's own serves the clipboard.
own_clipboard() {
    "$OWNER" --gtest_also_run_disabled_tests --gtest_filter="XSelectionOwner.DISABLED_$1" \
        >"$SCRATCH/owner-$1.log" 2>&1 &
    RW_HELPER_PIDS+=($!)
    OWNER_PID=$!
    rw_wait_offered "the owner $1"
}

X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
eval "$(xdotool getwindowgeometry --shell "$WIN")"
window_block="$X,$Y,$WIDTH,$HEIGHT"
messages() { xdotool search --onlyvisible --name '^Velumbra$' 2>/dev/null | wc -l; }

# An owner that stops sending: one message once the wait is over.
own_clipboard StallsUntilEnded
rw_focus "$WIN"
rw_key ctrl+v
BOX=$(rw_wait_named "Velumbra")
eval "$(xdotool getwindowgeometry --shell "$BOX")"
rw_find_text --font QLabel "Cannot paste" "$X,$Y,$WIDTH,$HEIGHT" >/dev/null
(($(messages) == 1)) || rw_fail "$(messages) messages instead of one"
rw_focus "$BOX"
rw_key Return
rw_wait_named_gone "Velumbra"
rw_expect "the failed paste leaves the picture as it was" "$RW_PICTURE1" "${PICTURE[@]}"
rw_wait_text_gone --font QStatusBar "Pasting the picture" "$window_block"

rw_stop "$OWNER_PID"

# An owner that sends a byte a second: while the paste is on its way the
# status bar says so, and "Alles Markieren" by its key frames the picture
# (its white corner inverted); "Kopieren" then gives the paste up.
own_clipboard TricklesUntilEnded
rw_focus "$WIN"
rw_key ctrl+v
rw_find_text --font QStatusBar "Pasting the picture" "$window_block" >/dev/null
rw_key ctrl+a
rw_expect "\"Alles Markieren\" while the paste is on its way" "$RW_PICTURE1" 0,0,1,1=000000
(($(messages) == 0)) || rw_fail "a message came while the paste was on its way"
rw_menu "Kopieren"
rw_clipboard "the copy while a paste waited" >/dev/null
# Longer than the paste would have waited: no message comes.
sleep 6
(($(messages) == 0)) || rw_fail "a message came of the paste given up"
rw_expect "the picture is as it was" "$RW_PICTURE1" "${PICTURE[@]}"
rw_app_alive || rw_fail "the program ended"
rw_close_and_wait_exit
rw_log passed
