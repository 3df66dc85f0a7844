// SPDX-License-Identifier: MIT
#include "editor/mask/backgroundwindow.h"

#include "editor/panels/panelset.h"
#include "editor/selection/selectionstate.h"
#include "editor/selection/transparentdraw.h"
#include "loader/loadpicture.h"
#include "toolkit/errors.h"
#include "toolkit/msgbox.h"
#include "toolkit/picturebox.h"
#include "toolkit/picture.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <new>

using namespace tk;

namespace {

// Two middle greys: a white halo and a dark one both show on them.
constexpr std::uint32_t kLightSquare = 0xFFC0C0C0u, kDarkSquare = 0xFF808080u;
constexpr int kSquare = 8;

// The two square indices are added and odd sums are dark: pixel (8, 0) gives 1 + 0, dark, and
// pixel (8, 8) gives 1 + 1, light.
QImage Checkerboard(int w, int h)
{
    QImage out(w, h, QImage::Format_RGB32);
    // QImage reports a failed allocation by being null; thrown as bad_alloc, it reaches Redraw,
    // which clears the canvas.
    if (out.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = ((x / kSquare + y / kSquare) % 2) ? kDarkSquare : kLightSquare;
    }
    return out;
}

// The chosen picture from the top left, repeated to cover.
QImage Tiled(const QImage& picture, int w, int h)
{
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull())
        throw std::bad_alloc();
    out.fill(Qt::white);
    QPainter painter(&out);
    painter.drawTiledPixmap(0, 0, w, h, QPixmap::fromImage(picture));
    return out;
}

} // namespace

// The parent owns this window, and Qt::Tool keeps it a separate window all the same. The two asks
// set here open real dialogs until SetAsks replaces them.
BackgroundWindow::BackgroundWindow(QWidget& window, const PanelSet& panels, const SelectionState& selection)
    : QWidget(&window, Qt::Tool), panels_(panels), selection_(selection)
{
    setObjectName(QStringLiteral("backgroundWindow"));
    setWindowTitle(QStringLiteral("Velumbra - ") + tr("Hintergrund"));
    // Color keeps red in the lowest byte, so 0x0080FF opens the dialog at red 255, green 128, blue
    // 0; the return packs the answer the same way.
    askColour_ = [this](Color initial) -> std::optional<Color> {
        const QColor c = QColorDialog::getColor(
            QColor(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF)), this,
            QStringLiteral("Velumbra - ") + tr("Background colour"));
        if (!c.isValid())
            return std::nullopt;
        return Color(c.red()) | (Color(c.green()) << 8) | (Color(c.blue()) << 16);
    };
    askPicture_ = [this]() -> std::optional<QImage> {
        const QString path =
            QFileDialog::getOpenFileName(this, QStringLiteral("Velumbra - ") + tr("Background picture"));
        if (path.isEmpty())
            return std::nullopt;
        // A file that cannot be loaded is reported here and then counts as a cancel, so Choose
        // keeps the former backdrop.
        try {
            return LoadPicture(path).image();
        } catch (const ToolkitError& e) {
            MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"),
                   tr("Cannot use \u201C%1\u201D as the background: %2.")
                       .arg(QFileInfo(path).fileName(), QString::fromStdString(e.what())));
            return std::nullopt;
        }
    };

    auto* choicesRow = new QHBoxLayout;
    auto* group = new QButtonGroup(this);
    const char* captions[] = {QT_TR_NOOP("Schachbrett"), QT_TR_NOOP("Schwarz"), QT_TR_NOOP("Farbe\u2026"),
                              QT_TR_NOOP("Bild\u2026")};
    const char* names[] = {"backdropCheckerboard", "backdropBlack", "backdropColour", "backdropPicture"};
    // The index is cast to Backdrop here, and SetBackdrop indexes choices_ by Backdrop, so
    // captions, names and the enumerators must keep one order.
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        choices_[i] = new QRadioButton(tr(captions[i]));
        choices_[i]->setObjectName(QString::fromLatin1(names[i]));
        group->addButton(choices_[i]);
        choicesRow->addWidget(choices_[i]);
        // clicked comes from the user and not from setChecked, so SetBackdrop can move the mark
        // without asking again.
        const Backdrop b = Backdrop(i);
        // A click asks for the colour or picture again, even when chosen.
        connect(choices_[i], &QRadioButton::clicked, this, [this, b] { Choose(b); });
    }
    choices_[0]->setChecked(true);

    canvas_ = new PictureBox(nullptr, kWhite, kBlack);
    canvas_->Widget()->setObjectName(QStringLiteral("backgroundCanvas"));
    canvas_->SetAutoSize(true);
    canvas_->SetAutoRedraw(true);
    auto* scroll = new QScrollArea;
    scroll->setWidget(canvas_->Widget());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choicesRow);
    layout->addWidget(scroll, 1);
    resize(360, 320);
}

