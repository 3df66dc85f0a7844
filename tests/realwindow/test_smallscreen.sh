#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# At scale factor 2 on a 1024 x 768 screen the designed window (777 x 544
# at scale 1) cannot fit; it starts smaller, whole on the screen.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$SCRATCH/display" >"$SCRATCH/xvfb.log" 2>&1 &
XVFB_PID=$!
for ((i = 0; i < 200; i++)); do
    [[ -s $SCRATCH/display ]] && break
    sleep 0.05
done
[[ -s $SCRATCH/display ]] || rw_fail "Xvfb gave no display number"
DISPLAY=:$(head -n1 "$SCRATCH/display")
export DISPLAY

QT_SCALE_FACTOR=2 rw_start_app
deadline=$((SECONDS + RW_WAIT_MS / 1000))
found=
while [[ -z $found ]]; do
    rw_app_alive || rw_fail "the program ended before its window showed"
    for id in $(xdotool search --onlyvisible --name '^Velumbra$' 2>/dev/null || true); do
        # shellcheck disable=SC2034 # set by getwindowgeometry, read or not
        X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
        eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null || true)"
        ((WIDTH > 100 && HEIGHT > 100)) && found=$id
    done
    [[ -n $found ]] && break
    ((SECONDS < deadline)) || rw_fail "no Velumbra window appeared"
    sleep 0.1
done
rw_log "window at $X,$Y, $WIDTH x $HEIGHT"
((X >= 0 && Y >= 0 && X + WIDTH <= 1024 && Y + HEIGHT <= 768)) ||
    rw_fail "the window ($X,$Y, $WIDTH x $HEIGHT) reaches past the 1024 x 768 screen"
# Designed, it would be 1554 pixels wide at scale 2; it took what fits.
((WIDTH >= 800)) || rw_fail "the window is only $WIDTH pixels wide; the screen has room for more"

rw_app_alive || rw_fail "the program ended"
rw_log passed
