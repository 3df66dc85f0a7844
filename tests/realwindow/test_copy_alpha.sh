#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Kopieren" offers the view twice, and programs that are not ours read
# both: xclip lists the targets and reads each picture type on offer:
# image/png with alpha (the view's white pixels transparent and white),
# image/bmp and the other formats that keep every colour opaque and exactly
# as the view shows; a GTK program pasting the clipboard's image gets the
# alpha.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
for tool in xclip /usr/bin/python3; do
    command -v "$tool" >/dev/null || rw_fail "$tool is not installed"
done
# Debian's own Python, which python3-gi serves, whatever else is on PATH.
GTKPICTURE=(/usr/bin/python3 "$(dirname "$0")/gtkpicture.py")

W=FFFFFF R=FF0000 B=0000FF N=FEFEFE
# 40 x 30, white, a red and a blue block, one near-white pixel that is not
# the key colour and must stay opaque.
"$SHOTPIXELS" picture "$SCRATCH/fixture.png" 40 30 $W 4,4,12,10=$R 22,14,14,12=$B 30,4=$N
# The view with (2, 2)-(18, 16) marked: part of the red block on the view's
# background, white under Xvfb's default palette.
"$SHOTPIXELS" picture "$SCRATCH/marked.png" 16 14 $W 2,2,12,10=$R

# xclip_read TARGET OUT: the clipboard's TARGET as xclip reads it.
xclip_read() {
    timeout "$(rw_clipboard_limit)" xclip -o -selection clipboard -t "$1" >"$2" ||
        rw_fail "xclip cannot read $1 from the clipboard"
    [[ -s $2 ]] || rw_fail "xclip read nothing as $1"
}

# check_every_target WHAT REF W H TARGETS: xclip reads every picture type on
# offer. Those that keep every colour read back exactly as the view shows
# (opaque); the lossy and the one- or two-colour ones have its size where
# GdkPixbuf reads them (it reads no ICNS, WBMP or WebP).
check_every_target() {
    local what=$1 ref=$2 w=$3 h=$4 t file out
    for t in $5; do
        [[ $t == image/* ]] || continue
        file=$SCRATCH/target.${t#image/}
        xclip_read "$t" "$file"
        case $t in
        image/png) ;; # the one with alpha, checked below
        image/bmp | image/ppm | image/tif | image/tiff | image/xpm | image/ico | image/cur)
            out=$("${GTKPICTURE[@]}" opaque "$file" "$ref") || rw_fail "$what: $t: $out" ;;
        image/icns | image/wbmp | image/webp) ;;
        *) out=$("${GTKPICTURE[@]}" size "$file" "$w" "$h") || rw_fail "$what: $t: $out" ;;
        esac
    done
}

# check_copy WHAT REF W H: every outside reading of the clipboard matches REF.
check_copy() {
    local what=$1 ref=$2 targets out
    targets=$(timeout "$(rw_clipboard_limit)" xclip -o -selection clipboard -t TARGETS) ||
        rw_fail "$what: xclip cannot list the clipboard's targets"
    for t in image/png image/bmp; do
        grep -qx "$t" <<<"$targets" || rw_fail "$what: the clipboard does not offer $t among: $(tr '\n' ' ' <<<"$targets")"
    done
    check_every_target "$what" "$ref" "$3" "$4" "$targets"
    xclip_read image/png "$SCRATCH/copy.png"
    out=$("${GTKPICTURE[@]}" alpha "$SCRATCH/copy.png" "$ref") || rw_fail "$what: image/png: $out"
    xclip_read image/bmp "$SCRATCH/copy.bmp"
    out=$("${GTKPICTURE[@]}" opaque "$SCRATCH/copy.bmp" "$ref") || rw_fail "$what: image/bmp: $out"
    out=$(timeout "$(rw_clipboard_limit)" "${GTKPICTURE[@]}" clipboard "$ref") ||
        rw_fail "$what: the GTK program pasting the clipboard: $out"
    rw_log "$what: GTK pastes $out"
}

rw_start_xvfb
rw_start_app "$SCRATCH/fixture.png"
rw_wait_window
rw_wait_caption "Velumbra - fixture.png"
rw_expect "Picture2 shows the whole picture" "$RW_PICTURE2" 4,4,12,10=$R 22,14,14,12=$B 30,4=$N 0,0,40,4=$W

rw_menu "Kopieren"
check_copy "the whole picture" "$SCRATCH/fixture.png" 40 30

# A marked part: the view, and so both copies, hold only the selection.
rw_menu "Markieren"
rw_p1 2 2
rw_down 1
rw_p1_glide 2 2 18 16 6
rw_up 1
rw_expect "Picture2 shows the marked part" "$RW_PICTURE2" 2,2,12,10=$R 0,0,16,2=$W
rw_menu "Kopieren"
check_copy "the marked part" "$SCRATCH/marked.png" 16 14

rw_app_alive || rw_fail "the program ended after the clipboard was read"
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS after its window was closed"
rw_log passed
