# SPDX-License-Identifier: MIT
# shellcheck shell=bash disable=SC2034
# Sourced by the real-window tests: an X server of their own, the program
# started as a user starts it, the mouse and keyboard through xdotool, and
# checks of what the screen shows and the clipboard holds.
#
# Coordinates handed to rw_* are client pixels of the window (below the
# menu bar) unless a function says otherwise.

set -euo pipefail
# The program's English texts, whatever the machine's locale; a test of
# the German catalogue sets its own after this.
export LANG=C.UTF-8
unset LANGUAGE LC_ALL LC_MESSAGES

# The window's designed client area in pixels.
readonly RW_CLIENT_W=777
readonly RW_CLIENT_H=525
# Where the panels sit in the client area.
readonly RW_PICTURE1=3,48
readonly RW_PICTURE2=3,225
readonly RW_PICIMAGE=342,57
readonly RW_PICMASK=585,15
readonly RW_PICSCALEIMAGE=339,273
readonly RW_PICSCALEMASK=591,228
readonly RW_PICDATEI=597,414

# How long to wait for the program to answer, in milliseconds.
RW_WAIT_MS=${RW_WAIT_MS:-15000}

XVFB_PID=
APP_PID=
WIN=
CX=0 CY=0 MENU_Y=0 MENU_H=0
WIN_X=0 WIN_Y=0 WIN_W=0 WIN_H=0

rw_log() { printf '%s: %s\n' "${RW_NAME:-realwindow}" "$*" >&2; }

