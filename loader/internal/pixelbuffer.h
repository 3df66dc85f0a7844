// SPDX-License-Identifier: MIT
#pragma once
// The picture's pixels, allocated once by the decoder that fills them, and
// the refusal when memory cannot hold them.

#include "loader/internal/private.h"

#include "loader/internal/pictureheaders.h"
#include "loader/internal/rowsink.h"

#include <QImage>

namespace tk::load {

// Refuses sides of no pixels, or past kMaxSide or kMaxPixels.
void RefuseIfTooLarge(const Sides& size);

// Refuses with the out-of-memory reason, saying what the picture needs.
[[noreturn]] void RefuseOutOfMemory(Sides size);

// An RGB32 image of `size`, rows without padding. Refuses sides past the
// limits, and sizes memory cannot hold.
QImage AllocateRgb32(Sides size);

// An RGB32 image over `memory` (from malloc, at least 4 bytes a pixel of
// `size`), which it frees when the last copy goes.
QImage WrapRgb32(void* memory, Sides size);

// `image`, RGB32 or ARGB32 in the same memory, as `alpha` says its words
// are.
QImage Labelled(QImage image, AlphaRule alpha);

} // namespace tk::load
