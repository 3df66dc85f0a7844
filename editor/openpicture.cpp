// SPDX-License-Identifier: MIT
// "Öffnen": the dialog, the loader, the mask builder and the composite.
#include "editor/form1.h"

#include "editor/openprogress.h"
#include "editor/selection/transparentdraw.h"

#include "maskbuild/maskrows.h"
#include "maskbuild/modbitmap.h"
#include "toolkit/filename.h"
#include "toolkit/gdi.h"
#include "toolkit/loadpicture.h"
#include "toolkit/msgbox.h"

#include <QCoreApplication>
#include <QFileInfo>

using namespace tk;

void Form1::OpenPicture()
{
    // Asked first, so that Cancel leaves even a held gesture as it was.
    if (!MayDiscardPicture())
        return;
    // The open repaints Picture1: a rubber band drawn before it would be
    // inverted back in by the gesture's next move.
    gestures_.EndHeldGesture();
    CD1.CancelError = true;
    CD1.DialogTitle = QStringLiteral("Velumbra") + QStringLiteral(" - Open");
    CD1.FileName = QString();
    CD1.Filter = QStringLiteral("Icon Files (*.*)|*.*");
    CD1.FilterIndex = 1;
    CD1.Flags = CommonDialog::cdlOFNFileMustExist | CommonDialog::cdlOFNHideReadOnly;
    try {
        CD1.ShowOpen();
    } catch (const DialogCancelled&) {
        return;
    }
    LoadAndShow(CD1.FileName, CD1.FileTitle());
}

void Form1::OpenFile(const QString& path)
{
    const QFileInfo info(path);
    LoadAndShow(info.absoluteFilePath(), DisplayFileName(info.fileName()));
}

void Form1::LoadAndShow(const QString& path, const QString& title)
{
    // Let the repaint of whatever the dialog covered run first.
    QCoreApplication::processEvents();

    OpenProgress progress(this, path);
    // The mask is made from the rows as they are decoded; the panels change
    // only once the whole picture is read.
    ModBitmap::MaskRows maskRows(kWhite, *PicMask, *PicDummy);
    const PictureRowObserver showProgress = progress.Rows();
    const bool keptBefore = PicDatei->AutoRedraw();
    PicDatei->SetAutoRedraw(true);
    try {
        const StdPicture picture = LoadPicture(
            path, [&](int w, int h) { maskRows.Sides(w, h); },
            [&](int y, const std::uint32_t* row, int w) {
                maskRows.Row(y, row, w);
                showProgress(y, row, w);
            });
        progress.Read();
        PicDatei->SetPicture(picture);
    } catch (const OpenCancelled&) {
        PicDatei->SetAutoRedraw(keptBefore); // as it was: the user took the open back
        return;
    } catch (const PictureLoadError& e) {
        progress.End();
        MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"), e.message());
        return;
    } catch (const ToolkitError& e) {
        progress.End();
        MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QStringLiteral("Cannot open \u201C%1\u201D: %2.")
                   .arg(QFileInfo(path).fileName(), QString::fromStdString(e.what())));
        return;
    }
    setWindowTitle(QStringLiteral("Velumbra") + QStringLiteral(" - ") + title);
    picturePath_ = path;

    BeginDraw();
    Picture1->SetWidth(PicDatei->Width());
    Picture1->SetHeight(PicDatei->Height());
    Picture1Copy->SetWidth(PicDatei->Width());
    Picture1Copy->SetHeight(PicDatei->Height());
    PicDummy->SetAutoRedraw(true);
    maskRows.MakeMask(*PicDatei, kWhite, *PicMask, *PicDummy, *PicImage);
    counts_ = maskRows.CountKeyPixels(*PicDatei, kWhite);
    opened_ = true;
    PicMask->Refresh();
    PicImage->Refresh();

    // Start the composite from white: the resize kept the previous picture,
    // which would show through the new picture's transparent pixels.
    Picture1Copy->SetBackColor(kWhite);
    DrawTransparent(Picture1Copy, 0, 0, Picture1Copy->ScaleWidth(), Picture1Copy->ScaleHeight(), PicMask,
                    PicImage);
    BitBlt(Picture1->hDC(), 0, 0, Picture1->ScaleWidth(), Picture1->ScaleHeight(), Picture1Copy->hDC(), 0, 0,
           SRCCOPY);

    const bool carried = selection_.CarryIntoNewPicture();

    PicUpdate(kShowPicture);
    PaintIcon();

    // The drop removes the frame by drawing it once more; put it back so
    // that this second drawing does not leave one behind.
    if (carried)
        selection_.InvertFrame();

    EndDraw();
    PicDummy->Cls();
    PicDummy->SetAutoRedraw(false);
    undo_.StartHistory();
    undo_.MarkSaved();
    emit PictureOpened();
}
