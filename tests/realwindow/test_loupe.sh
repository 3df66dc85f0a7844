#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The loupe in the real window: it opens beside the main window, magnifies
# the pixel under the mouse, and its probe text reads through the
# accessibility bus as a screen reader reads it; Space pins it, F3 steps to
# the near-white pixels, and marking and dragging in it act on Picture1.
# The panels carry their names and descriptions; "Nebeneinander" moves
# them apart and back.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_own_session_bus "$@"
rw_init "$@"

W=FFFFFF K=000000 C=2080C0 PALE=F0F8FF NEAR=FEFFFF MARK=FF00FF
# 40 x 30, white, a block at (4, 4) of 8 x 6, near-white pixels at (12, 7)
# and (30, 20).
"$SHOTPIXELS" picture "$SCRATCH/sprite.png" 40 30 $W 4,4,8,6=$C 12,7,1,1=$PALE 30,20,1,1=$NEAR

rw_start_xvfb
rw_start_a11y
rw_start_app "$SCRATCH/sprite.png"
rw_wait_window
rw_wait_caption "Velumbra - sprite.png"
rw_expect "Picture1 shows the picture" "$RW_PICTURE1" 4,4,8,6=$C 12,7,1,1=$PALE

rw_focus
rw_key ctrl+l
LOUPE=$(rw_wait_named "Velumbra - Lupe")
X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
eval "$(xdotool getwindowgeometry --shell "$LOUPE")"
LX=$X LY=$Y LW=$WIDTH LH=$HEIGHT
rw_log "loupe at $LX,$LY ${LW}x$LH, main window at $WIN_X,$WIN_Y ${WIN_W}x$WIN_H"
if ((LX < WIN_X + WIN_W && WIN_X < LX + LW && LY < WIN_Y + WIN_H && WIN_Y < LY + LH)); then
    rw_fail "the loupe covers the main window"
fi

# The view sits 8 pixels inside the loupe; at 8x the pixel under the mouse
# is cell (14, 14) of it. Screen position of a cell's top-left corner:
cell() { echo "$((LX + 8 + $1 * 8)),$((LY + 8 + $2 * 8))"; }
# Mouse at picture pixel X Y inside the view, while the view shows Picture1
# with its pixel (CX0, CY0) in the middle.
in_loupe() { rw_move_screen $((LX + 8 + ($1 - CX0 + 14) * 8 + 4)) $((LY + 8 + ($2 - CY0 + 14) * 8 + 4)); }

COUNTS="1,150 transparent pixels (95.8 %) · 2 near-white pixels stay opaque"
rw_p1 12 7
want=$'Picture1  x 12, y 7\nPicDatei  #F0F8FF  opaque\nPicMask  #000000  opaque\nPicImage  #F0F8FF  opaque\nPicture1  #F0F8FF  opaque\n(white FF FF FF AND PicMask 00 00 00) XOR PicImage F0 F8 FF = F0 F8 FF\ncovered: the mask is black here\nwhite AND PicMask, XOR PicImage: the cut-out on white\nnear white: stays opaque\n'"$COUNTS"
if ! got=$(rw_atspi text "Velumbra - Lupe" Probe --wait "$RW_WAIT_MS" --starts "Picture1  x 12, y 7"); then
    rw_log "$got"
    rw_fail "the probe does not read Picture1's pixel (12, 7) through the accessibility bus"
fi
[[ $got == "$want" ]] || { rw_log "probe reads:"$'\n'"$got"; rw_fail "the probe text is not as expected"; }

# The magnified pixels: the probed pale one in the middle (inside its
# outline), white beside it, the block to the left.
CX0=12 CY0=7
at=$(cell 14 14)
"$SHOTPIXELS" check --wait "$RW_WAIT_MS" --origin "$at" 3,3,2,2=$PALE 0,0,8,8~=E01010 >/dev/null ||
    rw_fail "the loupe does not show the probed pixel outlined"
at=$(cell 15 14)
"$SHOTPIXELS" check --origin "$at" 0,0,7,7=$W >/dev/null || rw_fail "the loupe does not show the white pixel beside it"
at=$(cell 10 14)
"$SHOTPIXELS" check --origin "$at" 0,0,7,7=$C 7,0,1,7!=$C >/dev/null ||
    rw_fail "the loupe does not show the block's pixel with the grid beside it"

