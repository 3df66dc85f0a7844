// SPDX-License-Identifier: MIT
#include "toolkit/pixelruns.h"

#include "toolkit/internal/parallel.h"
#include "toolkit/internal/tiledimage.h"

#include <vector>

namespace tk {

// Clips r just as ForEachRun does, so the result can size an array indexed by the part numbers f
// receives. An empty picture has none.
std::size_t RunParts(const StdPicture& picture, const QRect& r)
{
    if (picture.IsEmpty())
        return 0;
    return picture.Tiles().TilesMeeting(r & picture.Tiles().Rect());
}

void ForEachRun(const StdPicture& picture, const QRect& r, Spread spread,
                const std::function<void(std::size_t part, const PixelRun& run)>& f)
{
    if (picture.IsEmpty())
        return;
    const TiledImage& tiles = picture.Tiles();
    const QRect block = r & tiles.Rect();
    struct Part {
        int tile;
        QRect rect;
    };
    // The tiles are listed first so that part k stays the same tile whichever thread runs it.
    std::vector<Part> parts;
    parts.reserve(tiles.TilesMeeting(block));
    tiles.ForEachTile(block, [&](int i, const QRect& part) { parts.push_back(Part{i, part}); });
    auto run = [&](std::size_t k) {
        const Part& p = parts[k];
        const ColorSurface s = tiles.Read(p.tile);
        // Part rectangles are in picture coordinates, but a tile's surface counts from its own
        // corner: with a corner at x = 256, a part starting at x = 300 begins 44 words into the
        // row.
        const QPoint at = tiles.TileRect(p.tile).topLeft();
        for (int y = p.rect.top(); y <= p.rect.bottom(); ++y)
            f(k, PixelRun{p.rect.x(), y, p.rect.width(), s.Row(y - at.y()) + (p.rect.x() - at.x())});
    };
    if (spread == Spread::OverThreads) {
        ForEachInParallel(parts.size(), std::int64_t(block.width()) * block.height(), run);
        return;
    }
    for (std::size_t k = 0; k < parts.size(); ++k)
        run(k);
}

} // namespace tk
