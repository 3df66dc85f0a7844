#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Opening pictures: from the command line and through "Öffnen" and its file
# dialog. Every panel shows its raster at its place: the working picture on
# white, the mask, the cut-out image, the file as read, the view and the
# thumbnail.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF K=000000 R=FF0000 B=0000FF N=FEFEFE

# 40 x 30, white, a red and a blue block, one near-white pixel that is not
# the key colour and so must stay opaque.
"$SHOTPIXELS" picture "$SCRATCH/fixture.png" 40 30 $W 4,4,12,10=$R 22,14,14,12=$B 30,4=$N

# The white parts of that picture, as blocks.
WHITE_PARTS=(0,0,40,4 0,4,4,26 4,14,18,16 16,4,6,10 22,4,8,10 31,4,9,10 30,5,1,9 36,14,4,16 22,26,14,4)
# Every block of a picture in the given colours: white parts, red, blue,
# near-white pixel.
blocks() { # WHITE RED BLUE NEARWHITE
    local b
    for b in "${WHITE_PARTS[@]}"; do printf '%s=%s\n' "$b" "$1"; done
    printf '%s\n' "4,4,12,10=$2" "22,14,14,12=$3" "30,4=$4"
}
mapfile -t AS_READ < <(blocks $W $R $B $N)
mapfile -t MASK < <(blocks $W $K $K $K)
mapfile -t CUTOUT < <(blocks $K $R $B $N)
# The panel took the picture's size: the window background lies right of it
# and below it.
SIZED_40x30=("40,0,1,30!=$W" "0,30,40,1!=$W")

rw_start_xvfb
rw_start_app "$SCRATCH/fixture.png"
rw_wait_window
rw_wait_caption "Velumbra - fixture.png"

rw_expect "Picture1 shows the picture on white" "$RW_PICTURE1" "${AS_READ[@]}" "${SIZED_40x30[@]}"
rw_expect "PicMask is white where the picture is white, black elsewhere" "$RW_PICMASK" "${MASK[@]}" \
    "40,0,1,30!=$W" "0,30,40,1!=$W"
rw_expect "PicImage is black where the picture is white, the picture elsewhere" "$RW_PICIMAGE" "${CUTOUT[@]}" \
    "40,0,1,30!=$K" "0,30,40,1!=$K"
rw_expect "PicDatei shows the file as read" "$RW_PICDATEI" "${AS_READ[@]}"
rw_expect "Picture2 shows the whole picture" "$RW_PICTURE2" "${AS_READ[@]}"
# The thumbnail: 40 x 30 scaled to 32 wide, centred from y = 4, grey above.
rw_expect "the thumbnail shows the picture scaled" 248,8 "8,10=$R" "23,20=$B" "2,6=$W" "0,0,32,3=E0E0E0"

# "Öffnen", then Cancel: nothing changes.
rw_menu "Öffnen"
DIALOG=$(rw_wait_named "Velumbra - Open")
rw_focus "$DIALOG"
rw_key Escape
rw_wait_named_gone "Velumbra - Open"
[[ $(rw_caption) == "Velumbra - fixture.png" ]] || rw_fail "Cancel changed the caption to \"$(rw_caption)\""
rw_expect "Cancel leaves Picture1 as it was" "$RW_PICTURE1" "${AS_READ[@]}" "${SIZED_40x30[@]}"

# "Öffnen" again and a second picture typed into the dialog: smaller, with
# a green block.
G=00A000
"$SHOTPIXELS" picture "$SCRATCH/second picture.png" 50 20 $W 5,5,20,10=$G
rw_menu "Öffnen"
DIALOG=$(rw_wait_named "Velumbra - Open")
rw_focus "$DIALOG"
xdotool type --delay 5 "$SCRATCH/second picture.png"
rw_key Return
rw_wait_caption "Velumbra - second picture.png"

SECOND_WHITE=(0,0,50,5 0,5,5,15 25,5,25,15 5,15,20,5)
second() { # WHITE GREEN
    local b
    for b in "${SECOND_WHITE[@]}"; do printf '%s=%s\n' "$b" "$1"; done
    printf '%s\n' "5,5,20,10=$2"
}
mapfile -t SECOND_READ < <(second $W $G)
mapfile -t SECOND_MASK < <(second $W $K)
mapfile -t SECOND_CUTOUT < <(second $K $G)
rw_expect "Picture1 shows the second picture, at its size" "$RW_PICTURE1" "${SECOND_READ[@]}" \
    "50,0,1,20!=$W" "0,20,50,1!=$W"
rw_expect "PicMask follows the second picture" "$RW_PICMASK" "${SECOND_MASK[@]}" "0,20,50,1!=$W"
rw_expect "PicImage follows the second picture" "$RW_PICIMAGE" "${SECOND_CUTOUT[@]}" "0,20,50,1!=$K"
rw_expect "Picture2 shows the second picture" "$RW_PICTURE2" "${SECOND_READ[@]}"

rw_app_alive || rw_fail "the program ended"
rw_log passed
