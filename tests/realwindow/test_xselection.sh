#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The X clipboard reader that "Einfügen" uses beside the window, against
# owners of the test's own: whole values, INCR pieces of every size, an
# owner that stalls or refuses, none at all.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
READER=$(dirname "$VELUMBRA")/xselectionreader
[[ -x $READER ]] || rw_fail "no reader test at $READER"
rw_start_xvfb
"$READER" >"$SCRATCH/reader.log" 2>&1 || { cat "$SCRATCH/reader.log" >&2; rw_fail "the reader's tests failed"; }
grep '^\[  PASSED  \]' "$SCRATCH/reader.log" >&2
rw_log passed
