#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Einfügen" of a PNG with alpha that another program (xclip) put on the
# clipboard: it floats framed where the mouse was, drags and drops like any
# piece, transparent where its alpha is below 128. The changed picture is
# then not lost: closing asks, Cancel keeps the window, and Save writes the
# picture to its own file before the program ends.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
for tool in xclip /usr/bin/python3; do
    command -v "$tool" >/dev/null || rw_fail "$tool is not installed"
done
# Debian's own Python, which python3-gi serves, whatever else is on PATH.
GTKPICTURE=(/usr/bin/python3 "$(dirname "$0")/gtkpicture.py")

W=FFFFFF K=000000 R=FF0000 B=0000FF
# 40 x 30, white, a red block at (20, 14).
"$SHOTPIXELS" picture "$SCRATCH/fixture.png" 40 30 $W 20,14,14,12=$R
# 10 x 8: its top row blue at alpha 100, then opaque blue on the left half
# and fully transparent green on the right.
"${GTKPICTURE[@]}" make "$SCRATCH/alpha.png"
# What the picture is after the drop at (20, 14): the blue over the red
# block, the rest of the piece transparent.
"$SHOTPIXELS" picture "$SCRATCH/dropped.png" 40 30 $W 20,14,14,12=$R 20,15,5,7=$B

rw_start_xvfb
rw_start_app "$SCRATCH/fixture.png"
rw_wait_window
rw_wait_caption "Velumbra - fixture.png"
rw_expect "Picture1 shows the picture" "$RW_PICTURE1" 20,14,14,12=$R 0,0,40,14=$W

rw_serve_png "$SCRATCH/alpha.png"

# The mouse over Picture1 at (5, 4), then Ctrl+V.
rw_focus "$WIN"
rw_p1 5 4
rw_key ctrl+v
# Opaque blue inside the frame on the left, the picture through the
# transparent right half; the dotted frame on the outline (5, 4)-(15, 12).
rw_expect "the pasted piece floats where the mouse was" "$RW_PICTURE1" \
    6,6,4,5=$B 11,6,4,5=$W 5,12,11,1~=$K 15,4,1,9~=$K 0,0,40,4=$W
rw_expect "PicScaleImage holds the piece's image" "$RW_PICSCALEIMAGE" 0,1,5,7=$B 5,0,5,8=$K 0,0,10,1=$K
rw_expect "PicScaleMask holds its mask: alpha below 128 is transparent" "$RW_PICSCALEMASK" \
    0,1,5,7=$K 5,0,5,8=$W 0,0,10,1=$W
rw_expect "the picture itself is not changed yet" "$RW_PICIMAGE" 20,14,14,12=$R 0,0,40,14=$K
rw_expect "the view shows the piece" "$RW_PICTURE2" 0,1,5,7=$B

# Grab it inside, drag it by (15, 10) onto the red block, let go.
rw_p1_glide 5 4 7 7 2
rw_down 1
rw_p1_glide 7 7 22 17 6
rw_up 1
rw_expect "the dragged piece shows over the red block" "$RW_PICTURE1" 21,16,3,5=$B 26,16,3,5=$R 6,6,4,5=$W

# A press outside drops it.
rw_p1_glide 22 17 2 28 4
rw_down 1
rw_up 1
rw_expect "after the drop Picture1 shows the piece stamped, no frame" "$RW_PICTURE1" \
    20,15,5,7=$B 25,14,9,12=$R 20,14,5,1=$R 0,0,40,14=$W 0,14,20,16=$W
rw_expect "the drop stamps the opaque part into PicImage" "$RW_PICIMAGE" 20,15,5,7=$B 25,14,9,12=$R 0,0,40,14=$K
rw_expect "and into PicMask" "$RW_PICMASK" 20,14,14,12=$K 0,0,40,14=$W

# Closing asks first; Escape is Cancel and keeps everything.
"$SHOTPIXELS" close "$WIN" || rw_fail "cannot ask the window to close"
box=$(rw_wait_named "Velumbra")
rw_focus "$box"
rw_key Escape
rw_wait_named_gone "Velumbra"
rw_app_alive || rw_fail "Cancel ended the program"
rw_expect "Cancel changes nothing" "$RW_PICTURE1" 20,15,5,7=$B 25,14,9,12=$R

# Beenden asks again; Return is Save, which writes the picture's own file
# (a PNG, a format Velumbra writes) without asking a name.
rw_focus "$WIN"
rw_key ctrl+q
box=$(rw_wait_named "Velumbra")
rw_focus "$box"
rw_key Return
deadline=$((SECONDS + RW_WAIT_MS / 1000))
while rw_app_alive; do
    ((SECONDS < deadline)) || rw_fail "the program still runs after Save"
    sleep 0.1
done
APP_STATUS=0
wait "$APP_PID" || APP_STATUS=$?
APP_PID=
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS after Save"
[[ -s $SCRATCH/fixture.png ]] || rw_fail "Save left no file"
out=$("${GTKPICTURE[@]}" opaque "$SCRATCH/fixture.png" "$SCRATCH/dropped.png") || rw_fail "the saved picture: $out"
rw_log passed
