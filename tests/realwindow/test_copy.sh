#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Kopieren" puts the view on the X clipboard as an image that another
# program can paste: read from a separate X client, it has the view's size
# and pixels and is offered as an image only, never as text. Between copies
# the clipboard is emptied, so each read shows the copy just made.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"

W=FFFFFF K=000000 R=FF0000 B=0000FF N=FEFEFE
# The view's background is the palette's Base colour, white under Xvfb's
# default palette, as the screen check after "Alles Markieren" shows.
BASE=FFFFFF

# 40 x 30, white, a red and a blue block, one near-white pixel that is not
# the key colour and must come through as it is.
"$SHOTPIXELS" picture "$SCRATCH/fixture.png" 40 30 $W 4,4,12,10=$R 22,14,14,12=$B 30,4=$N
# What the view shows with (2, 2)-(18, 16) marked: part of the red block on
# the view's background.
"$SHOTPIXELS" picture "$SCRATCH/marked.png" 16 14 $BASE 2,2,12,10=$R
# The whole picture selected: its white parts show the view's background.
"$SHOTPIXELS" picture "$SCRATCH/all.png" 40 30 $BASE 4,4,12,10=$R 22,14,14,12=$B 30,4=$N

# offers_image_only WHAT OUTPUT: the read offers an image type and nothing
# another program would paste as text.
offers_image_only() {
    local formats f image=
    formats=$(sed -n 's/^formats//p' <<<"$2")
    for f in $formats; do
        case $f in
        image/png | image/bmp | application/x-qt-image) image=$f ;;
        text/* | UTF8_STRING | STRING | TEXT | COMPOUND_TEXT)
            rw_fail "$1: the clipboard offers text ($f) among:$formats" ;;
        esac
    done
    [[ -n $image ]] || rw_fail "$1: the clipboard offers no image type among:$formats"
}

# has_size WHAT OUTPUT WxH
has_size() {
    grep -q "^image $3 from " <<<"$2" || { rw_log "$2"; rw_fail "$1: the image is not $3"; }
}

# Kopieren through the keyboard: Alt+D opens "Datei" on "Öffnen"; two steps
# down is "Kopieren".
copy_by_keys() {
    rw_focus "$WIN"
    rw_key alt+d
    rw_find_text --font QMenu "Kopieren" "$(rw_popup_block)" >/dev/null
    rw_key Down Down Return
    rw_wait_text_gone --font QMenu "Alles Markieren" "$(rw_popup_block)"
}

rw_start_xvfb
# A server of its own: nobody has copied anything yet, and the helper says
# so rather than reading something.
rw_clipboard_none "a new X server's clipboard holds an image"

rw_start_app "$SCRATCH/fixture.png"
rw_wait_window
rw_wait_caption "Velumbra - fixture.png"
rw_expect "Picture2 shows the whole picture" "$RW_PICTURE2" 4,4,12,10=$R 22,14,14,12=$B 30,4=$N 0,0,40,4=$W
rw_clipboard_none "the clipboard holds an image before Kopieren"

# After opening, the view is the whole working picture.
copy_by_keys
out=$(rw_clipboard "after Kopieren the clipboard holds the whole picture" --equals "$SCRATCH/fixture.png" \
    4,4,12,10=$R 22,14,14,12=$B 30,4=$N 0,0,40,4=$W)
has_size "after Kopieren" "$out" 40x30
offers_image_only "after Kopieren" "$out"
rw_app_alive || rw_fail "the program ended after Kopieren"
rw_sync

# A marked part: the view holds only the selection, at its size.
rw_clipboard_empty
rw_menu "Markieren"
rw_p1 2 2
rw_down 1
rw_p1_glide 2 2 18 16 6
rw_up 1
rw_expect "Picture2 shows the marked part, at its size" "$RW_PICTURE2" 2,2,12,10=$R 0,0,16,2=$BASE 14,2,2,12=$BASE \
    "16,0,1,14!=$BASE" "0,14,16,1!=$BASE"
rw_menu "Kopieren"
out=$(rw_clipboard "after marking, Kopieren puts the marked part on the clipboard" --equals "$SCRATCH/marked.png")
has_size "after marking" "$out" 16x14
offers_image_only "after marking" "$out"
rw_app_alive || rw_fail "the program ended after Kopieren of a marked part"

# "Alles Markieren" drops that selection and selects the whole picture;
# the view draws it over its background, and that is what the copy holds.
# Picture1 now carries the frame along its top and left edges, which the
# copy must not.
rw_clipboard_empty
rw_menu "Alles Markieren"
rw_expect "after Alles Markieren Picture2 shows the picture over its background" "$RW_PICTURE2" \
    4,4,12,10=$R 22,14,14,12=$B 30,4=$N 0,0,40,4=$BASE 0,14,4,16=$BASE
rw_expect "after Alles Markieren Picture1 shows the frame" "$RW_PICTURE1" 0,0,40,1~=$K
copy_by_keys
out=$(rw_clipboard "after Alles Markieren, Kopieren puts the whole selection on the clipboard" \
    --equals "$SCRATCH/all.png" 4,4,12,10=$R 22,14,14,12=$B 30,4=$N 0,0,40,4=$BASE)
has_size "after Alles Markieren" "$out" 40x30
offers_image_only "after Alles Markieren" "$out"

# The program goes on answering after handing out its copies, and a read of
# the clipboard it owns answers again.
rw_app_alive || rw_fail "the program ended after Kopieren of the whole selection"
rw_sync
rw_clipboard "a second read gets the same image" --equals "$SCRATCH/all.png" >/dev/null

# Ending the program while it owns the clipboard ends it well.
rw_close_and_wait_exit
((APP_STATUS == 0)) || rw_fail "the program ended with status $APP_STATUS after its window was closed"
rw_log passed
