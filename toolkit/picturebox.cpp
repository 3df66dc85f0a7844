#include "toolkit/picturebox.h"

#include "toolkit/errors.h"
#include "toolkit/limits.h"
#include "toolkit/numbers.h"
#include "toolkit/parallel.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>
#include <string>
#include <vector>

namespace tk {

namespace {

int ButtonBit(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

int HeldBits(Qt::MouseButtons bs)
{
    return ((bs & Qt::LeftButton) ? kLeftButton : 0) | ((bs & Qt::RightButton) ? kRightButton : 0) |
           ((bs & Qt::MiddleButton) ? kMiddleButton : 0);
}

int ShiftBits(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
           ((m & Qt::AltModifier) ? 4 : 0);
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

} // namespace

PictureBox::PictureBox(QWidget* parent, Color back, Color fore)
    : QWidget(parent), back_(ResolveColor(back)), fore_(ResolveColor(fore))
{
    hdc_ = RegisterPanelDevice(this, back_, fore_);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    resize(0, 0);
}

PictureBox::~PictureBox()
{
    ReleasePanelDevice(hdc_);
}

StdPicture PictureBox::Image() const
{
    if (image_.IsEmpty() && !kept_.IsNull())
        image_ = StdPicture(kept_);
    return image_;
}

ColorSurface PictureBox::WriteTile(int i, Contents contents)
{
    // Dropped first: a cached snapshot would make the tile look shared and
    // cost a copy of it.
    image_ = StdPicture();
    const std::uint64_t before = kept_.Serial(i);
    const ColorSurface s = kept_.Write(i, contents);
    if (!s.bits)
        return s;
    // The screen showed this tile as it was: the drawing's own rectangle
    // says what changed. A tile replaced since then repaints whole.
    if (shown_[std::size_t(i)] == before)
        shown_[std::size_t(i)] = kept_.Serial(i);
    return s;
}

void PictureBox::ShareTile(int i, const TiledImage& from, int j)
{
    if (kept_.Serial(i) == from.Serial(j))
        return;
    kept_.Share(i, from, j);
    image_ = StdPicture();
    TilesReplaced();
}

// The tiles a writer has taken so far, put back unless it gets them all.
// Their old pixels are untouched at that point: writing starts only once
// every tile is had.
class PictureBox::Undo {
public:
    Undo(PictureBox& p, std::size_t tiles) : p_(p) { taken_.reserve(tiles); }
    ~Undo()
    {
        for (auto it = taken_.rbegin(); it != taken_.rend(); ++it) {
            p_.kept_.Restore(it->tile, it->saved);
            p_.shown_[std::size_t(it->tile)] = it->shown;
        }
        if (!taken_.empty())
            p_.image_ = StdPicture();
    }
    // Before tile i is taken for writing; shown_ goes back too, so the
    // screen repaints nothing that did not change.
    void Note(int i) { taken_.push_back(Taken{i, p_.kept_.Save(i), p_.shown_[std::size_t(i)]}); }
    void Drop() { taken_.clear(); }
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

private:
    struct Taken {
        int tile;
        TiledImage::Saved saved;
        std::uint64_t shown;
    };
    PictureBox& p_;
    std::vector<Taken> taken_;
};

bool PictureBox::Combine(const QRect& d, const TiledImage& src, QPoint s, RasterOp op)
{
    if (&src == &kept_) {
        // One panel onto itself: the copy keeps the old tiles for reading
        // while the writes go to new ones, so overlapping blocks are safe.
        const TiledImage before = kept_;
        return Combine(d, before, s, op);
    }
    const QPoint shift = s - d.topLeft();
    auto reads = [](RasterOp o) { return o == RasterOp::And || o == RasterOp::Xor; };
    struct Job {
        int tile;
        QRect part;
        RasterOp op;
        int shareFrom; // -1: combined pixel by pixel
        ColorSurface surface;
        // A shared tile combined whole: its old pixels, read while the
        // result goes to a fresh tile, so they are never copied first.
        QImage oldBuffer;
        ColorSurface old;
    };
    std::vector<Job> jobs;
    jobs.reserve(kept_.TilesMeeting(d));
    kept_.ForEachTile(d, [&](int t, const QRect& part) {
        Job job{t, part, op, -1, {}, {}, {}};
        const bool whole = part == kept_.TileRect(t);
        std::uint32_t word = 0;
        if (whole && reads(op) && kept_.Solid(t, word)) {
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
        jobs.push_back(job);
    });
    // Own every tile to be written before any pixel changes. A tile that
    // cannot be had puts back the ones already taken, so running out of
    // memory leaves the kept image as it was.
    Undo undo(*this, jobs.size());
    image_ = StdPicture(); // as in WriteTile: tiles it holds would look shared
    for (Job& job : jobs) {
        if (job.shareFrom >= 0)
            continue;
        const bool whole = job.part == kept_.TileRect(job.tile);
        if (whole && reads(job.op) && kept_.Shared(job.tile)) {
            job.oldBuffer = kept_.Buffer(job.tile);
            job.old = kept_.Read(job.tile);
        }
        undo.Note(job.tile);
        job.surface = WriteTile(job.tile, whole && (!reads(job.op) || job.old.bits) ? Contents::Overwrite
                                                                                      : Contents::Keep);
        if (!job.surface.bits)
            return false;
    }
    undo.Drop();
    QRect written;
    for (const Job& job : jobs) {
        if (job.shareFrom >= 0)
            ShareTile(job.tile, src, job.shareFrom);
        else
            written |= job.part;
    }
    ForEachInParallel(jobs.size(), std::int64_t(written.width()) * written.height(), [&](std::size_t k) {
        const Job& job = jobs[k];
        if (job.shareFrom >= 0)
            return;
        const QPoint at = kept_.TileRect(job.tile).topLeft();
        src.ForEachTile(job.part.translated(shift), [&](int u, const QRect& from) {
            const QRect to = from.translated(-shift);
            const QPoint uAt = src.TileRect(u).topLeft();
            if (job.old.bits)
                BlitColorToColorOnto(job.surface, to.x() - at.x(), to.y() - at.y(), job.old, src.Read(u),
                                     from.x() - uAt.x(), from.y() - uAt.y(), to.width(), to.height(), job.op);
            else
                BlitColorToColor(job.surface, to.x() - at.x(), to.y() - at.y(), src.Read(u), from.x() - uAt.x(),
                                 from.y() - uAt.y(), to.width(), to.height(), job.op);
        });
    });
    Drawn(written);
    return true;
}

bool PictureBox::CombineMono(const QRect& d, const MonoSurface& src, QPoint s, std::uint32_t one,
                             std::uint32_t zero, RasterOp op)
{
    const bool readsDest = op == RasterOp::And || op == RasterOp::Xor;
    struct Job {
        int tile;
        QRect part;
        ColorSurface surface;
    };
    std::vector<Job> jobs;
    jobs.reserve(kept_.TilesMeeting(d));
    kept_.ForEachTile(d, [&](int t, const QRect& part) { jobs.push_back(Job{t, part, {}}); });
    Undo undo(*this, jobs.size());
    for (Job& job : jobs) {
        const bool whole = job.part == kept_.TileRect(job.tile);
        undo.Note(job.tile);
        job.surface = WriteTile(job.tile, whole && !readsDest ? Contents::Overwrite : Contents::Keep);
        if (!job.surface.bits)
            return false;
    }
    undo.Drop();
    ForEachInParallel(jobs.size(), std::int64_t(d.width()) * d.height(), [&](std::size_t k) {
        const Job& job = jobs[k];
        const QPoint at = kept_.TileRect(job.tile).topLeft();
        BlitMonoToColor(job.surface, job.part.x() - at.x(), job.part.y() - at.y(), src,
                        s.x() + job.part.x() - d.x(), s.y() + job.part.y() - d.y(), job.part.width(),
                        job.part.height(), one, zero, op);
    });
    Drawn(d);
    return true;
}

void PictureBox::Drawn(const QRect& r)
{
    const QRect d = r & kept_.Rect();
    if (d.isEmpty())
        return;
    if (autoRedraw_)
        update(d);
    else
        drawn_ |= d;
}

void PictureBox::TilesReplaced()
{
    if (!autoRedraw_ || flushQueued_)
        return;
    flushQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushQueued_ = false;
            if (autoRedraw_)
                SendToScreen();
        },
        Qt::QueuedConnection);
}

QRegion PictureBox::ReplacedRegion() const
{
    // Tiles are disjoint and in row order, as setRects wants them.
    std::vector<QRect> rects;
    for (int i = 0; i < kept_.TileCount(); ++i)
        if (kept_.Serial(i) != shown_[std::size_t(i)])
            rects.push_back(kept_.TileRect(i));
    QRegion r;
    if (!rects.empty())
        r.setRects(rects.data(), int(rects.size()));
    return r;
}

QRect PictureBox::PendingRect() const
{
    return (drawn_ | ReplacedRegion()).boundingRect();
}

void PictureBox::SendToScreen()
{
    const QRegion r = drawn_ | ReplacedRegion();
    drawn_ = QRegion();
    for (int i = 0; i < kept_.TileCount(); ++i)
        shown_[std::size_t(i)] = kept_.Serial(i);
    if (!r.isEmpty())
        update(r);
}

void PictureBox::Resize(int w, int h)
{
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        throw ToolkitError("a panel cannot be " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    if (w == width_ && h == height_)
        return;
    TiledImage next;
    if (w > 0 && h > 0) {
        next = TiledImage(w, h, ToStored(back_));
        if (next.IsNull())
            throw ToolkitError("not enough memory for a panel of " + std::to_string(w) + " x " +
                               std::to_string(h) + " pixels");
    }
    const TiledImage old = std::exchange(kept_, std::move(next));
    shown_.assign(std::size_t(kept_.TileCount()), 0); // nothing of it is on the screen yet
    image_ = StdPicture();
    width_ = w;
    height_ = h;
    drawn_ &= QRegion(kept_.Rect());
    resize(w, h);
    const QRect overlap = kept_.Rect() & old.Rect();
    if (!overlap.isEmpty())
        Combine(overlap, old, QPoint(0, 0), RasterOp::Copy);
    TilesReplaced();
}

void PictureBox::SetWidth(int w)
{
    Resize(w, height_);
}

void PictureBox::SetHeight(int h)
{
    Resize(width_, h);
}

void PictureBox::Restart()
{
    if (kept_.IsNull())
        return;
    const TiledImage& picture = picture_.Tiles();
    if (!picture_.IsEmpty() && picture.SameGrid(kept_)) {
        for (int i = 0; i < kept_.TileCount(); ++i)
            ShareTile(i, picture, i); // shared until the next write
        return;
    }
    if (!kept_.Fill(ToStored(back_)))
        return;
    image_ = StdPicture();
    TilesReplaced();
    const QRect overlap = kept_.Rect() & picture.Rect();
    if (!picture_.IsEmpty() && !overlap.isEmpty())
        Combine(overlap, picture, QPoint(0, 0), RasterOp::Copy);
}

void PictureBox::SetPicture(const StdPicture& picture)
{
    if (autoSize_ && !picture.IsEmpty() && (picture.Width() != Width() || picture.Height() != Height())) {
        // The old pixels are replaced by the restart; do not copy them.
        if (picture.Width() > kMaxSide || picture.Height() > kMaxSide ||
            std::int64_t(picture.Width()) * picture.Height() > kMaxPixels)
            Resize(picture.Width(), picture.Height()); // raises
        kept_ = TiledImage();
        shown_.clear();
        width_ = height_ = 0;
        Resize(picture.Width(), picture.Height());
    }
    picture_ = picture;
    Restart();
}

void PictureBox::SetAutoSize(bool on)
{
    if (on && !picture_.IsEmpty()) {
        Resize(picture_.Width(), picture_.Height()); // may refuse; the flag stays as it was
        Restart();
    }
    autoSize_ = on;
}

void PictureBox::Refresh()
{
    SendToScreen();
}

void PictureBox::Cls()
{
    Restart();
}

void PictureBox::SetBackColor(Color c)
{
    back_ = ResolveColor(c);
    SetPanelDeviceColors(hdc_, back_, fore_);
    Restart();
}

void PictureBox::SetForeColor(Color c)
{
    fore_ = ResolveColor(c);
    SetPanelDeviceColors(hdc_, back_, fore_);
}

void PictureBox::SetMousePointer(tk::MousePointer p)
{
    pointer_ = p;
    switch (p) {
    case tk::MousePointer::Arrow: setCursor(Qt::ArrowCursor); break;
    case tk::MousePointer::Cross: setCursor(Qt::CrossCursor); break;
    case tk::MousePointer::SizeAll: setCursor(Qt::SizeAllCursor); break;
    // No custom pointer picture is ever set, so 99 shows the default.
    case tk::MousePointer::Default:
    case tk::MousePointer::Custom: unsetCursor(); break;
    }
}

void PictureBox::InvertOrPaint(int x, int y, std::uint32_t pen)
{
    const int i = kept_.TileAt(x, y);
    const ColorSurface s = WriteTile(i, Contents::Keep);
    if (!s.bits)
        return;
    const QRect r = kept_.TileRect(i);
    std::uint32_t& px = s.Row(y - r.y())[x - r.x()];
    if (drawMode_ == tk::DrawMode::Invert)
        px ^= 0x00FFFFFFu;
    else
        px = pen;
}

void PictureBox::Line(float x1, float y1, float x2, float y2, BoxFill fill, std::optional<Color> color)
{
    const long long ax = RoundToInt32(x1), ay = RoundToInt32(y1);
    const long long bx = RoundToInt32(x2), by = RoundToInt32(y2);
    const long long l = std::min(ax, bx), r = std::max(ax, bx);
    const long long t = std::min(ay, by), b = std::max(ay, by);
    const long long W = kept_.Width(), H = kept_.Height();
    const long long cl = std::max(l, 0LL), cr = std::min(r, W - 1);
    const long long ct = std::max(t, 0LL), cb = std::min(b, H - 1);
    if (cl > cr || ct > cb)
        return;
    const QRect touched(int(cl), int(ct), int(cr - cl + 1), int(cb - ct + 1));
    const std::uint32_t pen = ToStored(color ? ResolveColor(*color) : fore_);

    if (fill == BoxFill::Filled) {
        const bool invert = drawMode_ == tk::DrawMode::Invert;
        kept_.ForEachTile(touched, [&](int i, const QRect& part) {
            const QRect tile = kept_.TileRect(i);
            const bool whole = part == tile;
            const ColorSurface s = WriteTile(i, whole && !invert ? Contents::Overwrite : Contents::Keep);
            if (!s.bits)
                return;
            const QRect at = part.translated(-tile.topLeft());
            if (invert)
                InvertRect(s, at.x(), at.y(), at.width(), at.height());
            else
                FillRect(s, at.x(), at.y(), at.width(), at.height(), pen);
        });
        Drawn(touched);
        return;
    }

    const bool dotted = drawStyle_ == tk::DrawStyle::Dot;
    auto touch = [&](int x, int y) {
        if (!dotted || DotOn(x - l, y - t))
            InvertOrPaint(x, y, pen);
    };
    // Each pixel of the outline exactly once: the two rows in full, then the
    // two columns without the rows' ends.
    if (t >= 0 && t < H)
        for (int x = int(cl); x <= int(cr); ++x)
            touch(x, int(t));
    if (b != t && b >= 0 && b < H)
        for (int x = int(cl); x <= int(cr); ++x)
            touch(x, int(b));
    const long long vt = std::max(t + 1, 0LL), vb = std::min(b - 1, H - 1);
    for (long long y = vt; y <= vb; ++y) {
        if (l >= 0 && l < W)
            touch(int(l), int(y));
        if (r != l && r >= 0 && r < W)
            touch(int(r), int(y));
    }
    Drawn(touched);
}

void PictureBox::PaintPicture(const StdPicture& picture, float x1, float y1, float w1, float h1, float x2,
                              float y2, float w2, float h2)
{
    if (picture.IsEmpty() || kept_.IsNull())
        return;
    const long long dx = RoundToInt32(x1), dy = RoundToInt32(y1);
    const long long dw = RoundToInt32(w1), dh = RoundToInt32(h1);
    const long long sx = RoundToInt32(x2), sy = RoundToInt32(y2);
    const long long sw = RoundToInt32(w2), sh = RoundToInt32(h2);
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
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
    long long x0, x1e, y0, y1e;
    span(dx, dw, sx, sw, kept_.Width(), pw, x0, x1e);
    span(dy, dh, sy, sh, kept_.Height(), ph, y0, y1e);
    if (x0 >= x1e || y0 >= y1e)
        return;
    const QRect target(int(x0), int(y0), int(x1e - x0), int(y1e - y0));

    const TiledImage& src = picture.Tiles();
    // Per destination column: the source tile column and the x inside it.
    const int side = src.TileSide();
    std::vector<std::pair<int, int>> columns(std::size_t(target.width()));
    for (int x = 0; x < target.width(); ++x) {
        const int c = int(SourceCoord(target.x() + x - dx, dw, sx, sw));
        columns[std::size_t(x)] = {c / side, c % side};
    }
    std::vector<const std::uint32_t*> rows;
    kept_.ForEachTile(target, [&](int i, const QRect& part) {
        const QRect tile = kept_.TileRect(i);
        const ColorSurface dst = WriteTile(i, Contents::Keep);
        if (!dst.bits)
            return;
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const int sr = int(SourceCoord(y - dy, dh, sy, sh));
            // The source row in each of its tile columns.
            rows.clear();
            for (int x = 0; x < src.Width(); x += side) {
                const int u = src.TileAt(x, sr);
                rows.push_back(src.Read(u).Row(sr - src.TileRect(u).y()));
            }
            std::uint32_t* d = dst.Row(y - tile.y()) + (part.x() - tile.x());
            const auto* col = columns.data() + (part.x() - target.x());
            for (int n = 0; n < part.width(); ++n)
                d[n] = rows[std::size_t(col[n].first)][col[n].second];
        }
    });
    Drawn(target);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    for (const QRect& r : event->region()) {
        kept_.ForEachTile(r & kept_.Rect(), [&](int i, const QRect& part) {
            const QPoint from = kept_.Origin(i) + (part.topLeft() - kept_.TileRect(i).topLeft());
            p.drawImage(part.topLeft(), kept_.Buffer(i), QRect(from, part.size()));
        });
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    heldButtons_ = HeldBits(event->buttons());
    const int bit = ButtonBit(event->button());
    if (bit == 0)
        return;
    const QPointF pos = event->position();
    emit MouseDown(bit, ShiftBits(event->modifiers()), float(pos.x()), float(pos.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    heldButtons_ = HeldBits(event->buttons());
    const QPointF pos = event->position();
    emit MouseMove(heldButtons_, ShiftBits(event->modifiers()), float(pos.x()), float(pos.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    heldButtons_ = HeldBits(event->buttons());
    const int bit = ButtonBit(event->button());
    if (bit == 0)
        return;
    const QPointF pos = event->position();
    emit MouseUp(bit, ShiftBits(event->modifiers()), float(pos.x()), float(pos.y()));
}

} // namespace tk
