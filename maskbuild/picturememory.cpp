// SPDX-License-Identifier: MIT
#include "maskbuild/picturememory.h"

#include "toolkit/heap.h"

namespace ModBitmap {

QImage WritableImage(QImage image, int w, int h, QImage::Format format)
{
    if (!image.isNull() && image.width() == w && image.height() == h && image.format() == format &&
        image.isDetached())
        return image;
    image = QImage(); // its memory goes before the new image's comes
    return tk::AllocatePictureImage(w, h, format);
}

} // namespace ModBitmap
