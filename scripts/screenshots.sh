#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Makes the README's and the metadata's screenshots from the real program
# under an Xvfb of its own, driven by xdotool as a user drives it, on the
# sample picture drawn by samples/make_scene. Writes docs/screenshots/:
#
#   window.png       the window at work: a piece of the picture marked,
#                    lifted and moved, floating in its frame over the
#                    picture, with the mask, the cut-out and the piece's
#                    own panels
#   move-before.png  Picture1 with the house marked
#   move-after.png   Picture1 with the house moved right, over the tree
#   loupe.png        the loupe beside the moved roof: the pixels
#                    enlarged and the probe's arithmetic (only when the
#                    program has the loupe: "&Ansicht" > "Lupe", Ctrl+L)
#
# and those of docs/mask-technique.md:
#
#   opened.png       the whole window right after opening the sample
#   opened-mask.png, opened-cutout.png
#                    PicMask and PicImage then: the mask and the cut-out
#   lifted-copy.png, lifted-mask.png, lifted-cutout.png
#                    Picture1Copy, PicMask and PicImage once the house is
#                    lifted and moved: the transparent hole it left
#   piece-mask.png, piece-cutout.png
#                    PicScaleMask and PicScaleImage: the piece's own mask
#                    and cut-out
#   nearwhite.png    the loupe on a near-white window pane of the moved
#                    house, "Fast-Weiß hervorheben" on (only with the loupe)
#   steps.png        "Schritt für Schritt" after a drag of the floating
#                    house, the row of the last move's AND chosen
#   steps-and.png    Picture1 right after that AND: the house's black
#                    silhouette over the picture
#
# Run it again whenever the window changes, and commit what it writes.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The test suite runs this script on a build of its own to keep it working:
#   screenshots.sh --build-dir DIR --out DIR  uses that build as it is.
build=
out=$VELUMBRA_ROOT/docs/screenshots
while (($# > 0)); do
    case $1 in
    --build-dir) build=$2 ;;
    --out) out=$2 ;;
    *)
        say "usage: scripts/screenshots.sh [--build-dir DIR] [--out DIR]"
        exit 2
        ;;
    esac
    shift 2 || { say "$1 needs a value"; exit 2; }
done
if [[ -z $build ]]; then
    ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}"
    configure_and_build -DVELUMBRA_BUILD_TESTS=ON
    cmake --build "$VELUMBRA_BUILD" --target make_scene
    build=$VELUMBRA_BUILD
fi

mkdir -p "$out"
out=$(cd "$out" && pwd)
scratch=$build/screenshots
mkdir -p "$scratch"

# The real-window tests' library: Xvfb, the program, the mouse and keys.
# shellcheck source=../tests/realwindow/lib.sh
source "$VELUMBRA_ROOT/tests/realwindow/lib.sh"
rw_init "$build/app/velumbra" "$scratch"
# The program's own menus are German; Qt's buttons stay in English here.
export LANG=C.UTF-8 LANGUAGE=

"$build/samples/make_scene" "$SCRATCH/scene.png"

# shot NAME X,Y,W,H: the block of the screen, in screen pixels.
shot() {
    "$SHOTPIXELS" grab "$out/$1.png" "$2" || rw_fail "cannot grab $1"
    rw_log "wrote $out/$1.png"
}
window_block() { echo "$CX,$MENU_Y,$RW_CLIENT_W,$((RW_CLIENT_H + MENU_H))"; }
# panel_block X,Y W H: a panel at X,Y of the client area, W x H pixels.
panel_block() { echo "$((CX + ${1%,*})),$((CY + ${1#*,})),$2,$3"; }
picture1_block() { panel_block "$RW_PICTURE1" 160 120; }
# Picture1Copy's designed place, below Picture2.
readonly PICTURE1COPY=0,399
# The sample is 160 x 120, the marked house 60 x 68; the panels take the
# size of what they hold.
readonly PIECE_W=60 PIECE_H=68

rw_start_xvfb
rw_start_app "$SCRATCH/scene.png"
rw_wait_window
rw_wait_caption "Velumbra - scene.png"

