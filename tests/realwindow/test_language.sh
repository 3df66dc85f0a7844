#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Under a German locale the program's messages are German, while its menu,
# caption and open dialog read as they were designed.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

rw_start_xvfb
export LANG=de_DE.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES=
rw_start_app "fehlt.png"
rw_wait_window
# The message is the other window of that name.
BOX=
deadline=$((SECONDS + RW_WAIT_MS / 1000))
while [[ -z $BOX ]]; do
    for id in $(xdotool search --onlyvisible --name '^Velumbra$' 2>/dev/null || true); do
        [[ $id == "$WIN" ]] || BOX=$id
    done
    [[ -n $BOX ]] && break
    ((SECONDS < deadline)) || rw_fail "no message about the missing file"
    sleep 0.1
done
X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
eval "$(xdotool getwindowgeometry --shell "$BOX")"
# The message's first words (the loader test reads the whole text).
rw_find_text --font QLabel "„fehlt.png“ kann nicht" "$X,$Y,$WIDTH,$HEIGHT" >/dev/null
rw_focus "$BOX"
rw_key Return
while xdotool search --onlyvisible --name '^Velumbra$' 2>/dev/null | grep -qx "$BOX"; do
    ((SECONDS < deadline)) || rw_fail "the message stays"
    sleep 0.1
done
[[ $(rw_caption) == "Velumbra" ]] || rw_fail "the caption is \"$(rw_caption)\""
rw_find_text --font QMenuBar Datei "$(rw_menubar_block)" >/dev/null

rw_menu "Öffnen"
DIALOG=$(rw_wait_named "Velumbra - Open")
rw_focus "$DIALOG"
rw_key Escape
rw_wait_named_gone "Velumbra - Open"

rw_app_alive || rw_fail "the program ended"
rw_log passed
