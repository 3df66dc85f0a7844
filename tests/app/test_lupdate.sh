#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Every text the code puts through tr() is in each translation, and no
# translation holds a text the code has dropped: Qt's lupdate, run over the
# sources into a copy of each translation, must leave the copy as it was.
# After a change of texts, `cmake --build build --target velumbra_lupdate`
# brings the translations up to date; then translate what it marks.
# Usage: test_lupdate.sh LUPDATE SOURCE-DIR "FOLDER..." TS...
set -uo pipefail
lupdate=$1 source=$2 folders=${3//;/ }
shift 3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

((${#@} > 0)) || fail "no translation given"
# lupdate finds texts only in tr(), translate() and the QT_TR*_NOOP marks;
# a helper of another name around them hides its texts from it.
# shellcheck disable=SC2086 # the folders are words
if (cd "$source" && grep -rnE --include='*.cpp' --include='*.h' '(^|[^A-Za-z0-9_:.>])(Tr|TR|Translate|Translated|T)\("' $folders) >&2; then
    fail "texts above go through a helper lupdate does not know: use tr() or QCoreApplication::translate()"
fi
# lupdate 6.4 reads more than four hex digits after \u ("ge\u00F6ffnet"
# becomes another text than the compiler's): write such characters as they
# are.
# shellcheck disable=SC2086
if (cd "$source" && grep -rnE --include='*.cpp' --include='*.h' '\\u[0-9A-Fa-f]{4}[0-9A-Fa-f]' $folders) >&2; then
    fail "a \\u escape above runs into hex digits, which lupdate misreads: write the character itself"
fi
for ts in "$@"; do
    copy=$tmp/$(basename "$ts")
    cp "$ts" "$copy"
    # shellcheck disable=SC2086 # the folders are words
    if ! (cd "$source" && "$lupdate" -locations none -I . $folders -ts "$copy") >"$tmp/log" 2>&1; then
        cat "$tmp/log" >&2
        fail "lupdate failed on $ts"
        continue
    fi
    # A tr() that lupdate cannot place in a class is left out of every
    # translation, and would stay English.
    if grep -E 'cannot be called without context|Cannot invoke tr\(\) like this' "$tmp/log" >&2; then
        fail "lupdate cannot tell the context of some texts (above); their translations would never be found"
    fi
    if ! diff -u "$ts" "$copy" >&2; then
        fail "$(basename "$ts") does not match the sources: above, \"unfinished\" marks texts new in the code, \"vanished\" texts the code no longer has"
    fi
done

if ((failures > 0)); then
    echo "checks failed: $failures" >&2
    exit 1
fi
echo "passed"
