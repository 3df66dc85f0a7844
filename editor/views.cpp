// SPDX-License-Identifier: MIT
// The view, the thumbnail, the drop of a selection, and the copy.
#include "editor/form1.h"

#include "editor/selection/transparentdraw.h"
#include "toolkit/gdi.h"
#include "toolkit/loadpicture.h"
#include "toolkit/numbers.h"

#include <cstdint>
#include <exception>
#include <new>

using namespace tk;

namespace {

// Clears the thumbnail before each repaint.
constexpr Color kThumbnailGrey = 0xE0E0E0;

} // namespace

void Form1::PicUpdate(std::int16_t mode)
{
    Picture1->Refresh();
    Picture1->SetPicture(Picture1->Image());
    Picture2->SetPicture(LoadPicture());
    if (mode == kShowSelection) {
        Picture2->SetWidth(PicScaleMask->Width());
        Picture2->SetHeight(PicScaleMask->Height());
        DrawTransparent(Picture2, 0, 0, Picture2->ScaleWidth(), Picture2->ScaleHeight(), PicScaleMask,
                        PicScaleImage);
    } else if (mode == kDropSelection) {
        SelectionState& s = selection_.Fields();
        if (s.Marked != 0 || s.Lifted != 0) {
            // A marked piece goes back unchanged; a floating one ends the
            // change under way once the command is done.
            if (s.Lifted != 0)
                undo_.PieceLaidDown();
            selection_.EraseFrame();
            selection_.StampSelection();
        }
        Picture1->SetMousePointer(tk::MousePointer::Arrow);
        s.FrameShown = 0;
    } else {
        Picture2->SetPicture(Picture1->Picture());
    }
    Picture2->Refresh();
    PaintIcon();
}

void Form1::PaintIcon()
{
    if (Picture1->Picture().Handle() == 0) {
        PicIcon->SetPicture(LoadPicture());
        return;
    }
    const StdPicture P = Picture1->Picture();
    // A move of a selection asks twice, through the view's update and on
    // its own; a large picture's thousand samples are taken once.
    if (P.Handle() == iconSource_ && PicIcon->Image().Handle() == iconImage_)
        return;
    const std::int32_t a = PicIcon->ScaleWidth();
    const std::int32_t b = PicIcon->ScaleHeight();
    const std::int32_t c = Picture1->ScaleWidth();
    const std::int32_t d = Picture1->ScaleHeight();
    PicIcon->SetPicture(LoadPicture());
    PicIcon->SetBackColor(kThumbnailGrey);
    // The source is a square with the picture's longer side, so the picture
    // keeps its proportions and is centred along its shorter side.
    // Sampled at pixel centres, a side that scales to half a thumbnail
    // pixel or less would get none at all: such a picture is drawn into one
    // column (or row) instead, so that the whole picture always shows.
    if (c < d) {
        const std::int32_t m = RoundToInt32((a - c / (double(d) / b)) / 2);
        if (2 * std::int64_t(a) * c <= d)
            PicIcon->PaintPicture(P, m, 0, 1, b, 0, 0, c, d);
        else
            PicIcon->PaintPicture(P, m, 0, a, b, 0, 0, d, d);
    } else if (c == d) {
        PicIcon->PaintPicture(P, 0, 0, a, b, 0, 0, c, d);
    } else {
        const std::int32_t m = RoundToInt32((b - d / (double(c) / a)) / 2);
        if (2 * std::int64_t(b) * d <= c)
            PicIcon->PaintPicture(P, 0, m, a, 1, 0, 0, c, d);
        else
            PicIcon->PaintPicture(P, 0, m, a, b, 0, 0, c, c);
    }
    PicIcon->Refresh();
    iconSource_ = P.Handle();
    iconImage_ = PicIcon->Image().Handle();
}
