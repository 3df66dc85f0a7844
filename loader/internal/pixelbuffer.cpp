// SPDX-License-Identifier: MIT
#include "loader/internal/pixelbuffer.h"

#include "loader/internal/refusal.h"
#include "toolkit/heap.h"
#include "toolkit/limits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QCoreApplication>

namespace tk::load {

// Returns only for sides that can be opened; Refuse does not come back. Callers rely on this
// before they multiply the sides or narrow them to int.
void RefuseIfTooLarge(const Sides& size)
{
    if (size.width < 1 || size.height < 1)
        Refuse(PictureLoadError::Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its picture is %1 x %2 pixels")
                   .arg(size.width)
                   .arg(size.height));
    // The sides are tested before their product: a text header can declare up to 2^40 a side, and
    // multiplying two of those would overflow 64 bits.
    if (size.width <= kMaxSide && size.height <= kMaxSide && size.width * size.height <= kMaxPixels)
        return;
    Refuse(
        PictureLoadError::Reason::TooLarge,
        QCoreApplication::translate(
            "Loader", "the picture is %1 x %2 pixels; at most %3 pixels a side and %4 pixels in all can be opened")
            .arg(size.width)
            .arg(size.height)
            .arg(kMaxSide)
            .arg(kMaxPixels));
}

void RefuseOutOfMemory(Sides size)
{
    // Worked out in double, so sides of any size cannot overflow. 4000 x 3000 at 4 bytes a pixel
    // is 45.8, shown as 46; a tiny picture that rounds to 0 is shown as 1.
    const double mb = double(size.width) * double(size.height) * 4 / (1024.0 * 1024.0);
    Refuse(PictureLoadError::Reason::OutOfMemory,
           QCoreApplication::translate("Loader",
                                       "there is not enough memory to open it (%1 x %2 pixels need about %3 MB)")
               .arg(size.width)
               .arg(size.height)
               .arg(std::max<qint64>(1, qint64(std::llround(mb)))));
}

// Takes over `memory` whether it succeeds or refuses, so a caller must not free it afterwards.
QImage WrapRgb32(void* memory, Sides size)
{
    QImage image(
        static_cast<uchar*>(memory), int(size.width), int(size.height), int(size.width) * 4, QImage::Format_RGB32,
        [](void* p) { std::free(p); }, memory);
    if (image.isNull()) {
        std::free(memory);
        RefuseOutOfMemory(size);
    }
    return image;
}

QImage Labelled(QImage image, AlphaRule alpha)
{
    // Only the format changes, not the pixels. Callers move their image in, as one still shared
    // would be detached and its pixels copied.
    image.reinterpretAsFormat(alpha == AlphaRule::Kept ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

QImage AllocateRgb32(Sides size)
{
    // Must come before the size is computed below, which needs positive, bounded sides.
    RefuseIfTooLarge(size);
    // Our own allocation, not QImage's: failure is seen here rather than
    // as a null image somewhere later. The decoders write it from the top
    // as they decode; its pages are faulted in ahead of them meanwhile.
    void* memory = AllocatePicture(std::size_t(size.width) * std::size_t(size.height) * 4, Faulting::Ahead);
    if (!memory)
        RefuseOutOfMemory(size);
    return WrapRgb32(memory, size);
}

} // namespace tk::load
