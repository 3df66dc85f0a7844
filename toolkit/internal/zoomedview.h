// SPDX-License-Identifier: MIT
#pragma once
// A kept image on the screen at a zoom other than one.
//
// An enlargement repeats each picture pixel over its block of screen
// pixels, and from kGridFrom on shades the block's top row and left column
// so that the picture pixels can be told apart. A reduction shows the
// average of each block of picture pixels (a box filter). Its pixels are
// kept in square blocks of screen pixels, each tile's part made when the
// screen first shows that tile and again when the tile changes: repaints
// only copy them. A bounded number of blocks is kept, the ones shown longest
// ago giving way first, so that scrolling over a large picture does not
// keep all of it reduced.

#include "toolkit/internal/private.h"
#include "toolkit/internal/rasterops.h"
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

// Screen pixels a side of a reduced block.
inline constexpr int kReducedSide = 128;
// Reduced blocks a view keeps at most (64 KiB each), unless one paint
// shows more.
inline constexpr int kKeptReduced = 128;

class ZoomedView {
public:
    // Paints screen region `region` of `image` shown at `zoom`.
    void Show(QPainter& painter, const QRegion& region, const TiledImage& image, Zoom zoom);
    // The screen pixels of screen rectangle r (inside the zoomed image), as
    // Show paints them.
    QImage Render(const TiledImage& image, Zoom zoom, const QRect& r);
    // Forgets the reduction made, as when the panel's zoom changes; the
    // blocks' memory is kept for the next.
    void Forget();
    // Blocks of reduced pixels held, made or spare.
    int BlocksHeld() const { return held_; }

private:
    struct Block {
        QImage pixels; // kReducedSide square; null while not made
        // The serials of the tiles under the block when it was made, in
        // ForEachTile's order.
        std::vector<std::uint64_t> serials;
        std::uint64_t shown = 0; // the Reduce call that last needed it
    };
    // A tile's part under a block, to reduce.
    struct Job {
        int block;
        int tile;
        int index; // in the block's serials
        QRect part;
        ColorSurface dst; // the block's pixels, had on the interface thread
    };

    QImage Enlarged(const TiledImage& image, int up, const QRect& r) const;
    // Paints the reduced blocks that screen rectangle r meets.
    void DrawReduced(QPainter& painter, const QRect& r) const;
    // Brings the reduction up to date over screen rectangle r.
    bool Reduce(const TiledImage& image, int down, const QRect& r);
    void Prepare(const TiledImage& image, int down);
    QRect BlockRect(int b) const;
    // Memory for block b: a spare one, a new one while few are held, else
    // the one shown longest ago.
    bool Take(int b);
    void RunJob(const TiledImage& image, const Job& job);

    std::vector<Block> blocks_;
    std::vector<QImage> spare_;
    int held_ = 0;
    int cols_ = 0;
    QSize screen_;
    std::uint64_t reduces_ = 0;
    int reducedDown_ = 0;
    QSize reducedOf_;
    int reducedSide_ = 0;
    std::vector<Job> jobs_;
};

} // namespace tk
