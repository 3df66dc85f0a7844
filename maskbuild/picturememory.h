// SPDX-License-Identifier: MIT
#pragma once
// Images about to be written whole, every pixel, by a pass of the mask
// builder.

#include <QImage>

namespace ModBitmap {

// `image` itself when it is w x h in `format` and shares its pixels with no
// other image; otherwise a new one, in large pages and faulted in over the
// toolkit's threads where the system allows. Null when memory runs short.
// Its pixels are undefined.
QImage WritableImage(QImage image, int w, int h, QImage::Format format);

} // namespace ModBitmap
