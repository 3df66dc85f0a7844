#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# `velumbra --export` as a shell user runs it, with no display at all: the
# files written and the line printed for each picture, a bad picture among
# good ones (reported, the others still written, status 1), wrong options
# (status 2, nothing written), and an icon read back by an independent
# reader, Pillow, when it is installed.
# Usage: test_export.sh VELUMBRA
set -uo pipefail
velumbra=$1
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# run ARGS...: sets OUT, ERR and STATUS.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR=/nonexistent \
        timeout 60 "$velumbra" "$@" >out.txt 2>err.txt </dev/null
    STATUS=$?
    OUT=$(cat out.txt) ERR=$(cat err.txt)
}

# square.ppm: 64 x 64 white with a red square over 16..47 both ways, whose
# edges fall on whole pixels at every icon side.
{
    printf 'P6\n64 64\n255\n'
    for ((y = 0; y < 64; ++y)); do
        for ((x = 0; x < 64; ++x)); do
            if ((x >= 16 && x < 48 && y >= 16 && y < 48)); then printf '\310\040\030'; else printf '\377\377\377'; fi
        done
    done
} >square.ppm
cp square.ppm other.ppm
printf 'P6\n64 64\n255\n\001\002' >short.ppm # its pixels cut off

run --export transparent square.ppm short.ppm other.ppm
((STATUS == 1)) || fail "a bad picture among good ones exits with $STATUS, expected 1"
[[ -s square-transparent.png && -s other-transparent.png ]] || fail "the good pictures were not written"
[[ ! -e short-transparent.png ]] || fail "the bad picture left an output"
[[ $(wc -l <out.txt) -eq 2 ]] || fail "expected two lines on stdout: $OUT"
[[ $OUT == "square.ppm -> square-transparent.png: 64 x 64 pixels, 3072 transparent, 1024 kept"* ]] ||
    fail "first line: $OUT"
[[ $ERR == *"velumbra: Cannot open “short.ppm”:"* ]] || fail "the bad picture's line: $ERR"
[[ $(wc -l <err.txt) -eq 1 ]] || fail "expected one line on stderr: $ERR"

mkdir outs
run --export mask --output-dir outs square.ppm other.ppm
((STATUS == 0)) || fail "two good pictures exit with $STATUS: $ERR"
[[ -s outs/square-mask.png && -s outs/other-mask.png ]] || fail "--output-dir wrote $(ls outs)"
cmp -s outs/square-mask.png outs/other-mask.png || fail "the same picture gave two different masks"

mkdir sub && cp square.ppm sub/square.ppm
run --export mask --output-dir outs other.ppm sub/square.ppm square.ppm
((STATUS == 1)) || fail "two pictures of one name into one folder exit with $STATUS"
[[ $ERR == *"Cannot export “square.ppm”: its output “outs/square-mask.png” is that of “sub/square.ppm”."* ]] ||
    fail "clash message: $ERR"
[[ $(wc -l <out.txt) -eq 2 ]] || fail "the other two were not written: $OUT"

run --export cutout -o cut.png square.ppm
((STATUS == 0)) && [[ -s cut.png ]] || fail "-o: status $STATUS, $ERR"

run --export mask --output-dir no/such/folder square.ppm
((STATUS == 1)) || fail "an output folder that does not exist exits with $STATUS"
[[ $ERR == *"Cannot save"*"no/such/folder/square-mask.png"* ]] || fail "missing folder message: $ERR"

cp square.ppm same.png
run --export transparent -o same.png same.png
((STATUS == 1)) || fail "an output that is the picture itself exits with $STATUS"
[[ $ERR == *"would replace the picture itself"* ]] || fail "same-file message: $ERR"
cmp -s same.png square.ppm || fail "the picture was overwritten"

before=$(ls | sort)
for args in "--export=gif square.ppm" "--export mask --tolerance 999 square.ppm" "--export icon --sizes 17 square.ppm" \
    "--key magenta square.ppm" "--export mask" "--export mask --edges wild square.ppm"; do
    # shellcheck disable=SC2086
    run $args
    ((STATUS == 2)) || fail "'$args' exits with $STATUS, expected 2"
    [[ $ERR == velumbra:* ]] || fail "'$args' says: $ERR"
done
[[ $(ls | sort) == "$before" ]] || fail "a wrong option wrote files"

run --export icon --sizes 16,24,32,48,64,256 square.ppm
((STATUS == 0)) && [[ -s square.ico ]] || fail "icon: status $STATUS, $ERR"
[[ $OUT == "square.ppm -> square.ico: 16,24,32,48,64,256; "* ]] || fail "icon line: $OUT"

if /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
    /usr/bin/python3 - <<'PY' || fail "Pillow does not read the icon as written"
import sys
from PIL import Image
icon = Image.open("square.ico")
sizes = sorted(icon.ico.sizes())
assert sizes == [(s, s) for s in (16, 24, 32, 48, 64, 256)], sizes
for (s, _) in sizes:
    entry = icon.ico.getimage((s, s)).convert("RGBA")
    for y in range(s):
        for x in range(s):
            inside = s // 4 <= x < 3 * s // 4 and s // 4 <= y < 3 * s // 4
            want = (200, 32, 24, 255) if inside else (0, 0, 0, 0)
            got = entry.getpixel((x, y))
            if got != want:
                sys.exit(f"{s}: pixel {x},{y} is {got}, expected {want}")
PY
else
    echo "Pillow is not installed: the icon is not read back by it"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "passed"
