#include "toolkit/picturebox.h"

#include "toolkit/errors.h"
#include "toolkit/limits.h"
#include "toolkit/numbers.h"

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

QImage PictureBox::TakeBuffer()
{
    if (spare_.size() == kept_.size() && spare_.isDetached())
        return std::exchange(spare_, QImage());
    return QImage(kept_.size(), QImage::Format_RGB32);
}

void PictureBox::KeepSpare(QImage old)
{
    if (old.isNull() || old.size() != kept_.size() || old.constBits() == kept_.constBits())
        return;
    if (!spare_.isDetached())
        spare_ = std::move(old);
}

ColorSurface PictureBox::SurfaceForWrite(Contents contents)
{
    if (kept_.isNull())
        return ColorSurface{};
    if (!kept_.isDetached()) {
        QImage own = TakeBuffer();
        if (own.isNull())
            return ColorSurface{};
        if (contents == Contents::Keep)
            std::memcpy(own.bits(), kept_.constBits(), std::size_t(kept_.sizeInBytes()));
        kept_ = std::move(own); // the shared pixels stay with their other holders
    }
    return ColorSurface{reinterpret_cast<std::uint32_t*>(kept_.bits()), kept_.bytesPerLine(), kept_.width(),
                        kept_.height()};
}

ColorSurface PictureBox::SurfaceForRead() const
{
    if (kept_.isNull())
        return ColorSurface{};
    // Readers never write through this pointer; constBits() keeps sharing.
    auto* bits = const_cast<std::uint32_t*>(reinterpret_cast<const std::uint32_t*>(kept_.constBits()));
    return ColorSurface{bits, kept_.bytesPerLine(), kept_.width(), kept_.height()};
}

void PictureBox::Drawn(const QRect& r)
{
    const QRect d = r & kept_.rect();
    if (d.isEmpty())
        return;
    if (autoRedraw_)
        update(d);
    else
        pending_ |= d;
}

void PictureBox::Resize(int w, int h)
{
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        throw ToolkitError("a panel cannot be " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
    if (w == width_ && h == height_)
        return;
    QImage next;
    if (w > 0 && h > 0) {
        next = QImage(w, h, QImage::Format_RGB32);
        if (next.isNull())
            throw ToolkitError("not enough memory for a panel of " + std::to_string(w) + " x " +
                               std::to_string(h) + " pixels");
        ColorSurface dst{reinterpret_cast<std::uint32_t*>(next.bits()), next.bytesPerLine(), w, h};
        FillRect(dst, 0, 0, w, h, ToStored(back_));
        const int cw = std::min(w, kept_.width());
        const int ch = std::min(h, kept_.height());
        for (int y = 0; y < ch; ++y)
            std::memcpy(next.scanLine(y), kept_.constScanLine(y), std::size_t(cw) * 4);
    } else {
        next = QImage();
    }
    kept_ = next;
    spare_ = QImage();
    width_ = w;
    height_ = h;
    pending_ &= kept_.rect();
    resize(w, h);
    Drawn(kept_.rect());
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
    const int w = kept_.width();
    const int h = kept_.height();
    if (w == 0 || h == 0) {
        kept_ = QImage();
        return;
    }
    if (!picture_.IsEmpty() && picture_.Width() == w && picture_.Height() == h) {
        KeepSpare(std::exchange(kept_, picture_.image())); // shared until the next write
    } else {
        ColorSurface dst = SurfaceForWrite(Contents::Overwrite);
        if (!dst.bits)
            return;
        FillRect(dst, 0, 0, w, h, ToStored(back_));
        if (!picture_.IsEmpty()) {
            const QImage& src = picture_.image();
            const int cw = std::min(w, src.width());
            const int ch = std::min(h, src.height());
            for (int y = 0; y < ch; ++y)
                std::memcpy(kept_.scanLine(y), src.constScanLine(y), std::size_t(cw) * 4);
        }
    }
    Drawn(kept_.rect());
}

void PictureBox::SetPicture(const StdPicture& picture)
{
    if (autoSize_ && !picture.IsEmpty() && (picture.Width() != Width() || picture.Height() != Height())) {
        // The old pixels are replaced by the restart; do not copy them.
        if (picture.Width() > kMaxSide || picture.Height() > kMaxSide ||
            std::int64_t(picture.Width()) * picture.Height() > kMaxPixels)
            Resize(picture.Width(), picture.Height()); // raises
        kept_ = QImage();
        width_ = height_ = 0;
        Resize(picture.Width(), picture.Height());
    }
    const QImage previous = std::exchange(picture_, picture).image();
    Restart();
    KeepSpare(previous);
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
    if (!pending_.isEmpty()) {
        update(pending_);
        pending_ = QRect();
    }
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
    std::uint32_t& px = reinterpret_cast<std::uint32_t*>(kept_.scanLine(y))[x];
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
    const long long W = kept_.width(), H = kept_.height();
    const long long cl = std::max(l, 0LL), cr = std::min(r, W - 1);
    const long long ct = std::max(t, 0LL), cb = std::min(b, H - 1);
    if (cl > cr || ct > cb)
        return;
    const QRect touched(int(cl), int(ct), int(cr - cl + 1), int(cb - ct + 1));
    const std::uint32_t pen = ToStored(color ? ResolveColor(*color) : fore_);
    ColorSurface s = SurfaceForWrite();
    if (!s.bits)
        return;

    if (fill == BoxFill::Filled) {
        if (drawMode_ == tk::DrawMode::Invert)
            InvertRect(s, touched.x(), touched.y(), touched.width(), touched.height());
        else
            FillRect(s, touched.x(), touched.y(), touched.width(), touched.height(), pen);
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
    if (picture.IsEmpty() || kept_.isNull())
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
    span(dx, dw, sx, sw, kept_.width(), pw, x0, x1e);
    span(dy, dh, sy, sh, kept_.height(), ph, y0, y1e);
    if (x0 >= x1e || y0 >= y1e)
        return;

    std::vector<int> columns(std::size_t(x1e - x0));
    for (long long x = x0; x < x1e; ++x)
        columns[std::size_t(x - x0)] = int(SourceCoord(x - dx, dw, sx, sw));

    const QImage& src = picture.image();
    ColorSurface dst = SurfaceForWrite();
    if (!dst.bits)
        return;
    const int n = int(x1e - x0);
    for (long long y = y0; y < y1e; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(int(SourceCoord(y - dy, dh, sy, sh))));
        std::uint32_t* d = dst.Row(int(y)) + x0;
        for (int i = 0; i < n; ++i)
            d[i] = s[columns[std::size_t(i)]];
    }
    Drawn(QRect(int(x0), int(y0), n, int(y1e - y0)));
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    for (const QRect& r : event->region()) {
        const QRect k = r & kept_.rect();
        if (!k.isEmpty())
            p.drawImage(k.topLeft(), kept_, k);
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
