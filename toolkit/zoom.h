// SPDX-License-Identifier: MIT
#pragma once
// How large a panel shows its picture: each picture pixel as an n x n block
// of screen pixels, or each d x d block of picture pixels as one screen
// pixel showing their average. One of n and d is always 1.

#include <QPoint>
#include <QRect>

#include <array>

namespace tk {

class Zoom {
public:
    constexpr Zoom() = default;
    static constexpr Zoom Times(int n) { return Zoom(n, 1); }
    static constexpr Zoom Over(int d) { return Zoom(1, d); }

    // Screen pixels a picture pixel takes across (1 for a reduction).
    constexpr int Up() const { return up_; }
    // Picture pixels a screen pixel shows across (1 for an enlargement).
    constexpr int Down() const { return down_; }
    constexpr bool IsOne() const { return up_ == 1 && down_ == 1; }
    constexpr double Factor() const { return double(up_) / double(down_); }
    constexpr bool operator==(const Zoom&) const = default;

    // A side of the picture on the screen; a reduction's last screen pixel
    // shows what is left of the side.
    constexpr int ScreenSide(int pictureSide) const
    {
        return down_ > 1 ? (pictureSide + down_ - 1) / down_ : pictureSide * up_;
    }
    // The screen pixels that show picture rectangle r.
    QRect ScreenRect(const QRect& r) const;
    // The picture pixels that screen rectangle r shows.
    QRect PictureRect(const QRect& r) const;
    // The picture pixel under a point of the screen: at one the point
    // itself, else the whole pixel it lies in (for a reduction, the
    // top-left pixel of the block its screen pixel shows).
    QPointF ToPicture(QPointF screen) const;
    // The top-left screen pixel showing picture pixel p.
    QPoint ToScreen(QPoint p) const { return QPoint(p.x() * up_ / down_, p.y() * up_ / down_); }

private:
    constexpr Zoom(int up, int down) : up_(up), down_(down) {}
    int up_ = 1;
    int down_ = 1;
};

// The steps a view offers, smallest first.
inline constexpr std::array<Zoom, 11> kZoomSteps{Zoom::Over(8),  Zoom::Over(4),   Zoom::Over(2),  Zoom::Times(1),
                                                 Zoom::Times(2), Zoom::Times(3),  Zoom::Times(4), Zoom::Times(6),
                                                 Zoom::Times(8), Zoom::Times(12), Zoom::Times(16)};
inline constexpr int kZoomOneStep = 3;
// From this enlargement on, a grid shows where the picture pixels meet.
inline constexpr int kGridFrom = 6;

} // namespace tk
