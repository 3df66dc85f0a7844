#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The include graph checker on small trees of its own: a circle is found
# and named, however it is reached; a header reached through another is
# counted as included; patterns allow; includes that are not the
# project's, and build trees, are left out.
# Usage: test_includegraph.sh CHECKER
set -uo pipefail
checker=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree=$scratch/tree
# put PATH INCLUDED...: a file that includes the others, quoted.
put() {
    local path=$tree/$1
    shift
    mkdir -p "$(dirname "$path")"
    : >"$path"
    local inc
    for inc in "$@"; do
        echo "#include \"$inc\"" >>"$path"
    done
}
check() { python3 "$checker" --root "$tree" "$@" >"$scratch/out" 2>&1; }

# A window, its parts, a test beside a helper, a build tree with a copy.
put editor/form1.h editor/parts/a.h "QWidget"
put editor/form1.cpp editor/form1.h
put editor/parts/a.h editor/parts/b.h
put editor/parts/b.h toolkit/panel.h
put editor/parts/a.cpp editor/parts/a.h
put toolkit/panel.h
put app/main.cpp editor/form1.h
put tests/window/driver.h editor/form1.h
put tests/window/test_one.cpp driver.h
put tests/support/help.h
put tests/editor/test_part.cpp support/help.h editor/parts/a.h
put build/editor/parts/b.h editor/parts/a.h

check cycles editor || fail "a tree without a circle is refused: $(cat "$scratch/out")"
grep -q '^editor: 5 files, no circle' "$scratch/out" || fail "the clean tree's count: $(cat "$scratch/out")"
check fanin editor/form1.h 'editor/form1.*' app/main.cpp 'tests/window/*' ||
    fail "allowed includers are refused: $(cat "$scratch/out")"
grep -q 'included by 4 file' "$scratch/out" || fail "the includers, through driver.h too: $(cat "$scratch/out")"

# Through the test's helper: named with its chain.
check fanin editor/form1.h 'editor/form1.*' app/main.cpp 'tests/window/*.h'
(($? == 1)) || fail "a test reaching form1.h through its helper is let through"
grep -qx 'tests/window/test_one.cpp includes editor/form1.h: tests/window/test_one.cpp -> tests/window/driver.h -> editor/form1.h' \
    "$scratch/out" || fail "the chain is not named: $(cat "$scratch/out")"
# The part's test reaches the panel through two headers, found under tests/
# for its helper and below the root for the part.
check fanin toolkit/panel.h 'editor/*'
(($? == 1)) || fail "the part's test reaching panel.h is let through"
grep -q '^tests/editor/test_part.cpp includes toolkit/panel.h: .*editor/parts/a.h -> editor/parts/b.h -> toolkit/panel.h' \
    "$scratch/out" || fail "the part's test's chain: $(cat "$scratch/out")"
grep -q '^app/main.cpp includes toolkit/panel.h' "$scratch/out" || fail "main.cpp's chain: $(cat "$scratch/out")"

# A circle of three, entered from outside it, and a file including itself.
put editor/parts/b.h toolkit/panel.h editor/parts/c.h
put editor/parts/c.h editor/parts/a.h
put editor/self.h editor/self.h
check cycles editor
(($? == 1)) || fail "a circle is not found"
grep -q 'a circle of 3 file(s) in editor: editor/parts/a.h -> editor/parts/b.h -> editor/parts/c.h -> editor/parts/a.h' \
    "$scratch/out" || fail "the circle is not named: $(cat "$scratch/out")"
grep -q 'a circle of 1 file(s) in editor: editor/self.h -> editor/self.h' "$scratch/out" ||
    fail "a file including itself: $(cat "$scratch/out")"
# A circle outside the folder looked at is not its business.
check cycles app || fail "a circle in editor/ is blamed on app/: $(cat "$scratch/out")"

check fanin editor/none.h 'x'
(($? == 2)) || fail "a header that is not there is not a wrong call"
check cycles nowhere
(($? == 2)) || fail "a folder without sources is not a wrong call"

((failures == 0)) && echo "includegraph: all cases hold"
exit $((failures > 0))
