// The view, the thumbnail, the drop of a selection, and the copy.
#include "editor/form1.h"

#include "editor/clipboardwrite.h"
#include "toolkit/gdi.h"
#include "toolkit/loadpicture.h"
#include "toolkit/msgbox.h"
#include "toolkit/numbers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <exception>
#include <new>

using namespace tk;

void Form1::PicUpdate(std::int16_t mode)
{
    Picture1->Refresh();
    Picture1->SetPicture(Picture1->Image());
    Picture2->SetPicture(LoadPicture());
    if (mode == 1) {
        Picture2->SetWidth(PicScaleMask->Width());
        Picture2->SetHeight(PicScaleMask->Height());
        const int w = RoundToInt32(Picture2->ScaleWidth());
        const int h = RoundToInt32(Picture2->ScaleHeight());
        BitBlt(Picture2->hDC(), 0, 0, w, h, PicScaleMask->hDC(), 0, 0, SRCAND);
        BitBlt(Picture2->hDC(), 0, 0, w, h, PicScaleImage->hDC(), 0, 0, SRCINVERT);
    } else if (mode == 2) {
        if (s_.Marked != 0 || s_.Lifted != 0) {
            EraseFrame();
            StampSelection();
        }
        Picture1->SetMousePointer(tk::MousePointer::Arrow);
        s_.FrameShown = 0;
    } else {
        Picture2->SetPicture(Picture1->Picture());
    }
    Picture2->Refresh();
    PaintIcon();
}

void Form1::DrawFrame()
{
    Picture1->Line(s_.X1, s_.Y1, s_.X2, s_.Y2, BoxFill::Outline, kBlack);
}

void Form1::InvertFrame()
{
    Picture1->SetDrawMode(tk::DrawMode::Invert);
    Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    DrawFrame();
    Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    Picture1->SetDrawStyle(tk::DrawStyle::Solid);
}

void Form1::EraseFrame()
{
    InvertFrame(); // the frame was drawn inverted: drawing it again restores the pixels
    s_.Marked = 0;
    s_.Lifted = 0;
}

void Form1::StampSelection()
{
    const int iw = RoundToInt32(PicScaleImage->Width());
    const int ih = RoundToInt32(PicScaleImage->Height());
    BitBlt(PicImage->hDC(), s_.X1, s_.Y1, iw, ih, PicScaleMask->hDC(), 0, 0, SRCAND);
    BitBlt(PicImage->hDC(), s_.X1, s_.Y1, iw, ih, PicScaleImage->hDC(), 0, 0, SRCINVERT);
    const int mw = RoundToInt32(PicScaleMask->Width());
    const int mh = RoundToInt32(PicScaleMask->Height());
    BitBlt(PicMask->hDC(), s_.X1, s_.Y1, mw, mh, PicScaleMask->hDC(), 0, 0, SRCAND);
    const int cw = RoundToInt32(Picture1Copy->ScaleWidth());
    const int ch = RoundToInt32(Picture1Copy->ScaleHeight());
    BitBlt(Picture1Copy->hDC(), 0, 0, cw, ch, PicMask->hDC(), 0, 0, SRCAND);
    BitBlt(Picture1Copy->hDC(), 0, 0, cw, ch, PicImage->hDC(), 0, 0, SRCINVERT);
}

void Form1::PaintIcon()
{
    if (Picture1->Picture().Handle() == 0) {
        PicIcon->SetPicture(LoadPicture());
        return;
    }
    const std::int32_t a = RoundToInt32(PicIcon->ScaleWidth());
    const std::int32_t b = RoundToInt32(PicIcon->ScaleHeight());
    const std::int32_t c = RoundToInt32(Picture1->ScaleWidth());
    const std::int32_t d = RoundToInt32(Picture1->ScaleHeight());
    PicIcon->SetPicture(LoadPicture());
    PicIcon->SetBackColor(0xE0E0E0);
    const StdPicture P = Picture1->Picture();
    // The source is a square with the picture's longer side, so the picture
    // keeps its proportions and is centred along its shorter side.
    if (c < d) {
        const std::int32_t m = RoundToInt32((a - c / (double(d) / b)) / 2);
        PicIcon->PaintPicture(P, m, 0, a, b, 0, 0, d, d);
    } else if (c == d) {
        PicIcon->PaintPicture(P, 0, 0, a, b, 0, 0, c, d);
    } else {
        const std::int32_t m = RoundToInt32((b - d / (double(c) / a)) / 2);
        PicIcon->PaintPicture(P, 0, m, a, b, 0, 0, c, c);
    }
    PicIcon->Refresh();
}

namespace {

// The clipboard took the data when it hands back what it was given; one
// that could not take it (another program kept the X selection, say)
// hands back something else, or nothing.
bool WriteSystemClipboard(const QImage& image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData; // the clipboard owns it from here on
    data->setImageData(image);
    clipboard->setMimeData(data);
    return clipboard->mimeData() == data;
}

ClipboardWrite& TheClipboardWrite()
{
    static ClipboardWrite write;
    return write;
}

} // namespace

void SetClipboardWrite(ClipboardWrite write)
{
    TheClipboardWrite() = std::move(write);
}

void Form1::CopyView()
{
    QGuiApplication::clipboard()->clear();
    // A refused copy must cost nothing but the copy: the working picture
    // and the panels stay as they are, and the user is told. The view keeps
    // what it shows as its background only once the clipboard has it,
    // which changes no pixel of it.
    QString why = QStringLiteral("the clipboard did not take the picture");
    bool taken = false;
    const StdPicture view = Picture2->Image();
    try {
        taken = TheClipboardWrite() ? TheClipboardWrite()(view.image()) : WriteSystemClipboard(view.image());
    } catch (const std::bad_alloc&) {
        why = QStringLiteral("there is not enough memory for the picture");
    } catch (const std::exception& e) {
        why = QString::fromLocal8Bit(e.what());
    }
    if (taken)
        Picture2->SetPicture(view);
    else
        MsgBox(this, MsgIcon::Warning, QStringLiteral("Velumbra"),
               QStringLiteral("Cannot copy the view to the clipboard: %1.").arg(why));
}
