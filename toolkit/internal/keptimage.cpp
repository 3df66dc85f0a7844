// SPDX-License-Identifier: MIT
#include "toolkit/internal/keptimage.h"

#include "toolkit/color.h"
#include "toolkit/internal/parallel.h"

#include <QMetaObject>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

namespace tk {

namespace {

bool Reads(RasterOp op)
{
    return op == RasterOp::And || op == RasterOp::Xor;
}

// Dotted lines: two pixels on, two off, counted from the box's top-left
// corner. The corner is always on, so a single dot or a short line shows,
// and the same box drawn twice touches the same pixels.
bool DotOn(long long dx, long long dy)
{
    return (((dx + dy) >> 1) & 1) == 0;
}

__extension__ using Wide = __int128;

// Maps destination offsets [0, dn) onto source coordinates by pixel centres.
// Wide arithmetic: both sizes may be near 2^31.
long long SourceCoord(long long i, long long dn, long long s0, long long sn)
{
    return s0 + (long long)((Wide(2 * i + 1) * sn) / (Wide(2) * dn));
}

// A transfer at least this large waits for its pixels to be read.
constexpr std::int64_t kDeferredPixels = std::int64_t(1) << 20;
std::int64_t g_deferredPixels = kDeferredPixels;

// The one rule for running out of memory: a change that cannot get the
// memory it needs, for a tile or for its own bookkeeping, changes nothing
// and says so. What it took is put back as the stack unwinds.
template <class F>
bool FalseWithoutMemory(F&& change)
{
    try {
        return change();
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace

// The one way back for every change: the tiles a change has taken so far,
// or the whole image it replaced, put back unless the change commits. Tiles
// are taken before any pixel is written, so their old pixels are untouched
// whenever they are put back.
struct KeptImage::Taken {
    int tile;
    TiledImage::Saved saved;
    std::uint64_t shown;
};

class KeptImage::Undo {
public:
    explicit Undo(KeptImage& k, std::size_t tiles = 0) : k_(k), taken_(std::exchange(k.spareTaken_, {}))
    {
        taken_.reserve(tiles);
    }
    ~Undo()
    {
        PutBack();
        taken_.clear();
        k_.spareTaken_ = std::move(taken_);
    }
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

    // Tile i for writing; a null surface when no memory was left. What the
    // screen was told of the tile goes back too, so that it repaints
    // nothing that did not change.
    ColorSurface Take(int i, Contents contents)
    {
        taken_.push_back(Taken{i, k_.tiles_.Save(i), k_.shown_[std::size_t(i)]});
        return k_.WriteTile(i, contents);
    }
    // The whole image becomes `next`, before any tile is taken. Returns the
    // image it replaced, which lives as long as the undo.
    const TiledImage& Replace(TiledImage next)
    {
        Whole saved{TiledImage(), k_.shown_, k_.drawn_};
        saved.tiles = k_.Install(std::move(next)); // changes nothing when it runs out of memory
        whole_.emplace(std::move(saved));
        return whole_->tiles;
    }
    void Commit() { committed_ = true; }

private:
    void PutBack()
    {
        if (committed_)
            return;
        if (whole_) {
            k_.tiles_ = std::move(whole_->tiles);
            k_.shown_ = std::move(whole_->shown);
            k_.drawn_ = std::move(whole_->drawn);
            k_.image_ = StdPicture();
            return;
        }
        for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) {
            k_.tiles_.Restore(it->tile, it->saved);
            k_.shown_[std::size_t(it->tile)] = it->shown;
        }
        if (!taken_.empty())
            k_.image_ = StdPicture();
    }

    struct Whole {
        TiledImage tiles;
        std::vector<std::uint64_t> shown;
        QRegion drawn;
    };
    KeptImage& k_;
    std::vector<Taken> taken_;
    std::optional<Whole> whole_;
    bool committed_ = false;
};

struct KeptImage::CombineJob {
    int tile;
    QRect part;
    RasterOp op;
    int shareFrom; // -1: combined pixel by pixel
    ColorSurface surface;
    // A shared tile combined whole: its old pixels, read while the result
    // goes to a fresh tile, so they are never copied first.
    // (Optional: most jobs hold neither buffer, and a large transfer makes
    // a job per tile.)
    std::optional<TiledImage::Saved> oldBuffer;
    ColorSurface old;
    // The result is one word throughout: a solid tile replaces the tile.
    bool solid = false;
    std::uint32_t word = 0;
    std::optional<TiledImage::SolidBuffer> solidBuffer{};
};

void DeferTransfersFrom(std::int64_t pixels)
{
    g_deferredPixels = pixels < 0 ? kDeferredPixels : pixels;
}

KeptImage::KeptImage(QWidget& screen) : screen_(screen)
{
}

KeptImage::~KeptImage() = default;

TiledImage KeptImage::Install(TiledImage next)
{
    // What may need memory comes first, so that running out of it leaves
    // everything as it was.
    std::vector<std::uint64_t> shown;
    QRegion drawn;
    const bool sameGrid = next.SameGrid(tiles_);
    if (!sameGrid) {
        shown.assign(std::size_t(next.TileCount()), 0); // nothing of it is on the screen yet
        drawn = drawn_ & QRegion(next.Rect());
    }
    TiledImage old = std::exchange(tiles_, std::move(next));
    if (!sameGrid) {
        shown_.swap(shown);
        drawn_.swap(drawn);
    }
    image_ = StdPicture();
    return old;
}

StdPicture KeptImage::Image() const
{
    if (image_.IsEmpty() && !tiles_.IsNull())
        image_ = StdPicture(tiles_);
    return image_;
}

// ---- size and restart --------------------------------------------------------

bool KeptImage::Resize(int w, int h, std::uint32_t back)
{
    return FalseWithoutMemory([&] {
        TiledImage next;
        if (w > 0 && h > 0) {
            next = TiledImage(w, h, back);
            if (next.IsNull())
                return false;
        }
        Undo undo(*this);
        const TiledImage& old = undo.Replace(std::move(next));
        const QRect overlap = tiles_.Rect() & old.Rect();
        if (!overlap.isEmpty() && !CombineWith(overlap, old, QPoint(0, 0), RasterOp::Copy, undo))
            return false;
        undo.Commit();
        TilesReplaced();
        Changed(tiles_.Rect());
        return true;
    });
}

bool KeptImage::Restart(int w, int h, const StdPicture& picture, std::uint32_t back)
{
    return FalseWithoutMemory([&] {
        if ((w <= 0 || h <= 0) && tiles_.IsNull())
            return true;
        const TiledImage& pic = picture.Tiles();
        const bool sameSize = w == Width() && h == Height();
        if (sameSize && !picture.IsEmpty() && pic.SameGrid(tiles_)) {
            // Every tile shared with the picture until the next write: no
            // memory needed, and only tiles that differ are news to the
            // screen.
            ShareAll(pic);
            return true;
        }
        TiledImage next;
        bool background = false; // next is the bare background, the picture still to come
        if (w > 0 && h > 0) {
            // A picture on the grid the panel would have is all of it: no
            // background to make first.
            if (!picture.IsEmpty() && pic.HasGridFor(w, h)) {
                next = pic;
            } else {
                next = TiledImage(w, h, back);
                if (next.IsNull())
                    return false;
                background = true;
            }
        }
        const QRect overlap = next.Rect() & pic.Rect();
        if (!background || picture.IsEmpty() || overlap.isEmpty()) {
            Install(std::move(next)); // nothing to copy in, so nothing to put back
        } else {
            Undo undo(*this);
            undo.Replace(std::move(next));
            if (!CombineWith(overlap, pic, QPoint(0, 0), RasterOp::Copy, undo))
                return false;
            undo.Commit();
        }
        TilesReplaced();
        Changed(tiles_.Rect());
        return true;
    });
}

// ---- block transfers ---------------------------------------------------------

bool KeptImage::Combine(const QRect& d, const TiledImage& src, QPoint s, RasterOp op)
{
    return FalseWithoutMemory([&] {
        Undo undo(*this, tiles_.TilesMeeting(d));
        if (!CombineWith(d, src, s, op, undo))
            return false;
        undo.Commit();
        return true;
    });
}

bool KeptImage::CombineWith(const QRect& d, const TiledImage& src, QPoint s, RasterOp op, Undo& undo)
{
    if (&src == &tiles_) {
        // One panel onto itself: the copy keeps the old tiles for reading
        // while the writes go to new ones, so overlapping blocks are safe.
        const TiledImage before = tiles_;
        return CombineWith(d, before, s, op, undo);
    }
    if (op == RasterOp::Copy && d == tiles_.Rect() && s == QPoint(0, 0) && src.SameGrid(tiles_)) {
        // A whole panel copied onto one of its grid (a drag puts the picture
        // back on every move) takes every tile as it is: nothing to plan or
        // take, and nothing that can run out of memory.
        ShareAll(src);
        return true;
    }
    const QPoint shift = s - d.topLeft();
    // Small blocks, a drag's piece say, are written at once: their cost is
    // small either way, and writing them now keeps no sources alive.
    const Writing writing = tiles_.Lazy() && std::int64_t(d.width()) * d.height() >= g_deferredPixels
                                ? Writing::WhenRead
                                : Writing::Now;
    if (writing == Writing::WhenRead) {
        tiles_.RealiseFull(d);
        src.RealiseFull(d.translated(shift));
    }
    std::vector<CombineJob> jobs = std::exchange(spareJobs_, {});
    PlanCombine(d, src, shift, op, jobs);
    const bool taken = TakeTiles(jobs, undo, writing);
    if (taken)
        RunJobs(jobs, src, shift, writing);
    jobs.clear(); // lets go of the old buffers the jobs held
    spareJobs_ = std::move(jobs);
    return taken;
}

void KeptImage::PlanCombine(const QRect& d, const TiledImage& src, QPoint shift, RasterOp op,
                            std::vector<CombineJob>& jobs) const
{
    jobs.clear();
    jobs.reserve(tiles_.TilesMeeting(d));
    tiles_.ForEachTile(d, [&](int t, const QRect& part) {
        CombineJob job{t, part, op, -1, {}, {}, {}, false, 0, {}};
        const bool whole = part == tiles_.TileRect(t);
        std::uint32_t word = 0;
        const bool destSolid = tiles_.Solid(t, word);
        if (whole && Reads(op) && destSolid) {
            // A fill's tile, combined whole, need not be read: AND with all
            // ones and XOR with none copy the source, AND with none changes
            // nothing, XOR with all ones copies it inverted.
            const std::uint32_t c = word & 0x00FFFFFFu;
            if (c == 0x00FFFFFFu)
                job.op = op == RasterOp::And ? RasterOp::Copy : RasterOp::NotCopy;
            else if (c == 0 && op == RasterOp::And)
                return;
            else if (c == 0)
                job.op = RasterOp::Copy;
        }
        if (job.op == RasterOp::Copy && whole) {
            const QRect from = part.translated(shift);
            const int u = src.TileAt(from.x(), from.y());
            if (src.TileRect(u) == from)
                job.shareFrom = u;
        }
        if (whole && job.shareFrom < 0 && tiles_.Lazy() && SolidResult(job, src, shift, destSolid, word))
            return;
        jobs.push_back(job);
    });
}

// A whole tile combined with a whole solid source tile: the result is
// often one word, known without reading a pixel (a fill's tile onto a
// fill's tile, the inverse of one), or the tile as it is. Returns true when
// the tile needs no job at all.
bool KeptImage::SolidResult(CombineJob& job, const TiledImage& src, QPoint shift, bool destSolid,
                            std::uint32_t destWord) const
{
    const QRect from = job.part.translated(shift);
    const int u = src.TileAt(from.x(), from.y());
    std::uint32_t s = 0;
    if (src.TileRect(u) != from || !src.Solid(u, s))
        return false;
    const std::uint32_t colour = s & 0x00FFFFFFu;
    auto solid = [&](std::uint32_t w) {
        job.solid = true;
        job.word = w;
        return false;
    };
    switch (job.op) {
    case RasterOp::Copy: return solid(s);
    case RasterOp::NotCopy: return solid(~s | kOpaque);
    case RasterOp::And:
        if (destSolid)
            return solid(destWord & s);
        if (colour == 0x00FFFFFFu)
            return true; // AND with all ones changes nothing
        if (colour == 0)
            return solid(s);
        return false;
    case RasterOp::Xor:
        if (destSolid)
            return solid((destWord ^ s) | kOpaque);
        return colour == 0; // XOR with none changes nothing
    }
    return false;
}

bool KeptImage::TakeTiles(std::vector<CombineJob>& jobs, Undo& undo, Writing writing)
{
    image_ = StdPicture(); // as in WriteTile: tiles it holds would look shared
    if (!tiles_.Detach())
        return false;
    // Solid tiles first: they change nothing until the jobs run.
    for (CombineJob& job : jobs)
        if (job.solid) {
            job.solidBuffer = tiles_.SolidFor(job.tile, job.word);
            if (TiledImage::IsNull(*job.solidBuffer))
                return false;
        }
    for (CombineJob& job : jobs) {
        if (job.shareFrom >= 0 || job.solid)
            continue;
        if (writing == Writing::WhenRead) {
            // The pixels are worked out when they are read; the buffer
            // they will go to is had now.
            job.surface = undo.Take(job.tile, Contents::Later);
            if (!job.surface.bits)
                return false;
            continue;
        }
        const bool whole = job.part == tiles_.TileRect(job.tile);
        if (whole && Reads(job.op) && tiles_.Shared(job.tile)) {
            job.oldBuffer = tiles_.Save(job.tile); // holds the shared buffer
            job.old = tiles_.Read(job.tile);
        }
        const bool overwrite = whole && (!Reads(job.op) || job.old.bits);
        job.surface = undo.Take(job.tile, overwrite ? Contents::Overwrite : Contents::Keep);
        if (!job.surface.bits)
            return false;
    }
    return true;
}

void KeptImage::RunJobs(const std::vector<CombineJob>& jobs, const TiledImage& src, QPoint shift, Writing writing)
{
    QRect written;
    std::size_t steps = 0;
    for (const CombineJob& job : jobs) {
        if (job.shareFrom >= 0)
            ShareTile(job.tile, src, job.shareFrom);
        else if (job.solid)
            PutSolid(job.tile, *job.solidBuffer);
        else
            written |= job.part, ++steps;
    }
    if (writing == Writing::WhenRead) {
        AddSteps(jobs, steps, src, shift);
        Drawn(written);
        return;
    }
    const std::int64_t pixels = std::int64_t(written.width()) * written.height();
    const Stores stores = StoresFor(pixels * 4);
    ForEachInParallel(jobs.size(), pixels, [&](std::size_t k) {
        const CombineJob& job = jobs[k];
        if (job.shareFrom >= 0)
            return;
        if (job.solid)
            return;
        const QPoint at = tiles_.TileRect(job.tile).topLeft();
        src.ForEachTile(job.part.translated(shift), [&](int u, const QRect& from) {
            const QRect to = from.translated(-shift);
            const QPoint uAt = src.TileRect(u).topLeft();
            if (job.old.bits)
                BlitColorToColorOnto(job.surface, to.x() - at.x(), to.y() - at.y(), job.old, src.Read(u),
                                     from.x() - uAt.x(), from.y() - uAt.y(), to.width(), to.height(), job.op,
                                     stores);
            else
                BlitColorToColor(job.surface, to.x() - at.x(), to.y() - at.y(), src.Read(u), from.x() - uAt.x(),
                                 from.y() - uAt.y(), to.width(), to.height(), job.op, stores);
        });
        if (stores == Stores::Streaming)
            StreamingStoresDone();
    });
    Drawn(written);
}

void KeptImage::AddSteps(const std::vector<CombineJob>& jobs, std::size_t steps, const TiledImage& src,
                         QPoint shift)
{
    // Writing down how a tile is made takes about a microsecond, which a
    // whole 64 MP picture (4096 tiles, two transfers every drag move) makes
    // a frame's worth: many go over the pool's threads. Each job adds to
    // its own tile's recipe only, every tile it takes was taken for it
    // alone, and the sources are only read; none is worked out here, the
    // tiles too deep to build on having been worked out before.
    constexpr std::size_t kSpreadFrom = 256;
    const std::int64_t work = steps >= kSpreadFrom ? std::int64_t(steps) * kTileSide * kTileSide : 0;
    ForEachInParallel(
        jobs.size(), work,
        [&](std::size_t k) {
            const CombineJob& job = jobs[k];
            if (job.shareFrom < 0 && !job.solid)
                tiles_.AddStep(job.tile, job.op, job.part, src, shift);
        },
        Runs::Short);
}

bool KeptImage::CombineMono(const QRect& d, const MonoSurface& src, QPoint s, std::uint32_t one,
                            std::uint32_t zero, RasterOp op)
{
    return FalseWithoutMemory([&] {
        std::vector<TileJob> jobs;
        PlanTiles(d, jobs);
        Undo undo(*this, jobs.size());
        if (!TakeTiles(jobs, Reads(op) ? Contents::Keep : Contents::Overwrite, undo))
            return false;
        undo.Commit();
        ForEachInParallel(jobs.size(), std::int64_t(d.width()) * d.height(), [&](std::size_t k) {
            const TileJob& job = jobs[k];
            const QPoint at = tiles_.TileRect(job.tile).topLeft();
            BlitMonoToColor(job.surface, job.part.x() - at.x(), job.part.y() - at.y(), src,
                            s.x() + job.part.x() - d.x(), s.y() + job.part.y() - d.y(), job.part.width(),
                            job.part.height(), one, zero, op);
        });
        Drawn(d);
        return true;
    });
}

// ---- tiles for a change ------------------------------------------------------

void KeptImage::PlanTiles(const QRect& r, std::vector<TileJob>& jobs) const
{
    tiles_.ForEachTile(r, [&](int t, const QRect& part) { jobs.push_back(TileJob{t, part, {}}); });
}

bool KeptImage::TakeTiles(std::vector<TileJob>& jobs, Contents whole, Undo& undo)
{
    image_ = StdPicture(); // as in WriteTile
    if (!tiles_.Detach())
        return false;
    for (TileJob& job : jobs) {
        const bool all = job.part == tiles_.TileRect(job.tile);
        job.surface = undo.Take(job.tile, all ? whole : Contents::Keep);
        if (!job.surface.bits)
            return false;
    }
    return true;
}

bool KeptImage::TakeTilesCopyingTogether(std::vector<TileJob>& jobs, Undo& undo)
{
    image_ = StdPicture(); // as in WriteTile
    if (!tiles_.Detach())
        return false;
    // A tile shared with a snapshot (every press keeps one, to put the
    // window back should the step fail) gets its own buffer here, one
    // after another; its pixels are copied over the pool below.
    struct Copy {
        ColorSurface from, to;
    };
    std::vector<Copy> copies;
    copies.reserve(jobs.size());
    for (TileJob& job : jobs) {
        const bool shared = tiles_.Shared(job.tile);
        // Kept alive by the undo, which holds the shared buffer.
        const ColorSurface from = shared ? tiles_.Read(job.tile) : ColorSurface{};
        job.surface = undo.Take(job.tile, shared ? Contents::Overwrite : Contents::Keep);
        if (!job.surface.bits)
            return false;
        if (shared)
            copies.push_back(Copy{from, job.surface});
    }
    const std::int64_t pixels = std::int64_t(copies.size()) * tiles_.TileSide() * tiles_.TileSide();
    ForEachInParallel(copies.size(), pixels, [&](std::size_t k) {
        const Copy& c = copies[k];
        for (int y = 0; y < c.from.height; ++y)
            std::memcpy(c.to.Row(y), c.from.Row(y), std::size_t(c.from.width) * 4);
    });
    return true;
}

ColorSurface KeptImage::WriteTile(int i, Contents contents)
{
    // Dropped first: a cached snapshot would make the tile look shared and
    // cost a copy of it.
    image_ = StdPicture();
    const std::uint64_t before = tiles_.Serial(i);
    const ColorSurface s = tiles_.Write(i, contents);
    if (!s.bits)
        return s;
    // The screen showed this tile as it was: the drawing's own rectangle
    // says what changed. A tile replaced since then repaints whole.
    if (shown_[std::size_t(i)] == before)
        shown_[std::size_t(i)] = tiles_.Serial(i);
    return s;
}

void KeptImage::ShareTile(int i, const TiledImage& from, int j)
{
    if (tiles_.Serial(i) == from.Serial(j))
        return;
    tiles_.Share(i, from, j);
    image_ = StdPicture();
    TilesReplaced();
    Changed(tiles_.TileRect(i));
}

void KeptImage::ShareAll(const TiledImage& from)
{
    // As ShareTile for each tile, told once for all of them. A tile of the
    // same serial is the same tile: the whole list is taken.
    int first = -1, last = -1, left = tiles_.TileCount(), right = -1;
    const int cols = tiles_.Width() / tiles_.TileSide() + (tiles_.Width() % tiles_.TileSide() != 0);
    for (int i = 0; i < tiles_.TileCount(); ++i)
        if (tiles_.Serial(i) != from.Serial(i)) {
            if (first < 0)
                first = i;
            last = i;
            left = std::min(left, i % cols);
            right = std::max(right, i % cols);
        }
    if (first < 0)
        return;
    const QRect changed =
        tiles_.TileRect(first / cols * cols + left) | tiles_.TileRect(last / cols * cols + right);
    tiles_ = from;
    image_ = StdPicture();
    TilesReplaced();
    Changed(changed);
}

void KeptImage::PutSolid(int i, const TiledImage::SolidBuffer& b)
{
    std::uint32_t word = 0;
    const std::uint64_t before = tiles_.Serial(i);
    tiles_.PutSolid(i, b);
    if (tiles_.Serial(i) == before && tiles_.Solid(i, word))
        return;
    image_ = StdPicture();
    TilesReplaced();
}

// ---- boxes and scaled painting -------------------------------------------------

bool KeptImage::Box(long long l, long long t, long long r, long long b, BoxFill fill, const Pen& pen)
{
    return FalseWithoutMemory([&] {
        const long long W = Width(), H = Height();
        const long long cl = std::max(l, 0LL), cr = std::min(r, W - 1);
        const long long ct = std::max(t, 0LL), cb = std::min(b, H - 1);
        if (cl > cr || ct > cb)
            return true;
        if (fill == BoxFill::Filled)
            return FillBox(QRect(int(cl), int(ct), int(cr - cl + 1), int(cb - ct + 1)), pen);
        return OutlineBox(l, t, r, b, pen);
    });
}

bool KeptImage::FillBox(const QRect& box, const Pen& pen)
{
    const bool invert = pen.mode == DrawMode::Invert;
    if (!invert && tiles_.Lazy() && box == tiles_.Rect()) {
        // The whole image, as a whole picture's lift leaves its hole: a
        // fill, whose list of solid tiles the last fill of this grid and
        // colour may already hold, instead of a solid tile put in each of
        // thousands of tiles.
        image_ = StdPicture();
        if (!tiles_.Fill(pen.stored))
            return false;
        TilesReplaced();
        Drawn(box);
        return true;
    }
    std::vector<TileJob> jobs;
    PlanTiles(box, jobs);
    // A box that covers a whole tile makes it a solid tile, shared with
    // every other tile of that colour and size, instead of writing it.
    std::vector<std::pair<int, TiledImage::SolidBuffer>> solids;
    if (!invert && tiles_.Lazy()) {
        auto partial = std::stable_partition(
            jobs.begin(), jobs.end(), [&](const TileJob& job) { return job.part != tiles_.TileRect(job.tile); });
        for (auto it = partial; it != jobs.end(); ++it) {
            solids.emplace_back(it->tile, tiles_.SolidFor(it->tile, pen.stored));
            if (TiledImage::IsNull(solids.back().second))
                return false;
        }
        jobs.erase(partial, jobs.end());
    }
    Undo undo(*this, jobs.size());
    if (!TakeTiles(jobs, invert ? Contents::Keep : Contents::Overwrite, undo))
        return false;
    undo.Commit();
    for (const auto& [tile, buffer] : solids) {
        image_ = StdPicture();
        PutSolid(tile, buffer);
    }
    for (const TileJob& job : jobs) {
        const QRect at = job.part.translated(-tiles_.TileRect(job.tile).topLeft());
        if (invert)
            InvertRect(job.surface, at.x(), at.y(), at.width(), at.height());
        else
            FillRect(job.surface, at.x(), at.y(), at.width(), at.height(), pen.stored);
    }
    Drawn(box);
    return true;
}

bool KeptImage::OutlineBox(long long l, long long t, long long r, long long b, const Pen& pen)
{
    const long long W = Width(), H = Height();
    const long long cl = std::max(l, 0LL), cr = std::min(r, W - 1);
    const long long ct = std::max(t, 0LL), cb = std::min(b, H - 1);
    // Each pixel of the outline exactly once: the two rows in full, then
    // the two columns without the rows' ends. The sides are disjoint, so a
    // tile that two of them meet is taken twice, which costs nothing more.
    std::vector<QRect> sides;
    auto row = [&](long long y) { sides.emplace_back(int(cl), int(y), int(cr - cl + 1), 1); };
    if (t >= 0 && t < H)
        row(t);
    if (b != t && b >= 0 && b < H)
        row(b);
    const long long vt = std::max(t + 1, 0LL), vb = std::min(b - 1, H - 1);
    auto column = [&](long long x) { sides.emplace_back(int(x), int(vt), 1, int(vb - vt + 1)); };
    if (vt <= vb && l >= 0 && l < W)
        column(l);
    if (vt <= vb && r != l && r >= 0 && r < W)
        column(r);

    // The frame of a whole-picture selection meets every tile along the
    // picture's edges, each still to be worked out after a move: worked
    // out together over the pool first, not one after another as each is
    // taken below.
    for (const QRect& side : sides)
        tiles_.Realise(side);
    std::vector<TileJob> jobs;
    for (const QRect& side : sides)
        PlanTiles(side, jobs);
    Undo undo(*this, jobs.size());
    if (!TakeTilesCopyingTogether(jobs, undo))
        return false;
    undo.Commit();

    const bool dotted = pen.style == DrawStyle::Dot;
    const bool invert = pen.mode == DrawMode::Invert;
    for (const TileJob& job : jobs) {
        const QRect tile = tiles_.TileRect(job.tile);
        for (int y = job.part.top(); y <= job.part.bottom(); ++y) {
            std::uint32_t* px = job.surface.Row(y - tile.y());
            for (int x = job.part.left(); x <= job.part.right(); ++x) {
                if (dotted && !DotOn(x - l, y - t))
                    continue;
                std::uint32_t& word = px[x - tile.x()];
                word = invert ? word ^ 0x00FFFFFFu : pen.stored;
            }
        }
    }
    Drawn(QRect(int(cl), int(ct), int(cr - cl + 1), int(cb - ct + 1)));
    return true;
}

bool KeptImage::PaintScaled(const StdPicture& picture, const Area& to, const Area& from)
{
    return FalseWithoutMemory([&] {
        if (picture.IsEmpty() || tiles_.IsNull())
            return true;
        if (to.w <= 0 || to.h <= 0 || from.w <= 0 || from.h <= 0)
            return true;
        const long long pw = picture.Width(), ph = picture.Height();

        // Destination span [lo, hi) inside the panel whose sources fall inside
        // the picture; the mapping is monotonic, so the span is contiguous.
        auto span = [](long long d0, long long dn, long long s0, long long sn, long long limit, long long picN,
                       long long& lo, long long& hi) {
            lo = std::max(d0, 0LL);
            hi = std::min(d0 + dn, limit);
            while (lo < hi && SourceCoord(lo - d0, dn, s0, sn) < 0)
                ++lo;
            while (hi > lo && SourceCoord(hi - 1 - d0, dn, s0, sn) >= picN)
                --hi;
        };
        long long x0, x1, y0, y1;
        span(to.x, to.w, from.x, from.w, Width(), pw, x0, x1);
        span(to.y, to.h, from.y, from.h, Height(), ph, y0, y1);
        if (x0 >= x1 || y0 >= y1)
            return true;
        const QRect target(int(x0), int(y0), int(x1 - x0), int(y1 - y0));

        // A snapshot of this image painted onto it reads the tiles as they
        // were: taking a tile copies it first, since the snapshot shares it.
        const TiledImage& src = picture.Tiles();
        std::vector<TileJob> jobs;
        PlanTiles(target, jobs);
        Undo undo(*this, jobs.size());
        if (!TakeTiles(jobs, Contents::Keep, undo))
            return false;
        undo.Commit();

        // Per destination column: the source tile column and the x inside it.
        const int side = src.TileSide();
        std::vector<std::pair<int, int>> columns(std::size_t(target.width()));
        for (int x = 0; x < target.width(); ++x) {
            const int c = int(SourceCoord(target.x() + x - to.x, to.w, from.x, from.w));
            columns[std::size_t(x)] = {c / side, c % side};
        }
        // A source tile whose pixels are still to be worked out is sampled
        // pixel by pixel where few of its columns are painted (a thumbnail
        // samples a handful of each tile); where many are, it is worked out.
        std::vector<int> perColumn(std::size_t((src.Width() + side - 1) / side), 0);
        for (const auto& c : columns)
            ++perColumn[std::size_t(c.first)];
        const int sampled = side / 8;
        std::vector<const std::uint32_t*> rows;
        for (const TileJob& job : jobs) {
            // Locals, not the job's fields: the stores below could alias them.
            const QRect part = job.part;
            const ColorSurface dst = job.surface;
            const QRect tile = tiles_.TileRect(job.tile);
            const int n = part.width();
            const auto* col = columns.data() + (part.x() - target.x());
            for (int y = part.top(); y <= part.bottom(); ++y) {
                const int sr = int(SourceCoord(y - to.y, to.h, from.y, from.h));
                // The source row in each of its tile columns; none where it is
                // sampled pixel by pixel.
                rows.clear();
                for (int x = 0; x < src.Width(); x += side) {
                    const int used = perColumn[std::size_t(x / side)];
                    if (used == 0) { // no sample here: nothing to read
                        rows.push_back(nullptr);
                        continue;
                    }
                    const int u = src.TileAt(x, sr);
                    const bool bySample = used <= sampled && src.Pending(u);
                    rows.push_back(bySample ? nullptr : src.Read(u).Row(sr - src.TileRect(u).y()));
                }
                std::uint32_t* d = dst.Row(y - tile.y()) + (part.x() - tile.x());
                const std::uint32_t* const* r = rows.data();
                // Samples lie far apart in memory: their reads are started
                // together, then made.
                for (int k = 0; k < n; ++k) {
                    const std::uint32_t* row = r[std::size_t(col[k].first)];
                    if (row)
                        __builtin_prefetch(row + col[k].second);
                    else
                        src.PrefetchPixel(col[k].first * side + col[k].second, sr);
                }
                for (int k = 0; k < n; ++k) {
                    const std::uint32_t* row = r[std::size_t(col[k].first)];
                    d[k] = row ? row[col[k].second] : src.PixelAt(col[k].first * side + col[k].second, sr);
                }
            }
        }
        Drawn(target);
        return true;
    });
}

// ---- the screen ----------------------------------------------------------------

void KeptImage::Drawn(const QRect& r)
{
    const QRect d = r & tiles_.Rect();
    if (d.isEmpty())
        return;
    Changed(d);
    if (repaint_ == Repaint::AtOnce)
        Update(d);
    else
        drawn_ |= d;
}

void KeptImage::TilesReplaced()
{
    replaced_ = true;
    if (repaint_ != Repaint::AtOnce || flushQueued_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        &screen_,
        [this] {
            flushQueued_ = false;
            if (repaint_ == Repaint::AtOnce)
                Refresh();
        },
        Qt::QueuedConnection);
}

QRegion KeptImage::ReplacedRegion() const
{
    // Tiles are disjoint and in row order, as setRects wants them.
    std::vector<QRect> rects;
    for (int i = 0; i < tiles_.TileCount(); ++i)
        if (tiles_.Serial(i) != shown_[std::size_t(i)])
            rects.push_back(tiles_.TileRect(i));
    QRegion r;
    if (!rects.empty())
        r.setRects(rects.data(), int(rects.size()));
    return r;
}

QRect KeptImage::PendingRect() const
{
    return (drawn_ | ReplacedRegion()).boundingRect();
}

void KeptImage::Refresh()
{
    // One pass: the replaced tiles are found and marked shown together.
    // Drawing keeps what the screen was told of its tiles up to date, so
    // without a replacement there is nothing to look for. Many replaced
    // tiles (a whole picture's) go as their bounds: a region of thousands
    // of rectangles costs more to build and to paint by than the bounds,
    // and its memory may not be there (Qt's regions cannot say so).
    constexpr std::size_t kRectsKept = 64;
    std::array<QRect, kRectsKept> rects;
    std::size_t count = 0;
    QRect bounds;
    for (int i = 0; replaced_ && i < tiles_.TileCount(); ++i) {
        std::uint64_t& shown = shown_[std::size_t(i)];
        if (tiles_.Serial(i) != shown) {
            const QRect tile = tiles_.TileRect(i);
            if (count < kRectsKept)
                rects[count] = tile;
            ++count;
            bounds |= tile;
            shown = tiles_.Serial(i);
        }
    }
    replaced_ = false;
    QRegion r = std::exchange(drawn_, QRegion());
    if (count > kRectsKept) {
        r |= bounds;
    } else if (count > 0) {
        QRegion replaced;
        replaced.setRects(rects.data(), int(count)); // disjoint and in row order
        r |= replaced;
    }
    if (!r.isEmpty())
        Update(r);
}

void KeptImage::Update(const QRegion& r) const
{
    if (zoom_.IsOne()) {
        screen_.update(r);
        return;
    }
    // Many scattered rectangles (a repaint of replaced tiles) go as their
    // bounds: joining them one by one costs more than painting the bounds.
    if (r.rectCount() > 64) {
        screen_.update(zoom_.ScreenRect(r.boundingRect()));
        return;
    }
    QRegion shown;
    for (const QRect& part : r)
        shown |= zoom_.ScreenRect(part);
    screen_.update(shown);
}

void KeptImage::Show(QPainter& painter, const QRegion& region) const
{
    for (const QRect& r : region) {
        // One rectangle of clip at a time: under a clip of many (a panel
        // partly covered, a repaint of scattered tiles) the painter blends
        // each tile span by span and hands every tile to threads of its own
        // to do it, where under a rectangle it copies the rows.
        painter.setClipRect(r);
        tiles_.ForEachTile(r & tiles_.Rect(), [&](int i, const QRect& part) {
            const QPoint from = tiles_.Origin(i) + (part.topLeft() - tiles_.TileRect(i).topLeft());
            painter.drawImage(part.topLeft(), tiles_.Buffer(i), QRect(from, part.size()));
        });
    }
}

} // namespace tk
