#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite.
# Exits non-zero when anything fails.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}"
configure_and_build -DVELUMBRA_BUILD_TESTS=ON -DVELUMBRA_BUILD_BENCH=ON

# Headless tests choose the offscreen platform themselves; the real-window
# tests start their own Xvfb and run one at a time.
cd "$VELUMBRA_BUILD" || exit 1
ctest --output-on-failure --no-tests=error --parallel "$(nproc)"
