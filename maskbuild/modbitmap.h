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

// Fills mask, inverse and image from source. The mask and inverse panels
// supply the two colours of their own rasters (their BackColor for key
// pixels, their ForeColor elsewhere); the image is the source ANDed with
// the inverse. The three are made in one pass over the source's tiles and
// shown only when all of them are whole: when memory runs short the outputs
// stay as PreparePanel left them. A watcher of the transfers is told the
// steps the rasters stand for: the key test, the inverse, the copy of the
// source and its AND with the inverse.
void MakeMask(tk::Panel& source, tk::Color key, tk::Panel& mask, tk::Panel& inverse, tk::Panel& image);

// The same rasters by six block transfers through two monochrome bitmaps,
// each transfer over the whole picture: the derivation the one pass stands
// for, and what runs when the source is stored in a way the pass cannot
// split. A toolkit error part-way leaves the outputs as far as they got;
// the memory devices are released either way.
void MakeMaskByTransfers(tk::Panel& source, tk::Color key, tk::Panel& mask, tk::Panel& inverse, tk::Panel& image);

} // namespace ModBitmap