BackgroundWindow::~BackgroundWindow() = default;

// Both must be callable, as Choose calls them without a test.
void BackgroundWindow::SetAsks(ColourAsk colour, PictureAsk picture)
{
    askColour_ = std::move(colour);
    askPicture_ = std::move(picture);
}

// The clicked button is already marked when this runs, while backdrop_ still holds the former
// choice. A cancel therefore goes through SetBackdrop(backdrop_) to move the mark back.
void BackgroundWindow::Choose(Backdrop b)
{
    if (b == Backdrop::Colour) {
        if (const std::optional<Color> c = askColour_(colour_))
            colour_ = *c & 0x00FFFFFFu;
        else {
            SetBackdrop(backdrop_); // the choice before stays
            return;
        }
    } else if (b == Backdrop::Picture) {
        const std::optional<QImage> p = askPicture_();
        if (!p || p->isNull()) {
            SetBackdrop(backdrop_);
            return;
        }
        // RGB32 has no alpha, so the tiles cover the canvas fully.
        picture_ = p->convertToFormat(QImage::Format_RGB32);
    }
    SetBackdrop(b);
}

// Redraws even when the choice is the same, since its colour or picture may be new.
void BackgroundWindow::SetBackdrop(Backdrop b)
{
    backdrop_ = b;
    choices_[std::size_t(b)]->setChecked(true);
    Redraw();
}

QImage BackgroundWindow::BackdropImage(int w, int h) const
{
    switch (backdrop_) {
    case Backdrop::Checkerboard: return Checkerboard(w, h);
    case Backdrop::Black:
    case Backdrop::Colour: {
        QImage out(w, h, QImage::Format_RGB32);
        if (out.isNull())
            throw std::bad_alloc();
        out.fill(QColor::fromRgb(backdrop_ == Backdrop::Black ? kOpaque : ToStored(colour_)));
        return out;
    }
    // Without a picture the squares stand in.
    case Backdrop::Picture: return picture_.isNull() ? Checkerboard(w, h) : Tiled(picture_, w, h);
    }
    return Checkerboard(w, h);
}

void BackgroundWindow::Redraw()
{
    // Cleared before drawing, so a later change can queue again and a timer still pending finds
    // nothing to do.
    queued_ = false;
    const int w = panels_.PicImage->Width(), h = panels_.PicImage->Height();
    // With an empty picture, or a mask of another size, the canvas keeps what it last showed.
    if (w <= 0 || h <= 0 || panels_.PicMask->Width() != w || panels_.PicMask->Height() != h)
        return;
    try {
        // A fresh backdrop each time wipes the piece's former place; the draws that follow stack
        // upwards in their order.
        canvas_->SetPicture(StdPicture(BackdropImage(w, h)));
        // The picture as the composite holds it, then the floating piece
        // where it floats: the drag's own two draws.
        DrawTransparent(canvas_, 0, 0, w, h, panels_.PicMask, panels_.PicImage);
        if (selection_.Lifted != 0)
            DrawTransparent(canvas_, selection_.X1, selection_.Y1, panels_.PicScaleImage->Width(),
                            panels_.PicScaleImage->Height(), panels_.PicScaleMask, panels_.PicScaleImage);
        canvas_->Refresh();
    } catch (const std::bad_alloc&) {
        canvas_->Cls(); // nothing half drawn
    } catch (const ToolkitError&) {
        canvas_->Cls();
    }
}

// Gathers a burst of changes into one redraw: the first starts a zero timer, which fires once
// control is back in the event loop, and the others return at once. If Redraw ran directly in
// between, queued_ is false and the timer skips its own. With `this` as context, the timer's call
// is dropped when the window is destroyed.
void BackgroundWindow::Schedule()
{
    if (queued_)
        return;
    queued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (queued_)
            Redraw();
    });
}

void BackgroundWindow::Listen(bool on)
{
    // The old connections go first in either case, so a second Listen(true) does not make each
    // change arrive twice.
    for (const QMetaObject::Connection& c : listening_)
        disconnect(c);
    listening_.clear();
    if (!on)
        return;
    for (Panel* p : {panels_.Picture1, panels_.PicImage, panels_.PicMask})
        listening_.push_back(
            connect(PictureBox::Of(p), &PictureBox::Changed, this, [this](const QRect&) { Schedule(); }));
}

void BackgroundWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Listen(true);
    // Drawn at once, because changes made while the window was hidden were not heard.
    Redraw();
    emit Shown(true);
}

void BackgroundWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden, the window follows no changes and costs no redraws, apart from one that was already
    // queued.
    Listen(false);
    emit Shown(false);
}
