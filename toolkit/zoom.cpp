// SPDX-License-Identifier: MIT
#include "toolkit/zoom.h"

#include <cmath>

namespace tk {

namespace {

// Converts rectangles and points between picture and screen pixels. Rectangles going to the
// coarser side use FloorDiv, which rounds down where plain division truncates towards zero, so
// negative coordinates land in the right block: -1 over 8 gives -1, not 0.
int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

QRect Zoom::ScreenRect(const QRect& r) const
{
    if (r.isEmpty())
        return QRect();
    // QRect's right and bottom are inclusive, so both corners are floored: at 1:4, columns 3 to 4
    // become 0 to 1.
    if (down_ > 1)
        return QRect(QPoint(FloorDiv(r.left(), down_), FloorDiv(r.top(), down_)),
                     QPoint(FloorDiv(r.right(), down_), FloorDiv(r.bottom(), down_)));
    return QRect(r.x() * up_, r.y() * up_, r.width() * up_, r.height() * up_);
}

QRect Zoom::PictureRect(const QRect& r) const
{
    if (r.isEmpty())
        return QRect();
    if (down_ > 1)
        return QRect(r.x() * down_, r.y() * down_, r.width() * down_, r.height() * down_);
    return QRect(QPoint(FloorDiv(r.left(), up_), FloorDiv(r.top(), up_)),
                 QPoint(FloorDiv(r.right(), up_), FloorDiv(r.bottom(), up_)));
}

QPointF Zoom::ToPicture(QPointF screen) const
{
    if (IsOne())
        return screen;
    const double x = std::floor(screen.x() * down_ / up_);
    const double y = std::floor(screen.y() * down_ / up_);
    // Flooring before multiplying gives the block's first pixel: at 1:4, 2.7 gives 8, not 10.
    if (down_ > 1)
        return QPointF(std::floor(screen.x()) * down_, std::floor(screen.y()) * down_);
    return QPointF(x, y);
}

} // namespace tk
