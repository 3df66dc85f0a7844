#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The documents' path checker on a small tree of its own: names that are
# there pass, in every form the documents write them; a file, a folder or
# a link that is not there is named with its line.
# Usage: test_docpaths.sh CHECKER
set -uo pipefail
checker=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/docs" "$tree/editor/panels" "$tree/toolkit/internal"
touch "$tree/editor/form1.h" "$tree/editor/form1.cpp" "$tree/toolkit/internal/rasterops.cpp" "$tree/docs/manual.md"
cat >"$tree/docs/good.md" <<'DOC'
The window, `editor/form1.h` and editor/form1.*, its parts in `editor/<part>/`,
the loops in `toolkit/internal/rasterops`; see [the manual](manual.md#keys),
[the site](https://example.org/x.md) and build/tests/editor/test_editor.
DOC
python3 "$checker" "$tree" docs/good.md >"$tree/out" 2>&1 || fail "names that are there: $(cat "$tree/out")"
cat >"$tree/docs/bad.md" <<'DOC'
Fine: `editor/form1.h`.
Gone: `editor/form2.h`, (editor/view/), toolkit/internal/tiledimage.
A link [nowhere](missing.md).
DOC
python3 "$checker" "$tree" docs/good.md docs/bad.md >"$tree/out" 2>&1
(($? == 1)) || fail "missing names pass"
printf '%s\n' 'docs/bad.md:2: no editor/form2.h in the tree' 'docs/bad.md:2: no editor/view/ in the tree' \
    'docs/bad.md:2: no toolkit/internal/tiledimage in the tree' 'docs/bad.md:3: the link to missing.md leads nowhere' |
    diff - "$tree/out" >&2 || fail "what is missing is not named exactly"
python3 "$checker" "$tree" docs/none.md >/dev/null 2>&1
(($? == 2)) || fail "a document that is not there is not a wrong call"
((failures == 0)) && echo "docpaths: all cases hold"
exit $((failures > 0))
