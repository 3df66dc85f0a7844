// SPDX-License-Identifier: MIT
#pragma once
// The mask builder: from one picture and a key colour, the three rasters of
// transparent drawing.
//
//   source pixel      mask    inverse  image
//   the key colour    white   black    black
//   any other         black   white    the source colour
//
// Everything later composites with these two invariants: the mask holds only
// white and black, and the image is black wherever the mask is white.

#include "toolkit/color.h"

namespace tk {
class Panel;
}

namespace ModBitmap {

// Gives target the source's size, clears it and drops its picture.
void PreparePanel(tk::Panel& source, tk::Panel& target);

// Fills mask, inverse and image from source with six block transfers
// through two monochrome bitmaps. The mask and inverse panels supply the
// two colours of their own rasters (their BackColor for key pixels, their
// ForeColor elsewhere). A toolkit error part-way leaves the outputs as far
// as they got; the memory devices are released either way.
void MakeMask(tk::Panel& source, tk::Color key, tk::Panel& mask, tk::Panel& inverse, tk::Panel& image);

} // namespace ModBitmap
