// SPDX-License-Identifier: MIT
// Marking, lifting, dragging and dropping with the mouse on Picture1.
#include "editor/form1.h"

#include "toolkit/gdi.h"
#include "toolkit/numbers.h"

#include <algorithm>

using namespace tk;

namespace {

bool IsMarkButton(int button)
{
    return button == kLeftButton || button == kRightButton;
}

// The press position for the grab distances, held where both distances to
// the selection's edges fit in 16 bits, so that they still add up to its
// size. Only a press far from the last move can lie beyond: the pointer, not
// the press position, says whether the press grabs.
int GrabPoint(int down, int lo, int hi)
{
    const int from = std::max(lo - 32768, hi - 32767);
    const int to = std::min(lo + 32767, hi + 32768);
    return from <= to ? std::clamp(down, from, to) : down;
}

} // namespace

void Form1::Picture1_MouseDown(int Button, int Shift, float X, float Y)
{
    if (!IsMarkButton(Button))
        return;
    BeginDraw(); // the mouse-up that ends a marking leaves it open
    if (s_.Tool != kMarkTool)
        return;
    // The pointer is the state of record: it says whether the last move left
    // the mouse over the selection.
    if (s_.FrameShown == 1 && Picture1->MousePointer() != tk::MousePointer::SizeAll) {
        DropAndSwitchOff();
        return;
    }
    s_.DownX = RoundToInt16(X);
    s_.DownY = RoundToInt16(Y);
    Picture1->SetDrawMode(tk::DrawMode::Invert);
    Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    if (Picture1->MousePointer() == tk::MousePointer::SizeAll && (s_.Lifted != 0 || s_.Marked != 0)) {
        if (s_.Marked != 0)
            LiftSelection();
        s_.Dragging = -1;
        const int gx = GrabPoint(s_.DownX, s_.X1, s_.X2);
        const int gy = GrabPoint(s_.DownY, s_.Y1, s_.Y2);
        s_.GrabLeft = std::int16_t(gx - s_.X1);
        s_.GrabTop = std::int16_t(gy - s_.Y1);
        s_.GrabRight = std::int16_t(s_.X2 - gx);
        s_.GrabBottom = std::int16_t(s_.Y2 - gy);
        Picture1_MouseMove(Button, Shift, X, Y);
        return;
    }
    PicUpdate(kDropSelection);
    Picture1->SetDrawMode(tk::DrawMode::Invert);
    Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    s_.X1 = s_.X2 = s_.DownX;
    s_.Y1 = s_.Y2 = s_.DownY;
    Picture1->Line(s_.X1, s_.Y1, s_.X2, s_.Y2, BoxFill::Outline); // a single inverted dot
    s_.FrameShown = 1;
}

void Form1::DropAndSwitchOff()
{
    PicUpdate(kDropSelection);
    s_.FrameShown = 0;
    SetTool(kNoTool);
    PicUpdate(kShowPicture);
    Picture1->Refresh();
    Picture1->SetAutoRedraw(false);
}

namespace {

// The mouse position during a drag, held where both corners of the moved
// rectangle stay within 16 bits, so that the selection keeps its size.
int DragAnchor(int mouse, int grabBefore, int grabAfter)
{
    const int lo = std::max(-32768 + grabBefore, -32768 - grabAfter);
    const int hi = std::min(32767 + grabBefore, 32767 - grabAfter);
    return lo <= hi ? std::clamp(mouse, lo, hi) : mouse;
}

} // namespace

