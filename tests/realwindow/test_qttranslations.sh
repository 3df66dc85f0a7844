#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Under a German locale Qt's own texts follow it: the file dialog's buttons
# read "Abbrechen", while the program's own menu and dialog title stay as
# they are.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

rw_start_xvfb
export LANG=de_DE.UTF-8 LANGUAGE=de LC_ALL=
rw_start_app
rw_wait_window
rw_find_text --font QMenuBar Datei "$(rw_menubar_block)" >/dev/null

rw_menu "Öffnen"
DIALOG=$(rw_wait_named "Velumbra - Open")
X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
eval "$(xdotool getwindowgeometry --shell "$DIALOG")"
rw_find_text "Abbrechen" "$X,$Y,$WIDTH,$HEIGHT" >/dev/null
rw_focus "$DIALOG"
rw_key Escape
rw_wait_named_gone "Velumbra - Open"

rw_app_alive || rw_fail "the program ended"
rw_log passed