# Space pins it: the mouse leaves, the probe stays.
rw_key space
rw_p1 35 25
rw_atspi text "Velumbra - Lupe" Probe --wait "$RW_WAIT_MS" --starts "Picture1  x 12, y 7" \
    --has "pinned (Space lets go)" >/dev/null ||
    rw_fail "the pinned loupe did not stay at (12, 7)"

# F3 steps to the next near-white pixel, and on round to the first again.
rw_key F3
rw_atspi text "Velumbra - Lupe" Probe --wait "$RW_WAIT_MS" --starts "Picture1  x 30, y 20" \
    --has "PicDatei  #FEFFFF  opaque" --has "near white: stays opaque" --has "$COUNTS" >/dev/null ||
    rw_fail "F3 did not move the loupe to the near-white pixel (30, 20)"
rw_key shift+F3
rw_atspi text "Velumbra - Lupe" Probe --wait "$RW_WAIT_MS" --starts "Picture1  x 12, y 7" >/dev/null ||
    rw_fail "Shift+F3 did not move the loupe back to (12, 7)"

# "Fast-Weiß hervorheben" marks the near-white pixel in the loupe only.
rw_key ctrl+h
at=$(cell 14 14)
"$SHOTPIXELS" check --wait "$RW_WAIT_MS" --origin "$at" 2,2,4,4~=$MARK 2,2,4,4~=$PALE >/dev/null ||
    rw_fail "the near-white pixel is not marked in the loupe"
rw_expect "the main window's panels stay as they are" "$RW_PICTURE1" 12,7,1,1=$PALE 0,0,40,4!=$MARK

# Working in the loupe: mark the block there, pixel for pixel.
rw_menu "Markieren"
in_loupe 4 4
rw_down 1
for p in "6 6" "9 8" "12 10"; do
    # shellcheck disable=SC2086
    in_loupe $p
done
rw_up 1
rw_expect "marking in the loupe marks the block on Picture1" "$RW_PICTURE1" 5,5,6,4=$C 4,10,9,1~=$K 12,4,1,7~=$K
rw_expect "the marked block is copied into PicScaleImage" "$RW_PICSCALEIMAGE" 0,0,8,6=$C "8,0,1,6!=$C"

# Over the marked block the loupe shows Picture1's move pointer.
in_loupe 8 7
IN_LOUPE=$(rw_pointer "no pointer over the loupe")
rw_p1 8 7
ON_P1=$(rw_pointer "no pointer over Picture1")
[[ $IN_LOUPE == "$ON_P1" ]] || rw_fail "the loupe shows pointer $IN_LOUPE over the block, Picture1 $ON_P1"

# Lift and drag it by (10, 5) in the loupe.
in_loupe 8 7
rw_down 1
for p in "11 9" "15 11" "18 12"; do
    # shellcheck disable=SC2086
    in_loupe $p
done
rw_up 1
rw_expect "dragging in the loupe moves the block on Picture1" "$RW_PICTURE1" 15,10,6,4=$C 4,4,8,5=$W
rw_expect "the lift leaves a hole in PicMask" "$RW_PICMASK" 4,4,8,5=$W 15,10,6,4=$W

# The panels say what they hold.
desc=$(rw_atspi describe "Velumbra - sprite.png" PicMask) || rw_fail "$desc"
[[ $desc == "image|PicMask|The mask: white where the picture is white (transparent), black elsewhere" ]] ||
    rw_fail "PicMask reads as \"$desc\""

# "Nebeneinander" moves the panels apart and back; the picture goes along.
rw_focus
rw_key ctrl+g
rw_expect "side by side, Picture1 sits first in the grid" "6,25" 15,10,6,4=$C 4,4,8,5=$W
rw_key ctrl+g
rw_expect "choosing it again puts Picture1 back" "$RW_PICTURE1" 15,10,6,4=$C 4,4,8,5=$W

# Choosing "Lupe" again hides it.
rw_key ctrl+l
rw_wait_named_gone "Velumbra - Lupe"

rw_app_alive || rw_fail "the program ended"
rw_log passed
