// SPDX-License-Identifier: MIT
#include "toolkit/picturebox.h"

#include "toolkit/errors.h"
#include "toolkit/internal/keptimage.h"
#include "toolkit/internal/paneldevice.h"
#include "toolkit/limits.h"
#include "toolkit/numbers.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <string>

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
    hdc_ = RegisterPanelDevice(kept_.get(), back_, fore_);
    kept_->SetWatcher([this](const QRect& r) { emit Changed(r); });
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
    return kept_->Image();
}

void PictureBox::CheckSize(int w, int h)
{
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        throw ToolkitError(
            SizeText(QCoreApplication::translate("Toolkit", "a panel cannot be %1 x %2 pixels"), w, h));
}

void PictureBox::TakeSize(int w, int h)
{
    if (w == width_ && h == height_)
        return;
    width_ = w;
    height_ = h;
    resize(w, h);
}

void PictureBox::Resize(int w, int h)
{
    CheckSize(w, h);
    if (w == width_ && h == height_)
        return;
    if (!kept_->Resize(w, h, ToStored(back_)))
        throw ToolkitError(SizeText(
            QCoreApplication::translate("Toolkit", "not enough memory for a panel of %1 x %2 pixels"), w, h));
    TakeSize(w, h);
}

bool PictureBox::Restart(int w, int h, const StdPicture& picture, Color back)
{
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
    int w = width_, h = height_;
    if (autoSize_ && !picture.IsEmpty()) {
        w = picture.Width();
        h = picture.Height();
        CheckSize(w, h);
    }
    Restart(w, h, picture, back_);
}

void PictureBox::PutBack(const StdPicture& picture, const StdPicture& image, int w, int h)
{
    CheckSize(w, h);
    // The kept image starts over from `image` as it would from a picture,
    // which shares its tiles; the background is `picture` all the same.
    if (!Restart(w, h, image, back_))
        return;
    picture_ = picture;
}

void PictureBox::SetAutoSize(bool on)
{
    if (on && !picture_.IsEmpty()) {
        // May refuse; the flag stays as it was.
        CheckSize(picture_.Width(), picture_.Height());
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
    const Color back = ResolveColor(c);
    if (!Restart(width_, height_, picture_, back))
        return;
    back_ = back;
    SetPanelDeviceColors(hdc_, back_, fore_);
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

void PictureBox::Line(float x1, float y1, float x2, float y2, BoxFill fill, std::optional<Color> color)
{
    const long long ax = RoundToInt32(x1), ay = RoundToInt32(y1);
    const long long bx = RoundToInt32(x2), by = RoundToInt32(y2);
    const KeptImage::Pen pen{ToStored(color ? ResolveColor(*color) : fore_), drawMode_, drawStyle_};
    kept_->Box(std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by), fill, pen);
}

void PictureBox::PaintPicture(const StdPicture& picture, float x1, float y1, float w1, float h1, float x2,
                              float y2, float w2, float h2)
{
    const KeptImage::Area to{RoundToInt32(x1), RoundToInt32(y1), RoundToInt32(w1), RoundToInt32(h1)};
    const KeptImage::Area from{RoundToInt32(x2), RoundToInt32(y2), RoundToInt32(w2), RoundToInt32(h2)};
    kept_->PaintScaled(picture, to, from);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    kept_->Show(p, event->region());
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
