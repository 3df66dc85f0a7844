#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Schritt für Schritt" in the real window: its rows read through the
# accessibility bus as a screen reader reads them, and choosing the AND of
# the last drag move shows the piece's black silhouette in Picture1; Esc
# brings the present back.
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
rw_key ctrl+t
STEPS=$(rw_wait_named "Velumbra - Schritt für Schritt")
ROWS="Raster operations of the last command"

rw_focus
rw_menu "Markieren"
rw_p1 8 8
rw_down 1
rw_p1_glide 8 8 24 20 6
rw_up 1
rw_p1_glide 24 20 16 14 3
rw_down 1
rw_p1_glide 16 14 56 44 4
rw_up 1
rw_expect "after the drag the block shows at its new place" "$RW_PICTURE1" 49,39,14,10=$C

if ! rows=$(rw_atspi items "Velumbra - Schritt für Schritt" "$ROWS" --wait "$RW_WAIT_MS" \
    --has "Picture1 ← PicScaleMask  at 48, 38, 16 × 12  AND: keeps a pixel only where the mask is black  [SRCAND 0x8800C6]" \
    --has "Picture1 ← PicScaleImage  at 48, 38, 16 × 12" --has "[SRCINVERT 0x660046]" \
    --has "Picture1 ← Picture1Copy  at 0, 0, 80 × 60" --has "[SRCCOPY 0xCC0020]" \
    --has "PicImage ← none  at 8, 8, 16 × 12  fill"); then
    rw_log "$rows"
    rw_fail "the rows of the drag do not read through the accessibility bus"
fi
# The row of the last AND, counted from the top.
index=$(printf '%s\n' "$rows" | grep -n "Picture1 ← PicScaleMask  at 48, 38" | tail -n1 | cut -d: -f1)
[[ -n $index ]] || rw_fail "no row for the last AND"

rw_focus "$STEPS"
rw_key Home
for ((i = 1; i < index; i++)); do
    rw_key Down
done
rw_expect "right after the AND the piece is a black silhouette in Picture1" "$RW_PICTURE1" \
    48,38,16,12=$K 8,8,16,12=$W 0,0,80,8=$W

rw_key Escape
rw_expect "Esc brings the present back" "$RW_PICTURE1" 49,39,14,10=$C 8,8,16,12=$W

rw_app_alive || rw_fail "the program ended"
rw_log passed
