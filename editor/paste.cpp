// SPDX-License-Identifier: MIT
// "Einfügen": the clipboard's picture as a new floating piece.
#include "editor/form1.h"

#include "editor/clipboardread.h"
#include "toolkit/gdi.h"
#include "toolkit/keyalpha.h"
#include "toolkit/limits.h"
#include "toolkit/msgbox.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <new>

using namespace tk;

void Form1::createPasteAction(QMenu* bearbeiten)
{
    bearbeiten->addSeparator();
    QAction* paste = bearbeiten->addAction(QStringLiteral("Einfügen"));
    paste->setObjectName(QStringLiteral("mnuPaste"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    connect(paste, &QAction::triggered, this, &Form1::Paste);
}

void Form1::Paste()
{
    const ClipboardPicture read = ReadClipboardPicture();
    if (read.picture.isNull()) {
        MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QStringLiteral("Cannot paste: %1.").arg(read.why));
        return;
    }
    PastePicture(read.picture);
}

bool Form1::PastePicture(const QImage& picture)
{
    const auto refuse = [this](const QString& why) {
        MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"), QStringLiteral("Cannot paste: %1.").arg(why));
        return false;
    };
    if (picture.isNull())
        return refuse(QStringLiteral("the clipboard holds no picture"));
    const int w = picture.width();
    const int h = picture.height();
    if (w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        return refuse(QStringLiteral("the clipboard's picture is %1 x %2 pixels; at most %3 pixels a side and %4 "
                                     "pixels in all can be pasted")
                          .arg(w)
                          .arg(h)
                          .arg(kMaxSide)
                          .arg(kMaxPixels));
    KeyedPicture piece;
    try {
        piece = KeyedFromAlpha(picture);
    } catch (const std::bad_alloc&) {
    }
    if (piece.image.isNull())
        return refuse(QStringLiteral("there is not enough memory for the picture"));

    // Where the piece goes: the last mouse position over Picture1, held
    // inside the picture and where the piece's far corner fits 16 bits.
    const int x = std::clamp(pasteAt_.x(), 0, std::max(0, std::min(Picture1->ScaleWidth() - 1, kMaxSide - w)));
    const int y = std::clamp(pasteAt_.y(), 0, std::max(0, std::min(Picture1->ScaleHeight() - 1, kMaxSide - h)));

    // A piece floating now is dropped where it is, as "Markieren" drops it.
    // "Rückgängig" takes the paste back to the window as it is now, or as
    // that drop leaves it.
    ChooseToolForNewPiece();
    BeginDraw();
    try {
        PicScaleImage->Cls();
        PicScaleImage->SetPicture(StdPicture(piece.image));
        PicScaleMask->Cls();
        PicScaleMask->SetPicture(StdPicture(piece.mask));
    } catch (const ToolkitError& e) {
        EndDraw();
        CloseChange();
        return refuse(QString::fromStdString(e.what()));
    }
    s_.X1 = std::int16_t(x);
    s_.Y1 = std::int16_t(y);
    s_.X2 = std::int16_t(x + w);
    s_.Y2 = std::int16_t(y + h);
    s_.Marked = 0;
    s_.Lifted = -1;
    s_.Dragging = 0;

    // Shown as a floating piece is after a drag: over the picture without
    // it, then in the view, then framed.
    BitBlt(Picture1->hDC(), 0, 0, Picture1->ScaleWidth(), Picture1->ScaleHeight(), Picture1Copy->hDC(), 0, 0,
           SRCCOPY);
    DrawTransparent(Picture1, s_.X1, s_.Y1, w, h, PicScaleMask, PicScaleImage);
    PicUpdate(kShowSelection);
    InvertFrame();
    s_.FrameShown = 1;
    // The mouse may already rest on the piece: a press there must grab it.
    UpdatePointer();
    EndDraw();
    MarkChanged();
    return true;
}
