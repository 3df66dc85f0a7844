// SPDX-License-Identifier: MIT
#include "toolkit/internal/tiledimage.h"

#include "toolkit/color.h"
#include "toolkit/internal/blockpool.h"
#include "toolkit/internal/parallel.h"
#include "toolkit/internal/sanitizer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <new>
#include <sys/mman.h>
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
constexpr std::size_t kPage = 4096, kLine = 64;

// Whole tiles come and go by the thousand on every move of a large
// selection. From the heap, each would cost the allocator's bookkeeping
// and, as the heap shrinks and grows again between moves, fresh pages
// faulted in for its headers. Their blocks come instead from slabs mapped
// for them and are kept once let go, never written by anyone but the
// tile's writer: a block nobody wrote costs no memory, however many wait.
// Written blocks wait up to half as many as are in use, so that the
// reserve follows the pictures open (at least 64 MiB); the pages of others
// go back to the system. A mask build at 16 MP lets go of some 200 MiB of
// written tiles, three pictures' worth, and takes as many again on its
// next run, and pages given back are faulted in anew (a build took 75 ms
// instead of 22 under a 64 MiB cap); a fixed 512 MiB was too little for
// the same at 64 MP and too much for small pictures.
constexpr std::size_t kWholeTileBlock =
    (std::size_t(kTileSide) * kTileSide * 4 + kPage - kLine + kPage - 1) / kPage * kPage;
constexpr std::size_t kSlabBlocks = 64;
// AddressSanitizer checks only what its own allocator hands out, and under
// an address-space limit its bookkeeping, not our mapping, would be what
// fails, fatally: there whole tiles come from the heap like the others.
#if defined(VELUMBRA_ADDRESS_SANITIZER)
constexpr bool kTilesFromSlabs = false;
#else
constexpr bool kTilesFromSlabs = true;
#endif
constexpr std::size_t kLeastKeptWritten = (std::size_t(64) << 20) / kWholeTileBlock;

struct BlockStore {
    std::mutex m;
    std::vector<void*> written; // their pages are in memory
    std::vector<void*> clean;   // never written, or given back
    std::size_t mapped = 0;
};

BlockStore& Blocks()
{
    static BlockStore* store = new BlockStore; // outlives every buffer
    return *store;
}

// Buffers are let go wherever their last holder lets them go, which may
// be a thread of the pool working out a tile. Never allocates: both lists
// have room for every block mapped.
void KeepTileBlock(void* base, bool written)
{
    BlockStore& store = Blocks();
    {
        const std::lock_guard<std::mutex> lock(store.m);
        if (!written) {
            store.clean.push_back(base);
            return;
        }
        const std::size_t inUse = store.mapped - store.written.size() - store.clean.size();
        if (store.written.size() < std::max(kLeastKeptWritten, inUse / 2)) {
            store.written.push_back(base);
            return;
        }
    }
    madvise(base, kWholeTileBlock, MADV_DONTNEED);
    const std::lock_guard<std::mutex> lock(store.m);
    store.clean.push_back(base);
}

// A block, written ones first (their pages are there already); null when
// no memory is left.
void* WholeTileBlock(bool& written)
{
    BlockStore& store = Blocks();
    const std::lock_guard<std::mutex> lock(store.m);
    for (std::vector<void*>* from : {&store.written, &store.clean})
        if (!from->empty()) {
            written = from == &store.written;
            void* base = from->back();
            from->pop_back();
            return base;
        }
    const std::size_t total = store.mapped + kSlabBlocks;
    try {
        store.written.reserve(total);
        store.clean.reserve(total);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    void* slab =
        mmap(nullptr, kSlabBlocks * kWholeTileBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (slab == MAP_FAILED)
        return nullptr;
    store.mapped = total;
    auto* bytes = static_cast<char*>(slab);
    for (std::size_t k = kSlabBlocks; k-- > 1;)
        store.clean.push_back(bytes + k * kWholeTileBlock);
    written = false;
    return slab;
}

} // namespace

TileBuffer TileBuffer::Make(int w, int h)
{
    if (g_buffersLeft == 0)
        return TileBuffer();
    static unsigned next = 0;
    const std::size_t bytes = std::size_t(w) * std::size_t(h) * 4;
    const std::size_t offset = (std::size_t(next++) * 5 * kLine) % kPage;
    const bool wholeTile = kTilesFromSlabs && w == kTileSide && h == kTileSide;
    Data* d = new (std::nothrow) Data;
    if (!d)
        return TileBuffer();
    void* base = nullptr;
    if (wholeTile)
        base = WholeTileBlock(d->written);
    else
        base = std::aligned_alloc(kLine, (bytes + offset + kLine + kLine - 1) / kLine * kLine);
    if (!base) {
        delete d;
        return TileBuffer();
    }
    if (g_buffersLeft > 0)
        --g_buffersLeft;
    d->block = wholeTile;
    d->bits = reinterpret_cast<std::uint32_t*>(static_cast<char*>(base) + offset);
    d->bpl = qsizetype(w) * 4;
    d->w = w;
    d->h = h;
    d->base = base;
    ++g_allocations.count;
    g_allocations.bytes += std::uint64_t(bytes);
    TileBuffer b;
    b.d_ = d;
    return b;
}

TileBuffer TileBuffer::Viewing(const QImage& image)
{
    Data* d = new (std::nothrow) Data;
    if (!d)
        return TileBuffer();
    d->image = new (std::nothrow) QImage(image);
    if (!d->image) {
        delete d;
        return TileBuffer();
    }
    d->own = false;
    // Never written through: the storage copies a tile it does not own
    // before writing.
    d->bits = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(d->image->constBits()));
    d->bpl = d->image->bytesPerLine();
    d->w = d->image->width();
    d->h = d->image->height();
    TileBuffer b;
    b.d_ = d;
    return b;
}