# rw_init VELUMBRA SCRATCH
rw_init() {
    [[ $# -eq 2 ]] || { echo "usage: $0 <velumbra> <scratch-dir>" >&2; exit 2; }
    RW_NAME=$(basename "$0" .sh)
    VELUMBRA=$(readlink -f "$1")
    mkdir -p "$2"
    SCRATCH=$(readlink -f "$2")
    SHOTPIXELS=${SHOTPIXELS:-$(dirname "$VELUMBRA")/shotpixels}
    [[ -x $VELUMBRA ]] || { rw_log "no program at $VELUMBRA"; exit 1; }
    [[ -x $SHOTPIXELS ]] || { rw_log "no helper at $SHOTPIXELS"; exit 1; }
    for tool in Xvfb xdotool; do
        command -v "$tool" >/dev/null || { rw_log "$tool is not installed"; exit 1; }
    done
    rm -f "$SCRATCH"/*.png "$SCRATCH"/*.log "$SCRATCH/display"
    export XDG_RUNTIME_DIR=$SCRATCH/runtime
    # Recovery copies go to the test's own state folder.
    export XDG_STATE_HOME=$SCRATCH/state
    mkdir -p "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset WAYLAND_DISPLAY
    export QT_QPA_PLATFORM=xcb
    trap rw_cleanup EXIT
    trap 'exit 1' INT TERM HUP
}

rw_stop() { # PID: asks it to end, then insists
    local pid=$1 i
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

# Helper processes a test started (a clipboard owner, say), ended with the
# program.
RW_HELPER_PIDS=()

rw_cleanup() {
    local rc=$? pid
    for pid in "${RW_HELPER_PIDS[@]}"; do
        rw_stop "$pid"
    done
    rw_stop "$APP_PID"
    APP_PID=
    rw_stop "$XVFB_PID"
    XVFB_PID=
    exit "$rc"
}

# Keeps a screenshot and the program's output, then fails the test.
rw_fail() {
    rw_log "FAIL: $*"
    if [[ -n $XVFB_PID ]] && "$SHOTPIXELS" grab "$SCRATCH/failure.png" 2>/dev/null; then
        rw_log "screen at the failure: $SCRATCH/failure.png"
    fi
    if [[ -s $SCRATCH/app.log ]]; then
        rw_log "program output:"
        sed 's/^/    /' "$SCRATCH/app.log" >&2
    fi
    exit 1
}

rw_start_xvfb() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
        3>"$SCRATCH/display" >"$SCRATCH/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for ((i = 0; i < 200; i++)); do
        [[ -s $SCRATCH/display ]] && break
        kill -0 "$XVFB_PID" 2>/dev/null || { cat "$SCRATCH/xvfb.log" >&2; rw_fail "Xvfb did not start"; }
        sleep 0.05
    done
    [[ -s $SCRATCH/display ]] || rw_fail "Xvfb gave no display number"
    DISPLAY=:$(head -n1 "$SCRATCH/display")
    export DISPLAY
}

# rw_own_session_bus "$@": runs the test again inside a D-Bus session of its
# own, before rw_init, so that the accessibility bus it starts is its own
# and no desktop session is needed.
rw_own_session_bus() {
    if [[ -z ${RW_OWN_BUS:-} ]]; then
        command -v dbus-run-session >/dev/null || { echo "dbus-run-session is not installed" >&2; exit 1; }
        [[ $# -eq 2 ]] || { echo "usage: $0 <velumbra> <scratch-dir>" >&2; exit 2; }
        # The services the bus starts put their sockets in the runtime
        # directory they inherit: this test's own (as rw_init sets it), not
        # a path in the home directory that every session shares.
        mkdir -p "$2/runtime"
        chmod 700 "$2/runtime"
        XDG_RUNTIME_DIR=$(readlink -f "$2")/runtime
        export XDG_RUNTIME_DIR
        RW_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
    fi
}

# rw_start_a11y: the accessibility bus and its registry in this session,
# started by D-Bus on the first request as on a desktop; a program started
# afterwards shows its widgets there. Reads go through rw_atspi.
rw_start_a11y() {
    [[ -x /usr/libexec/at-spi-bus-launcher ]] || rw_fail "at-spi2-core is not installed"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || rw_fail "python3-pyatspi is not installed"
    local deadline=$((SECONDS + RW_WAIT_MS / 1000))
    until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >>"$SCRATCH/a11y.log" 2>&1; do
        ((SECONDS < deadline)) || rw_fail "the accessibility bus did not start"
        sleep 0.1
    done
    # What a desktop's accessibility switch sets; Qt asks for it at start.
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
        string:org.a11y.Status string:IsEnabled variant:boolean:true >>"$SCRATCH/a11y.log" 2>&1 ||
        rw_fail "cannot switch accessibility on"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# rw_atspi ARGS...: tests/realwindow/atspi.py, reading through the
# accessibility bus as a screen reader does; it waits where it is told to
# wait. Exit 1 is its answer "no"; a reader that could not join the bus
# (libatspi aborts when the bus is slow to welcome it, as on a loaded
# machine) is started again.
rw_atspi() {
    local helper rc tries
    helper=$(dirname "${BASH_SOURCE[0]}")/atspi.py
    for ((tries = 1; ; tries++)); do
        rc=0
        /usr/bin/python3 "$helper" "$@" 2>>"$SCRATCH/atspi.log" || rc=$?
        ((rc <= 2 || tries >= 5)) && return "$rc"
        rw_log "the accessibility reader ended with status $rc; starting it again"
        sleep 0.5
    done
}

# rw_start_app [ARGS...]: runs the program as a user would, from the scratch
# directory.
rw_start_app() {
    # A copy an earlier start left (rw_stop ends with SIGTERM) would be
    # offered; a test about recovery keeps it with RW_KEEP_STATE=1.
    [[ -n ${RW_KEEP_STATE:-} ]] || rm -rf "$XDG_STATE_HOME/velumbra"
    (cd "$SCRATCH" && exec "$VELUMBRA" "$@") >"$SCRATCH/app.log" 2>&1 &
    APP_PID=$!
}

rw_app_alive() { [[ -n $APP_PID ]] && kill -0 "$APP_PID" 2>/dev/null; }

# rw_wait_window: waits for the main window and learns where its client area
# is. There is no window manager, so the window sits where the program put it.
rw_wait_window() {
    local deadline=$((SECONDS + RW_WAIT_MS / 1000)) id
    WIN=
    while [[ -z $WIN ]]; do
        rw_app_alive || rw_fail "the program ended before its window showed"
        for id in $(xdotool search --onlyvisible --name '^Velumbra' 2>/dev/null || true); do
            local X=0 Y=0 WIDTH=0 HEIGHT=0 SCREEN=0 WINDOW=0
            eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null || true)"
            # Message boxes carry the same caption; the main window is the
            # one as wide as the designed client area.
            if [[ $WIDTH -eq $RW_CLIENT_W && $HEIGHT -gt $RW_CLIENT_H ]]; then
                WIN=$id
                WIN_X=$X WIN_Y=$Y WIN_W=$WIDTH WIN_H=$HEIGHT
                CX=$X
                CY=$((Y + HEIGHT - RW_CLIENT_H))
                MENU_Y=$Y
                MENU_H=$((HEIGHT - RW_CLIENT_H))
            fi
        done
        [[ -n $WIN ]] && break
        ((SECONDS < deadline)) || rw_fail "no Velumbra window appeared"
        sleep 0.1
    done
}

rw_caption() { xdotool getwindowname "$WIN"; }

# rw_wait_caption TEXT
rw_wait_caption() {
    local deadline=$((SECONDS + RW_WAIT_MS / 1000)) now
    while now=$(rw_caption) && [[ $now != "$1" ]]; do
        ((SECONDS < deadline)) || rw_fail "caption is \"$now\", expected \"$1\""
        sleep 0.1
    done
}

# Number of visible top-level windows named like the program's.
rw_window_count() { xdotool search --onlyvisible --name '^Velumbra' 2>/dev/null | wc -l; }

# rw_expect WHAT PANEL_X,PANEL_Y CHECK...: waits until every check holds.
# Checks are shotpixels check blocks relative to the panel's top-left.
rw_expect() {
    local what=$1 at=$2 out
    shift 2
    local ox=$((CX + ${at%,*})) oy=$((CY + ${at#*,}))
    if ! out=$("$SHOTPIXELS" check --wait "$RW_WAIT_MS" --origin "$ox,$oy" --save "$SCRATCH/last.png" "$@"); then
        rw_log "$out"
        rw_fail "$what"
    fi
}

# rw_pointer WHAT [--is PRINT] [--not PRINT]...: waits until the pointer's
# picture is visible and meets the conditions, and prints its fingerprint.
rw_pointer() {
    local what=$1 out
    shift
    if ! out=$("$SHOTPIXELS" cursor --wait "$RW_WAIT_MS" --visible "$@"); then
        rw_log "$out"
        rw_fail "$what"
    fi
    read -r out _ <<<"$out"
    echo "$out"
}

# rw_find_text [--font CLASS] TEXT X,Y,W,H: the first place, top to bottom,
# where TEXT shows in the block, as "X Y W H" in screen pixels. The block is
# in screen pixels too.
rw_find_text() {
    local out
    if ! out=$("$SHOTPIXELS" text --wait "$RW_WAIT_MS" "$@"); then
        rw_log "$out"
        rw_fail "\"${*: -2:1}\" does not show"
    fi
    head -n1 <<<"$out"
}

# rw_wait_text_gone [--font CLASS] TEXT X,Y,W,H (screen pixels)
rw_wait_text_gone() {
    "$SHOTPIXELS" text --wait "$RW_WAIT_MS" --gone "$@" >/dev/null || rw_fail "\"${*: -2:1}\" still shows"
}

rw_pause() { sleep 0.05; }

# Gives the window the keyboard, as a window manager would on a click.
rw_focus() {
    timeout 10 xdotool windowfocus --sync "${1:-$WIN}" || rw_fail "cannot give the window the keyboard"
}

# rw_key KEYS...
rw_key() {
    xdotool key --clearmodifiers "$@"
    rw_pause
}

# Mouse at screen pixel X Y.
rw_move_screen() {
    local X=-1 Y=-1 SCREEN=0 WINDOW=0
    eval "$(xdotool getmouselocation --shell 2>/dev/null || true)"
    # --sync waits for the pointer to move, so a move to where it already
    # is would stall.
    if [[ $X != "$1" || $Y != "$2" ]]; then
        xdotool mousemove --sync "$1" "$2"
    fi
    rw_pause
}

# Mouse at client pixel X Y.
rw_move() { rw_move_screen $((CX + $1)) $((CY + $2)); }

rw_down() {
    xdotool mousedown "${1:-1}"
    rw_pause
}
rw_up() {
    xdotool mouseup "${1:-1}"
    rw_pause
}

# rw_glide X0 Y0 X1 Y1 STEPS: moves from one client pixel to another in
# steps, the way a hand drags.
rw_glide() {
    local x0=$1 y0=$2 x1=$3 y1=$4 n=$5 i
    for ((i = 1; i <= n; i++)); do
        rw_move $((x0 + (x1 - x0) * i / n)) $((y0 + (y1 - y0) * i / n))
    done
}

# rw_p1 X Y: mouse at Picture1's pixel X Y.
rw_p1() { rw_move $((${RW_PICTURE1%,*} + $1)) $((${RW_PICTURE1#*,} + $2)); }

# rw_p1_glide X0 Y0 X1 Y1 STEPS: as rw_glide, in Picture1's pixels.
rw_p1_glide() {
    local px=${RW_PICTURE1%,*} py=${RW_PICTURE1#*,}
    rw_glide $((px + $1)) $((py + $2)) $((px + $3)) $((py + $4)) "$5"
}

# rw_click_screen X Y W H: a left click in the middle of a screen block.
rw_click_screen() {
    rw_move_screen $(($1 + $3 / 2)) $(($2 + $4 / 2))
    rw_down 1
    rw_up 1
}

# The block where the menu bar is, in screen pixels.
rw_menubar_block() { echo "$CX,$MENU_Y,$RW_CLIENT_W,$MENU_H"; }

# The block where the open menu drops down, in screen pixels.
rw_popup_block() { echo "$CX,$MENU_Y,300,200"; }

# rw_menu ITEM: opens "Datei" with the mouse and clicks ITEM.
rw_menu() {
    local item=$1 at
    at=$(rw_find_text --font QMenuBar Datei "$(rw_menubar_block)")
    # shellcheck disable=SC2086
    rw_click_screen $at
    at=$(rw_find_text --font QMenu "$item" "$(rw_popup_block)")
    # shellcheck disable=SC2086
    rw_click_screen $at
    rw_wait_text_gone --font QMenu "$item" "$(rw_popup_block)"
}

# rw_wait_named NAME: waits for a visible window whose caption is NAME
# exactly and prints its id.
rw_wait_named() {
    local deadline=$((SECONDS + RW_WAIT_MS / 1000)) id
    while :; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [[ -n $id ]] && break
        ((SECONDS < deadline)) || rw_fail "no window \"$1\" appeared"
        sleep 0.1
    done
    echo "$id"
}

# rw_wait_named_gone NAME
rw_wait_named_gone() {
    local deadline=$((SECONDS + RW_WAIT_MS / 1000))
    while xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
        ((SECONDS < deadline)) || rw_fail "the window \"$1\" stayed"
        sleep 0.1
    done
}

# Waits until the program has handled every event sent so far: the menu
# opens only once the events before the click are done.
rw_sync() {
    local at
    at=$(rw_find_text --font QMenuBar Datei "$(rw_menubar_block)")
    # shellcheck disable=SC2086
    rw_click_screen $at
    rw_find_text --font QMenu "Alles Markieren" "$(rw_popup_block)" >/dev/null
    rw_key Escape
    rw_wait_text_gone --font QMenu "Alles Markieren" "$(rw_popup_block)"
}

# rw_sync_keys: as rw_sync, through the keyboard, so the mouse stays where it
# is. The window must have the keyboard (rw_focus).
rw_sync_keys() {
    rw_key alt+d
    rw_find_text --font QMenu "Alles Markieren" "$(rw_popup_block)" >/dev/null
    rw_key Escape
    rw_wait_text_gone --font QMenu "Alles Markieren" "$(rw_popup_block)"
}

# rw_close_and_wait_exit: closes the main window as a window manager's close
# button does and waits for the program to end; its exit status is then in
# APP_STATUS.
rw_close_and_wait_exit() {
    "$SHOTPIXELS" close "$WIN" || rw_fail "cannot ask the window to close"
    local deadline=$((SECONDS + RW_WAIT_MS / 1000))
    while rw_app_alive; do
        ((SECONDS < deadline)) || rw_fail "the program still runs after its window was closed"
        sleep 0.1
    done
    APP_STATUS=0
    wait "$APP_PID" || APP_STATUS=$?
    APP_PID=
}

# The longest a clipboard read may take: the wait, plus Qt's timeout for the
# owner's answers to the last round's two requests, plus slack.
rw_clipboard_limit() { echo $((RW_WAIT_MS / 1000 + 20)); }

# rw_clipboard WHAT [--equals FILE] [CHECK]...: waits until the clipboard,
# read by another X client, holds an image that meets the checks (shotpixels
# check blocks on the image) and prints what it offers: "formats F..." and
# "image WxH from FORMAT".
rw_clipboard() {
    local what=$1 out rc=0
    shift
    out=$(timeout "$(rw_clipboard_limit)" "$SHOTPIXELS" clipboard --wait "$RW_WAIT_MS" \
        --save "$SCRATCH/clipboard.png" "$@") || rc=$?
    ((rc != 124)) || rw_fail "$what: reading the clipboard did not end"
    if ((rc != 0)); then
        rw_log "$out"
        rw_fail "$what"
    fi
    echo "$out"
}

# rw_clipboard_none WHAT: the clipboard holds no image now.
rw_clipboard_none() {
    local out rc=0
    out=$(timeout "$(rw_clipboard_limit)" "$SHOTPIXELS" clipboard) || rc=$?
    ((rc != 124)) || rw_fail "$1: reading the clipboard did not end"
    if ((rc != 1)) || ! grep -q '^the clipboard holds no image' <<<"$out"; then
        rw_log "$out"
        rw_fail "$1"
    fi
}

# rw_wait_offered WHO: waits until the clipboard's owner, named WHO in the
# failure, offers image/png.
rw_wait_offered() {
    local deadline=$((SECONDS + RW_WAIT_MS / 1000))
    until timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx image/png; do
        ((SECONDS < deadline)) || rw_fail "$1 did not take the clipboard"
        sleep 0.1
    done
}

# rw_serve_png FILE: xclip serves FILE as image/png on the clipboard until
# the test ends, as another program's copy.
rw_serve_png() {
    xclip -quiet -selection clipboard -t image/png -i "$1" >"$SCRATCH/xclip.log" 2>&1 &
    RW_HELPER_PIDS+=($!)
    rw_wait_offered xclip
}

# rw_clipboard_empty: leaves the clipboard holding nothing, as a program
# that copied and ended does.
rw_clipboard_empty() {
    timeout 10 "$SHOTPIXELS" clipboard --empty || rw_fail "cannot empty the clipboard"
    rw_clipboard_none "the clipboard still holds an image after it was emptied"
}
