#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Marking and moving with the keyboard alone: the cross-hair walks to the
# block, Space and the arrows mark it, Return ends the marking; the arrows
# then move the piece and Return lays it down. A screen reader reads where
# the cross-hair stands.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_own_session_bus "$@"
rw_init "$@"

W=FFFFFF K=000000 C=2080C0
# 80 x 60, white, one block at (8, 8) of 16 x 12.
"$SHOTPIXELS" picture "$SCRATCH/block.png" 80 60 $W 8,8,16,12=$C

rw_start_xvfb
rw_start_a11y
rw_start_app "$SCRATCH/block.png"
rw_wait_window
rw_wait_caption "Velumbra - block.png"
rw_expect "Picture1 shows the block" "$RW_PICTURE1" 8,8,16,12=$C
rw_focus

rw_key ctrl+m # "Markieren"
rw_key Right Right Right Right Right Right Right Right shift+Down
described=$(rw_atspi describe "Velumbra - block.png" "Marking cursor") || rw_fail "no marking cursor: $described"
[[ $described == *"|x 8, y 8" ]] || rw_fail "the cursor reads \"$described\", expected x 8, y 8"

rw_key space shift+Right shift+Right Down Down Down Down Down Down Down Down Down Down Down Down
described=$(rw_atspi describe "Velumbra - block.png" "Marking cursor") || rw_fail "$described"
[[ $described == *"|marking from x 8, y 8 to x 24, y 20" ]] || rw_fail "the cursor reads \"$described\""
rw_key Return
rw_expect "the marking shows a dotted frame around the block" "$RW_PICTURE1" \
    9,9,14,10=$C 8,20,17,1~=$K 24,8,1,13~=$K
rw_expect "the marked block is copied into PicScaleImage" "$RW_PICSCALEIMAGE" 0,0,16,12=$C "16,0,1,12!=$C"

# Ten pixels a Shift+arrow: by (40, 30), then laid down.
rw_key shift+Right shift+Right shift+Right shift+Right shift+Down shift+Down shift+Down
rw_expect "the piece moved by the keys" "$RW_PICTURE1" 49,39,14,10=$C 8,8,17,13=$W
rw_key Return
rw_expect "laid down where it floats, the frame gone" "$RW_PICTURE1" \
    48,38,16,12=$C 48,50,17,1=$W 64,38,1,13=$W 0,0,80,38=$W 0,38,48,22=$W
rw_expect "the drop stamps the block into PicImage" "$RW_PICIMAGE" 48,38,16,12=$C

rw_app_alive || rw_fail "the program ended"
rw_log passed
