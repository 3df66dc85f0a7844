#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Kopieren" of a 16 MP picture: the PNG with alpha is made beside the
# window, and a GTK program that pastes at once, while it may still be
# made, gets the whole view with its white transparent. A second copy over
# the first, and a paste of that, give the same; so does a copy after
# another program took the clipboard over while the PNG was being made.
# The window stays throughout.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
command -v xclip >/dev/null || rw_fail "xclip is not installed"
/usr/bin/python3 -c "import PIL" 2>/dev/null || rw_fail "python3-pil is not installed"
# Debian's own Python, which python3-gi serves, whatever else is on PATH.
GTKPICTURE=(/usr/bin/python3 "$(dirname "$0")/gtkpicture.py")

W=FFFFFF R=FF0000 B=0000FF N=FEFEFE
"$SHOTPIXELS" picture "$SCRATCH/large.png" 4096 4096 $W 100,100,2000,1500=$R 2500,2000,1200,1800=$B 4000,10=$N

# paste_and_check WHAT: the GTK program pastes the clipboard's image.
paste_and_check() {
    local out
    out=$(timeout "$(rw_clipboard_limit)" "${GTKPICTURE[@]}" clipboardlarge "$SCRATCH/large.png") ||
        rw_fail "$1: the GTK program pasting the clipboard: $out"
    rw_log "$1: GTK pastes $out"
}

rw_start_xvfb
rw_start_app "$SCRATCH/large.png"
rw_wait_window
rw_wait_caption "Velumbra - large.png"

rw_menu "Kopieren"
paste_and_check "the first copy"
rw_menu "Kopieren"
rw_menu "Kopieren"
paste_and_check "a copy over a copy"

# Another program takes the clipboard at once after a copy; xclip serves
# its text until it loses the clipboard to the next copy, and then ends.
rw_menu "Kopieren"
echo "another program's text" | xclip -selection clipboard -i &
XCLIP_PID=$!
for _ in $(seq 1 100); do
    [[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "another program's text" ]] && break
    sleep 0.1
done
[[ $(timeout 5 xclip -o -selection clipboard 2>/dev/null) == "another program's text" ]] ||
    rw_fail "xclip did not take the clipboard"
rw_app_alive || rw_fail "the program ended when another program took the clipboard"
rw_menu "Kopieren"
paste_and_check "a copy after another program's"
kill "$XCLIP_PID" 2>/dev/null || true # ended already, having lost the clipboard
wait "$XCLIP_PID" 2>/dev/null || true

rw_app_alive || rw_fail "the program ended after the clipboard was read"
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS after its window was closed"
rw_log passed
