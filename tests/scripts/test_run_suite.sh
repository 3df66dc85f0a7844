#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/test.sh's run_suite on a small ctest project of its own: a test
# that failed only because LeakSanitizer's tracer crashed runs once more and
# counts by that run; a real failure, and a tracer crash that comes back,
# stay failures; the counts CI reads add up.
# Usage: test_run_suite.sh SOURCE-DIR
set -uo pipefail
source_dir=$1
# Not "failures": test.sh, sourced below, keeps its failed suites in that.
errors=0
fail() {
    echo "FAIL: $*" >&2
    errors=$((errors + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
project=$scratch/project
mkdir -p "$project"
# The tracer's lines as LeakSanitizer prints them.
cat >"$project/crash.sh" <<'EOF'
crash() {
    printf '%s\n' '[==========] Running 1 test from 1 test suite.' '[  PASSED  ] 1 test.' \
        'Tracer caught signal 11: addr=0x0 pc=0x4f8a1c sp=0x7f3c2a1fed10' \
        '==4242==LeakSanitizer has encountered a fatal error.' \
        '==4242==HINT: For debugging, try setting environment variable LSAN_OPTIONS=verbosity=1:log_threads=1'
    printf '%s' '==4242==HINT: LeakSanitizer does not work under ptrace (strace, gdb, etc)'
    [[ ${1:-} == no-newline ]] || echo
    exit 1
}
# once STATE-FILE [no-newline]: crashes the first time only.
once() {
    [[ -e $1 ]] && { echo "[  PASSED  ] 1 test."; exit 0; }
    : >"$1"
    crash "${2:-}"
}
EOF
cat >"$project/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.19)
project(suite NONE)
enable_testing()
set(run bash -c "source ${CMAKE_CURRENT_SOURCE_DIR}/crash.sh && $0 \"$@\"")
add_test(NAME tracer.once COMMAND ${run} once ${CMAKE_CURRENT_BINARY_DIR}/once-1)
add_test(NAME "Cases/Fit.Room/FullHd  # GetParam() = (1920, 1080)"
  COMMAND ${run} once ${CMAKE_CURRENT_BINARY_DIR}/once-2)
add_test(NAME tracer.once.no_newline COMMAND ${run} once ${CMAKE_CURRENT_BINARY_DIR}/once-3 no-newline)
if(NOT ONLY_ONCE)
  add_test(NAME passes COMMAND true)
  add_test(NAME real.failure COMMAND bash -c "echo '[  FAILED  ] Masks.Invert'; exit 1")
  add_test(NAME tracer.always COMMAND ${run} crash)
  add_test(NAME tracer.and.failure
    COMMAND bash -c "echo 'wayland: FAIL: no window'; source ${CMAKE_CURRENT_SOURCE_DIR}/crash.sh; crash")
endif()
EOF
for build in all:OFF once:ON; do
    cmake -S "$project" -B "$scratch/${build%:*}" -DONLY_ONCE="${build#*:}" >"$scratch/cmake.log" 2>&1 ||
        { cat "$scratch/cmake.log" >&2; exit 1; }
done

# shellcheck source=../../scripts/test.sh
source "$source_dir/scripts/test.sh"
set +e
VELUMBRA_JOBS=2
run_suite "the small suite" "$scratch/all" >"$scratch/suite.log" 2>&1
cat "$scratch/suite.log"

# 7 tests: 1 passes, 3 crash once and pass the second time, 3 stay failed.
((passed == 4)) || fail "passed is $passed, not 4"
((failed == 3)) || fail "failed is $failed, not 3"
[[ ${failures[*]} == "the small suite" ]] || fail "the failed suites are '${failures[*]}'"
for name in tracer.once "Cases/Fit.Room/FullHd  # GetParam() = (1920, 1080)" tracer.once.no_newline tracer.always; do
    grep -qxF "velumbra: $name failed only because LeakSanitizer's tracer crashed; running it once more" "$scratch/suite.log" ||
        fail "no word of running $name once more"
done
grep -qxF "velumbra: tracer.always failed again" "$scratch/suite.log" || fail "no word of tracer.always failing again"
for name in real.failure tracer.and.failure passes; do
    grep -q "velumbra: $name .*once more" "$scratch/suite.log" && fail "$name ran once more"
done

# When only the tracer crashed, the suite passes.
passed=0 failed=0 failures=()
run_suite "the small suite" "$scratch/once" >"$scratch/suite.log" 2>&1
cat "$scratch/suite.log"
((passed == 3 && failed == 0)) || fail "with only tracer crashes: $passed passed, $failed failed, not 3 and 0"
((${#failures[@]} == 0)) || fail "with only tracer crashes the failed suites are '${failures[*]}'"

((errors == 0)) || exit 1
echo "run_suite runs only the tracer's crashes once more, and counts them right"
