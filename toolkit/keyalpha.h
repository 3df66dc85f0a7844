// SPDX-License-Identifier: MIT
#pragma once
// Between the key-colour world of the panels (white is transparent, a mask
// says where) and pictures that carry transparency in an alpha channel or
// in one bit a pixel.

#include <QImage>

#include <cstdint>

namespace tk {

// RGB32 `picture` with alpha from `mask` (same size, white where
// transparent): ARGB32, alpha 0 and white where the mask is white, alpha 255
// and the picture's colour elsewhere. A program that ignores alpha sees
// exactly the picture, whose transparent pixels are white.
QImage WithMaskAsAlpha(const QImage& picture, const QImage& mask);

// RGB32 `picture` whose white pixels are transparent: ARGB32, alpha 0 where
// the picture is white (the colour stays white), alpha 255 elsewhere.
QImage WithWhiteAsAlpha(const QImage& picture);

// The RGB32 `mask` as one bit a pixel (Format_Mono): white where the mask
// is white, black elsewhere.
QImage MonoMask(const QImage& mask);

// A picture from outside, split into the cut-out image and the mask of the
// mask technique: transparent (mask white, image black) where the picture
// is white or has alpha below 128; elsewhere the mask is black and the
// image has the picture's colour, unblended. Both are RGB32.
struct KeyedPicture {
    QImage image;
    QImage mask;
};
KeyedPicture KeyedFromAlpha(const QImage& picture);

// One row of that split: `width` ARGB32 pixels (not premultiplied) into
// the rows of the image and the mask, both RGB32.
void KeyedRowFromAlpha(const std::uint32_t* argb, std::uint32_t* image, std::uint32_t* mask, int width);

} // namespace tk
