#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Marking, lifting, dragging and dropping with the real mouse: the block
# moves, drawn transparently, and leaves a white hole where it was.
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

rw_menu "Markieren"

# Mark from the block's top-left corner to just past its bottom-right one:
# the rectangle (8, 8)-(24, 20) holds exactly the block.
rw_p1 8 8
rw_down 1
rw_p1_glide 8 8 24 20 6
rw_up 1
# The dotted frame inverts every other pixel of its outline; on white that
# is black, and inside the outline nothing changes.
rw_expect "the marking shows a dotted frame around the block" "$RW_PICTURE1" \
    9,9,14,10=$C 8,20,17,1~=$K 24,8,1,13~=$K 8,20,17,1~=$W
rw_expect "the marked block is copied into PicScaleImage" "$RW_PICSCALEIMAGE" 0,0,16,12=$C "16,0,1,12!=$C"
rw_expect "and its mask into PicScaleMask" "$RW_PICSCALEMASK" 0,0,16,12=$K "16,0,1,12!=$K"

# Over the block, press, drag by (40, 30) in steps, release.
rw_p1_glide 24 20 16 14 3
rw_down 1
rw_p1_glide 16 14 56 44 8
rw_up 1

# The block at (48, 38) inside its frame; where it was, white.
rw_expect "after the drag the block shows at its new place" "$RW_PICTURE1" 49,39,14,10=$C
rw_expect "after the drag the old place is a white hole" "$RW_PICTURE1" 8,8,17,13=$W 0,0,80,8=$W
rw_expect "after the drag a frame surrounds the block at its new place" "$RW_PICTURE1" 48,50,17,1~=$K
rw_expect "the lift leaves a transparent hole in PicImage" "$RW_PICIMAGE" 0,0,80,60=$K
rw_expect "the lift leaves a transparent hole in PicMask" "$RW_PICMASK" 0,0,80,60=$W

# A press outside the selection drops it where it floats.
rw_p1_glide 56 44 74 6 4
rw_down 1
rw_up 1
rw_expect "after the drop the block is at its new place, frame gone" "$RW_PICTURE1" \
    48,38,16,12=$C 48,50,17,1=$W 64,38,1,13=$W 0,0,80,38=$W 0,38,48,22=$W
rw_expect "after the drop the old place stays a white hole" "$RW_PICTURE1" 8,8,17,13=$W
rw_expect "the drop stamps the block into PicImage" "$RW_PICIMAGE" 48,38,16,12=$C 0,0,80,38=$K 0,38,48,22=$K
rw_expect "the drop stamps the block into PicMask" "$RW_PICMASK" 48,38,16,12=$K 0,0,80,38=$W 0,38,48,22=$W
rw_expect "the view shows the whole picture again" "$RW_PICTURE2" 48,38,16,12=$C 8,8,16,12=$W

# The tool is off now: pressing and dragging marks nothing.
rw_p1 30 30
rw_down 1
rw_p1_glide 30 30 40 40 3
rw_up 1
rw_sync
rw_expect "with the tool off a drag draws no frame" "$RW_PICTURE1" 0,0,80,38=$W 0,38,48,22=$W 48,38,16,12=$C

rw_app_alive || rw_fail "the program ended"
rw_log passed
