#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check.sh [CTEST-OPTION...]: the inner loop. Installs the build and test
# packages that are missing, builds everything in build/ (the benchmarks
# too, unrun) and runs the headless tests: the gtest cases on Qt's offscreen
# platform, the layering probes, the command line and the installed files,
# a few seconds of tests. It leaves out every test that starts a display
# server of its own, an Xvfb or a Weston (labels realwindow and
# displayserver), the sanitizer build and the fuzzing; scripts/test.sh runs
# all of them. Options go to ctest, for example `-R Views` for the tests
# whose names match; --help prints the usage and runs nothing.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

usage() {
    cat <<'EOF'
usage: scripts/check.sh [CTEST-OPTION...]
Builds everything in build/ and runs the headless tests, leaving out those
that start an Xvfb or a Weston of their own (labels realwindow and
displayserver). The options go to ctest, e.g. `-R Views`.
Those left out: ctest --test-dir build -L 'realwindow|displayserver'.
The whole run, sanitizers and fuzzing included: scripts/test.sh.
EOF
}
for arg in "$@"; do
    if [[ $arg == -h || $arg == --help ]]; then
        usage
        exit 0
    fi
done

display_labels='realwindow|displayserver'
ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}"
configure_and_build -DVELUMBRA_BUILD_TESTS=ON -DVELUMBRA_BUILD_BENCH=ON
cd "$VELUMBRA_BUILD" || exit 1
say "the headless tests; those labelled ${display_labels/|/ or } start a display server and are left out"
ctest --output-on-failure --no-tests=error --parallel "$VELUMBRA_JOBS" --label-exclude "^($display_labels)\$" "$@"
