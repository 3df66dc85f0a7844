#include "toolkit/internal/tiledimage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tk {

namespace {

Storage g_storage = Storage::Tiles;
TileAllocations g_allocations;
std::uint64_t g_serial = 0;
std::int64_t g_buffersLeft = -1; // negative: no limit

std::uint64_t NextSerial()
{
    return ++g_serial;
}

// Tile buffers of one size would all start at the same offset within a
// 4 KiB page, so that every load from one tile and store to another share
// their low address bits. Some processors then stall each load behind the
// store before it (4K aliasing), which halved the speed of two-operand
// loops on tiles. Each buffer therefore starts at its own multiple of
// 64 bytes within the page.
void FreeTileBuffer(void* base)
{
    std::free(base);
}

QImage NewBuffer(int w, int h)
{
    if (g_buffersLeft == 0)
        return QImage();
    if (g_buffersLeft > 0)
        --g_buffersLeft;
    static unsigned next = 0;
    constexpr std::size_t kPage = 4096, kLine = 64;
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    const std::size_t offset = (std::size_t(next++) * 5 * kLine) % kPage;
    void* base = std::aligned_alloc(kLine, (bytes + offset + kLine + kLine - 1) / kLine * kLine);
    if (!base)
        return QImage();
    QImage buf(static_cast<uchar*>(base) + offset, w, h, qsizetype(w) * 4, QImage::Format_RGB32, FreeTileBuffer,
               base);
    if (buf.isNull()) {
        std::free(base);
        return buf;
    }
    ++g_allocations.count;
    g_allocations.bytes += std::uint64_t(bytes);
    return buf;
}

struct Solid {
    int w, h;
    std::uint32_t stored;
    QImage buf;
    std::uint64_t serial;
};

QImage FilledBuffer(int w, int h, std::uint32_t stored)
{
    QImage buf = NewBuffer(w, h);
    if (!buf.isNull())
        FillRect(ColorSurface{reinterpret_cast<std::uint32_t*>(buf.bits()), buf.bytesPerLine(), w, h}, 0, 0, w,
                 h, stored);
    return buf;
}

// A solid tile by size and colour. A fill of a large panel shares a handful
// of these instead of writing every pixel; the cache keeps a reference, so
// a write to such a tile always copies it first. Blocks larger than a tile
// (the plain storage) are not cached.
std::pair<QImage, std::uint64_t> SolidTile(int w, int h, std::uint32_t stored)
{
    if (std::int64_t(w) * h > std::int64_t(kTileSide) * kTileSide)
        return {FilledBuffer(w, h, stored), NextSerial()};
    static std::vector<Solid> cache;
    for (const Solid& s : cache)
        if (s.w == w && s.h == h && s.stored == stored)
            return {s.buf, s.serial};
    QImage buf = FilledBuffer(w, h, stored);
    if (buf.isNull())
        return {};
    // Colours and sizes in use are few (a panel's BackColor, four tile
    // sizes a panel); drop the oldest beyond that.
    constexpr std::size_t kKept = 32;
    if (cache.size() >= kKept)
        cache.erase(cache.begin());
    cache.push_back(Solid{w, h, stored, buf, NextSerial()});
    return {buf, cache.back().serial};
}

} // namespace

void SetStorage(Storage s)
{
    g_storage = s;
}

void RefuseTileBuffersAfter(std::int64_t n)
{
    g_buffersLeft = n < 0 ? -1 : n;
}

TileAllocations TileAllocationsSoFar()
{
    return g_allocations;
}

void TiledImage::Layout(int w, int h)
{
    width_ = w;
    height_ = h;
    side_ = g_storage == Storage::Tiles ? kTileSide : std::max(w, h);
    cols_ = (w + side_ - 1) / side_;
    rows_ = (h + side_ - 1) / side_;
    tiles_.assign(std::size_t(cols_) * std::size_t(rows_), Tile{});
}

TiledImage::TiledImage(int w, int h, std::uint32_t stored)
{
    if (w <= 0 || h <= 0)
        return;
    Layout(w, h);
    if (!Fill(stored))
        *this = TiledImage();
}

TiledImage TiledImage::Wrap(const QImage& image)
{
    TiledImage t;
    if (image.isNull() || image.format() != QImage::Format_RGB32)
        return t;
    t.Layout(image.width(), image.height());
    const std::uint64_t serial = NextSerial();
    for (int i = 0; i < t.TileCount(); ++i) {
        const QRect r = t.TileRect(i);
        t.tiles_[std::size_t(i)] = Tile{image, r.x(), r.y(), serial + std::uint64_t(i)};
    }
    g_serial += std::uint64_t(t.TileCount());
    return t;
}

QImage TiledImage::ToQImage() const
{
    if (IsNull())
        return QImage();
    if (tiles_.size() == 1 && tiles_[0].ox == 0 && tiles_[0].oy == 0 && tiles_[0].buf.width() == width_ &&
        tiles_[0].buf.height() == height_)
        return tiles_[0].buf;
    QImage out(width_, height_, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    for (int i = 0; i < TileCount(); ++i) {
        const QRect r = TileRect(i);
        const ColorSurface s = Read(i);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(out.scanLine(r.y() + y) + std::size_t(r.x()) * 4, s.Row(y), std::size_t(r.width()) * 4);
    }
    return out;
}

QRect TiledImage::TileRect(int i) const
{
    const int x = (i % cols_) * side_;
    const int y = (i / cols_) * side_;
    return QRect(x, y, std::min(side_, width_ - x), std::min(side_, height_ - y));
}

ColorSurface TiledImage::Read(int i) const
{
    const Tile& t = tiles_[std::size_t(i)];
    const QRect r = TileRect(i);
    // Readers never write through this pointer; constBits() keeps sharing.
    auto* base = const_cast<uchar*>(t.buf.constBits()) + std::ptrdiff_t(t.oy) * t.buf.bytesPerLine() +
                 std::ptrdiff_t(t.ox) * 4;
    return ColorSurface{reinterpret_cast<std::uint32_t*>(base), t.buf.bytesPerLine(), r.width(), r.height()};
}

ColorSurface TiledImage::Write(int i, Contents contents)
{
    Tile& t = tiles_[std::size_t(i)];
    const QRect r = TileRect(i);
    if (!t.buf.isDetached()) {
        QImage own = NewBuffer(r.width(), r.height());
        if (own.isNull())
            return ColorSurface{};
        if (contents == Contents::Keep) {
            const ColorSurface from = Read(i);
            for (int y = 0; y < r.height(); ++y)
                std::memcpy(own.scanLine(y), from.Row(y), std::size_t(r.width()) * 4);
        }
        t = Tile{std::move(own), 0, 0, 0}; // the shared pixels stay with their other holders
    }
    t.serial = NextSerial();
    t.solid = false;
    auto* base = t.buf.bits() + std::ptrdiff_t(t.oy) * t.buf.bytesPerLine() + std::ptrdiff_t(t.ox) * 4;
    return ColorSurface{reinterpret_cast<std::uint32_t*>(base), t.buf.bytesPerLine(), r.width(), r.height()};
}

bool TiledImage::Fill(std::uint32_t stored)
{
    std::vector<Tile> next(tiles_.size());
    for (int i = 0; i < TileCount(); ++i) {
        const QRect r = TileRect(i);
        auto [buf, serial] = SolidTile(r.width(), r.height(), stored);
        if (buf.isNull())
            return false;
        next[std::size_t(i)] = Tile{std::move(buf), 0, 0, serial, true, stored};
    }
    tiles_ = std::move(next);
    return true;
}

} // namespace tk
