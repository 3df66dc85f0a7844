// SPDX-License-Identifier: MIT
#include "toolkit/internal/zoomedview.h"

#include "toolkit/internal/parallel.h"

#include "toolkit/color.h"

#include <QPainter>

#include <algorithm>

namespace tk {

std::uint32_t GridShade(std::uint32_t stored)
{
    // Per channel (c + 0x80) / 2, done on all three at once.
    return kOpaque | (((stored & 0xFEFEFEu) >> 1) + 0x404040u);
}

void ZoomedView::Forget()
{
    blocks_.clear();
    serials_.clear();
    reducedDown_ = 0;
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
        painter.setClipRect(r);
        if (zoom.Down() > 1) {
            if (!Reduce(image, zoom.Down(), r))
                painter.fillRect(r, Qt::gray); // no memory: nothing of the picture shows there
            else
                DrawReduced(painter, image, zoom.Down(), r);
            continue;
        }
        const QImage pixels = Enlarged(image, zoom.Up(), r);
        if (!pixels.isNull())
            painter.drawImage(r.topLeft(), pixels);
        else
            painter.fillRect(r, Qt::gray);
    }
}

void ZoomedView::DrawReduced(QPainter& painter, const TiledImage& image, int down, const QRect& r) const
{
    const QRect from = Zoom::Over(down).PictureRect(r) & image.Rect();
    image.ForEachTile(from, [&](int i, const QRect&) {
        painter.drawImage(Zoom::Over(down).ToScreen(image.TileRect(i).topLeft()), blocks_[std::size_t(i)]);
    });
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
    DrawReduced(p, image, zoom.Down(), r);
    return out;
}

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

bool ZoomedView::Reduce(const TiledImage& image, int down, const QRect& r)
{
    if (reducedDown_ != down || reducedOf_ != image.Rect().size() || reducedSide_ != image.TileSide() ||
        serials_.size() != std::size_t(image.TileCount())) {
        Forget();
        reducedDown_ = down;
        reducedOf_ = image.Rect().size();
        reducedSide_ = image.TileSide();
        serials_.assign(std::size_t(image.TileCount()), 0);
        blocks_.assign(std::size_t(image.TileCount()), QImage());
    }
    const QRect from = Zoom::Over(down).PictureRect(r) & image.Rect();
    std::vector<int> stale;
    bool had = true;
    image.ForEachTile(from, [&](int i, const QRect&) {
        if (serials_[std::size_t(i)] == image.Serial(i))
            return;
        QImage& block = blocks_[std::size_t(i)];
        if (block.isNull()) {
            const QRect t = image.TileRect(i);
            block = QImage(Zoom::Over(down).ScreenSide(t.width()), Zoom::Over(down).ScreenSide(t.height()),
                           QImage::Format_RGB32);
        }
        had = had && !block.isNull();
        stale.push_back(i);
    });
    if (!had)
        return false;
    if (stale.empty())
        return true;
    image.Realise(from);
    const std::int64_t side = image.TileSide();
    ForEachInParallel(stale.size(), std::int64_t(stale.size()) * side * side,
                      [&](std::size_t k) { ReduceTile(image, down, stale[k]); });
    for (int i : stale)
        serials_[std::size_t(i)] = image.Serial(i);
    return true;
}

void ZoomedView::ReduceTile(const TiledImage& image, int down, int tile)
{
    // A tile's side is a multiple of every reduction, so each screen pixel
    // averages picture pixels of one tile only, and the tile's block of
    // screen pixels starts where its first picture pixel shows; the last row and column of
    // the picture may leave it fewer than down x down of them. Red and blue
    // are summed together in one word, green in another: a block holds at
    // most 64 pixels, whose sums stay below 2^14 in their halves.
    const ColorSurface src = image.Read(tile);
    const QRect t = image.TileRect(tile);
    const int outW = (t.width() + down - 1) / down;
    const auto cols = std::size_t(outW);
    std::vector<std::uint32_t> rb(cols), g(cols);
    for (int oy = 0; oy * down < t.height(); ++oy) {
        std::fill(rb.begin(), rb.end(), 0u);
        std::fill(g.begin(), g.end(), 0u);
        const int rows = std::min(down, t.height() - oy * down);
        for (int y = oy * down; y < oy * down + rows; ++y) {
            const std::uint32_t* s = src.Row(y);
            for (int ox = 0, x = 0; ox < outW; ++ox) {
                const int end = std::min(x + down, t.width());
                std::uint32_t sumRb = 0, sumG = 0;
                for (; x < end; ++x) {
                    sumRb += s[x] & 0xFF00FFu;
                    sumG += s[x] & 0x00FF00u;
                }
                rb[std::size_t(ox)] += sumRb;
                g[std::size_t(ox)] += sumG >> 8;
            }
        }
        auto* d = reinterpret_cast<std::uint32_t*>(blocks_[std::size_t(tile)].scanLine(oy));
        for (int ox = 0; ox < outW; ++ox) {
            const std::uint32_t n = std::uint32_t(rows * std::min(down, t.width() - ox * down));
            const std::uint32_t sumRb = rb[std::size_t(ox)];
            const std::uint32_t r = ((sumRb >> 16) + n / 2) / n, b = ((sumRb & 0xFFFFu) + n / 2) / n;
            const std::uint32_t gg = (g[std::size_t(ox)] + n / 2) / n;
            d[ox] = kOpaque | (r << 16) | (gg << 8) | b;
        }
    }
}

} // namespace tk