void Form1::Picture1_MouseMove(int Button, int /*Shift*/, float X, float Y)
{
    s_.MouseX = RoundToInt16(X);
    s_.MouseY = RoundToInt16(Y);
    if (s_.Tool == kMarkTool)
        UpdatePointer();
    if (!IsMarkButton(Button) || s_.Tool != kMarkTool)
        return;
    if (s_.Dragging == 0) {
        DrawFrame(); // removes the previous frame
        s_.X2 = s_.MouseX;
        s_.Y2 = s_.MouseY;
        DrawFrame();
        return;
    }
    const int mx = DragAnchor(s_.MouseX, s_.GrabLeft, s_.GrabRight);
    const int my = DragAnchor(s_.MouseY, s_.GrabTop, s_.GrabBottom);
    s_.X1 = Saturate16(mx - s_.GrabLeft);
    s_.Y1 = Saturate16(my - s_.GrabTop);
    s_.X2 = Saturate16(mx + s_.GrabRight);
    s_.Y2 = Saturate16(my + s_.GrabBottom);
    s_.SelW = Saturate16(int(s_.X2) - s_.X1);
    s_.SelH = Saturate16(int(s_.Y2) - s_.Y1);
    BitBlt(Picture1->hDC(), 0, 0, Picture1->ScaleWidth(), Picture1->ScaleHeight(), Picture1Copy->hDC(), 0, 0,
           SRCCOPY);
    DrawTransparent(Picture1, s_.X1, s_.Y1, s_.SelW, s_.SelH, PicScaleMask, PicScaleImage);
    PicUpdate(kShowPicture);
    PaintIcon();
}

void Form1::Picture1_MouseUp(int Button, int /*Shift*/, float /*X*/, float /*Y*/)
{
    if (IsMarkButton(Button) && s_.Tool == kMarkTool) {
        if (s_.Dragging == 0) {
            DrawFrame(); // removes the rubber band
            // Corners in order and inside the picture, so that a marking in
            // any direction or past the edge gives the same selection.
            const int w = Picture1->ScaleWidth();
            const int h = Picture1->ScaleHeight();
            // By value: minmax of converted int16s would return references
            // to temporaries.
            const int x1 = std::min<int>(s_.X1, s_.X2), x2 = std::max<int>(s_.X1, s_.X2);
            const int y1 = std::min<int>(s_.Y1, s_.Y2), y2 = std::max<int>(s_.Y1, s_.Y2);
            s_.X1 = std::int16_t(std::clamp(x1, 0, w));
            s_.X2 = std::int16_t(std::clamp(x2, 0, w));
            s_.Y1 = std::int16_t(std::clamp(y1, 0, h));
            s_.Y2 = std::int16_t(std::clamp(y2, 0, h));
            if (s_.X1 != s_.X2 && s_.Y1 != s_.Y2) {
                ExtractSelection();
                DrawFrame(); // the frame stays on the marked rectangle
                s_.Marked = -1;
            }
            Picture1->SetDrawMode(tk::DrawMode::CopyPen);
            Picture1->SetDrawStyle(tk::DrawStyle::Solid);
            return; // the drawing bracket stays open
        }
        DrawFrame(); // around the selection at its new place
        s_.Dragging = 0;
        Picture1->SetMousePointer(tk::MousePointer::Arrow);
        s_.FrameShown = 1;
        Picture1->SetDrawMode(tk::DrawMode::CopyPen);
        Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    }
    EndDraw();
}

void Form1::LiftSelection()
{
    BeginChange(); // the picture changes from here until the piece is laid down
    PicImage->Line(s_.X1, s_.Y1, float(s_.X2 - 1), float(s_.Y2 - 1), BoxFill::Filled, kBlack);
    PicMask->Line(s_.X1, s_.Y1, float(s_.X2 - 1), float(s_.Y2 - 1), BoxFill::Filled, kWhite);
    Picture1Copy->SetBackColor(kWhite);
    DrawTransparent(Picture1Copy, 0, 0, Picture1Copy->ScaleWidth(), Picture1Copy->ScaleHeight(), PicMask,
                    PicImage);
    Picture1Copy->Refresh();
    s_.Marked = 0;
    s_.Lifted = -1;
    MarkChanged();
}

void Form1::UpdatePointer()
{
    const bool inside = (s_.Marked != 0 || s_.Lifted != 0) && s_.X1 <= s_.MouseX && s_.MouseX <= s_.X2 &&
                        s_.Y1 <= s_.MouseY && s_.MouseY <= s_.Y2;
    Picture1->SetMousePointer(inside ? tk::MousePointer::SizeAll : tk::MousePointer::Cross);
}
