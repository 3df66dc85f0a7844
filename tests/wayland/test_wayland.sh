#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Nothing ties the program to X11: in a Wayland session (a headless Weston
# of this test's own, no DISPLAY, no QT_QPA_PLATFORM) Qt runs it as a
# Wayland client by itself, its window carries the application id of the
# desktop entry, and it opens the picture it was given.
# Usage: test_wayland.sh VELUMBRA APP-ID SCRATCH
set -uo pipefail
velumbra=$1 id=$2 scratch=$3

for tool in weston; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/common.sh lists it)" >&2; exit 1; }
done
rm -rf "$scratch"
mkdir -p "$scratch/runtime"
chmod 700 "$scratch/runtime"
export XDG_RUNTIME_DIR=$scratch/runtime
# Settings and crash copies of this run only: a copy left by an earlier
# session would open with a question instead of the picture.
export XDG_CONFIG_HOME=$scratch/config XDG_STATE_HOME=$scratch/state
socket=velumbra-test

weston_pid= app_pid=
stop() { # PID
    [[ -n $1 ]] && kill -0 "$1" 2>/dev/null || return 0
    kill -TERM "$1" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
cleanup() {
    stop "$app_pid"
    stop "$weston_pid"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    for log in weston app; do
        [[ -s $scratch/$log.log ]] && { echo "--- $log.log (end)" >&2; tail -n 20 "$scratch/$log.log" >&2; }
    done
    exit 1
}

weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config >"$scratch/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [[ -S $XDG_RUNTIME_DIR/$socket ]] && break
    kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start"
    sleep 0.1
done
[[ -S $XDG_RUNTIME_DIR/$socket ]] || fail "weston made no socket"

# The picture's name has a space, as pictures' names do.
cp "$(dirname "$0")/../../samples/scene.png" "$scratch/the scene.png"
(cd "$scratch" && exec env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland \
    WAYLAND_DEBUG=client "$velumbra" "$scratch/the scene.png") >"$scratch/app.log" 2>&1 &
app_pid=$!

# WAYLAND_DEBUG shows what the client asks the compositor.
for _ in $(seq 150); do
    grep -q 'set_title("Velumbra - the scene.png")' "$scratch/app.log" && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended under Wayland"
    sleep 0.1
done
grep -q 'set_title("Velumbra - the scene.png")' "$scratch/app.log" ||
    fail "no Wayland window titled \"Velumbra - the scene.png\" appeared"
grep -q "set_app_id(\"$id\")" "$scratch/app.log" || fail "the window's application id is not $id"
grep -q 'xcb' "$scratch/app.log" && fail "the program reached for X11"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo passed
