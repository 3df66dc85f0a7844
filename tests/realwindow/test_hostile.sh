#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Hostile files in the real window. A picture whose name is not valid UTF-8
# opens from the command line, named in the caption with replacement
# characters. Files the loader refuses, chosen in "Öffnen", each give one
# message that names the file and says why, and nothing in the window
# changes.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF R=FF0000
NAME="bild-"$'\xff\xfe'".png"
# The helper is a Qt program and would not keep those bytes: made under a
# plain name, then renamed.
"$SHOTPIXELS" picture "$SCRATCH/plain.png" 30 20 $W 5,5,10,10=$R
mv "$SCRATCH/plain.png" "$SCRATCH/$NAME"
PICTURE=("5,5,10,10=$R" "0,0,30,5=$W" "30,0,1,20!=$W")

# The hostile files, each with a phrase of the reason its message gives
# (logged here; the loader test checks the whole message).
printf 'P6 2 1 100\n\x10\x20\x30\x64\x65\x00' >"$SCRATCH/max.ppm"
printf '<?xml version="1.0"?>\n<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>\n' >"$SCRATCH/drawing.svg"
printf '#define s_width 16\n#define s_height 4\nstatic char s_bits[] = {\n 0xff, 0x00, 0x0f };\n' >"$SCRATCH/short.xbm"
# A 4 x 3 run-length BMP whose runs stop after a row and a half.
{
    printf 'BM\x4B\x00\x00\x00\x00\x00\x00\x00\x46\x00\x00\x00'
    printf '\x28\x00\x00\x00\x04\x00\x00\x00\x03\x00\x00\x00\x01\x00\x08\x00\x01\x00\x00\x00'
    printf '\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x04\x00\x00\x00\x00\x00\x00\x00'
    printf '\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\x00\x00\x00\x00'
    printf '\x04\x00\x00\x00\x04'
} >"$SCRATCH/cut.bmp"
CASES=(
    "max.ppm|maximum value 100"
    "drawing.svg|SVG pictures are not supported"
    "short.xbm|values its size needs"
    "cut.bmp|ends early"
)

rw_start_xvfb
rw_start_app "$SCRATCH/$NAME"
rw_wait_window
rw_wait_caption "Velumbra - bild-"$'\uFFFD\uFFFD'".png"
rw_expect "Picture1 shows the picture whose name is not UTF-8" "$RW_PICTURE1" "${PICTURE[@]}"

for c in "${CASES[@]}"; do
    file=${c%%|*} why=${c#*|}
    rw_menu "Öffnen"
    DIALOG=$(rw_wait_named "Velumbra - Open")
    rw_focus "$DIALOG"
    xdotool type --delay 5 "$SCRATCH/$file"
    rw_key Return
    BOX=$(rw_wait_named "Velumbra")
    X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
    eval "$(xdotool getwindowgeometry --shell "$BOX")"
    block="$X,$Y,$WIDTH,$HEIGHT"
    # The message's first words; what follows sits at fractions of a pixel
    # that a rendered template does not match, and the loader test reads
    # the whole text.
    rw_find_text --font QLabel "Cannot open" "$block" >/dev/null
    count=$(xdotool search --onlyvisible --name '^Velumbra$' 2>/dev/null | wc -l)
    ((count == 1)) || rw_fail "$file: $count messages instead of one"
    rw_focus "$BOX"
    rw_key Return
    rw_wait_named_gone "Velumbra"
    [[ $(rw_caption) == "Velumbra - bild-"$'\uFFFD\uFFFD'".png" ]] || rw_fail "$file changed the caption to \"$(rw_caption)\""
    rw_expect "$file leaves Picture1 as it was" "$RW_PICTURE1" "${PICTURE[@]}"
    rw_log "$file: refused, $why"
done

rw_app_alive || rw_fail "the program ended"
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS"
rw_log passed
