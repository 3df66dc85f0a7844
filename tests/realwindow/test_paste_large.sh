#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# "Einfügen" of a 6 MP PNG that another program (xclip) serves, large
# enough to come over in INCR pieces, fetched and decoded beside the
# window: the piece floats whole, every pixel as the source has it (white
# transparent), which a copy of the view then hands to a GTK program. A
# second Ctrl+V while the first is on its way pastes once.
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
rw_init "$@"
for tool in xclip /usr/bin/python3; do
    command -v "$tool" >/dev/null || rw_fail "$tool is not installed"
done
/usr/bin/python3 -c "import PIL" 2>/dev/null || rw_fail "python3-pil is not installed"
GTKPICTURE=(/usr/bin/python3 "$(dirname "$0")/gtkpicture.py")

W=FFFFFF R=FF0000
"$SHOTPIXELS" picture "$SCRATCH/fixture.png" 40 30 $W 20,14,14,12=$R
# 3000 x 2000 of noise (incompressible: about 18 MB of PNG) with no white
# in it but a white block, which pastes transparent.
/usr/bin/python3 - "$SCRATCH/large.png" <<'PY'
import os, sys
from PIL import Image
w, h = 3000, 2000
noise = Image.frombytes("RGB", (w, h), os.urandom(w * h * 3))
# No white outside the block: red never 255.
r, g, b = noise.split()
noise = Image.merge("RGB", (r.point(lambda v: min(v, 254)), g, b))
noise.paste((255, 255, 255), (0, 0, 10, 10))
noise.save(sys.argv[1])
PY
size=$(stat -c %s "$SCRATCH/large.png")
((size > 8 * 1024 * 1024)) || rw_fail "the source is only $size bytes: too small to come in pieces"

rw_start_xvfb
rw_start_app "$SCRATCH/fixture.png"
rw_wait_window
rw_wait_caption "Velumbra - fixture.png"

rw_serve_png "$SCRATCH/large.png"

# Ctrl+V twice at once, over Picture1's top-left corner.
rw_focus "$WIN"
rw_p1 0 0
rw_key ctrl+v
rw_key ctrl+v
# The piece over the picture: the picture shows through the white block
# only; the red block is covered (the noise's red is never 255).
rw_expect "the pasted piece floats" "$RW_PICTURE1" 2,2,6,6=$W 20,14,14,12!=$R
rw_app_alive || rw_fail "the program ended during the paste"

# The view shows the piece whole: copied, a GTK program gets every pixel.
rw_menu "Kopieren"
out=$(timeout "$(rw_clipboard_limit)" "${GTKPICTURE[@]}" clipboardlarge "$SCRATCH/large.png") ||
    rw_fail "the copy of the pasted piece: $out"
rw_log "GTK pastes $out"

# One paste: taking it back leaves the picture as it was opened, with no
# second piece to take back.
rw_focus "$WIN"
rw_key ctrl+z
rw_expect "\"Rückgängig\" takes the paste back" "$RW_PICTURE1" 20,14,14,12=$R 0,0,40,14=$W
rw_app_alive || rw_fail "the program ended"
rw_close_and_wait_exit
rw_log passed