# Just opened: the file, its mask and its cut-out, and the composite.
rw_sync
shot opened "$(window_block)"
shot opened-mask "$(panel_block "$RW_PICMASK" 160 120)"
shot opened-cutout "$(panel_block "$RW_PICIMAGE" 160 120)"

# Mark the house with its roof: "Markieren", then a drag on Picture1.
rw_menu "Markieren"
rw_p1 12 26
rw_down 1
rw_p1_glide 12 26 72 94 12
rw_up 1
rw_sync
rw_p1 140 110 # the pointer away from the frame
rw_sync
shot move-before "$(picture1_block)"

# Lift it and move it right, over the tree, where it floats in its frame.
rw_p1 40 60
rw_down 1
rw_p1_glide 40 60 100 54 15
rw_up 1
rw_p1 150 4
rw_sync
shot move-after "$(picture1_block)"
shot window "$(window_block)"
# The hole the lift left, and the piece's own rasters.
shot lifted-copy "$(panel_block "$PICTURE1COPY" 160 120)"
shot lifted-mask "$(panel_block "$RW_PICMASK" 160 120)"
shot lifted-cutout "$(panel_block "$RW_PICIMAGE" 160 120)"
shot piece-mask "$(panel_block "$RW_PICSCALEMASK" "$PIECE_W" "$PIECE_H")"
shot piece-cutout "$(panel_block "$RW_PICSCALEIMAGE" "$PIECE_W" "$PIECE_H")"

# "Schritt für Schritt" (Ctrl+T) records a drag of the floating house, out
# and back to where it floats, so that the loupe's shots below find it.
rw_focus
rw_key ctrl+t
steps=
for ((i = 0; i < 30; i++)); do
    steps=$(xdotool search --onlyvisible --name '^Velumbra - Schritt für Schritt$' 2>/dev/null | head -n1 || true)
    [[ -n $steps ]] && break
    sleep 0.1
done
if [[ -n $steps ]]; then
    rw_focus
    rw_p1 100 54
    rw_down 1
    rw_p1_glide 100 54 106 58 3
    rw_p1_glide 106 58 100 54 3
    rw_up 1
    rw_sync
    # The last move's rows end with its AND, its XOR, the view and the
    # thumbnail: from the last row, three up is the AND.
    rw_focus "$steps"
    # Held now: the main window's menu, which rw_sync opens, does nothing.
    rw_key End Up Up Up
    sleep 0.5
    shot steps-and "$(picture1_block)"
    X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
    eval "$(xdotool getwindowgeometry --shell "$steps")"
    shot steps "$X,$Y,$WIDTH,$HEIGHT"
    rw_key Escape
    rw_focus
    rw_key ctrl+t
    rw_sync
else
    rw_log "this program has no step-by-step window (Ctrl+T showed none); steps.png not made"
fi

# The loupe, where the program has it: Ctrl+L shows it beside the window.
rw_focus
rw_key ctrl+l
loupe=
for ((i = 0; i < 30; i++)); do
    loupe=$(xdotool search --onlyvisible --name '^Velumbra - Lupe$' 2>/dev/null | head -n1 || true)
    [[ -n $loupe ]] && break
    sleep 0.1
done
if [[ -n $loupe ]]; then
    # Beside the moved roof, where the piece is transparent and the blue
    # disc behind it shows through.
    rw_p1 118 30
    rw_sync_keys
    sleep 0.3
    X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
    eval "$(xdotool getwindowgeometry --shell "$loupe")"
    shot loupe "$X,$Y,$WIDTH,$HEIGHT"

    # The moved house's left pane, 0xFEFEFE: near white, so opaque, and
    # striped in the loupe once "Fast-Weiß hervorheben" is on.
    rw_key ctrl+h
    rw_p1 89 55
    rw_sync_keys
    sleep 0.3
    shot nearwhite "$X,$Y,$WIDTH,$HEIGHT"
else
    rw_log "this program has no loupe (Ctrl+L showed no \"Velumbra - Lupe\"); loupe.png not made"
fi

# The picture has changed, so closing the window would ask whether to keep
# it; the program is simply ended with the X server when the script exits.
rw_log done
