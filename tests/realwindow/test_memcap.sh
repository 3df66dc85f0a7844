#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A 64 MP picture in a window whose address space is capped at 2 GiB:
# "Alles Markieren" and a drag of the whole picture either move it or say
# that there is not enough memory, and the program lives on.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
# AddressSanitizer reserves terabytes of address space for its shadow
# memory at start, so no cap leaves it room; that build skips this test.
if grep -qa __asan_init "$VELUMBRA"; then
    rw_log "skipped: a program built with AddressSanitizer cannot start under an address-space cap"
    exit 77
fi

# 8192 x 8192, white, one block at (20, 20) of 40 x 30.
"$SHOTPIXELS" picture "$SCRATCH/huge.png" 8192 8192 FFFFFF 20,20,40,30=2080C0

CAP_KIB=$((2 * 1024 * 1024))
rw_start_xvfb
# As rw_start_app, under the cap.
rm -rf "$XDG_STATE_HOME/velumbra"
(cd "$SCRATCH" && ulimit -v "$CAP_KIB" && exec "$VELUMBRA" huge.png) >"$SCRATCH/app.log" 2>&1 &
APP_PID=$!
rw_wait_window
rw_wait_caption "Velumbra - huge.png"

rw_focus "$WIN"
rw_key ctrl+a
# Over the block, press, drag by (30, 20) in steps, release.
rw_p1 40 35
rw_down 1
rw_p1_glide 40 35 70 55 6
rw_up 1

# Either the picture changed (the caption's mark shows it) or a message box
# says why not.
deadline=$((SECONDS + RW_WAIT_MS / 1000))
outcome=
while [[ -z $outcome ]]; do
    rw_app_alive || rw_fail "the program ended under the cap (see $SCRATCH/app.log)"
    if xdotool search --onlyvisible --name '^Velumbra$' >/dev/null 2>&1; then
        outcome=message
    elif [[ $(rw_caption) == "Velumbra - huge.png*" ]]; then
        outcome=moved
    fi
    [[ -n $outcome ]] && break
    ((SECONDS < deadline)) || rw_fail "the drag neither moved the picture nor said why"
    sleep 0.2
done
rw_log "under a 2 GiB cap the whole-picture drag: $outcome"
rw_app_alive || rw_fail "the program ended under the cap"
