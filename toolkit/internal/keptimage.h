// SPDX-License-Identifier: MIT
#pragma once
// A panel's kept image: its pixels, and what its screen was last told of
// them.
//
// The image is tiled and shares tiles with the pictures made from it and
// copied into it, so the cost of a change follows the area it touches. The
// screen is told only of the tiles and rectangles that changed since it was
// last told.
//
// Every change is all or nothing. A change first takes every tile it will
// write; when a tile cannot be had for want of memory, the tiles already
// taken are put back, the image and what the screen is owed stay as they
// were, and the call returns false. Pixels change only once every tile is
// had.

#include "toolkit/internal/private.h"
#include "toolkit/internal/rasterops.h"
#include "toolkit/internal/tiledimage.h"

#include "toolkit/drawing.h"
#include "toolkit/picture.h"
#include "toolkit/zoom.h"

#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QWidget;

namespace tk {

// Block transfers onto tiled images of at least this many pixels wait for
// their pixels to be read; smaller ones write at once. For tests, which
// use small pictures: 0 defers every transfer, a negative value gives the
// usual million pixels.
void DeferTransfersFrom(std::int64_t pixels);

// Whether the screen hears of each change at once or at the next Refresh.
enum class Repaint { AtOnce, OnRefresh };

class KeptImage {
public:
    // `screen` shows the image; it is told what to repaint, never resized.
    explicit KeptImage(QWidget& screen);
    ~KeptImage();
    KeptImage(const KeptImage&) = delete;
    KeptImage& operator=(const KeptImage&) = delete;

    const TiledImage& Tiles() const { return tiles_; }
    // The panel that shows the image.
    const QWidget& Screen() const { return screen_; }
    // 0 x 0 while either side of the panel is 0.
    int Width() const { return tiles_.Width(); }
    int Height() const { return tiles_.Height(); }
    // A snapshot of the pixels, made once a change.
    StdPicture Image() const;

    // w x h, keeping the overlap with the image as it was; new area gets
    // `back` (a stored word). Sides are within the panel limits; a side of
    // 0 leaves no pixels.
    bool Resize(int w, int h, std::uint32_t back);
    // w x h holding `picture` (which may be empty) over `back`: all drawing
    // is dropped.
    bool Restart(int w, int h, const StdPicture& picture, std::uint32_t back);

    // Block d of the image combined with the block of `src` at s. Whole
    // tiles copied onto whole tiles are shared, not copied. Callers clip: d
    // lies inside the image and the block inside src.
    bool Combine(const QRect& d, const TiledImage& src, QPoint s, RasterOp op);
    // The same from a monochrome source: 1 becomes `one`, 0 `zero`.
    bool CombineMono(const QRect& d, const MonoSurface& src, QPoint s, std::uint32_t one, std::uint32_t zero,
                     RasterOp op);

    struct Pen {
        std::uint32_t stored; // the colour, as a stored word
        DrawMode mode;
        DrawStyle style;
    };
    // The box with corners (l, t) and (r, b), l <= r and t <= b, both
    // included; clipped here. In Invert mode every pixel of the figure is
    // inverted exactly once. A filled box is solid whatever the style.
    bool Box(long long l, long long t, long long r, long long b, BoxFill fill, const Pen& pen);

    // A rectangle in 64 bits: rounded coordinates may lie anywhere in the
    // 32-bit range, and so may their sums.
    struct Area {
        long long x, y, w, h;
    };
    // Area `from` of the picture scaled nearest-neighbour into area `to`,
    // clipped here. Parts of `from` beyond the picture draw nothing.
    bool PaintScaled(const StdPicture& picture, const Area& to, const Area& from);

    // Told of every committed change, with the rectangle it touched,
    // whether or not the screen shows it yet.
    void SetWatcher(std::function<void(const QRect&)> watcher) { watcher_ = std::move(watcher); }

