#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The three pointers on Picture1 as the X server shows them under the real
# mouse: the arrow before the mark tool is chosen, the crosshair with it, the
# four-way move pointer over a marked or floating selection, and the arrow
# again once a drag ends, until the mouse moves.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF K=000000 C=2080C0
# 80 x 60, white, one block at (8, 8) of 16 x 12.
"$SHOTPIXELS" picture "$SCRATCH/block.png" 80 60 $W 8,8,16,12=$C

rw_start_xvfb
# The server's own pointer, shown where no window sets one.
ROOT=$(rw_pointer "the X server shows no pointer")

rw_start_app "$SCRATCH/block.png"
rw_wait_window
rw_wait_caption "Velumbra - block.png"
rw_expect "Picture1 shows the block" "$RW_PICTURE1" 8,8,16,12=$C 24,8,56,52=$W

# Once the program has answered the menu, it has set its window's pointer.
rw_sync
rw_p1 40 40
ARROW=$(rw_pointer "before Markieren Picture1 shows the program's own pointer" --not "$ROOT")
rw_focus
rw_sync_keys
rw_pointer "before Markieren the pointer stays the arrow over Picture1" --is "$ARROW" >/dev/null

rw_menu "Markieren"
rw_p1 40 40
CROSS=$(rw_pointer "after Markieren Picture1 shows a pointer other than the arrow" --not "$ARROW" --not "$ROOT")
rw_log "arrow $ARROW, crosshair $CROSS"

# Mark exactly the block: (8, 8)-(24, 20).
rw_p1 8 8
rw_down 1
rw_p1_glide 8 8 24 20 6
rw_pointer "while marking Picture1 shows the crosshair" --is "$CROSS" >/dev/null
rw_up 1
rw_expect "the marking shows a dotted frame around the block" "$RW_PICTURE1" 9,9,14,10=$C 24,8,1,13~=$K

rw_p1_glide 24 20 16 14 3
MOVE=$(rw_pointer "over the marked rectangle Picture1 shows a third pointer" \
    --not "$ARROW" --not "$CROSS" --not "$ROOT")
rw_log "move pointer $MOVE"
rw_p1 40 40
rw_pointer "off the marked rectangle the crosshair shows again" --is "$CROSS" >/dev/null

# The rectangle's bounds belong to it on all four sides. Each step changes
# the pointer, so a pointer left over from the step before never passes.
while read -r x y want; do
    rw_p1 "$x" "$y"
    case $want in
    move) rw_pointer "at ($x, $y) the move pointer shows" --is "$MOVE" >/dev/null ;;
    cross) rw_pointer "at ($x, $y) the crosshair shows" --is "$CROSS" >/dev/null ;;
    *) rw_fail "bad case $want" ;;
    esac
done <<'CASES'
8 8 move
7 8 cross
24 20 move
25 20 cross
24 8 move
24 7 cross
8 20 move
8 21 cross
16 14 move
CASES

# Grab the block, drag it by (40, 30) to (48, 38)-(64, 50) and let go with
# the mouse over it.
rw_down 1
rw_p1_glide 16 14 56 44 8
rw_pointer "while dragging Picture1 shows the move pointer" --is "$MOVE" >/dev/null
rw_up 1
rw_expect "the block moved" "$RW_PICTURE1" 49,39,14,10=$C
rw_pointer "after the drag ends the arrow shows over the selection" --is "$ARROW" >/dev/null
# Until the mouse moves: events handled, the mouse still, the arrow stays.
rw_sync_keys
rw_pointer "after the drag ends the arrow stays until the mouse moves" --is "$ARROW" >/dev/null

rw_p1 57 45
rw_pointer "over the floating selection the move pointer shows" --is "$MOVE" >/dev/null
rw_p1 74 6
rw_pointer "off the floating selection the crosshair shows" --is "$CROSS" >/dev/null

# A press off the selection drops it and switches the tool off: the arrow,
# wherever the mouse goes on Picture1.
rw_down 1
rw_up 1
rw_pointer "after the drop the arrow shows" --is "$ARROW" >/dev/null
rw_p1_glide 74 6 56 44 4
rw_sync_keys
rw_pointer "with the tool off the arrow shows over the dropped block" --is "$ARROW" >/dev/null

rw_app_alive || rw_fail "the program ended"
rw_log passed