void TileBuffer::Free(Data* d)
{
    if (d->image)
        delete d->image;
    else if (d->block)
        KeepTileBlock(d->base, d->written);
    else
        std::free(d->base);
    delete d;
}

void TileBuffer::Release(void* d)
{
    TileBuffer b;
    b.d_ = static_cast<Data*>(d); // let go as this goes
}

QImage TileBuffer::ToQImage() const
{
    if (!d_)
        return QImage();
    if (d_->image)
        return *d_->image;
    d_->refs.fetch_add(1, std::memory_order_relaxed);
    QImage image(reinterpret_cast<const uchar*>(d_->bits), d_->w, d_->h, d_->bpl, QImage::Format_RGB32, Release,
                 d_);
    if (image.isNull())
        Release(d_);
    return image;
}

namespace {

struct Solid {
    int w, h;
    std::uint32_t stored;
    TileBuffer buf;
    std::uint64_t serial;
};

TileBuffer FilledBuffer(int w, int h, std::uint32_t stored)
{
    TileBuffer buf = TileBuffer::Make(w, h);
    if (!buf.IsNull()) {
        buf.Written();
        FillRect(ColorSurface{buf.Bits(), buf.BytesPerLine(), w, h}, 0, 0, w, h, stored);
    }
    return buf;
}

// A solid tile by size and colour. A fill of a large panel shares a handful
// of these instead of writing every pixel; the cache keeps a reference, so
// a write to such a tile always copies it first. Blocks larger than a tile
// (the plain storage) are not cached.
std::pair<TileBuffer, std::uint64_t> SolidTile(int w, int h, std::uint32_t stored)
{
    if (std::int64_t(w) * h > std::int64_t(kTileSide) * kTileSide)
        return {FilledBuffer(w, h, stored), NextSerial()};
    static std::vector<Solid> cache;
    for (const Solid& s : cache)
        if (s.w == w && s.h == h && s.stored == stored)
            return {s.buf, s.serial};
    TileBuffer buf = FilledBuffer(w, h, stored);
    if (buf.IsNull())
        return {};
    // Colours and sizes in use are few (a panel's BackColor, four tile
    // sizes a panel); drop the oldest beyond that.
    constexpr std::size_t kKept = 32;
    if (cache.size() >= kKept)
        cache.erase(cache.begin());
    cache.push_back(Solid{w, h, stored, buf, NextSerial()});
    return {buf, cache.back().serial};
}

// A recipe's chain is cut here: an input this deep is worked out before a
// step is added on top of it, so that no read recurses far and no tile
// keeps many generations of sources alive.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxSteps = 8;

bool Reads(RasterOp op)
{
    return op == RasterOp::And || op == RasterOp::Xor;
}

// The span loops' own results, one word at a time.
std::uint32_t Apply(RasterOp op, std::uint32_t d, std::uint32_t s)
{
    switch (op) {
    case RasterOp::Copy: return s;
    case RasterOp::And: return d & s;
    case RasterOp::Xor: return (d ^ s) | kOpaque;
    case RasterOp::NotCopy: return ~s | kOpaque;
    }
    return s;
}

// A vector whose first N elements live inside its owner: a recipe has
// one or two steps and a sample or two nearly always, and a transfer over
// a large picture makes a recipe a tile, so that a heap block for each
// would cost as much as the rest of the recipe. T's moves must not throw.
template <class T, std::size_t N>
class InlineVector {
public:
    InlineVector() = default;
    ~InlineVector() { clear(); }
    InlineVector(const InlineVector&) = delete;
    InlineVector& operator=(const InlineVector&) = delete;

    std::size_t size() const { return onHeap_ ? heap_.size() : count_; }
    bool empty() const { return size() == 0; }
    std::size_t capacity() const { return onHeap_ ? heap_.capacity() : N; }
    T* begin() { return onHeap_ ? heap_.data() : First(); }
    T* end() { return begin() + size(); }
    const T* begin() const { return onHeap_ ? heap_.data() : First(); }
    const T* end() const { return begin() + size(); }
    T& operator[](std::size_t i) { return begin()[i]; }
    const T& operator[](std::size_t i) const { return begin()[i]; }
    // Raises std::bad_alloc when there is no memory; nothing changes then.
    void reserve(std::size_t n)
    {
        if (n <= capacity())
            return;
        if (onHeap_) {
            heap_.reserve(n);
            return;
        }
        std::vector<T> more;
        more.reserve(n);
        for (std::size_t i = 0; i < count_; ++i)
            more.push_back(std::move(First()[i]));
        clear();
        heap_ = std::move(more);
        onHeap_ = true;
    }
    bool operator==(const InlineVector& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }
    // With room made first, never raises.
    void push_back(T&& t)
    {
        if (size() == capacity())
            reserve(2 * capacity());
        if (onHeap_) {
            heap_.push_back(std::move(t));
        } else {
            ::new (static_cast<void*>(First() + count_)) T(std::move(t));
            ++count_;
        }
    }
    void clear()
    {
        heap_.clear();
        std::destroy_n(First(), count_);
        count_ = 0;
    }
    // Lets go of everything, heap block included.
    void Release()
    {
        clear();
        heap_ = std::vector<T>();
        onHeap_ = false;
    }

private:
    // Made only as they are added: a recipe is made and let go for every
    // tile of a transfer, and most of its room is never used.
    T* First() { return std::launder(reinterpret_cast<T*>(first_)); }
    const T* First() const { return std::launder(reinterpret_cast<const T*>(first_)); }

