// SPDX-License-Identifier: MIT
#include "maskbuild/keyclasses.h"

#include <new>

namespace ModBitmap {

KeyClasses KeyClasses::Sized(int width, int height)
{
    KeyClasses c;
    if (width <= 0 || height <= 0)
        return c;
    // Left unset: every byte is written by the pass that classifies.
    c.plane_.reset(new (std::nothrow) PixelClass[std::size_t(width) * std::size_t(height)]);
    if (c.plane_) {
        c.width_ = width;
        c.height_ = height;
    }
    return c;
}

} // namespace ModBitmap
