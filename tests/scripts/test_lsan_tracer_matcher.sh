#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The matcher that lets scripts/test.sh run a test once more only when
# LeakSanitizer's tracer crashed, on recorded test outputs. The gtest parts
# and the leak report were recorded from a small clang-14 build with
# -fsanitize=address,undefined run with ASAN_OPTIONS=detect_leaks=1; the
# tracer's lines are in the exact format LeakSanitizer prints them, since
# its crash cannot be brought about at will.
# Usage: test_lsan_tracer_matcher.sh MATCHER FIXTURE-DIR
set -uo pipefail
matcher=$1 fixtures=$2
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# fixture, expected exit status (0: only the tracer crashed, 1: a failure of
# the test's own).
cases=(
    tracer-crash.log 0
    leak.log 1
    gtest-failure.log 1
    tracer-crash-and-gtest-failure.log 1
    fatal-error-without-tracer.log 1
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
    fixture=${cases[i]} want=${cases[i + 1]}
    [[ -s $fixtures/$fixture ]] || { fail "$fixture is missing"; continue; }
    bash "$matcher" "$fixtures/$fixture"
    got=$?
    ((got == want)) || fail "$fixture: the matcher exited $got, not $want"
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The tracer's lines alone, as a test script that prints nothing else of its
# own would show them, are the signature too; with a script's FAIL line, a
# UBSan report or a gtest run cut short they are not.
grep -E '^(Tracer|==)' "$fixtures/tracer-crash.log" >"$scratch/lines-only.log"
bash "$matcher" "$scratch/lines-only.log" || fail "the tracer's lines alone are not matched"
{ cat "$scratch/lines-only.log"; echo "wayland: FAIL: the window did not open"; } >"$scratch/script-failure.log"
bash "$matcher" "$scratch/script-failure.log" && fail "a script's FAIL line is taken for the tracer's crash"
{ echo "toolkit/gdi.cpp:41:7: runtime error: signed integer overflow"; cat "$scratch/lines-only.log"; } >"$scratch/ubsan.log"
bash "$matcher" "$scratch/ubsan.log" && fail "a UBSan report is taken for the tracer's crash"
{ sed -n '/RUN/q;p' "$fixtures/tracer-crash.log"; cat "$scratch/lines-only.log"; } >"$scratch/unfinished.log"
bash "$matcher" "$scratch/unfinished.log" && fail "a gtest run that never finished is taken for the tracer's crash"
grep '^Tracer' "$scratch/lines-only.log" >"$scratch/tracer-line-only.log"
bash "$matcher" "$scratch/tracer-line-only.log" && fail "the tracer's line without the fatal error is matched"
: >"$scratch/empty.log"
bash "$matcher" "$scratch/empty.log" && fail "an empty output is taken for the tracer's crash"
bash "$matcher" "$scratch/no-such.log" 2>/dev/null
(($? == 2)) || fail "a missing log does not exit 2"

((failures == 0)) || exit 1
echo "the matcher tells the tracer's crash from real failures"
