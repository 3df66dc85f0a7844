// SPDX-License-Identifier: MIT
#pragma once
// A kept image on the screen at a zoom other than one.
//
// An enlargement repeats each picture pixel over its block of screen
// pixels, and from kGridFrom on shades the block's top row and left column
// so that the picture pixels can be told apart. A reduction shows the
// average of each block of picture pixels (a box filter). Its pixels are
// made once for each change of a tile, when the screen first shows that
// tile, and kept until the tile changes again: repaints only copy them.

#include "toolkit/internal/private.h"
#include "toolkit/internal/tiledimage.h"

#include "toolkit/zoom.h"

#include <QImage>
#include <QRegion>

#include <cstdint>
#include <vector>

class QPainter;

namespace tk {

// The screen's shade of a pixel on the grid: halfway to middle grey, so
// that the grid shows on black and on white alike.
std::uint32_t GridShade(std::uint32_t stored);

class ZoomedView {
public:
    // Paints screen region `region` of `image` shown at `zoom`.
    void Show(QPainter& painter, const QRegion& region, const TiledImage& image, Zoom zoom);
    // The screen pixels of screen rectangle r (inside the zoomed image), as
    // Show paints them.
    QImage Render(const TiledImage& image, Zoom zoom, const QRect& r);
    // Forgets the reduction made, as when the panel's zoom changes.
    void Forget();

private:
    QImage Enlarged(const TiledImage& image, int up, const QRect& r) const;
    // Paints the reduced blocks that screen rectangle r meets.
    void DrawReduced(QPainter& painter, const TiledImage& image, int down, const QRect& r) const;
    // Brings the reduction up to date over screen rectangle r.
    bool Reduce(const TiledImage& image, int down, const QRect& r);
    void ReduceTile(const TiledImage& image, int down, int tile);

    // Each tile's reduction, made when the screen first shows the tile: the
    // memory follows what was looked at, not the picture's size.
    std::vector<QImage> blocks_;
    int reducedDown_ = 0;
    QSize reducedOf_;
    int reducedSide_ = 0;
    // The serial of each tile as it was when its block was made;
    // 0 for none yet.
    std::vector<std::uint64_t> serials_;
};

} // namespace tk
