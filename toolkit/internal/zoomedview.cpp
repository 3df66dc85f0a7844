// SPDX-License-Identifier: MIT
#include "toolkit/internal/zoomedview.h"

#include "toolkit/internal/boxfilter.h"
#include "toolkit/internal/parallel.h"

#include "toolkit/color.h"

#include <QPainter>

#include <algorithm>

namespace tk {

// Shows a tiled image at a zoom, computing enlarged pixels afresh each time and keeping reduced
// ones in a cache of square screen blocks. Show and Render both branch on Down(): Enlarged reads
// the tiles directly, while Reduce brings the blocks under a rectangle up to date and DrawReduced
// then copies them out. Reduce has Prepare fit the block grid to the image, gets block memory from
// Take, compares tile serials to list the stale parts and runs those as parallel jobs. DrawReduced
// relies on a Reduce over the same rectangle having succeeded just before.
std::uint32_t GridShade(std::uint32_t stored)
{
    // Per channel (c + 0x80) / 2, done on all three at once.
    return kOpaque | (((stored & 0xFEFEFEu) >> 1) + 0x404040u);
}

// held_ counts made and spare buffers alike, so moving one to spare_ leaves it unchanged. Once the
// blocks are cleared every held buffer is spare, so the trim can bring held_ back to the limit:
// with 150 held, 22 are freed.
void ZoomedView::Forget()
{
    for (Block& block : blocks_)
        if (!block.pixels.isNull())
            spare_.push_back(std::move(block.pixels));
    blocks_.clear();
    // Show reduces only above 1, so 0 matches no real reduction and makes the next Prepare lay the
    // grid out anew.
    reducedDown_ = 0;
    // A paint that showed more blocks than are kept needed them once.
    for (; held_ > kKeptReduced && !spare_.empty(); --held_)
        spare_.pop_back();
}

void ZoomedView::Show(QPainter& painter, const QRegion& region, const TiledImage& image, Zoom zoom)
{
    if (image.IsNull())
        return;
    const QRect screen(0, 0, zoom.ScreenSide(image.Width()), zoom.ScreenSide(image.Height()));
    for (const QRect& part : region) {
        const QRect r = part & screen;
        if (r.isEmpty())
            continue;
        // DrawReduced copies whole blocks, whose parts beyond r may be unmade or out of date; the
        // clip keeps those off the screen.
        painter.setClipRect(r);
        if (zoom.Down() > 1) {
            // Each rectangle is drawn before the next is reduced, because the next Reduce may take
            // over the blocks this one used.
            if (!Reduce(image, zoom.Down(), r))
                painter.fillRect(r, Qt::gray); // no memory: nothing of the picture shows there
            else
                DrawReduced(painter, r);
            continue;
        }
        const QImage pixels = Enlarged(image, zoom.Up(), r);
        if (!pixels.isNull())
            painter.drawImage(r.topLeft(), pixels);
        else
            painter.fillRect(r, Qt::gray);
    }
}

// Blocks are numbered row by row, and those at the right and bottom edges are cut to the screen
// size. On a screen 300 wide there are 3 columns, and block 2 covers x from 256 to 299, a width of
// 44.
QRect ZoomedView::BlockRect(int b) const
{
    return QRect((b % cols_) * kReducedSide, (b / cols_) * kReducedSide, kReducedSide, kReducedSide) &
           QRect(QPoint(), screen_);
}

void ZoomedView::DrawReduced(QPainter& painter, const QRect& r) const
{
    const QRect shown = r & QRect(QPoint(), screen_);
    if (shown.isEmpty())
        return;
    for (int by = shown.top() / kReducedSide; by <= shown.bottom() / kReducedSide; ++by)
        for (int bx = shown.left() / kReducedSide; bx <= shown.right() / kReducedSide; ++bx) {
            const int b = by * cols_ + bx;
            const QRect at = BlockRect(b);
            painter.drawImage(at.topLeft(), blocks_[std::size_t(b)].pixels, QRect(QPoint(), at.size()));
        }
}

QImage ZoomedView::Render(const TiledImage& image, Zoom zoom, const QRect& r)
{
    if (zoom.Down() == 1)
        return Enlarged(image, zoom.Up(), r);
    if (!Reduce(image, zoom.Down(), r))
        return QImage();
    QImage out(r.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    QPainter p(&out);
    p.translate(-r.topLeft());
    DrawReduced(p, r);
    return out;
}

// r has to lie inside the zoomed image: out starts uninitialised, and only pixels lying over a
// picture tile are written. A null result means there was no memory.
QImage ZoomedView::Enlarged(const TiledImage& image, int up, const QRect& r) const
{
    QImage out(r.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    const bool grid = up >= kGridFrom;
    const QRect from = Zoom::Times(up).PictureRect(r) & image.Rect();
    image.Realise(from);
    image.ForEachTile(from, [&](int i, const QRect& part) {
        const ColorSurface src = image.Read(i);
        const QRect tile = image.TileRect(i);
        const QRect shown = Zoom::Times(up).ScreenRect(part) & r;
        for (int sy = shown.top(); sy <= shown.bottom(); ++sy) {
            // Both row pointers are shifted so that s is indexed by picture column and d by screen
            // column. With up = 4, screen columns 8 to 11 read picture column 2, and column 8 is
            // the one that can carry the grid.
            const std::uint32_t* s = src.Row(sy / up - tile.top()) - tile.left();
            auto* d = reinterpret_cast<std::uint32_t*>(out.scanLine(sy - r.top())) - r.left();
            const bool gridRow = grid && sy % up == 0;
            for (int sx = shown.left(); sx <= shown.right(); ++sx) {
                const std::uint32_t c = s[sx / up];
                d[sx] = (gridRow || (grid && sx % up == 0)) ? GridShade(c) : c;
            }
        }
    });
    return out;
}

void ZoomedView::Prepare(const TiledImage& image, int down)
{
    // Only the layout is compared here; changed tile contents are found by their serials in
    // Reduce.
    if (reducedDown_ == down && reducedOf_ == image.Rect().size() && reducedSide_ == image.TileSide())
        return;
    Forget();
    reducedDown_ = down;
    reducedOf_ = image.Rect().size();
    reducedSide_ = image.TileSide();
    const Zoom zoom = Zoom::Over(down);
    screen_ = QSize(zoom.ScreenSide(image.Width()), zoom.ScreenSide(image.Height()));
    cols_ = (screen_.width() + kReducedSide - 1) / kReducedSide;
    const int rows = (screen_.height() + kReducedSide - 1) / kReducedSide;
    blocks_.resize(std::size_t(cols_) * std::size_t(rows));
}

// A spare is already counted in held_, and a buffer taken from another block stays counted, so
// only new memory raises it. Blocks stamped with the current reduces_ are never taken, since this
// paint is still to draw them.
bool ZoomedView::Take(int b)
{
    QImage& pixels = blocks_[std::size_t(b)].pixels;
    if (!spare_.empty()) {
        pixels = std::move(spare_.back());
        spare_.pop_back();
        return true;
    }
    if (held_ < kKeptReduced) {
        pixels = QImage(kReducedSide, kReducedSide, QImage::Format_RGB32);
        held_ += pixels.isNull() ? 0 : 1;
        return !pixels.isNull();
    }
    // The least recently shown block not needed by this paint.
    int oldest = -1;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const Block& o = blocks_[i];
        if (!o.pixels.isNull() && o.shown < reduces_ &&
            (oldest < 0 || o.shown < blocks_[std::size_t(oldest)].shown))
            oldest = int(i);
    }
    if (oldest < 0) { // this paint shows more than the kept blocks: one more
        pixels = QImage(kReducedSide, kReducedSide, QImage::Format_RGB32);
        held_ += pixels.isNull() ? 0 : 1;
        return !pixels.isNull();
    }
    Block& old = blocks_[std::size_t(oldest)];
    pixels = std::move(old.pixels);
    // Null pixels are what mark a block as not made, so that Reduce asks for memory when it is
    // shown again.
    old.pixels = QImage();
    // Left in place, the old serials would still match unchanged tiles, and the block's next
    // buffer would be shown with another block's pixels in it.
    old.serials.clear();
    return true;
}

bool ZoomedView::Reduce(const TiledImage& image, int down, const QRect& r)
{
    Prepare(image, down);
    const QRect shown = r & QRect(QPoint(), screen_);
    if (shown.isEmpty())
        return true;
    // Blocks stamped with this new number are protected from Take for the rest of the call.
    ++reduces_;
    jobs_.clear();
    const Zoom zoom = Zoom::Over(down);
    const QRect seen = zoom.PictureRect(shown) & image.Rect();
    for (int by = shown.top() / kReducedSide; by <= shown.bottom() / kReducedSide; ++by)
        for (int bx = shown.left() / kReducedSide; bx <= shown.right() / kReducedSide; ++bx) {
            const int b = by * cols_ + bx;
            Block& block = blocks_[std::size_t(b)];
            block.shown = reduces_;
            if (block.pixels.isNull() && !Take(b))
                return false;
            const QRect from = zoom.PictureRect(BlockRect(b)) & image.Rect();
            // New entries start at 0, and k counts every tile under the block, stale or not, so
            // that an index means the same tile in each call.
            block.serials.resize(image.TilesMeeting(from), 0);
            ColorSurface dst;
            int k = 0;
            image.ForEachTile(from, [&](int i, const QRect& part) {
                // Only the tiles on the screen: a block at the edge of the
                // view is finished when more of it shows.
                if (part.intersects(seen) && block.serials[std::size_t(k)] != image.Serial(i)) {
                    if (!dst.bits) // bits() is not to be called on the pool's threads
                        dst = ColorSurface{reinterpret_cast<std::uint32_t*>(block.pixels.bits()),
                                           block.pixels.bytesPerLine(), kReducedSide, kReducedSide};
                    jobs_.push_back(Job{b, i, k, part, dst});
                }
                ++k;
            });
        }
    if (jobs_.empty())
        return true;
    image.Realise(seen);
    std::int64_t pixels = 0;
    for (const Job& job : jobs_)
        pixels += std::int64_t(job.part.width()) * job.part.height();
    // Jobs of one block may run at once, as their parts come from different tiles and land on
    // separate pixels.
    ForEachInParallel(
        jobs_.size(), pixels, [&](std::size_t k) { RunJob(image, jobs_[k]); }, Runs::Short);
    // Serials are recorded only once the pixels are made, so a call that returned early for want
    // of memory leaves its parts stale and the next call lists them again.
    for (const Job& job : jobs_)
        blocks_[std::size_t(job.block)].serials[std::size_t(job.index)] = image.Serial(job.tile);
    return true;
}

void ZoomedView::RunJob(const TiledImage& image, const Job& job)
{
    // A tile's side is a multiple of every reduction, so each screen pixel
    // averages picture pixels of one tile only.
    const QPoint tile = image.TileRect(job.tile).topLeft();
    // The part's place within its block. At a reduction of 4, a part starting at picture column
    // 768 falls on screen column 192, which is column 64 of the block starting at 128.
    const QPoint to =
        QPoint(job.part.left() / reducedDown_, job.part.top() / reducedDown_) - BlockRect(job.block).topLeft();
    std::uint32_t word = 0;
    if (image.Solid(job.tile, word)) { // a fill's tile averages to its colour: nothing to read
        const QSize side(Zoom::Over(reducedDown_).ScreenSide(job.part.width()),
                         Zoom::Over(reducedDown_).ScreenSide(job.part.height()));
        for (int y = 0; y < side.height(); ++y)
            std::fill_n(job.dst.Row(to.y() + y) + to.x(), side.width(), kOpaque | word);
        return;
    }
    BoxReduce(image.Read(job.tile), job.part.translated(-tile), reducedDown_, job.dst, to);
}

} // namespace tk