    // The size first, so that asking for it reads the owner's first lines.
    std::size_t count_ = 0;
    bool onHeap_ = false;
    std::vector<T> heap_;
    alignas(T) unsigned char first_[N * sizeof(T)];
};

} // namespace

// How a tile's pixels are made: where they start, then each block transfer
// onto the tile in order. Worked out once, by whichever thread reads first;
// the inputs are let go then.
struct TiledImage::Recipe {
    enum class Start {
        From, // the pixels of `from`, the tile as it was before
        Own,  // the buffer's own pixels, which nothing has written since
        None, // nothing: the first step writes the whole tile
    };
    struct Piece {
        Tile src;
        QRect to;  // in the tile
        QPoint at; // in the source tile
    };
    struct Step {
        RasterOp op;
        QRect part; // in the tile
        // A tile-sized block meets at most four tiles of its source.
        std::array<Piece, 4> piece;
        int pieces = 0;
        const Piece* begin() const { return piece.data(); }
        const Piece* end() const { return piece.data() + pieces; }
        // Pieces read from tiles that are still plain copies of others read
        // from those others instead.
        void ComposeCopies();
    };

    Recipe(int w_, int h_, Start s) : w(w_), h(h_), start(s) {}

    // Pending, then Running on the one thread working it out, then Done.
    // A reader finding it Running says so (Waited) and sleeps until it is
    // Done; the worker wakes sleepers only when there are any, so working
    // out a tile costs no system call.
    // What a transfer asks of every tile it meets, the tile's own and its
    // sources (the state, the depth, how many steps), comes first, in one
    // cache line with the counts of the pointer that holds the recipe: a
    // transfer over a large picture reads them from memory for thousands
    // of tiles one after another.
    enum State : int { Pending, Running, Waited, Done_ };
    std::atomic<int> state{Pending};
    int depth = 1;
    int w, h;
    Start start;
    InlineVector<Step, 2> steps;
    Tile from;
    // Pixels sampled before (y * side + x, value): a thumbnail samples the
    // same few pixels of a tile on every repaint. Read and written on the
    // interface thread only, and emptied whenever a step is added.
    InlineVector<std::pair<std::uint32_t, std::uint32_t>, 2> sampled;

    bool Done() const { return state.load(std::memory_order_acquire) == Done_; }
    // True for the one caller that is to work the pixels out: it calls
    // Finish after. Any other returns once they are worked out.
    bool Claim();
    void Finish();
    // Gives the claim back after a failure, for the next reader to try.
    void Unclaim();

    // How the pixels were made, kept after they are worked out: the serials
    // of the tiles read (the tile started from first, 0 when nothing is)
    // and the shape of every step. The transfers are exact, so two tiles
    // made alike from the same tiles hold the same pixels. Describes the
    // tile of serial `madeSerial` only; not known after a failed record.
    // Room inside for the usual two steps of four pieces each: a transfer
    // over a large picture records every tile it makes, and lists of their
    // own cost allocations by the thousand, made and freed by threads that
    // then wait on each other for the heap.
    static constexpr std::size_t kRecordedPieces = 2 * 4;
    InlineVector<std::uint64_t, 1 + kRecordedPieces> madeFrom;
    InlineVector<int, 2 * 6 + kRecordedPieces * 6> madeShape;
    std::uint64_t madeSerial = 0;
    bool madeKnown = false;

    void RecordStart(std::uint64_t from);
    void RecordStep(const Step& step);

    // One step written onto dst; with `base`, combined from base's pixels
    // rather than dst's.
    static void RunStep(const ColorSurface& dst, const Step& step, const ColorSurface* base, Stores stores);
};

int TiledImage::Depth(const Tile& t)
{
    return t.recipe && !t.recipe->Done() ? t.recipe->depth : 0;
}

ColorSurface TiledImage::SurfaceOf(const Tile& t, int w, int h)
{
    // Reading and working out never write through a shared buffer except
    // to make the pixels that every holder of the recipe is owed.
    auto* base = reinterpret_cast<char*>(t.buf.Bits()) + std::ptrdiff_t(t.oy) * t.buf.BytesPerLine() +
                 std::ptrdiff_t(t.ox) * 4;
    return ColorSurface{reinterpret_cast<std::uint32_t*>(base), t.buf.BytesPerLine(), w, h};
}

