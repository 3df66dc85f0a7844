// SPDX-License-Identifier: MIT
#include "editor/clipboard/clipboardcommands.h"

#include "editor/clipboard/clipboardread.h"
#include "editor/clipboard/clipboardwrite.h"
#include "editor/clipboard/viewalpha.h"
#include "editor/clipboard/xselectionread.h"
#include "editor/history/keyrulestore.h"
#include "editor/history/undoredo.h"
#include "editor/panels/panelset.h"
#include "editor/selection/gestures.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionstate.h"
#include "toolkit/errors.h"
#include "toolkit/keyalpha.h"
#include "toolkit/limits.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <new>

using namespace tk;

ClipboardCommands::ClipboardCommands(QWidget& window, const PanelSet& panels, Selection& selection,
                                     Gestures& gestures, UndoRedo& undo, const KeyRuleStore& rules)
    : window_(window), p_(panels), sel_(selection), gestures_(gestures), undo_(undo), rules_(rules)
{
}

void ClipboardCommands::createPasteAction(QMenu* bearbeiten)
{
    bearbeiten->addSeparator();
    QAction* paste = bearbeiten->addAction(tr("&Einfügen"));
    paste->setObjectName(QStringLiteral("mnuPaste"));
    paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    QObject::connect(paste, &QAction::triggered, paste, [this] { undo_.AllOrNothing([this] { Paste(); }); });
}

namespace {

// A paste that takes longer than this says so.
constexpr int kQuietWaitMs = 100;

} // namespace

void ClipboardCommands::Paste()
{
    // One paste at a time: the one on its way pastes what this one would.
    if (paste_.Running())
        return;
    if (!PasteBeside())
        Land(ReadClipboardPicture());
}

bool ClipboardCommands::PasteBeside()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || clipboard->ownsClipboard())
        return false;
    XSelectionAsk ask;
    ask.display = qgetenv("DISPLAY");
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    ask.choose = [readable](const QStringList& offered) { return ChooseClipboardFormat(offered, readable); };
    const bool started = paste_.Start(ask, [this](PasteJob::Result& result) {
        if (waitTold_ && notice_)
            notice_(QString());
        waitTold_ = false;
        if (result.kind == PasteJob::Result::Kind::Cancelled)
            return;
        ClipboardPicture read =
            result.kind == PasteJob::Result::Kind::Picture ? std::move(result.read) : ReadClipboardPicture();
        undo_.AllOrNothing([&] { Land(std::move(read)); });
    });
    if (!started)
        return false;
    const std::function<void(const QString&)> notice = WaitNotice();
    if (notice)
        QTimer::singleShot(kQuietWaitMs, &paste_, [this, notice] {
            if (!paste_.Running())
                return;
            notice(tr("Pasting the picture from the clipboard\u2026"));
            waitTold_ = true;
        });
    return true;
}

void ClipboardCommands::Land(ClipboardPicture read)
{
    if (!read.piece.image.isNull()) {
        read.picture = QImage(); // the piece holds all of it now
        PastePiece(read.piece);
        return;
    }
    if (read.picture.isNull()) {
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"), tr("Cannot paste: %1.").arg(read.why));
        return;
    }
    PastePicture(read.picture);
}

bool ClipboardCommands::PastePicture(const QImage& picture)
{
    const auto refuse = [this](const QString& why) {
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"), tr("Cannot paste: %1.").arg(why));
        return false;
    };
    if (picture.isNull())
        return refuse(tr("the clipboard holds no picture"));
    const int w = picture.width();
    const int h = picture.height();
    if (w > kMaxSide || h > kMaxSide || std::int64_t(w) * h > kMaxPixels)
        return refuse(tr("the clipboard's picture is %1 x %2 pixels; at most %3 pixels a side and %4 "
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
        return refuse(tr("there is not enough memory for the picture"));
    return PastePiece(piece);
}

bool ClipboardCommands::PastePiece(const KeyedPicture& piece)
{
    const int w = piece.image.width();
    const int h = piece.image.height();
    // Where the piece goes: the last mouse position over p_.Picture1, held
    // inside the picture and where the piece's far corner fits 16 bits.
    const QPoint at = gestures_.PastePoint();
    const int x = std::clamp(at.x(), 0, std::max(0, std::min(p_.Picture1->ScaleWidth() - 1, kMaxSide - w)));
    const int y = std::clamp(at.y(), 0, std::max(0, std::min(p_.Picture1->ScaleHeight() - 1, kMaxSide - h)));

    // A piece floating now is dropped where it is, as "Markieren" drops it.
    // "Rückgängig" takes the paste back to the window as it is now, or as
    // that drop leaves it.
    undo_.ChooseToolForNewPiece();
    try {
        sel_.FloatPiece(piece.image, piece.mask, x, y);
    } catch (const ToolkitError& e) {
        undo_.CloseChange();
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"),
               tr("Cannot paste: %1.").arg(QString::fromStdString(e.what())));
        return false;
    }
    return true;
}

std::function<void(const QString&)> ClipboardCommands::WaitNotice() const
{
    if (!notice_)
        return {};
    // The copy may be asked for after the window has gone (a clipboard
    // manager takes it over as the program ends): then nothing is told.
    return [window = QPointer<QWidget>(&window_), notice = notice_](const QString& text) {
        if (window)
            notice(text);
    };
}

bool ClipboardCommands::ViewIsEmpty() const
{
    // The view shows the whole picture as its background picture, or a
    // marked or floating piece drawn into it; between a drop and the next
    // marking it shows neither.
    const SelectionState& s = sel_.State();
    return p_.Picture2->Picture().IsEmpty() && s.Marked == 0 && s.Lifted == 0;
}

void ClipboardCommands::CopyView()
{
    // The copy takes the clipboard over: a paste still on its way would
    // paste what the clipboard no longer holds, so it is given up.
    if (paste_.Running()) {
        paste_.Cancel();
        waitTold_ = false;
        if (notice_)
            notice_(tr("The paste was given up: the clipboard holds the copy now."));
    }
    if (ViewIsEmpty()) {
        // An empty view would go out as an empty transparent picture, over
        // what the user copied before.
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"),
               tr("There is nothing to copy: the view is empty."));
        return;
    }
    QGuiApplication::clipboard()->clear();
    // A refused copy must cost nothing but the copy: the working picture
    // and the panels stay as they are, and the user is told. The view keeps
    // what it shows as its background only once the clipboard has it,
    // which changes no pixel of it.
    QString why = tr("the clipboard did not take the picture");
    bool taken = false;
    const StdPicture view = p_.Picture2->Image();
    try {
        taken = WriteClipboard(view, ViewAlphaSources::Take(p_, rules_.Rule()), WaitNotice());
    } catch (const std::bad_alloc&) {
        why = tr("there is not enough memory for the picture");
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    if (taken)
        p_.Picture2->SetPicture(view);
    else
        MsgBox(&window_, MsgIcon::Warning, QStringLiteral("Velumbra"),
               tr("Cannot copy the view to the clipboard: %1.").arg(why));
}
