#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Nothing lost to a kill: a moved block, the program killed with SIGKILL,
# and the next start offers the recovery copy and puts the window back as
# it was, pixel for pixel. SIGTERM then writes a last copy and ends
# cleanly; "Später" keeps it for another start.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF K=000000 C=2080C0
"$SHOTPIXELS" picture "$SCRATCH/block.png" 80 60 $W 8,8,16,12=$C
COPIES=$XDG_STATE_HOME/velumbra/recovery

# copies: how many recovery copies are there, temporary files left out.
copies() { find "$COPIES" -maxdepth 1 -name '*.vrec' 2>/dev/null | wc -l; }
# wait_copies N
wait_copies() {
    local deadline=$((SECONDS + RW_WAIT_MS / 1000 + 15))
    until (($(copies) == $1)) && [[ -z $(find "$COPIES" -maxdepth 1 -name '*.part' 2>/dev/null) ]]; do
        ((SECONDS < deadline)) || rw_fail "$(copies) recovery copies instead of $1"
        sleep 0.1
    done
}
# question: waits for the box that asks about a copy and prints its id.
question() {
    local deadline=$((SECONDS + RW_WAIT_MS / 1000)) id
    while :; do
        for id in $(xdotool search --onlyvisible --name '^Velumbra$' 2>/dev/null || true); do
            [[ $id != "$WIN" ]] && { echo "$id"; return; }
        done
        ((SECONDS < deadline)) || rw_fail "no question about the recovery copy appeared"
        sleep 0.1
    done
}
# answer KEY: reads the question and answers it with KEY.
answer() {
    local box X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
    box=$(question)
    eval "$(xdotool getwindowgeometry --shell "$box")"
    rw_find_text --font QLabel "Velumbra ended without saving" "$X,$Y,$WIDTH,$HEIGHT" >/dev/null
    rw_find_text --font QPushButton "Wiederherstellen" "$X,$Y,$WIDTH,$HEIGHT" >/dev/null
    rw_find_text --font QPushButton "Verwerfen" "$X,$Y,$WIDTH,$HEIGHT" >/dev/null
    rw_focus "$box"
    rw_key "$1"
}

rw_start_xvfb
rw_start_app "$SCRATCH/block.png"
rw_wait_window
rw_wait_caption "Velumbra - block.png"
rw_focus
(($(copies) == 0)) || rw_fail "a picture as opened has a recovery copy"

# The block marked, dragged by (40, 30) and dropped with Return.
rw_key ctrl+m
rw_p1 8 8
rw_down 1
rw_p1_glide 8 8 24 20 6
rw_up 1
rw_p1_glide 24 20 16 14 3
rw_down 1
rw_p1_glide 16 14 56 44 8
rw_up 1
rw_key Return
MOVED=(48,38,16,12=$C 0,0,80,38=$W 0,38,48,22=$W 8,8,16,12=$W)
rw_expect "the block lies at (48, 38)" "$RW_PICTURE1" "${MOVED[@]}"
rw_expect "PicImage holds it there" "$RW_PICIMAGE" 48,38,16,12=$C 8,8,16,12=$K
wait_copies 1

kill -KILL "$APP_PID"
wait "$APP_PID" 2>/dev/null || true
APP_PID=
((($(copies)) == 1)) || rw_fail "the kill took the recovery copy with it"

# The next start asks; Return answers "Wiederherstellen".
RW_KEEP_STATE=1 rw_start_app
rw_wait_window
answer Return
# Restored pictures are changed ones: the caption carries the mark.
rw_wait_caption "Velumbra - block.png*"
rw_expect "the restored Picture1 is the moved block's" "$RW_PICTURE1" "${MOVED[@]}"
rw_expect "the restored PicImage too" "$RW_PICIMAGE" 48,38,16,12=$C 8,8,16,12=$K
wait_copies 1

# SIGTERM: a last copy, and a clean end without a question.
kill -TERM "$APP_PID"
deadline=$((SECONDS + RW_WAIT_MS / 1000))
while rw_app_alive; do
    ((SECONDS < deadline)) || rw_fail "the program did not end on SIGTERM"
    sleep 0.1
done
APP_STATUS=0
wait "$APP_PID" || APP_STATUS=$?
APP_PID=
((APP_STATUS == 0)) || rw_fail "SIGTERM ended the program with status $APP_STATUS"
((($(copies)) == 1)) || rw_fail "SIGTERM left $(copies) recovery copies instead of one"

# Offered once more; Escape answers "Später", which keeps it.
RW_KEEP_STATE=1 rw_start_app
rw_wait_window
answer Escape
deadline=$((SECONDS + RW_WAIT_MS / 1000))
while (($(xdotool search --onlyvisible --name '^Velumbra$' 2>/dev/null | wc -l) > 1)); do
    ((SECONDS < deadline)) || rw_fail "the question stayed"
    sleep 0.1
done
[[ $(rw_caption) == "Velumbra" ]] || rw_fail "\"Später\" changed the caption to \"$(rw_caption)\""
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS"
((($(copies)) == 1)) || rw_fail "\"Später\" did not keep the recovery copy"

# The X server goes away right after a change, before any copy was due:
# the program ends, and the change is kept all the same.
rw_start_app "$SCRATCH/block.png"
rw_wait_window
rw_wait_caption "Velumbra - block.png"
rw_focus
rw_key ctrl+m
rw_p1 8 8
rw_down 1
rw_p1_glide 8 8 24 20 6
rw_up 1
rw_p1_glide 24 20 16 14 3
rw_down 1
rw_p1_glide 16 14 56 44 8
rw_up 1
rw_key Return
sync_point=$(copies)
kill -KILL "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=
deadline=$((SECONDS + RW_WAIT_MS / 1000))
while rw_app_alive; do
    ((SECONDS < deadline)) || rw_fail "the program still runs without its X server"
    sleep 0.1
done
wait "$APP_PID" 2>/dev/null || true
APP_PID=
rw_log "copies when the X server went: $sync_point"
((($(copies)) == 1)) || rw_fail "losing the X server lost the change ($(copies) copies)"
rw_log passed
