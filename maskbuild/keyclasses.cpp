// SPDX-License-Identifier: MIT
#include "maskbuild/keyclasses.h"

#include "toolkit/heap.h"

#include <cstdlib>

namespace ModBitmap {

KeyClasses KeyClasses::Sized(int width, int height)
{
    KeyClasses c;
    c.Resize(width, height);
    return c;
}

bool KeyClasses::Resize(int width, int height)
{
    counts_ = ClassCounts();
    if (plane_ && width == width_ && height == height_)
        return true;
    plane_.reset();
    width_ = height_ = 0;
    if (width <= 0 || height <= 0)
        return false;
    // Left unset: every byte is written by the pass that classifies. A
    // large plane in large pages, faulted in over the threads.
    plane_.reset(static_cast<PixelClass*>(tk::AllocatePicture(std::size_t(width) * std::size_t(height))));
    if (!plane_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void KeyClasses::Free::operator()(PixelClass* p) const
{
    std::free(p);
}

} // namespace ModBitmap
