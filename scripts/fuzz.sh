#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# fuzz.sh [SECONDS]: builds the fuzz target over opening a picture with
# clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs it for SECONDS (default 600), seeded with
# tests/fuzz/corpus. Exits non-zero on any crash, leak or sanitizer report;
# the input that caused it is left in build-fuzz/fuzz-findings/.
# shellcheck source=common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

seconds=${1:-600}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { say "usage: fuzz.sh [SECONDS]"; exit 2; }

ensure_packages "${VELUMBRA_BUILD_PACKAGES[@]}" "${VELUMBRA_FUZZ_PACKAGES[@]}"
build=$VELUMBRA_ROOT/build-fuzz
configure_sanitized "$build" -DVELUMBRA_BUILD_FUZZ=ON -DVELUMBRA_BUILD_TESTS=OFF
cmake --build "$build" --parallel "$VELUMBRA_JOBS" --target fuzz_open

# New inputs go to the first folder, so the committed seeds stay as they are.
work=$build/fuzz-corpus
findings=$build/fuzz-findings
rm -rf "$findings"
mkdir -p "$work" "$findings"

export_sanitizer_options
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$build/runtime}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

say "fuzzing the open for $seconds s"
# Decoders print to stderr about every damaged file; -close_fd_mask=2 keeps
# that out while libFuzzer and the sanitizers still report.
status=0
"$build/tests/fuzz/fuzz_open" -max_total_time="$seconds" -max_len=32768 -timeout=20 -rss_limit_mb=3072 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$VELUMBRA_ROOT/tests/fuzz/corpus" \
    >"$build/fuzz.log" 2>&1 || status=$?
tail -n 40 "$build/fuzz.log" >&2
if ((status != 0)) || compgen -G "$findings/*" >/dev/null; then
    say "the fuzz target found a fault (status $status); inputs in $findings, log in $build/fuzz.log"
    exit 1
fi
say "no fault found in $seconds s"
