#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Started by a file manager: Exec=velumbra %U hands over file:// URLs, with
# the file name's spaces and non-ASCII letters percent-escaped, and a name
# that is not UTF-8 as escaped bytes. The window opens the file the URL
# names; a second picture opens in a Velumbra of its own.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF R=FF0000
"$SHOTPIXELS" picture "$SCRATCH/a b ü.png" 30 20 $W 5,5,10,10=$R
"$SHOTPIXELS" picture "$SCRATCH/other.png" 30 20 $W

rw_start_xvfb
rw_start_app "file://$SCRATCH/a%20b%20%C3%BC.png" "$SCRATCH/other.png"
other=$(rw_wait_named "Velumbra - other.png")
grep -q "one picture at a time; $SCRATCH/other.png is not opened here but in a new window" "$SCRATCH/app.log" ||
    rw_fail "the picture opened in a new window is not named on stderr"
"$SHOTPIXELS" close "$other" || rw_fail "cannot close the second window"
rw_wait_named_gone "Velumbra - other.png"
rw_wait_window
rw_wait_caption "Velumbra - a b ü.png"
rw_expect "Picture1 shows the picture the URL names" "$RW_PICTURE1" "5,5,10,10=$R" "0,0,30,5=$W" \
    "30,0,1,20!=$W"

rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS"

# A name that is not UTF-8 travels escaped in the URL and opens by its
# exact bytes (the caption shows the byte as U+FFFD).
B=0000FF
"$SHOTPIXELS" picture "$SCRATCH/latin1.png" 30 20 $W 10,5,10,10=$B
mv "$SCRATCH/latin1.png" "$SCRATCH/gr"$'\xfc'"n.png"
rw_start_app "file://$SCRATCH/gr%FCn.png"
rw_wait_window
rw_wait_caption "Velumbra - gr�n.png"
rw_expect "Picture1 shows the picture whose name is not UTF-8" "$RW_PICTURE1" "10,5,10,10=$B" "0,0,10,20=$W"
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS"
rw_log passed
