#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Maske" in the real window: a sprite on magenta keyed on magenta from the
# keyboard, the composite white where the magenta was and the sprite as it
# is, then "Rückgängig" brings white back as the key. The settings live in
# the scratch directory, never in the user's.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
export XDG_CONFIG_HOME=$SCRATCH/config
rm -rf "$XDG_CONFIG_HOME"

M=FF00FF R=FF0000 W=FFFFFF
"$SHOTPIXELS" picture "$SCRATCH/sheet.png" 30 20 $M 5,5,10,10=$R

rw_start_xvfb
rw_start_app "$SCRATCH/sheet.png"
rw_wait_window
rw_wait_caption "Velumbra - sheet.png"
rw_expect "Picture1 shows the sheet keyed on white" "$RW_PICTURE1" "5,5,10,10=$R" "0,0,30,5=$M"

rw_move 400 300
rw_focus
# Maske, its first item Schlüsselfarbe, then Weiß, Magenta.
rw_key alt+m
rw_pause
rw_key Right
rw_pause
rw_key Down
rw_key Return
rw_expect "Picture1 shows the sheet keyed on magenta" "$RW_PICTURE1" "5,5,10,10=$R" "0,0,30,5=$W" "0,15,30,5=$W"

rw_key ctrl+z
rw_expect "Rückgängig brings the white key back" "$RW_PICTURE1" "5,5,10,10=$R" "0,0,30,5=$M"
grep -qx "key=#ffffff" "$XDG_CONFIG_HOME/velumbra/Velumbra.conf" 2>/dev/null ||
    rw_fail "the settings do not hold white as the key: $(cat "$XDG_CONFIG_HOME/velumbra/Velumbra.conf" 2>&1)"

rw_app_alive || rw_fail "the program ended"
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS"
rw_log passed
