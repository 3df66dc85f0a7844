// SPDX-License-Identifier: MIT
#pragma once
// BMP files of the program's own, byte for byte as Qt's writer makes them
// of a picture of 16 bits a pixel or more: a BITMAPINFOHEADER, 24 bits a pixel,
// rows bottom up and padded to four bytes, the resolution in pixels a
// metre (72 dpi where the picture has none), no alpha. Ours can be made on
// any thread and stopped between rows.

#include <QByteArray>
#include <QImage>

#include <functional>

namespace tk {

// Asked between rows; true ends the encode.
using BmpStop = std::function<bool()>;

// `image` (of 16 bits a pixel or more) as a BMP file. Empty for any other,
// for a null image, one too large for the format's 32-bit sizes, or once `stop` says
// so. Raises std::bad_alloc when memory runs short.
QByteArray EncodeBmp(const QImage& image, const BmpStop& stop = {});

} // namespace tk
