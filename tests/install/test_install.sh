#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Velumbra developers
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and checks what lands there:
# exactly the files below, a desktop entry that desktop-file-validate
# accepts without a word, metadata that appstreamcli accepts offline
# without a warning (summaries of at most 50 characters, one German), a
# manual page that man formats without a warning, and a program that
# answers --version.
# Usage: test_install.sh BUILD-DIR APP-ID VERSION
set -uo pipefail
build=$1 id=$2 version=$3
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
for tool in desktop-file-validate appstreamcli man; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (scripts/common.sh lists it)" >&2; exit 1; }
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log" >&2; fail "cmake --install failed"; }
rm -f "$prefix.log"

expected=(
    bin/velumbra
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    "share/icons/hicolor/16x16/apps/$id.png"
    "share/icons/hicolor/32x32/apps/$id.png"
    "share/icons/hicolor/48x48/apps/$id.png"
    "share/icons/hicolor/64x64/apps/$id.png"
    "share/icons/hicolor/128x128/apps/$id.png"
    "share/icons/hicolor/256x256/apps/$id.png"
    share/man/man1/velumbra.1
)
want=$(printf '%s\n' "${expected[@]}" | sort)
have=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
if [[ $want != "$have" ]]; then
    fail "the installed files differ from the expected ones (< expected, > installed):"
    diff <(echo "$want") <(echo "$have") | grep '^[<>]' >&2
fi

# Each PNG icon is as large as its folder says.
for size in 16 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png
    [[ -f $png ]] || continue
    # Width and height sit big-endian at bytes 16 to 23 of a PNG.
    dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{printf "%d %d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [[ $dims == "$size $size" ]] || fail "the ${size}x${size} icon is $dims"
done

desktop=$prefix/share/applications/$id.desktop
if [[ -f $desktop ]]; then
    # Anything it says, a hint included, is a fault to mend.
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
    [[ -z $out ]] || fail "desktop-file-validate says: $out"
    grep -qx "Exec=velumbra %U" "$desktop" || fail "the desktop entry does not run velumbra %U"
    grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
    # One main category, first; the others are additional ones.
    grep -qE '^Categories=Graphics;([A-Za-z0-9]+;)*$' "$desktop" || fail "the desktop entry's main category is not Graphics"
    for key in 'Name\[de\]' 'Comment\[de\]'; do
        grep -qE "^$key=.+" "$desktop" || fail "the desktop entry has no ${key//\\/}"
    done
fi

metainfo=$prefix/share/metainfo/$id.metainfo.xml
if [[ -f $metainfo ]]; then
    # It fails only on errors; warnings and notes show in what it says.
    out=$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1) || fail "appstreamcli validate: $out"
    grep -qE '^[EWI]: ' <<<"$out" && fail "appstreamcli validate reports: $out"
    # Software centres cut a summary past 50 characters; one in German too.
    summaries=$(grep -c '<summary' "$metainfo")
    ((summaries >= 2)) || fail "the metadata has $summaries summaries, not one and a German one"
    grep -q '<summary xml:lang="de">' "$metainfo" || fail "the metadata has no German summary"
    while IFS= read -r summary; do
        length=$(printf '%s' "$summary" | LC_ALL=C.UTF-8 wc -m)
        ((length <= 50)) || fail "the summary \"$summary\" is $length characters long"
    done < <(sed -n 's|.*<summary[^>]*>\(.*\)</summary>.*|\1|p' "$metainfo")
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata does not name release $version"
    grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
fi

man1=$prefix/share/man/man1/velumbra.1
if [[ -f $man1 ]]; then
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man1" 2>&1 >/dev/null)
    [[ -z $out ]] || fail "man reports: $out"
    grep -q "Velumbra $version" "$man1" || fail "the manual page does not name version $version"
fi

out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/velumbra" --version 2>&1)
[[ $out == "velumbra $version" ]] || fail "the installed program answers --version with \"$out\""

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "passed"
