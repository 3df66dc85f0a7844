#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's PNG files read by a reader that is not ours, Pillow: the
# mode each colour type gives, and every pixel byte for byte; Python's own
# zlib inflates each file's stream to its end, checking its Adler-32.
# Skipped (passes, saying so) where Pillow is not installed.
# Usage: test_png_pillow.sh WRITE_PNG_CASES
set -euo pipefail
writer=$1
if ! /usr/bin/python3 -c 'import PIL' 2>/dev/null; then
    echo "Pillow is not installed: nothing to compare"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$writer" "$work"
/usr/bin/python3 - "$work" <<'PY'
import struct, sys, zlib
from pathlib import Path
from PIL import Image

folder = Path(sys.argv[1])
failures = 0
count = 0
for line in (folder / "cases.txt").read_text().split("\n"):
    if not line:
        continue
    name, w, h, mode = line.split()
    count += 1
    data = (folder / (name + ".png")).read_bytes()
    stream, at = b"", 8
    while at < len(data):
        (length,) = struct.unpack(">I", data[at : at + 4])
        if data[at + 4 : at + 8] == b"IDAT":
            stream += data[at + 8 : at + 8 + length]
        at += 12 + length
    try:
        decompressor = zlib.decompressobj()
        decompressor.decompress(stream)
        if not decompressor.eof or decompressor.unused_data:
            raise ValueError("the stream does not end where the data does")
    except Exception as e:
        print(f"FAIL {name}: zlib: {e}")
        failures += 1
        continue
    with Image.open(folder / (name + ".png")) as image:
        image.load()
        if image.mode != mode or image.size != (int(w), int(h)):
            print(f"FAIL {name}: read as {image.mode} {image.size}, expected {mode} {w}x{h}")
            failures += 1
            continue
        if image.convert("RGBA").tobytes() != (folder / (name + ".rgba")).read_bytes():
            print(f"FAIL {name}: other pixels")
            failures += 1
print(f"{count - failures} passed, {failures} failed")
sys.exit(1 if failures or count == 0 else 0)
PY
