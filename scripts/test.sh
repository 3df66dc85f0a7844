#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds everything, and runs the whole test suite:
# the Release build, the same suite under the sanitizers, and a minute of
# fuzzing. Every stage runs even when one before it failed; the last line
# counts the tests, and the script exits non-zero when anything failed.
# For the inner loop, scripts/check.sh is quicker. Sourced, this only
# defines its functions (tests/scripts checks run_suite that way).
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
    cat <<'EOF'
usage: scripts/test.sh
Installs the packages that are missing, builds everything and runs the whole
test suite: the source format, the Release build and all its tests (those in
an Xvfb or a Weston of their own too), the Debian package, the same tests
under AddressSanitizer and UndefinedBehaviorSanitizer, and a minute of
fuzzing. The last line counts the tests: 'N passed, N failed'.
It takes no options. The quicker inner loop: scripts/check.sh.
EOF
}

passed=0
failed=0
failures=()

# ctest_output BUILD-DIR NAME: what the test NAME printed in the last ctest
# run there. Testing/Temporary/LastTest.log holds each test's output whole,
# after "Output:" and a dashed line, up to "<end of output>" (on a line of
# its own; taken at the end of a line too, should a ctest put it there).
ctest_output() {
    awk -v name="$2" '
        /^[0-9]+\/[0-9]+ Test: / {
            title = $0
            sub(/^[0-9]+\/[0-9]+ Test: /, "", title)
            mine = title == name
            state = 0
            next
        }
        !mine { next }
        state == 0 { if ($0 == "Output:") state = 1; next }
        state == 1 { state = 2; next }
        {
            cut = length($0) - length("<end of output>")
            if (cut >= 0 && substr($0, cut + 1) == "<end of output>") {
                if (cut > 0) print substr($0, 1, cut)
                mine = 0
                next
            }
            print
        }' "$1/Testing/Temporary/LastTest.log"
}

# regex_quote TEXT: a regular expression that matches TEXT as it stands;
# test names hold brackets, dots and more ("...  # GetParam() = FullHd").
regex_quote() { printf '%s' "$1" | sed 's/[][\.^$*+?(){}|]/\\&/g'; }

# rerun_tracer_crashes BUILD-DIR: after a ctest run there, runs once more
# each failed test whose output shows that only LeakSanitizer's tracer
# crashed at exit (scripts/lsan-tracer-crash.sh tells), and adds one to the
# caller's `recovered` for each that passes then. All the outputs are read
# before the first rerun, which writes ctest's logs anew.
rerun_tracer_crashes() {
    local dir=$1 entry name output
    local failed_list=$dir/Testing/Temporary/LastTestsFailed.log
    [[ -s $failed_list ]] || return 0
    output=$(mktemp)
    local crashed=()
    while IFS= read -r entry; do
        name=${entry#*:}
        ctest_output "$dir" "$name" >"$output"
        if bash "$VELUMBRA_ROOT/scripts/lsan-tracer-crash.sh" "$output"; then
            crashed+=("$name")
        fi
    done <"$failed_list"
    rm -f "$output"
    for name in "${crashed[@]}"; do
        say "$name failed only because LeakSanitizer's tracer crashed; running it once more"
        if (cd "$dir" && ctest --output-on-failure --no-tests=error -R "^$(regex_quote "$name")\$"); then
            say "$name passed when run once more"
            recovered=$((recovered + 1))
        else
            say "$name failed again"
        fi
    done
}

# run_suite WHAT BUILD-DIR: runs ctest there and adds its counts. A test
# that failed only because LeakSanitizer's tracer crashed runs once more and
# counts as that second run ends. A suite that reports no count (it did not
# build, say) counts as one failure.
run_suite() {
    local what=$1 dir=$2 log status=0 recovered=0
    log=$(mktemp)
    # Only this run's failures are to be looked at.
    rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
    (cd "$dir" && ctest --output-on-failure --no-tests=error --parallel "$VELUMBRA_JOBS") 2>&1 | tee "$log" || status=$?
    local line
    line=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n1 || true)
    rm -f "$log"
    if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        local failing=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
        if ((failing > 0)); then
            rerun_tracer_crashes "$dir"
            failing=$((failing - recovered))
            ((failing > 0)) || status=0
        fi
        passed=$((passed + total - failing))
        failed=$((failed + failing))
        if ((status != 0 && failing == 0)); then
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

# Every C++ source in the tree's style (.clang-format); a failure lists the
# places, and `git ls-files '*.cpp' '*.h' | xargs clang-format-14 -i` mends them.
check_format() {
    (cd "$VELUMBRA_ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run --Werror)
}

asan_build=$VELUMBRA_ROOT/build-asan
build_sanitized() {
    configure_sanitized "$asan_build" -DVELUMBRA_BUILD_TESTS=ON &&
        cmake --build "$asan_build" --parallel "$VELUMBRA_JOBS"
}

main() {
    local arg started
    for arg in "$@"; do
        case $arg in
        -h | --help)
            usage
            exit 0
            ;;
        *)
            say "unknown option $arg (scripts/test.sh --help tells the usage)"
            exit 2
            ;;
        esac
    done

    ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}" "${VELUMBRA_FUZZ_PACKAGES[@]}"
    stage "the source format" check_format || true

    # Headless tests choose the offscreen platform themselves; the tests in
    # an Xvfb or a Weston start their own and run one at a time.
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
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    main "$@"
fi
