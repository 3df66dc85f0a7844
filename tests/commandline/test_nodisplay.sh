#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# The program as a shell user starts it, with no display at all: --help and
# --version answer and exit 0, a wrong argument is refused with status 2,
# and none of them needs a window system.
# Usage: test_nodisplay.sh VELUMBRA VERSION
set -uo pipefail
velumbra=$1 version=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run ARGS...: sets OUT, ERR and STATUS.
run() {
    local out err
    out=$(mktemp) err=$(mktemp)
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=/nonexistent \
        timeout 20 "$velumbra" "$@" >"$out" 2>"$err" </dev/null
    STATUS=$?
    OUT=$(cat "$out") ERR=$(cat "$err")
    rm -f "$out" "$err"
}

for opt in --help -h; do
    run "$opt"
    ((STATUS == 0)) || fail "$opt exits with $STATUS: $ERR"
    [[ $OUT == "Usage: velumbra "* ]] || fail "$opt prints no usage line: $OUT"
    [[ $OUT == *--version* ]] || fail "$opt does not mention --version"
    [[ -z $ERR ]] || fail "$opt writes to stderr: $ERR"
done

for opt in --version -v; do
    run "$opt"
    ((STATUS == 0)) || fail "$opt exits with $STATUS: $ERR"
    [[ $OUT == "velumbra $version" ]] || fail "$opt prints \"$OUT\", expected \"velumbra $version\""
done

run --no-such-option
((STATUS == 2)) || fail "an unknown option exits with $STATUS, expected 2"
[[ $ERR == "velumbra: unknown option '--no-such-option'"* ]] || fail "unknown option message: $ERR"
[[ -z $OUT ]] || fail "an unknown option prints to stdout: $OUT"

run https://example.org/picture.png
((STATUS == 2)) || fail "a web address exits with $STATUS, expected 2"
[[ $ERR == *"only local files and file:// URLs can be opened"* ]] || fail "web address message: $ERR"

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "passed"
