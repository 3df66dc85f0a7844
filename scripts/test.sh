#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite.
# Exits non-zero when anything fails.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_TEST_PACKAGES[@]}" "${VELUMBRA_FUZZ_PACKAGES[@]}"
configure_and_build -DVELUMBRA_BUILD_TESTS=ON -DVELUMBRA_BUILD_BENCH=ON

# Headless tests choose the offscreen platform themselves; the real-window
# tests start their own Xvfb and run one at a time.
cd "$VELUMBRA_BUILD" || exit 1
ctest --output-on-failure --no-tests=error --parallel "$(nproc)"

# The Debian package: built from these sources, checked by lintian, its
# contents and dependencies, and (in CI) installed and run.
started=$SECONDS
bash "$VELUMBRA_ROOT/scripts/package.sh" --check
say "building and checking the package took $((SECONDS - started)) s"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
started=$SECONDS
asan_build=$VELUMBRA_ROOT/build-asan
configure_sanitized "$asan_build" -DVELUMBRA_BUILD_TESTS=ON
cmake --build "$asan_build" --parallel "$(nproc)"
(
    export_sanitizer_options
    cd "$asan_build" || exit 1
    ctest --output-on-failure --no-tests=error --parallel "$(nproc)"
)
say "the sanitizer build and its tests took $((SECONDS - started)) s"

# A minute of fuzzing the open, from the committed seeds.
started=$SECONDS
bash "$VELUMBRA_ROOT/scripts/fuzz.sh" 60
say "building the fuzz target and fuzzing took $((SECONDS - started)) s"
