// SPDX-License-Identifier: MIT
#pragma once
// Alpha over white, the one rule every decoder's rows go through: an opaque
// pixel keeps its colour, a fully transparent one becomes exactly white.
// Written as our own loops, one row at a time: Qt's whole-image conversions
// spread large pictures over threads that may never start.

#include "loader/internal/private.h"

#include <QImage>

#include <cstdint>

namespace tk::load {

// 8-bit RGB (bytes R, G, B) to RGB32; `out` must not overlap `in`.
void RgbRowToRgb32(const std::uint8_t* in, std::uint32_t* out, int width);
// 8-bit RGBA (bytes R, G, B, A) to opaque RGB32; `in` and `out` may be the
// same memory.
void RgbaRowOverWhite(const std::uint8_t* in, std::uint32_t* out, int width);
// 16-bit RGBA (host-order R, G, B, A); `out` may overlap the start of `in`.
void Rgba16RowOverWhite(const std::uint16_t* in, std::uint32_t* out, int width);

// Row `y` of any QImage as opaque RGB32, composited over white.
void ImageRowOverWhite(const QImage& image, int y, std::uint32_t* out);

} // namespace tk::load
