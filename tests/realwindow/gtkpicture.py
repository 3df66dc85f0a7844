#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A GTK client for the real-window tests: reads pictures as a program that
is not ours does (GdkPixbuf for files, the GTK clipboard for the
clipboard) and compares them with what the view should be.

    gtkpicture.py clipboard REF.png    the clipboard's image, as GTK pastes it
    gtkpicture.py clipboardlarge REF.png   the same for millions of pixels
    gtkpicture.py alpha GOT REF.png    a file that must carry alpha
    gtkpicture.py opaque GOT REF.png   a file that must be opaque
    gtkpicture.py size GOT W H         a file GdkPixbuf reads, of that size
    gtkpicture.py make OUT.png         the fixture pasted by test_paste.sh

With alpha, a pixel that is white in REF must be fully transparent and
white; every other pixel fully opaque and of REF's colour. Opaque: every
pixel as in REF, with no transparency. Prints one line saying what was
read; exits 1 with the first difference.
"""

import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("GdkPixbuf", "2.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GdkPixbuf, GLib, Gtk  # noqa: E402


def pixels(pb):
    """(w, h, [(r, g, b, a)] row by row) of a pixbuf."""
    w, h, n, stride = pb.get_width(), pb.get_height(), pb.get_n_channels(), pb.get_rowstride()
    data = pb.get_pixels()
    out = []
    for y in range(h):
        row = data[y * stride:y * stride + w * n]
        for x in range(w):
            p = row[x * n:x * n + n]
            out.append((p[0], p[1], p[2], p[3] if n == 4 else 255))
    return w, h, out


def compare(got, ref, with_alpha):
    gw, gh, gp = pixels(got)
    rw, rh, rp = pixels(ref)
    if (gw, gh) != (rw, rh):
        return f"the picture is {gw}x{gh}, expected {rw}x{rh}"
    clear = 0
    for i, (g, r) in enumerate(zip(gp, rp)):
        white = r[:3] == (255, 255, 255)
        want = (255, 255, 255, 0) if with_alpha and white else (r[0], r[1], r[2], 255)
        if g != want:
            return f"pixel {i % gw},{i // gw} is {g}, expected {want}"
        clear += want[3] == 0
    if with_alpha and clear == 0:
        return "the reference has no white pixel to be transparent"
    return None


def compare_large(got, ref_path):
    """compare(got, REF, with alpha) row by row at Pillow's speed, for
    pictures too large to compare pixel by pixel in Python."""
    from PIL import Image, ImageChops

    ref = Image.open(ref_path).convert("RGB")
    w, h = got.get_width(), got.get_height()
    if (w, h) != ref.size:
        return f"the picture is {w}x{h}, expected {ref.size[0]}x{ref.size[1]}"
    if got.get_n_channels() != 4 or got.get_bits_per_sample() != 8:
        return "the picture is not 8-bit RGBA"
    shown = Image.frombuffer("RGBA", (w, h), got.get_pixels(), "raw", "RGBA", got.get_rowstride(), 1)
    # 255 where REF is white: the product of its channels' "is 255".
    full = [channel.point(lambda v: 255 if v == 255 else 0) for channel in ref.split()]
    white = ImageChops.multiply(ImageChops.multiply(full[0], full[1]), full[2])
    if white.getbbox() is None:
        return "the reference has no white pixel to be transparent"
    want = ref.copy()
    want.putalpha(ImageChops.invert(white))
    if shown.tobytes() != want.tobytes():
        return f"the picture differs from the reference within {ImageChops.difference(shown, want).getbbox()}"
    return None


def read_clipboard():
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
    return clipboard.wait_for_image()


def make_fixture(path):
    """10 x 8: the left half opaque blue, the right half fully transparent
    green, and the top row half transparent (alpha 100) blue."""
    w, h = 10, 8
    data = bytearray()
    for y in range(h):
        for x in range(w):
            if y == 0:
                data += bytes((0, 0, 255, 100))
            elif x < 5:
                data += bytes((0, 0, 255, 255))
            else:
                data += bytes((0, 255, 0, 0))
    pb = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(data)), GdkPixbuf.Colorspace.RGB, True, 8, w, h, w * 4)
    pb.savev(path, "png", [], [])


def main(argv):
    if len(argv) == 3 and argv[1] == "make":
        make_fixture(argv[2])
        return 0
    if len(argv) == 5 and argv[1] == "size":
        got = GdkPixbuf.Pixbuf.new_from_file(argv[2])
        size = (got.get_width(), got.get_height())
        print(f"image {size[0]}x{size[1]}")
        return 0 if size == (int(argv[3]), int(argv[4])) else 1
    if len(argv) == 3 and argv[1] == "clipboardlarge":
        got = read_clipboard()
        if got is None:
            print("the clipboard holds no image GTK can read")
            return 1
        print(f"image {got.get_width()}x{got.get_height()} alpha {int(got.get_has_alpha())}")
        why = compare_large(got, argv[2])
        if why:
            print(why)
            return 1
        return 0
    if len(argv) == 3 and argv[1] == "clipboard":
        got, ref, with_alpha = read_clipboard(), GdkPixbuf.Pixbuf.new_from_file(argv[2]), True
        if got is None:
            print("the clipboard holds no image GTK can read")
            return 1
    elif len(argv) == 4 and argv[1] in ("alpha", "opaque"):
        got = GdkPixbuf.Pixbuf.new_from_file(argv[2])
        ref = GdkPixbuf.Pixbuf.new_from_file(argv[3])
        with_alpha = argv[1] == "alpha"
    else:
        print(__doc__, file=sys.stderr)
        return 2
    print(f"image {got.get_width()}x{got.get_height()} alpha {int(got.get_has_alpha())}")
    if with_alpha and not got.get_has_alpha():
        print("the picture has no alpha channel")
        return 1
    why = compare(got, ref, with_alpha)
    if why:
        print(why)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
