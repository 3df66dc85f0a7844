#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A marking dragged past the edge of the visible part of a large picture
# scrolls the view until the picture's right edge shows.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF B=2040C0
# 1600 x 600: white, its right 300 pixels blue; at first only white shows.
"$SHOTPIXELS" picture "$SCRATCH/wide.png" 1600 600 $W 1300,0,300,600=$B

rw_start_xvfb
rw_start_app "$SCRATCH/wide.png"
rw_wait_window
rw_wait_caption "Velumbra - wide.png"
rw_expect "the view starts at the picture's left part" 0,0 500,120,200,80=$W

rw_menu "Markieren"
rw_p1 20 20
rw_down 1
rw_p1_glide 20 20 300 300 4
# Out past the window's right edge, and held there.
rw_move $((RW_CLIENT_W + 60)) 300
rw_expect "the view scrolled to the picture's right part" 0,0 500,120,200,80=$B
rw_up 1
rw_sync
# The picture's edge is where the view stopped: the last column of the
# picture shows, and the view holds still.
rw_expect "the view stays at the picture's edge" 0,0 500,120,200,80=$B

rw_app_alive || rw_fail "the program ended"
rw_log passed
