// SPDX-License-Identifier: MIT
#pragma once
// The storage under a panel's kept image and under a picture: a grid of
// tiles, each an implicitly shared buffer.
//
// Copies of a TiledImage share every tile, and a write first copies only
// the tile it lands in. A snapshot of a panel therefore costs a pointer a
// tile, and a small drawing on a large panel copies a few tiles, not the
// picture. Each tile carries a serial that changes with its contents, so
// two images can tell cheaply which tiles differ.
//
// A tile may also hold how its pixels are made instead of the pixels: the
// tile it started from and the block transfers onto it since, with the
// source tiles they read (a recipe). Its buffer is had when the transfer
// is made, so running out of memory happens where it did, but the pixels
// are worked out only when something reads them: the screen, a sample, a
// copy, a snapshot made flat. A transfer over a whole large picture then
// costs the tiles that are looked at. The pixels worked out are the ones
// the transfers would have written at once, bit for bit: the same loops
// run, in the same order.

#include "toolkit/internal/private.h"
#include "toolkit/internal/rasterops.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tk {

// A tile's buffer, shared by the tiles and snapshots that hold it. A copy
// costs one counter, where a QImage costs calls into Qt and a heap object
// of its own: a transfer over a large picture copies, saves and lets go of
// several of these a tile.
class TileBuffer {
public:
    TileBuffer() = default;
    TileBuffer(const TileBuffer& o) : d_(o.d_)
    {
        if (d_)
            d_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    TileBuffer(TileBuffer&& o) noexcept : d_(std::exchange(o.d_, nullptr)) {}
    TileBuffer& operator=(const TileBuffer& o)
    {
        TileBuffer(o).Swap(*this);
        return *this;
    }
    TileBuffer& operator=(TileBuffer&& o) noexcept
    {
        TileBuffer(std::move(o)).Swap(*this);
        return *this;
    }
    ~TileBuffer()
    {
        if (d_ && d_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Free(d_);
    }
    void Swap(TileBuffer& o) noexcept { std::swap(d_, o.d_); }

    // w x h RGB32 words of this storage's own; null when no memory is left.
    static TileBuffer Make(int w, int h);
    // Views the pixels of an image, which stays alive as long as this does.
    // They are never written: a writer copies them first.
    static TileBuffer Viewing(const QImage& image);

    bool IsNull() const { return !d_; }
    // Whether this is the only holder of pixels the storage may write.
    bool Sole() const { return d_ && d_->own && d_->refs.load(std::memory_order_acquire) == 1; }
    std::uint32_t* Bits() const { return d_->bits; }
    qsizetype BytesPerLine() const { return d_->bpl; }
    int Width() const { return d_->w; }
    int Height() const { return d_->h; }
    // Said by whoever writes pixels into the buffer: a kept block that was
    // never written costs no memory, one that was does.
    void Written() const { d_->written = true; }
    // Whether its pages hold pixels: written, or an image viewed.
    bool Resident() const { return d_ && (d_->written || d_->image); }
    // The image this views, or null when the pixels are the storage's own.
    const QImage* Image() const { return d_->image; }
    // An image sharing the pixels, for reading; they are never written
    // through it.
    QImage ToQImage() const;

private:
    struct Data {
        std::atomic<int> refs{1};
        bool own = true;
        bool written = false;
        bool block = false; // a kept whole-tile block, else from the heap
        std::uint32_t* bits = nullptr;
        qsizetype bpl = 0;
        int w = 0, h = 0;
        void* base = nullptr;
        QImage* image = nullptr;
    };
    static void Free(Data* d);
    static void Release(void* d);
    Data* d_ = nullptr;
};

// How rasters made from now on are stored: in tiles, or each as one block.
// The single block is the plain storage, kept to compare against.
enum class Storage { Tiles, WholeRaster };
void SetStorage(Storage s);

inline constexpr int kTileSide = 128;

// Whether a writer needs the pixels already there. Later: the pixels there
// stay as they are, worked out or not, and steps are added to the tile's
// recipe (AddStep) instead of being written.
enum class Contents { Keep, Overwrite, Later };

class TiledImage {
public:
    TiledImage() = default;
    // w x h, every word `stored`; sides > 0, callers check the panel
    // limits. Null when no memory is left.
    TiledImage(int w, int h, std::uint32_t stored);
    // Views the pixels of an RGB32 image without copying them.
    static TiledImage Wrap(const QImage& image);
    // The pixels as one image; shares them when the image is one block.
    QImage ToQImage() const;

    bool IsNull() const { return tiles_.empty(); }
    // Whether transfers onto this image wait until their pixels are read.
    // The plain storage always writes at once.
    bool Lazy() const { return lazy_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    QRect Rect() const { return QRect(0, 0, width_, height_); }
    bool SameGrid(const TiledImage& o) const
    {
        return width_ == o.width_ && height_ == o.height_ && side_ == o.side_;
    }

    // Whether the two hold the very same list of tiles: a copy of one
    // another that neither has written since.
    bool SameTiles(const TiledImage& o) const { return !IsNull() && tiles_.SameList(o.tiles_); }
    // Whether an image made now at w x h would have this one's grid.
    bool HasGridFor(int w, int h) const;
    int TileSide() const { return side_; }
    int TileCount() const { return int(tiles_.size()); }
    int TileAt(int x, int y) const { return (y / side_) * cols_ + x / side_; }
    QRect TileRect(int i) const
    {
        const int x = (i % cols_) * side_;
        const int y = (i / cols_) * side_;
        return QRect(x, y, std::min(side_, width_ - x), std::min(side_, height_ - y));
    }
    // How many tiles r meets; r must lie inside the image.
    std::size_t TilesMeeting(const QRect& r) const
    {
        if (r.isEmpty())
            return 0;
        return std::size_t(r.right() / side_ - r.left() / side_ + 1) *
               std::size_t(r.bottom() / side_ - r.top() / side_ + 1);
    }
    // Calls f(tile, part) for each tile that r meets, part being r inside
    // that tile in image coordinates. r must lie inside the image.
    template <class F>
    void ForEachTile(const QRect& r, F&& f) const
    {
        if (r.isEmpty())
            return;
        for (int ty = r.top() / side_; ty <= r.bottom() / side_; ++ty)
            for (int tx = r.left() / side_; tx <= r.right() / side_; ++tx) {
                const int i = ty * cols_ + tx;
                f(i, r & TileRect(i));
            }
    }

    // Tile-local surfaces. Write copies a shared tile first (its pixels only
    // with Contents::Keep) and gives the tile a new serial; its surface is
    // null when no memory is left. Reading a tile works out its pixels
    // first; that may run on any thread.
    ColorSurface Read(int i) const;
    ColorSurface Write(int i, Contents contents);
    // Block `part` (image coordinates, inside tile i) of tile i combined by
    // `op` with the block of `src` at part + shift, to be worked out when
    // the tile is read. Tile i must have been written with Contents::Later
    // since the last read or write.
    void AddStep(int i, RasterOp op, const QRect& part, const TiledImage& src, QPoint shift);
    // Whether tile i's pixels are still to be worked out.
    bool Pending(int i) const;
    // Bytes of memory tile i's pixels take now: none for a tile whose
    // buffer was had but never written (a recipe not worked out yet).
    std::uint64_t ResidentBytes(int i) const;
    // One pixel, without working out the tile it lies in.
    std::uint32_t PixelAt(int x, int y) const;
    // Starts fetching what PixelAt(x, y) will read, so that the reads of
    // many samples overlap instead of waiting on memory one by one.
    void PrefetchPixel(int x, int y) const;
    // Works out every tile that r meets, spread over the pool's threads.
    void Realise(const QRect& r) const;
    // The same for the tiles that r meets whose recipes can take no more
    // steps or are too deep to build on: a transfer that would work them
    // out one by one has them worked out together first.
    void RealiseFull(const QRect& r) const;
    std::uint64_t Serial(int i) const { return tiles_[std::size_t(i)].serial; }
    // Whether tile i was made as tile j of `o` was, by the same transfers
    // from the same tiles, so that the two hold the same pixels without
    // reading them. `same` maps a serial to the serial of a tile known to
    // hold the same pixels (or to itself). False when either was made
    // otherwise or how is not known.
    bool MadeAlike(int i, const TiledImage& o, int j,
                   const std::function<std::uint64_t(std::uint64_t)>& same) const;
    // A tile as it is now, to put back with Restore: a writer that cannot
    // finish returns the tiles it took. Only a shared tile's buffer is held,
    // so that saving never makes a private tile shared.
    struct Recipe;
    class Saved {
        friend class TiledImage;
        TileBuffer buf;
        int ox = 0, oy = 0;
        std::uint64_t serial = 0;
        bool solid = false;
        std::uint32_t word = 0;
        std::shared_ptr<Recipe> recipe;
    };
    Saved Save(int i) const
    {
        const Tile& t = tiles_[std::size_t(i)];
        Saved s;
        if (tiles_.Sharing() || !t.buf.Sole())
            s.buf = t.buf, s.ox = t.ox, s.oy = t.oy, s.solid = t.solid, s.word = t.word;
        s.serial = t.serial;
        s.recipe = t.recipe;
        return s;
    }
    // Tile i must not have been written since it was saved.
    void Restore(int i, const Saved& s)
    {
        Tile& t = tiles_.Own()[std::size_t(i)];
        if (!s.buf.IsNull())
            t = Tile{s.buf, s.ox, s.oy, s.serial, s.solid, s.word, s.recipe};
        else
            t.serial = s.serial, t.recipe = s.recipe;
    }
    // Whether every word of tile i is one value, known without reading it:
    // true for the tiles a fill left, until they are written.
    bool Solid(int i, std::uint32_t& word) const
    {
        const Tile& t = tiles_[std::size_t(i)];
        word = t.word;
        return t.solid;
    }
    // Whether a write to tile i would have to copy it first.
    bool Shared(int i) const { return tiles_.Sharing() || !tiles_[std::size_t(i)].buf.Sole(); }
    // Copies of an image share its list of tiles until one of them writes.
    // Takes the list for this image alone now, so that no write of the
    // change to come needs memory for it; false when no memory is left.
    bool Detach();
    // Tile i takes tile j of `from`, which must be the same size.
    void Share(int i, const TiledImage& from, int j)
    {
        tiles_.Own()[std::size_t(i)] = from.tiles_[std::size_t(j)];
    }
    // Every tile becomes a solid tile shared with others of that colour and
    // size. False when no memory is left; the image is then unchanged.
    bool Fill(std::uint32_t stored);
    // A solid tile of tile i's size, to put in with PutSolid; had first, so
    // that a change can have every buffer before it changes anything. Null
    // when no memory is left.
    class SolidBuffer {
        friend class TiledImage;
        TileBuffer buf;
        std::uint64_t serial = 0;
        std::uint32_t word = 0;
    };
    SolidBuffer SolidFor(int i, std::uint32_t stored) const;
    static bool IsNull(const SolidBuffer& b) { return b.buf.IsNull(); }
    void PutSolid(int i, const SolidBuffer& b)
    {
        tiles_.Own()[std::size_t(i)] = Tile{b.buf, 0, 0, b.serial, true, b.word, nullptr};
    }

    // A tile's buffer as an image and where its pixels start in it, for
    // painting now; the pixels are worked out first. The image may only
    // view the pixels: it is not to outlive a change of the tile.
    QImage Buffer(int i) const;
    QPoint Origin(int i) const { return QPoint(tiles_[std::size_t(i)].ox, tiles_[std::size_t(i)].oy); }

private:
    struct Tile {
        TileBuffer buf;
        int ox = 0;
        int oy = 0;
        std::uint64_t serial = 0;
        bool solid = false; // every word is `word`, as a fill left it
        std::uint32_t word = 0;
        // How the pixels are made, while they are still to be worked out.
        std::shared_ptr<Recipe> recipe{};
    };
    // The tiles, shared by copies of the image: a snapshot of a panel, a
    // picture handed from panel to panel, costs one counter, not one for
    // each of thousands of tiles.
    class TileList {
    public:
        std::size_t size() const { return v_ ? v_->size() : 0; }
        bool empty() const { return size() == 0; }
        const Tile& operator[](std::size_t i) const { return (*v_)[i]; }
        bool Sharing() const { return v_ && v_.use_count() > 1; }
        bool SameList(const TileList& o) const { return v_ == o.v_; }
        // The tiles for changing, copied first while shared. Raises
        // std::bad_alloc when there is no memory for the copy.
        std::vector<Tile>& Own()
        {
            if (!v_)
                v_ = std::make_shared<std::vector<Tile>>();
            else if (Sharing())
                v_ = std::make_shared<std::vector<Tile>>(*v_);
            return *v_;
        }
        // n empty tiles; raises std::bad_alloc.
        void Assign(std::size_t n) { v_ = std::make_shared<std::vector<Tile>>(n); }

    private:
        std::shared_ptr<std::vector<Tile>> v_;
    };
    void Layout(int w, int h);
    ColorSurface WriteLater(int i);
    static std::shared_ptr<Recipe> NewRecipe(QSize size, int start);
    // How many recipes deep a tile's pixels are; 0 when they are there.
    static int Depth(const Tile& t);
    void PrefetchRecipe(int i) const;
    static ColorSurface SurfaceOf(const Tile& t, int w, int h);
    static void RealiseTile(const Tile& t, Stores stores = Stores::Cached);
    static std::uint32_t TilePixel(const Tile& t, int x, int y);
    static void PrefetchTilePixel(const Tile& t, int x, int y);
    static std::uint32_t Evaluate(const Recipe& r, const Tile& t, int x, int y);

    int width_ = 0;
    int height_ = 0;
    int side_ = kTileSide;
    int cols_ = 0;
    int rows_ = 0;
    bool lazy_ = false;
    TileList tiles_;
};

// Tile buffers made so far and their bytes, for checking what a step costs.
struct TileAllocations {
    std::uint64_t count = 0;
    std::uint64_t bytes = 0;
};
TileAllocations TileAllocationsSoFar();

// For tests of running out of memory: the next `n` tile buffers are made
// and every one after them is refused, as if no memory were left. A
// negative n lifts the limit. Tile buffers are made on the interface
// thread only.
void RefuseTileBuffersAfter(std::int64_t n);

} // namespace tk