void TiledImage::RealiseTile(const Tile& t, Stores stores)
{
    Recipe* r = t.recipe.get();
    if (!r || r->Done() || !r->Claim())
        return;
    // A step that raises (no memory for a scratch block) leaves the tile
    // to be worked out by the next reader, as it was.
    struct Claimed {
        Recipe* r;
        bool finished = false;
        ~Claimed()
        {
            if (!finished)
                r->Unclaim();
        }
    } claimed{r};
    t.buf.Written();
    const ColorSurface dst = SurfaceOf(t, r->w, r->h);
    // Only the last write of each pixel may go around the cache: a step
    // after it reads the pixels back.
    const std::size_t last = r->steps.size();
    auto storesFor = [&](std::size_t k) { return k + 1 >= last ? stores : Stores::Cached; };
    std::size_t k = 0;
    if (r->start == Recipe::Start::From) {
        RealiseTile(r->from, stores);
        const ColorSurface from = SurfaceOf(r->from, r->w, r->h);
        const bool whole = !r->steps.empty() && r->steps[0].part == QRect(0, 0, r->w, r->h);
        if (whole && Reads(r->steps[0].op)) {
            // Combined straight from the old pixels into the new buffer.
            Recipe::RunStep(dst, r->steps[0], &from, storesFor(0));
            k = 1;
        } else if (!whole) {
            BlitColorToColor(dst, 0, 0, from, 0, 0, r->w, r->h, RasterOp::Copy,
                             r->steps.empty() ? stores : Stores::Cached);
        }
    }
    for (; k < r->steps.size(); ++k)
        Recipe::RunStep(dst, r->steps[k], nullptr, storesFor(k));
    if (stores == Stores::Streaming)
        StreamingStoresDone();
    r->from = Tile{};
    r->steps.Release();
    r->sampled.Release();
    claimed.finished = true;
    r->Finish();
}

bool TiledImage::Recipe::Claim()
{
    int s = Pending;
    if (state.compare_exchange_strong(s, Running, std::memory_order_acquire))
        return true;
    for (;;) {
        if (s == Done_)
            return false;
        if (s == Pending) {
            if (state.compare_exchange_weak(s, Running, std::memory_order_acquire))
                return true;
            continue;
        }
        if (s == Running && !state.compare_exchange_weak(s, Waited, std::memory_order_acquire))
            continue;
        state.wait(Waited, std::memory_order_acquire);
        s = state.load(std::memory_order_acquire);
    }
}

void TiledImage::Recipe::Finish()
{
    if (state.exchange(Done_, std::memory_order_acq_rel) == Waited)
        state.notify_all();
}

void TiledImage::Recipe::Unclaim()
{
    if (state.exchange(Pending, std::memory_order_acq_rel) == Waited)
        state.notify_all();
}

void TiledImage::Recipe::RunStep(const ColorSurface& dst, const Step& step, const ColorSurface* base,
                                 Stores stores)
{
    auto source = [&](const Piece& p) {
        return SurfaceOf(p.src, p.at.x() + p.to.width(), p.at.y() + p.to.height());
    };
    bool sideBySide = false;
    for (const Piece& p : step) {
        RealiseTile(p.src, stores);
        sideBySide = sideBySide || p.to.width() != step.part.width();
    }
    auto blit = [&](const ColorSurface& to, int dx, int dy, const ColorSurface& from, int sx, int sy, int w,
                    int h) {
        if (base)
            BlitColorToColorOnto(to, dx, dy, *base, from, sx, sy, w, h, step.op, stores);
        else
            BlitColorToColor(to, dx, dy, from, sx, sy, w, h, step.op, stores);
    };
    if (!sideBySide || stores == Stores::Cached) {
        for (const Piece& p : step)
            blit(dst, p.to.x(), p.to.y(), source(p), p.at.x(), p.at.y(), p.to.width(), p.to.height());
        return;
    }
    // A block shifted across tile edges comes from sources side by side:
    // the two of each band of rows are joined row by row, so that every
    // destination line is written once, from its first word to its last,
    // as streaming stores want.
    std::array<bool, 4> joined{};
    for (int k = 0; k < step.pieces; ++k) {
        const Piece& l = step.piece[std::size_t(k)];
        if (l.to.x() != step.part.x())
            continue;
        for (int j = 0; j < step.pieces; ++j) {
            const Piece& r = step.piece[std::size_t(j)];
            if (j == k || r.to.top() != l.to.top() || r.to.bottom() != l.to.bottom() ||
                r.to.x() != l.to.right() + 1 || r.to.right() != step.part.right())
                continue;
            BlitJoinedToColor(dst, l.to.x(), l.to.y(), source(l), l.at.x(), l.at.y(), source(r), r.at.x(),
                              r.at.y(), l.to.width(), step.part.width(), l.to.height(), step.op, stores, base);
            joined[std::size_t(k)] = joined[std::size_t(j)] = true;
            break;
        }
    }
    for (int k = 0; k < step.pieces; ++k)
        if (!joined[std::size_t(k)]) {
            const Piece& p = step.piece[std::size_t(k)];
            blit(dst, p.to.x(), p.to.y(), source(p), p.at.x(), p.at.y(), p.to.width(), p.to.height());
        }
}

