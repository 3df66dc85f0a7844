// SPDX-License-Identifier: MIT
#pragma once
// The average of each block of picture pixels, for a reduced view.

#include "toolkit/internal/private.h"
#include "toolkit/internal/rasterops.h"

#include <QRect>

namespace tk {

// The largest reduction: its block's channel sums must fit in 16 bits.
inline constexpr int kMaxBoxSide = 8;
// The widest block of picture pixels reduced at once.
inline constexpr int kMaxBoxWidth = 1024;

// Screen pixels of picture rectangle `part` of src (src's coordinates; its
// top-left a multiple of `down`, its width at most kMaxBoxWidth) into dst
// from `to` on: each the rounded average of a down x down block, per
// channel; the last row and column may average fewer pixels.
void BoxReduce(const ColorSurface& src, const QRect& part, int down, const ColorSurface& dst, QPoint to);

} // namespace tk