    void SetRepaint(Repaint r) { repaint_ = r; }
    // How the screen shows the image: what it is told to repaint is scaled
    // to match.
    void SetZoom(Zoom z) { zoom_ = z; }
    // Tells the screen of every change it has not heard of.
    void Refresh();
    // Bounds of what the screen has not heard of yet.
    QRect PendingRect() const;
    // Paints the part `region` of the image.
    void Show(QPainter& painter, const QRegion& region) const;

private:
    class Undo;
    // The whole image becomes `next`; what the screen was told of the old
    // tiles carries over only onto the same grid. Returns the old image.
    TiledImage Install(TiledImage next);
    // One tile that a change writes, and the part of the change inside it.
    struct TileJob {
        int tile;
        QRect part;
        ColorSurface surface;
    };
    struct CombineJob;
    struct Taken;

    // The block-transfer combination in its steps, for Combine and for the
    // restarts that copy a picture in: plan the tile jobs, take the tiles,
    // run the jobs.
    bool CombineWith(const QRect& d, const TiledImage& src, QPoint s, RasterOp op, Undo& undo);
    void PlanCombine(const QRect& d, const TiledImage& src, QPoint shift, RasterOp op,
                     std::vector<CombineJob>& jobs) const;
    bool SolidResult(CombineJob& job, const TiledImage& src, QPoint shift, bool destSolid,
                     std::uint32_t destWord) const;
    // Whether a transfer writes its pixels now or leaves them to be worked
    // out when read.
    enum class Writing { Now, WhenRead };
    bool TakeTiles(std::vector<CombineJob>& jobs, Undo& undo, Writing writing);
    void RunJobs(const std::vector<CombineJob>& jobs, const TiledImage& src, QPoint shift, Writing writing);
    // The steps of the jobs that are neither shared nor solid (`steps` of
    // them) added to their tiles' recipes.
    void AddSteps(const std::vector<CombineJob>& jobs, std::size_t steps, const TiledImage& src, QPoint shift);

    // Adds the tiles that r meets (r inside the image); taking them takes
    // whole parts with `whole`, the others keeping their pixels.
    void PlanTiles(const QRect& r, std::vector<TileJob>& jobs) const;
    bool TakeTiles(std::vector<TileJob>& jobs, Contents whole, Undo& undo);
    // The same keeping every tile's pixels, the copies of shared tiles
    // made together on the pool once all are taken.
    bool TakeTilesCopyingTogether(std::vector<TileJob>& jobs, Undo& undo);

    bool FillBox(const QRect& box, const Pen& pen);
    bool OutlineBox(long long l, long long t, long long r, long long b, const Pen& pen);

    // Tile i for writing, copied first when shared.
    ColorSurface WriteTile(int i, Contents contents);
    void ShareTile(int i, const TiledImage& from, int j);
    // Every tile takes the same tile of `from`, which has this grid.
    void ShareAll(const TiledImage& from);
    void PutSolid(int i, const TiledImage::SolidBuffer& b);
    // Records that drawing changed the image inside r.
    void Drawn(const QRect& r);
    // Tiles were replaced: with the screen following at once, it hears of
    // them once the current handler is done, so a fill followed by a
    // picture costs one repaint of what really changed.
    void TilesReplaced();
    QRegion ReplacedRegion() const;
    void Changed(const QRect& r) const
    {
        if (watcher_ && !r.isEmpty())
            watcher_(r);
    }

    // Tells the screen to repaint what shows picture region r.
    void Update(const QRegion& r) const;

    QWidget& screen_;
    Zoom zoom_;
    std::function<void(const QRect&)> watcher_;
    TiledImage tiles_; // null while either side is 0
    // The tile serials as the screen was last told of them.
    std::vector<std::uint64_t> shown_;
    // Drawing not yet shown, while the screen waits for Refresh.
    QRegion drawn_;
    mutable StdPicture image_; // Image(), made once a change
    Repaint repaint_ = Repaint::OnRefresh;
    bool flushQueued_ = false;
    // Whether tiles may have been replaced since the screen was last told:
    // Refresh need not look at thousands of tiles when none was.
    bool replaced_ = true;
    // Room for the jobs and taken tiles of the next change. A transfer over
    // a large picture makes thousands of each; vectors that size come
    // fresh from the system each time, their pages faulted in as written.
    std::vector<CombineJob> spareJobs_;
    std::vector<Taken> spareTaken_;
};

} // namespace tk
