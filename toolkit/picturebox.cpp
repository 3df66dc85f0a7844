// SPDX-License-Identifier: MIT
#include "toolkit/picturebox.h"

#include "toolkit/errors.h"
#include "toolkit/internal/keptimage.h"
#include "toolkit/internal/paneldevice.h"
#include "toolkit/internal/zoomedview.h"
#include "toolkit/limits.h"
#include "toolkit/numbers.h"
#include "toolkit/transferlog.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <string>

namespace tk {

namespace {

// Buttons other than these three give 0, which the press and release handlers take as nothing to
// report.
int ButtonBit(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

// Several held buttons add up: left and right together give kLeftButton | kRightButton. Other
// buttons leave no bit.
int HeldBits(Qt::MouseButtons bs)
{
    return ((bs & Qt::LeftButton) ? kLeftButton : 0) | ((bs & Qt::RightButton) ? kRightButton : 0) |
           ((bs & Qt::MiddleButton) ? kMiddleButton : 0);
}

// The values are those the mouse signals promise, so Ctrl with Alt gives 2 + 4 = 6.
int ShiftBits(Qt::KeyboardModifiers m)
{
    return ((m & Qt::ShiftModifier) ? 1 : 0) | ((m & Qt::ControlModifier) ? 2 : 0) |
           ((m & Qt::AltModifier) ? 4 : 0);
}

// TEXT, which says "%1 x %2 pixels", with a panel's sides, for an error.
std::string SizeText(const QString& text, int w, int h)
{
    return text.arg(w).arg(h).toStdString();
}

} // namespace

PictureBox::PictureBox(QWidget* parent, Color back, Color fore)
    : QWidget(parent), kept_(std::make_unique<KeptImage>(*this)), back_(ResolveColor(back)),
      fore_(ResolveColor(fore))
{
    // The device gets a bare pointer to the kept image, which this widget goes on owning; the
    // destructor has to release the device first.
    hdc_ = RegisterPanelDevice(kept_.get(), back_, fore_);
    kept_->SetWatcher([this](const QRect& r) { emit Changed(r); });
    // Qt no longer clears the background before paintEvent, which must therefore cover the whole
    // region it is given.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends move events only while a button is held.
    setMouseTracking(true);
    resize(0, 0);
}

// The panel has no Qt parent, so the returned pointer is its owner.
std::unique_ptr<Panel> NewPanel(Color back, Color fore)
{
    return std::make_unique<PictureBox>(nullptr, back, fore);
}

PictureBox::~PictureBox()
{
    // Members are destroyed after this body, so the kept image still exists while its device is
    // released.
    ReleasePanelDevice(hdc_);
}

StdPicture PictureBox::Image() const
{
    return kept_->Image();
}

void PictureBox::CheckSize(int w, int h)
{
    // A side of 0 is allowed. The product is taken in 64 bits, so two large sides cannot overflow
    // before the comparison with kMaxPixels.
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        throw ToolkitError(
            SizeText(QCoreApplication::translate("Toolkit", "a panel cannot be %1 x %2 pixels"), w, h));
}

void PictureBox::TakeSize(int w, int h)
{
    if (w == width_ && h == height_)
        return;
    // width_ and height_ count panel pixels; the widget itself takes the zoomed size, so the two
    // differ at any zoom that scales.
    width_ = w;
    height_ = h;
    resize(zoom_.ScreenSide(w), zoom_.ScreenSide(h));
}

void PictureBox::Resize(int w, int h)
{
    CheckSize(w, h);
    if (w == width_ && h == height_)
        return;
    // The kept image changes first: if it cannot, the error leaves width_, height_ and the
    // widget's size as they were.
    if (!kept_->Resize(w, h, ToStored(back_)))
        throw ToolkitError(SizeText(
            QCoreApplication::translate("Toolkit", "not enough memory for a panel of %1 x %2 pixels"), w, h));
    TakeSize(w, h);
}

bool PictureBox::Restart(int w, int h, const StdPicture& picture, Color back)
{
    // The new background colour is used here but not stored; SetBackColor stores it once this has
    // succeeded. Callers that keep the size, such as Cls, get false rather than an error when
    // memory runs out.
    if (!kept_->Restart(w, h, picture, ToStored(back))) {
        if (w != width_ || h != height_)
            throw ToolkitError(SizeText(
                QCoreApplication::translate("Toolkit", "not enough memory for a panel of %1 x %2 pixels"), w, h));
        return false;
    }
    TakeSize(w, h);
    picture_ = picture;
    return true;
}

// Resize checks both sides together, so a width within kMaxSide can still raise when the present
// height takes the area past kMaxPixels.
void PictureBox::SetWidth(int w)
{
    Resize(w, height_);
}

void PictureBox::SetHeight(int h)
{
    Resize(width_, h);
}

void PictureBox::SetPicture(const StdPicture& picture)
{
    // Without AutoSize, or with an empty picture, the panel keeps its size. A 300 x 200 picture
    // set on a 100 x 100 panel makes it 300 x 200 with AutoSize on and leaves it 100 x 100 with it
    // off.
    int w = width_, h = height_;
    if (autoSize_ && !picture.IsEmpty()) {
        w = picture.Width();
        h = picture.Height();
        CheckSize(w, h);
    }
    Transfer t;
    t.kind = TransferKind::Picture;
    t.dest = this;
    t.rect = QRect(0, 0, w, h);
    t.picture = &picture;
    Announce(t, [&] { return Restart(w, h, picture, back_); });
}

void PictureBox::PutBack(const StdPicture& picture, const StdPicture& image, int w, int h)
{
    CheckSize(w, h);
    // The kept image starts over from `image` as it would from a picture,
    // which shares its tiles; the background is `picture` all the same.
    Transfer t;
    t.kind = TransferKind::Picture;
    t.dest = this;
    t.rect = QRect(0, 0, w, h);
    t.picture = &image;
    // Restart has already set picture_ to `image` when this succeeds, so the real background must
    // be stored afterwards.
    if (!Announce(t, [&] { return Restart(w, h, image, back_); }))
        return;
    picture_ = picture;
}

void PictureBox::SetAutoSize(bool on)
{
    if (on && !picture_.IsEmpty()) {
        // May refuse; the flag stays as it was.
        CheckSize(picture_.Width(), picture_.Height());
        // The result can be ignored: false comes only when the panel already has the picture's
        // size, and a new size that fails raises before the flag is set.
        Restart(picture_.Width(), picture_.Height(), picture_, back_);
    }
    autoSize_ = on;
}

void PictureBox::SetAutoRedraw(bool on)
{
    autoRedraw_ = on;
    kept_->SetRepaint(on ? Repaint::AtOnce : Repaint::OnRefresh);
}

void PictureBox::Refresh()
{
    kept_->Refresh();
}

QRect PictureBox::PendingRect() const
{
    return kept_->PendingRect();
}

void PictureBox::Cls()
{
    Restart(width_, height_, picture_, back_);
}

void PictureBox::SetBackColor(Color c)
{
    // back_ and the device colours follow only after the restart, so on failure they still match
    // the pixels shown.
    const Color back = ResolveColor(c);
    if (!Restart(width_, height_, picture_, back))
        return;
    back_ = back;
    SetPanelDeviceColors(hdc_, back_, fore_);
}

void PictureBox::SetForeColor(Color c)
{
    // Nothing is redrawn; the colour serves later calls, such as a Line given no colour of its
    // own.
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

void PictureBox::Line(float x1, float y1, float x2, float y2, BoxFill fill, std::optional<Color> color)
{
    const long long ax = RoundToInt32(x1), ay = RoundToInt32(y1);
    const long long bx = RoundToInt32(x2), by = RoundToInt32(y2);
    const Color c = color ? ResolveColor(*color) : fore_;
    const KeptImage::Pen pen{ToStored(c), drawMode_, drawStyle_};
    const long long l = std::min(ax, bx), t = std::min(ay, by), r = std::max(ax, bx), b = std::max(ay, by);
    // Only a solid fill in CopyPen mode is announced, and only while a sink is there to hear it;
    // other boxes are drawn directly.
    if (fill != BoxFill::Filled || drawMode_ != tk::DrawMode::CopyPen || !CurrentTransferSink()) {
        kept_->Box(l, t, r, b, fill, pen);
        return;
    }
    Transfer f;
    f.kind = TransferKind::Fill;
    f.dest = this;
    // Both corners are inclusive, and the clamps leave an empty rectangle for a box outside the
    // panel. On a panel 100 wide, a box from 150 to 200 gives left 100 and right 99, width 0; one
    // from -10 to 20 gives 0 to 20, width 21. The drawing itself gets the unclamped corners.
    f.rect = QRect(
        QPoint(int(std::clamp<long long>(l, 0, width_)), int(std::clamp<long long>(t, 0, height_))),
        QPoint(int(std::clamp<long long>(r, -1, width_ - 1)), int(std::clamp<long long>(b, -1, height_ - 1))));
    f.color = c;
    Announce(f, [&] { return kept_->Box(l, t, r, b, fill, pen); });
}

void PictureBox::PaintPicture(const StdPicture& picture, float x1, float y1, float w1, float h1, float x2,
                              float y2, float w2, float h2)
{
    const KeptImage::Area to{RoundToInt32(x1), RoundToInt32(y1), RoundToInt32(w1), RoundToInt32(h1)};
    const KeptImage::Area from{RoundToInt32(x2), RoundToInt32(y2), RoundToInt32(w2), RoundToInt32(h2)};
    Transfer t;
    t.kind = TransferKind::Scaled;
    t.dest = this;
    t.rect =
        QRect(int(std::clamp<long long>(to.x, 0, width_)), int(std::clamp<long long>(to.y, 0, height_)), 0, 0);
    // The right edge is inclusive, hence the - 1: on a panel 100 wide, x 90 with width 20 ends at
    // 109 and is cut to 99, leaving 10 columns.
    t.rect.setRight(int(std::clamp<long long>(to.x + to.w - 1, -1, width_ - 1)));
    t.rect.setBottom(int(std::clamp<long long>(to.y + to.h - 1, -1, height_ - 1)));
    t.rop = SRCCOPY;
    t.picture = &picture;
    Announce(t, [&] { return kept_->PaintScaled(picture, to, from); });
}

void PictureBox::SetZoom(tk::Zoom z)
{
    if (z == zoom_)
        return;
    zoom_ = z;
    kept_->SetZoom(z);
    // The zoomed view is first made in paintEvent, so there may be none yet.
    if (zoomed_)
        zoomed_->Forget();
    resize(zoom_.ScreenSide(width_), zoom_.ScreenSide(height_));
    // The resize brings no repaint of its own when the widget's size comes out the same.
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    if (zoom_.IsOne()) {
        kept_->Show(p, event->region());
        return;
    }
    if (!zoomed_)
        zoomed_ = std::make_unique<ZoomedView>();
    zoomed_->Show(p, event->region(), kept_->Tiles(), zoom_);
}

void PictureBox::mousePressEvent(QMouseEvent* event)
{
    // Stored before the early return and before the signal, so HeldButtons() is current for
    // listeners and also after a button that is not reported.
    heldButtons_ = HeldBits(event->buttons());
    const int bit = ButtonBit(event->button());
    if (bit == 0)
        return;
    const QPointF pos = zoom_.ToPicture(event->position());
    emit MouseDown(bit, ShiftBits(event->modifiers()), float(pos.x()), float(pos.y()));
}

void PictureBox::mouseMoveEvent(QMouseEvent* event)
{
    heldButtons_ = HeldBits(event->buttons());
    const QPointF pos = zoom_.ToPicture(event->position());
    // With no button held the first argument is 0. Positions are converted from screen to panel
    // pixels and may have fractions.
    emit MouseMove(heldButtons_, ShiftBits(event->modifiers()), float(pos.x()), float(pos.y()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt leaves the released button out of buttons(), so the button for MouseUp has to come from
    // button().
    heldButtons_ = HeldBits(event->buttons());
    const int bit = ButtonBit(event->button());
    if (bit == 0)
        return;
    const QPointF pos = zoom_.ToPicture(event->position());
    emit MouseUp(bit, ShiftBits(event->modifiers()), float(pos.x()), float(pos.y()));
}

} // namespace tk
