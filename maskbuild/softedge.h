// SPDX-License-Identifier: MIT
#pragma once
// Soft edges for export: the colour-to-alpha rule. An anti-aliased edge
// pixel on a key-coloured background is a mix of the picture's colour and
// the key; taking out as much key as the pixel allows leaves the least
// alpha and an un-mixed colour that, composited over the key again, give
// the pixel back.

#include "maskbuild/keyclasses.h"
#include "toolkit/color.h"
#include "toolkit/picture.h"

#include <QImage>

#include <cstdint>

namespace ModBitmap {

struct Unmixed {
    int alpha = 0;       // 0..255
    tk::Color color = 0; // 0x00BBGGRR, straight (not premultiplied)
    bool operator==(const Unmixed&) const = default;
};

// The smallest 8-bit alpha a, and colour c, with a*c + (255-a)*key over
// 255 equal to `pixel` within 1 in every channel. The pixel equal to the
// key gives alpha 0 and the key colour.
Unmixed UnmixFromKey(tk::Color pixel, tk::Color key);

// The picture with straight 8-bit alpha (QImage::Format_ARGB32) from its
// classes: alpha 0 and the key colour where transparent, the un-mixed
// colour and its alpha at soft edges, alpha 255 and the picture's colour
// elsewhere. Null when memory runs short or the sizes differ.
QImage SoftCutOut(const tk::StdPicture& picture, const KeyClasses& classes, tk::Color key);

// One row of it: `n` stored words of the picture, their classes, and the
// row of the ARGB32 result.
void SoftRow(const std::uint32_t* in, const PixelClass* classes, std::uint32_t* out, int n, tk::Color key);

} // namespace ModBitmap
