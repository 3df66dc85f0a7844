#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Undo and redo with the real keyboard: a block moved with the mouse,
# nudged with the arrows, dropped with Return, taken back with Ctrl+Z and
# done again with Ctrl+Shift+Z, each checked on the screen.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF K=000000 C=2080C0
# 80 x 60, white, one block at (8, 8) of 16 x 12.
"$SHOTPIXELS" picture "$SCRATCH/block.png" 80 60 $W 8,8,16,12=$C

rw_start_xvfb
rw_start_app "$SCRATCH/block.png"
rw_wait_window
rw_wait_caption "Velumbra - block.png"
rw_expect "Picture1 shows the block" "$RW_PICTURE1" 8,8,16,12=$C 0,0,80,8=$W 24,8,56,52=$W
rw_focus

# "Markieren" by its shortcut, then mark the block with the mouse.
rw_key ctrl+m
rw_p1 8 8
rw_down 1
rw_p1_glide 8 8 24 20 6
rw_up 1
rw_expect "the marking shows a dotted frame around the block" "$RW_PICTURE1" 9,9,14,10=$C 8,20,17,1~=$K

# Drag it by (40, 30): the block floats at (48, 38).
rw_p1_glide 24 20 16 14 3
rw_down 1
rw_p1_glide 16 14 56 44 8
rw_up 1
rw_expect "after the drag the block floats at (48, 38)" "$RW_PICTURE1" 49,39,14,10=$C 8,8,17,13=$W

# Two to the right and one down, then ten more to the right: (60, 39).
rw_key Right Right Down shift+Right
rw_expect "the arrows move the floating block to (60, 39)" "$RW_PICTURE1" \
    61,40,14,10=$C 48,38,12,13=$W 8,8,17,13=$W 60,51,17,1~=$K

# Return drops it there; the tool goes off.
rw_key Return
rw_expect "Return drops the block at (60, 39), frame gone" "$RW_PICTURE1" \
    60,39,16,12=$C 60,51,17,1=$W 0,0,80,39=$W 0,39,60,21=$W
rw_expect "the drop stamps the block into PicImage" "$RW_PICIMAGE" 60,39,16,12=$C 0,0,80,39=$K 0,39,60,21=$K

# Ctrl+Z: the whole move goes, back to the marked block before the lift.
rw_key ctrl+z
rw_expect "Ctrl+Z puts the block back where it was marked, framed" "$RW_PICTURE1" \
    9,9,14,10=$C 8,20,17,1~=$K 30,30,50,30=$W
rw_expect "Ctrl+Z puts the block back into PicImage" "$RW_PICIMAGE" 8,8,16,12=$C 60,39,16,12=$K
rw_expect "and the view shows the marked block" "$RW_PICTURE2" 0,0,16,12=$C

# Ctrl+Shift+Z: the move again.
rw_key ctrl+shift+z
rw_expect "Ctrl+Shift+Z moves the block to (60, 39) again" "$RW_PICTURE1" \
    60,39,16,12=$C 8,8,17,13=$W 0,0,80,39=$W
rw_expect "Ctrl+Shift+Z stamps it into PicImage again" "$RW_PICIMAGE" 60,39,16,12=$C 8,8,16,12=$K
rw_expect "and the view shows the whole picture" "$RW_PICTURE2" 60,39,16,12=$C 8,8,16,12=$W

# Ctrl+Z and Ctrl+Y do the same.
rw_key ctrl+z
rw_expect "Ctrl+Z again" "$RW_PICIMAGE" 8,8,16,12=$C 60,39,16,12=$K
rw_key ctrl+y
rw_expect "Ctrl+Y redoes it too" "$RW_PICIMAGE" 60,39,16,12=$C 8,8,16,12=$K

rw_app_alive || rw_fail "the program ended"
rw_log passed
