#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything, and runs the whole test suite:
# the Release build, the same suite under the sanitizers, and a minute of
# fuzzing. Every stage runs even when one before it failed; the last line
# counts the tests, and the script exits non-zero when anything failed.
# For the inner loop, scripts/check.sh is quicker.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

passed=0
failed=0
failures=()

# run_suite WHAT BUILD-DIR: runs ctest there and adds its counts. A suite
# that reports no count (it did not build, say) counts as one failure.
run_suite() {
    local what=$1 dir=$2 log status=0
    log=$(mktemp)
    (cd "$dir" && ctest --output-on-failure --no-tests=error --parallel "$VELUMBRA_JOBS") 2>&1 | tee "$log" || status=$?
    local line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
    rm -f "$log"
    if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1]))
        failed=$((failed + BASH_REMATCH[1]))
        if ((status != 0 && BASH_REMATCH[1] == 0)); then
            failed=$((failed + 1))
        fi
    else
        failed=$((failed + 1))
    fi
    ((status == 0)) || failures+=("$what")
}

# stage WHAT COMMAND...: a step that is not a suite of its own; it counts as
# one test.
stage() {
    local what=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
        return 0
    fi
    failed=$((failed + 1))
    failures+=("$what")
    return 1
}

ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}" "${VELUMBRA_FUZZ_PACKAGES[@]}"

# Every C++ source in the tree's style (.clang-format); a failure lists the
# places, and `git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i` mends them.
check_format() {
    (cd "$VELUMBRA_ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror)
}
stage "the source format" check_format || true

# Headless tests choose the offscreen platform themselves; the real-window
# tests start their own Xvfb and run one at a time.
if stage "the Release build" configure_and_build -DVELUMBRA_BUILD_TESTS=ON -DVELUMBRA_BUILD_BENCH=ON; then
    run_suite "the Release suite" "$VELUMBRA_BUILD"
fi

# The Debian package: built from these sources, checked by lintian, its
# contents and dependencies, and (in CI) installed and run.
started=$SECONDS
stage "the Debian package" bash "$VELUMBRA_ROOT/scripts/package.sh" --check || true
say "building and checking the package took $((SECONDS - started)) s"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
started=$SECONDS
asan_build=$VELUMBRA_ROOT/build-asan
build_sanitized() {
    configure_sanitized "$asan_build" -DVELUMBRA_BUILD_TESTS=ON &&
        cmake --build "$asan_build" --parallel "$VELUMBRA_JOBS"
}
if stage "the sanitizer build" build_sanitized; then
    export_sanitizer_options
    run_suite "the sanitizer suite" "$asan_build"
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
fi
say "the sanitizer build and its tests took $((SECONDS - started)) s"

# A minute of fuzzing the open, from the committed seeds.
started=$SECONDS
stage "fuzzing" bash "$VELUMBRA_ROOT/scripts/fuzz.sh" 60 || true
say "building the fuzz target and fuzzing took $((SECONDS - started)) s"

if ((${#failures[@]} == 0 && failed == 0)); then
    say "everything passed"
else
    say "FAILED: ${failures[*]:-some tests}"
fi
echo "$passed passed, $failed failed"
((${#failures[@]} == 0 && failed == 0))
