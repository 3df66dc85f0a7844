// SPDX-License-Identifier: MIT
// "Einfügen": the clipboard's picture as a new floating piece.
#include "editor/form1.h"

#include "editor/clipboardread.h"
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
    const QPoint at = gestures_.PastePoint();
    const int x = std::clamp(at.x(), 0, std::max(0, std::min(Picture1->ScaleWidth() - 1, kMaxSide - w)));
    const int y = std::clamp(at.y(), 0, std::max(0, std::min(Picture1->ScaleHeight() - 1, kMaxSide - h)));

    // A piece floating now is dropped where it is, as "Markieren" drops it.
    // "Rückgängig" takes the paste back to the window as it is now, or as
    // that drop leaves it.
    undo_.ChooseToolForNewPiece();
    try {
        selection_.FloatPiece(piece.image, piece.mask, x, y);
    } catch (const ToolkitError& e) {
        undo_.CloseChange();
        return refuse(QString::fromStdString(e.what()));
    }
    return true;
}