std::uint32_t TiledImage::TilePixel(const Tile& t, int x, int y)
{
    Recipe* r = t.recipe.get();
    if (!r || r->Done())
        return SurfaceOf(t, x + 1, y + 1).Row(y)[x];
    constexpr std::size_t kSampledKept = 32;
    const std::uint32_t key = std::uint32_t(y) * std::uint32_t(kTileSide) + std::uint32_t(x);
    for (const auto& [k, value] : r->sampled)
        if (k == key)
            return value;
    const std::uint32_t v = Evaluate(*r, t, x, y);
    if (r->sampled.size() < kSampledKept) {
        try {
            r->sampled.push_back({key, v});
        } catch (const std::bad_alloc&) {
            // Only a shortcut is lost.
        }
    }
    return v;
}

void TiledImage::PrefetchTilePixel(const Tile& t, int x, int y)
{
    const Recipe* r = t.recipe.get();
    if (r && !r->Done()) {
        // A sample kept needs nothing fetched, nor does anything under it.
        const std::uint32_t key = std::uint32_t(y) * std::uint32_t(kTileSide) + std::uint32_t(x);
        for (const auto& kept : r->sampled)
            if (kept.first == key)
                return;
    }
    if (!r || r->Done() || r->start == Recipe::Start::Own) {
        __builtin_prefetch(SurfaceOf(t, x + 1, y + 1).Row(y) + x);
        if (!r || r->Done())
            return;
    }
    if (r->start == Recipe::Start::From)
        PrefetchTilePixel(r->from, x, y);
    for (const Recipe::Step& step : r->steps) {
        if (!step.part.contains(x, y))
            continue;
        for (const Recipe::Piece& p : step)
            if (p.to.contains(x, y)) {
                PrefetchTilePixel(p.src, p.at.x() + x - p.to.x(), p.at.y() + y - p.to.y());
                break;
            }
    }
}

std::uint32_t TiledImage::Evaluate(const Recipe& recipe, const Tile& t, int x, int y)
{
    const Recipe* r = &recipe;
    std::uint32_t v = 0;
    if (r->start == Recipe::Start::From)
        v = TilePixel(r->from, x, y);
    else if (r->start == Recipe::Start::Own)
        v = SurfaceOf(t, x + 1, y + 1).Row(y)[x];
    for (const Recipe::Step& step : r->steps) {
        if (!step.part.contains(x, y))
            continue;
        for (const Recipe::Piece& p : step)
            if (p.to.contains(x, y)) {
                v = Apply(step.op, v, TilePixel(p.src, p.at.x() + x - p.to.x(), p.at.y() + y - p.to.y()));
                break;
            }
    }
    return v;
}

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

namespace {

int SideFor(int w, int h)
{
    return g_storage == Storage::Tiles ? kTileSide : std::max(w, h);
}

} // namespace

bool TiledImage::HasGridFor(int w, int h) const
{
    return !IsNull() && width_ == w && height_ == h && side_ == SideFor(w, h);
}

void TiledImage::Layout(int w, int h)
{
    width_ = w;
    height_ = h;
    side_ = SideFor(w, h);
    lazy_ = g_storage == Storage::Tiles;
    cols_ = (w + side_ - 1) / side_;
    rows_ = (h + side_ - 1) / side_;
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
    t.tiles_.Assign(std::size_t(t.cols_) * std::size_t(t.rows_));
    const TileBuffer view = TileBuffer::Viewing(image);
    if (view.IsNull())
        return TiledImage();
    const std::uint64_t serial = NextSerial();
    for (int i = 0; i < t.TileCount(); ++i) {
        const QRect r = t.TileRect(i);
        t.tiles_.Own()[std::size_t(i)] = Tile{view, r.x(), r.y(), serial + std::uint64_t(i)};
    }
    g_serial += std::uint64_t(t.TileCount());
    return t;
}

