#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# The program follows the user's locale from the environment: German where
# it is German (LANG, or LC_MESSAGES or LC_ALL over it), English otherwise.
# The command line's answers show it without a display.
# Usage: test_language.sh VELUMBRA
set -uo pipefail
velumbra=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run VAR=VALUE... -- ARGS...: sets OUT, ERR and STATUS.
run() {
    local settings=() out err
    while [[ $1 != -- ]]; do
        settings+=("$1")
        shift
    done
    shift
    out=$(mktemp) err=$(mktemp)
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANG -u LANGUAGE -u LC_ALL -u LC_MESSAGES \
        XDG_RUNTIME_DIR=/nonexistent "${settings[@]}" timeout 20 "$velumbra" "$@" >"$out" 2>"$err" </dev/null
    STATUS=$?
    OUT=$(cat "$out") ERR=$(cat "$err")
    rm -f "$out" "$err"
}

german_error="velumbra: unbekannte Option '--no-such-option'"
english_error="velumbra: unknown option '--no-such-option'"
for setting in LANG=de_DE.UTF-8 LANG=de_AT.UTF-8 LC_ALL=de_DE.UTF-8 "LANG=en_US.UTF-8 LC_MESSAGES=de_DE.UTF-8"; do
    # shellcheck disable=SC2086 # one or two settings
    run $setting -- --no-such-option
    ((STATUS == 2)) || fail "$setting: an unknown option exits with $STATUS"
    [[ $ERR == "$german_error"* ]] || fail "$setting: the message is not German: $ERR"
    [[ $ERR == *"velumbra --help"* ]] || fail "$setting: the message does not point to --help: $ERR"
    # shellcheck disable=SC2086
    run $setting -- --help
    [[ $OUT == "Aufruf: velumbra "* ]] || fail "$setting: --help is not German: $OUT"
    # shellcheck disable=SC2086
    run $setting -- --version
    [[ $OUT == "velumbra "[0-9]* ]] || fail "$setting: --version prints \"$OUT\""
done

for setting in LANG=C LANG=C.UTF-8 LANG=en_US.UTF-8 LANG=fr_FR.UTF-8 "LANG=de_DE.UTF-8 LC_ALL=C"; do
    # shellcheck disable=SC2086
    run $setting -- --no-such-option
    [[ $ERR == "$english_error"* ]] || fail "$setting: the message is not English: $ERR"
    # shellcheck disable=SC2086
    run $setting -- --help
    [[ $OUT == "Usage: velumbra "* ]] || fail "$setting: --help is not English: $OUT"
done
run -- --no-such-option
[[ $ERR == "$english_error"* ]] || fail "without a locale, the message is not English: $ERR"

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "passed"
