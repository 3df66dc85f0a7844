// SPDX-License-Identifier: MIT
#include "maskbuild/picturememory.h"

#include "toolkit/heap.h"

#include <cstdlib>

namespace ModBitmap {

QImage WritableImage(QImage image, int w, int h, QImage::Format format)
{
    if (!image.isNull() && image.width() == w && image.height() == h && image.format() == format &&
        image.isDetached())
        return image;
    image = QImage(); // its memory goes before the new image's comes
    void* memory = tk::AllocatePicture(std::size_t(w) * std::size_t(h) * 4);
    if (!memory)
        return QImage();
    QImage fresh(
        static_cast<uchar*>(memory), w, h, w * 4, format, [](void* p) { std::free(p); }, memory);
    if (fresh.isNull())
        std::free(memory);
    return fresh;
}

} // namespace ModBitmap