QImage TiledImage::ToQImage() const
{
    if (IsNull())
        return QImage();
    Realise(Rect());
    if (tiles_.size() == 1 && tiles_[0].ox == 0 && tiles_[0].oy == 0 && tiles_[0].buf.Width() == width_ &&
        tiles_[0].buf.Height() == height_)
        return tiles_[0].buf.ToQImage();
    QImage out(width_, height_, QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // Each tile to its own place, on the pool's threads: the copy of a
    // large picture runs at the memory's speed, not one core's.
    uchar* bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    ForEachInParallel(std::size_t(TileCount()), std::int64_t(width_) * height_, [&](std::size_t k) {
        const int i = int(k);
        const QRect r = TileRect(i);
        const ColorSurface s = Read(i);
        for (int y = 0; y < r.height(); ++y)
            std::memcpy(bits + (r.y() + y) * bpl + std::size_t(r.x()) * 4, s.Row(y), std::size_t(r.width()) * 4);
    });
    return out;
}

ColorSurface TiledImage::Read(int i) const
{
    const Tile& t = tiles_[std::size_t(i)];
    const QRect r = TileRect(i);
    RealiseTile(t);
    // Readers never write through this pointer; constBits() keeps sharing.
    return SurfaceOf(t, r.width(), r.height());
}

QImage TiledImage::Buffer(int i) const
{
    const Tile& t = tiles_[std::size_t(i)];
    RealiseTile(t);
    if (const QImage* image = t.buf.Image())
        return *image;
    return QImage(reinterpret_cast<const uchar*>(t.buf.Bits()), t.buf.Width(), t.buf.Height(),
                  t.buf.BytesPerLine(), QImage::Format_RGB32);
}

bool TiledImage::Pending(int i) const
{
    return Depth(tiles_[std::size_t(i)]) > 0;
}

std::uint64_t TiledImage::ResidentBytes(int i) const
{
    const Tile& t = tiles_[std::size_t(i)];
    if (!t.buf.Resident())
        return 0;
    const QRect r = TileRect(i);
    return std::uint64_t(r.width()) * std::uint64_t(r.height()) * 4;
}

std::uint32_t TiledImage::PixelAt(int x, int y) const
{
    const int i = TileAt(x, y);
    const QRect r = TileRect(i);
    return TilePixel(tiles_[std::size_t(i)], x - r.x(), y - r.y());
}

void TiledImage::PrefetchPixel(int x, int y) const
{
    const int i = TileAt(x, y);
    const QRect r = TileRect(i);
    PrefetchTilePixel(tiles_[std::size_t(i)], x - r.x(), y - r.y());
}

void TiledImage::PrefetchRecipe(int i) const
{
    // Scans over the tiles ask each recipe for its state, from memory for a
    // large picture: fetched a few tiles ahead, those reads overlap.
    constexpr int kAhead = 8;
    if (i + kAhead < TileCount())
        if (const Recipe* r = tiles_[std::size_t(i + kAhead)].recipe.get())
            __builtin_prefetch(r);
}

void TiledImage::Realise(const QRect& r) const
{
    std::vector<int> pending;
    ForEachTile(r & Rect(), [&](int i, const QRect&) {
        PrefetchRecipe(i);
        if (Pending(i))
            pending.push_back(i);
    });
    const std::int64_t pixels = std::int64_t(pending.size()) * side_ * side_;
    const Stores stores = StoresFor(pixels * 4);
    ForEachInParallel(pending.size(), pixels,
                      [&](std::size_t k) { RealiseTile(tiles_[std::size_t(pending[k])], stores); });
}

void TiledImage::RealiseFull(const QRect& r) const
{
    std::vector<int> full;
    ForEachTile(r & Rect(), [&](int i, const QRect&) {
        PrefetchRecipe(i);
        const Tile& t = tiles_[std::size_t(i)];
        if (Depth(t) >= kMaxDepth || (Depth(t) > 0 && t.recipe->steps.size() >= kMaxSteps))
            full.push_back(i);
    });
    const std::int64_t pixels = std::int64_t(full.size()) * side_ * side_;
    const Stores stores = StoresFor(pixels * 4);
    ForEachInParallel(full.size(), pixels,
                      [&](std::size_t k) { RealiseTile(tiles_[std::size_t(full[k])], stores); });
}

bool TiledImage::Detach()
{
    if (IsNull())
        return true; // nothing to write
    try {
        tiles_.Own();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

ColorSurface TiledImage::Write(int i, Contents contents)
{
    Tile& t = tiles_.Own()[std::size_t(i)];
    const QRect r = TileRect(i);
    if (contents == Contents::Later)
        return WriteLater(i);
    if (t.recipe) {
        // Kept pixels must exist first; overwritten ones never will.
        if (contents == Contents::Keep)
            RealiseTile(t);
        else if (t.buf.Sole())
            t.recipe.reset();
    }
    if (!t.buf.Sole()) {
        TileBuffer own = TileBuffer::Make(r.width(), r.height());
        if (own.IsNull())
            return ColorSurface{};
        if (contents == Contents::Keep) {
            const ColorSurface from = Read(i);
            for (int y = 0; y < r.height(); ++y)
                std::memcpy(reinterpret_cast<char*>(own.Bits()) + std::ptrdiff_t(y) * own.BytesPerLine(),
                            from.Row(y), std::size_t(r.width()) * 4);
        }
        t = Tile{std::move(own), 0, 0, 0}; // the shared pixels stay with their other holders
    }
    t.recipe.reset();
    t.serial = NextSerial();
    t.solid = false;
    t.buf.Written();
    return SurfaceOf(t, r.width(), r.height());
}

namespace {

// AddressSanitizer sees only what its own allocator hands out: there every
// recipe comes from the heap, so that one read after it is let go is found.
#if defined(VELUMBRA_ADDRESS_SANITIZER)
using RecipeAllocator = std::allocator<void>;
#else
using RecipeAllocator = PooledAllocator<void>;
#endif

} // namespace

// A recipe with room for two steps, or none when no memory is left.
std::shared_ptr<TiledImage::Recipe> TiledImage::NewRecipe(QSize size, int start)
{
    try {
        return std::allocate_shared<Recipe>(RecipeAllocator(), size.width(), size.height(), Recipe::Start(start));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

ColorSurface TiledImage::WriteLater(int i)
{
    Tile& t = tiles_.Own()[std::size_t(i)];
    const QRect r = TileRect(i);
    if (!t.buf.Sole()) {
        // A buffer of its own now, so that memory runs out here if at all;
        // its pixels start as the shared tile's, worked out later.
        TileBuffer own = TileBuffer::Make(r.width(), r.height());
        if (own.IsNull())
            return ColorSurface{};
        std::shared_ptr<Recipe> recipe = NewRecipe(r.size(), int(Recipe::Start::From));
        if (!recipe)
            return ColorSurface{};
        Tile old = std::move(t);
        if (Depth(old) >= kMaxDepth)
            RealiseTile(old);
        t = Tile{std::move(own), 0, 0, 0};
        recipe->depth = Depth(old) + 1;
        recipe->RecordStart(old.serial);
        recipe->from = std::move(old);
        t.recipe = std::move(recipe);
    } else if (!t.recipe || t.recipe->Done() || t.recipe->steps.size() >= kMaxSteps) {
        std::shared_ptr<Recipe> recipe = NewRecipe(r.size(), int(Recipe::Start::Own));
        if (!recipe)
            return ColorSurface{};
        RealiseTile(t);
        recipe->RecordStart(t.serial);
        t.recipe = std::move(recipe);
    } else if (t.recipe->steps.size() == t.recipe->steps.capacity()) {
        // Room for the step now: adding it must not fail.
        try {
            t.recipe->steps.reserve(t.recipe->steps.size() + 2);
        } catch (const std::bad_alloc&) {
            return ColorSurface{};
        }
    }
    t.serial = NextSerial();
    t.recipe->madeSerial = t.serial;
    t.solid = false;
    return SurfaceOf(t, r.width(), r.height());
}

void TiledImage::AddStep(int i, RasterOp op, const QRect& part, const TiledImage& src, QPoint shift)
{
    Tile& t = tiles_.Own()[std::size_t(i)];
    Recipe& r = *t.recipe;
    const QPoint at = TileRect(i).topLeft();
    Recipe::Step step{op, part.translated(-at), {}, 0};
    if (step.part == QRect(0, 0, r.w, r.h) && !Reads(op)) {
        // Everything before is overwritten.
        r.start = Recipe::Start::None;
        r.from = Tile{};
        r.steps.clear();
        r.depth = 1;
        r.RecordStart(0);
    }
    r.sampled.clear();
    src.ForEachTile(part.translated(shift), [&](int u, const QRect& from) {
        const Tile& s = src.tiles_[std::size_t(u)];
        // A source worked out is read as pixels: its recipe stays with the
        // tile, and holding it here too would only cost its counts.
        Tile input = Depth(s) > 0 ? s : Tile{s.buf, s.ox, s.oy, s.serial, s.solid, s.word, nullptr};
        step.piece[std::size_t(step.pieces++)] = Recipe::Piece{std::move(input), from.translated(-shift - at),
                                                               from.topLeft() - src.TileRect(u).topLeft()};
    });
    step.ComposeCopies();
    for (const Recipe::Piece& p : step) {
        if (Depth(p.src) >= kMaxDepth)
            RealiseTile(p.src);
        r.depth = std::max(r.depth, Depth(p.src) + 1);
    }
    r.RecordStep(step);
    r.steps.push_back(std::move(step));
}

namespace {

// Whether two pieces read the same tile, placed alike, so that together
// they are one block of it wherever their union is a rectangle.
template <class Piece>
bool Joinable(const Piece& a, const Piece& b)
{
    const QRect both = a.to | b.to;
    return a.src.serial == b.src.serial && a.src.buf.Bits() == b.src.buf.Bits() && a.src.ox == b.src.ox &&
           a.src.oy == b.src.oy && a.src.recipe == b.src.recipe &&
           a.to.topLeft() - a.at == b.to.topLeft() - b.at &&
           std::int64_t(both.width()) * both.height() ==
               std::int64_t(a.to.width()) * a.to.height() + std::int64_t(b.to.width()) * b.to.height();
}

} // namespace

void TiledImage::Recipe::Step::ComposeCopies()
{
    // A shifted copy of a whole picture leaves every tile a copy of parts
    // of others, still to be made; a copy of that copy (the next drop, the
    // next move) would read through both, and so on, one generation a
    // move, until the chain is cut and worked out whole. Copied pixels are
    // the very words they were copied from, so a piece read from such a
    // tile reads straight from that tile's own sources instead, with the
    // two shifts summed: the chain never grows. The sources' parts are
    // joined back into at most four blocks, or nothing changes.
    auto copy = [](const Piece& p) {
        const Recipe* s = p.src.recipe.get();
        return s && !s->Done() && s->start == Start::None && s->steps.size() == 1 &&
               s->steps[0].op == RasterOp::Copy && s->steps[0].part == QRect(0, 0, s->w, s->h);
    };
    if (std::none_of(begin(), end(), copy))
        return;
    constexpr std::size_t kMost = 16; // four pieces of four each
    std::array<Piece, kMost> out{};
    std::size_t n = 0;
    for (const Piece& p : *this) {
        if (!copy(p)) {
            out[n++] = p;
            continue;
        }
        const Recipe* s = p.src.recipe.get();
        const QRect wanted(p.at, p.to.size()); // in the copy's tile
        const QPoint toStep = p.to.topLeft() - p.at;
        for (const Piece& q : s->steps[0]) {
            const QRect part = q.to & wanted;
            if (!part.isEmpty())
                out[n++] = Piece{q.src, part.translated(toStep), q.at + (part.topLeft() - q.to.topLeft())};
        }
    }
    for (bool joined = true; joined && n > 1;) {
        joined = false;
        for (std::size_t a = 0; a < n && !joined; ++a)
            for (std::size_t b = a + 1; b < n && !joined; ++b)
                if (Joinable(out[a], out[b])) {
                    const QPoint shift = out[a].to.topLeft() - out[a].at;
                    out[a].to |= out[b].to;
                    out[a].at = out[a].to.topLeft() - shift;
                    out[b] = std::move(out[--n]);
                    out[n] = Piece{};
                    joined = true;
                }
    }
    if (n > piece.size())
        return;
    for (std::size_t k = 0; k < piece.size(); ++k)
        piece[k] = k < n ? std::move(out[k]) : Piece{};
    pieces = int(n);
}

void TiledImage::Recipe::RecordStart(std::uint64_t from)
{
    try {
        madeShape.clear();
        madeFrom.clear();
        madeFrom.push_back(std::uint64_t(from));
        madeKnown = true;
    } catch (const std::bad_alloc&) {
        madeKnown = false;
    }
}

void TiledImage::Recipe::RecordStep(const Step& step)
{
    if (!madeKnown)
        return;
    try {
        auto shape = [&](std::initializer_list<int> values) {
            for (const int v : values)
                madeShape.push_back(int(v));
        };
        const QRect& p = step.part;
        shape({int(step.op), p.x(), p.y(), p.width(), p.height(), step.pieces});
        for (const Piece& piece : step) {
            madeFrom.push_back(std::uint64_t(piece.src.serial));
            shape({piece.to.x(), piece.to.y(), piece.to.width(), piece.to.height(), piece.at.x(), piece.at.y()});
        }
    } catch (const std::bad_alloc&) {
        // Not knowing how a tile was made costs a comparison of its pixels.
        madeKnown = false;
        madeFrom.Release();
        madeShape.Release();
    }
}

bool TiledImage::MadeAlike(int i, const TiledImage& o, int j,
                           const std::function<std::uint64_t(std::uint64_t)>& same) const
{
    const Tile& a = tiles_[std::size_t(i)];
    const Tile& b = o.tiles_[std::size_t(j)];
    const Recipe* ra = a.recipe.get();
    const Recipe* rb = b.recipe.get();
    if (!ra || !rb || !ra->madeKnown || !rb->madeKnown || ra->madeSerial != a.serial ||
        rb->madeSerial != b.serial || ra->w != rb->w || ra->h != rb->h ||
        !std::equal(ra->madeShape.begin(), ra->madeShape.end(), rb->madeShape.begin(), rb->madeShape.end()) ||
        ra->madeFrom.size() != rb->madeFrom.size())
        return false;
    for (std::size_t k = 0; k < ra->madeFrom.size(); ++k)
        if (same(ra->madeFrom[k]) != same(rb->madeFrom[k]))
            return false;
    return true;
}

TiledImage::SolidBuffer TiledImage::SolidFor(int i, std::uint32_t stored) const
{
    const QRect r = TileRect(i);
    auto [buf, serial] = SolidTile(r.width(), r.height(), stored);
    SolidBuffer b;
    b.buf = std::move(buf);
    b.serial = serial;
    b.word = stored;
    return b;
}

bool TiledImage::Fill(std::uint32_t stored)
{
    // The lists of tiles of the last few fills, shared by the next fill of
    // that grid and colour: a view cleared on every move of a drag takes
    // one at once.
    struct Filled {
        int w = 0, h = 0, side = 0;
        std::uint32_t stored = 0;
        TileList tiles;
    };
    static std::array<Filled, 4> filled;
    for (std::size_t k = 0; k < filled.size(); ++k) {
        const Filled& f = filled[k];
        if (!f.tiles.empty() && f.w == width_ && f.h == height_ && f.side == side_ && f.stored == stored) {
            tiles_ = f.tiles;
            std::rotate(filled.begin(), filled.begin() + std::ptrdiff_t(k),
                        filled.begin() + std::ptrdiff_t(k) + 1);
            return true;
        }
    }
    // Four sizes at most: whole tiles, the last column, the last row and
    // the corner. Each solid tile is looked up once, all of them before any
    // tile changes: only a lookup can run out of memory.
    struct Kind {
        QSize size;
        TileBuffer buf;
        std::uint64_t serial = 0;
    };
    std::array<Kind, 4> kinds;
    auto kindOf = [&](int i) -> Kind& {
        const bool lastCol = i % cols_ == cols_ - 1, lastRow = i / cols_ == rows_ - 1;
        return kinds[std::size_t(lastCol) + 2 * std::size_t(lastRow)];
    };
    for (const int i : {0, cols_ - 1, (rows_ - 1) * cols_, rows_ * cols_ - 1}) {
        Kind& kind = kindOf(i);
        if (!kind.buf.IsNull())
            continue;
        kind.size = TileRect(i).size();
        auto [buf, serial] = SolidTile(kind.size.width(), kind.size.height(), stored);
        if (buf.IsNull())
            return false;
        kind.buf = std::move(buf);
        kind.serial = serial;
    }
    TileList next;
    try {
        next.Assign(std::size_t(cols_) * std::size_t(rows_));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<Tile>& tiles = next.Own();
    for (int i = 0; i < int(tiles.size()); ++i) {
        const Kind& kind = kindOf(i);
        tiles[std::size_t(i)] = Tile{kind.buf, 0, 0, kind.serial, true, stored};
    }
    tiles_ = next;
    std::rotate(filled.begin(), filled.end() - 1, filled.end()); // the oldest goes
    filled[0] = Filled{width_, height_, side_, stored, std::move(next)};
    return true;
}

} // namespace tk
