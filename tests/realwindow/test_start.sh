#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Starting without a picture: the window, its caption, its menu and every
# panel at its designed place in its designed colour.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

rw_start_xvfb
rw_start_app
rw_wait_window

[[ $(rw_caption) == "Velumbra" ]] || rw_fail "caption is \"$(rw_caption)\", expected \"Velumbra\""

# Centred across the screen, a third of the free height above the window
# (computed in twips, so allow a pixel of rounding).
screen=$(xdotool getdisplaygeometry)
read -r SCREEN_W SCREEN_H <<<"$screen"
want_x=$(((SCREEN_W - WIN_W) / 2)) want_y=$(((SCREEN_H - WIN_H) / 3))
if ((WIN_X < want_x - 1 || WIN_X > want_x + 1 || WIN_Y < want_y - 1 || WIN_Y > want_y + 1)); then
    rw_fail "window at $WIN_X,$WIN_Y; centred with a third above is $want_x,$want_y"
fi

# The window background is not white or black, so one pixel outside each edge
# of a panel tells that the panel ends there.
WHITE=FFFFFF
BLACK=000000
panel_at() { # WHAT X,Y W H COLOUR
    local what=$1 at=$2 w=$3 h=$4 c=$5
    rw_expect "$what fills its place" "$at" "0,0,$w,$h=$c"
    rw_expect "$what ends where it should" "$at" \
        "-1,0,1,$h!=$c" "$w,0,1,$h!=$c" "0,-1,$w,1!=$c" "0,$h,$w,1!=$c"
}
panel_at "Picture1 (white)" "$RW_PICTURE1" 171 147 $WHITE
panel_at "PicImage (black)" "$RW_PICIMAGE" 146 137 $BLACK
panel_at "PicMask (white)" "$RW_PICMASK" 131 134 $WHITE
panel_at "PicScaleImage (black)" "$RW_PICSCALEIMAGE" 149 143 $BLACK
panel_at "PicScaleMask (white)" "$RW_PICSCALEMASK" 128 122 $WHITE

# The menu bar carries "Datei"; Alt+D opens it with the four items in order.
rw_find_text --font QMenuBar Datei "$(rw_menubar_block)" >/dev/null
rw_move 400 300
rw_focus
rw_key alt+d
prev=-1
for item in "Öffnen" "Markieren" "Kopieren" "Alles Markieren"; do
    # "Alles Markieren" contains "Markieren"; the first place is the item's own.
    at=$(rw_find_text --font QMenu "$item" "$(rw_popup_block)")
    read -r _ y _ _ <<<"$at"
    ((y > prev)) || rw_fail "\"$item\" is not below the item before it"
    prev=$y
done
rw_key Escape
rw_wait_text_gone --font QMenu "Alles Markieren" "$(rw_popup_block)"

# The panels are back as they were once the menu closed.
rw_expect "Picture1 shows again after the menu closed" "$RW_PICTURE1" "0,0,171,147=$WHITE"

rw_app_alive || rw_fail "the program ended"

# Closing the window ends the program, and ends it well.
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS after its window was closed"
rw_log passed
