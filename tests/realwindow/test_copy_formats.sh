#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Kopieren" offers other programs only the two picture types the program
# makes in the background, image/png and image/bmp: for any other, Qt
# would make the file from the image on the interface thread while the
# client waits, and the window would stand still. A client asking for a
# type not on offer gets nothing, and the program goes on; the BMP asked
# twice is the same file, the size of the view.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
command -v xclip >/dev/null || rw_fail "xclip is not installed"

W=FFFFFF R=FF0000 B=0000FF
"$SHOTPIXELS" picture "$SCRATCH/fixture.png" 40 30 $W 4,4,12,10=$R 22,14,14,12=$B

rw_start_xvfb
rw_start_app "$SCRATCH/fixture.png"
rw_wait_window
rw_wait_caption "Velumbra - fixture.png"
rw_menu "Kopieren"

targets=$(timeout "$(rw_clipboard_limit)" xclip -o -selection clipboard -t TARGETS) ||
    rw_fail "xclip cannot list the clipboard's targets"
pictures=$(grep -E '^(image/.*|application/x-qt-image|PIXMAP|BITMAP)$' <<<"$targets" | sort | tr '\n' ' ')
[[ $pictures == "image/bmp image/png " ]] ||
    rw_fail "the picture types on offer are not image/png and image/bmp alone: $pictures"

for t in image/jpeg application/x-qt-image; do
    if timeout "$(rw_clipboard_limit)" xclip -o -selection clipboard -t "$t" >"$SCRATCH/other" 2>/dev/null &&
        [[ -s $SCRATCH/other ]]; then
        rw_fail "the clipboard served $t, which it does not offer"
    fi
done
rw_app_alive || rw_fail "the program ended after a request for a type not on offer"

for n in 1 2; do
    timeout "$(rw_clipboard_limit)" xclip -o -selection clipboard -t image/bmp >"$SCRATCH/copy$n.bmp" ||
        rw_fail "xclip cannot read image/bmp from the clipboard"
done
cmp -s "$SCRATCH/copy1.bmp" "$SCRATCH/copy2.bmp" || rw_fail "the BMP asked twice differs"
# A 40 x 30 BMP of 24 bits: 54 bytes of headers and 30 rows of 120 bytes.
[[ $(stat -c %s "$SCRATCH/copy1.bmp") -eq $((54 + 30 * 120)) ]] ||
    rw_fail "the BMP is $(stat -c %s "$SCRATCH/copy1.bmp") bytes, not a 40 x 30 picture's"

rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS after its window was closed"
rw_log passed
