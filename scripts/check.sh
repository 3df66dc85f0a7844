#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check.sh [CTEST-OPTION...]: the inner loop. Builds everything in build/ and
# runs the headless tests only (no real window, no sanitizer build, no
# fuzzing): about ten seconds of tests. Options go to ctest, for example
# `-R Views` for the tests whose names match. scripts/test.sh is the whole
# run.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}"
configure_and_build -DVELUMBRA_BUILD_TESTS=ON -DVELUMBRA_BUILD_BENCH=ON
cd "$VELUMBRA_BUILD" || exit 1
ctest --output-on-failure --no-tests=error --parallel "$VELUMBRA_JOBS" --label-exclude realwindow "$@"
