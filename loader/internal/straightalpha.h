// SPDX-License-Identifier: MIT
#pragma once
// Rows with their alpha kept, for a picture that is to carry it (a pasted
// piece is cut out where it is transparent): ARGB32, not premultiplied,
// the colour of every pixel as the file has it. 16-bit samples are
// narrowed as Qt narrows them, so that a picture read here equals the same
// picture read by Qt's reader and converted to ARGB32.

#include "loader/internal/private.h"

#include <QImage>

#include <cstdint>

namespace tk::load {

// 8-bit RGBA (bytes R, G, B, A) to ARGB32; `in` and `out` may be the same
// memory.
void RgbaRowStraight(const std::uint8_t* in, std::uint32_t* out, int width);
// 16-bit RGBA (host-order R, G, B, A) to ARGB32; `out` may overlap `in`.
void Rgba16RowStraight(const std::uint16_t* in, std::uint32_t* out, int width);

// Row `y` of any QImage as ARGB32.
void ImageRowStraight(const QImage& image, int y, std::uint32_t* out);

} // namespace tk::load
