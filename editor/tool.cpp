// SPDX-License-Identifier: MIT
// The mark tool, the copy of a marked rectangle into the floating panels,
// and "Alles Markieren".
#include "editor/form1.h"

#include "toolkit/gdi.h"
#include "toolkit/limits.h"

#include <cstdint>

using namespace tk;

void Form1::SetTool(std::int16_t tool)
{
    // The mark tool comes from the menu: a gesture still held would draw
    // over the dropped selection with its later moves. No tool comes from
    // the press of the gesture itself, which must go on.
    if (tool != kNoTool)
        EndHeldGesture();
    PicUpdate(kDropSelection);
    s_.Tool = tool;
    mnuEdit_[1]->setChecked(tool == kMarkTool);
    if (tool == kNoTool)
        Picture1->SetMousePointer(tk::MousePointer::Arrow);
    else if (tool == kMarkTool)
        Picture1->SetMousePointer(tk::MousePointer::Cross);
}

void Form1::ExtractSelection()
{
    const int w = int(s_.X2) - int(s_.X1);
    const int h = int(s_.Y2) - int(s_.Y1);
    PicScaleImage->Cls();
    PicScaleImage->SetWidth(w);
    PicScaleImage->SetHeight(h);
    BitBlt(PicScaleImage->hDC(), 0, 0, PicScaleImage->Width(), PicScaleImage->Height(), PicImage->hDC(), s_.X1,
           s_.Y1, SRCCOPY);
    PicScaleMask->Cls();
    PicScaleMask->SetWidth(w);
    PicScaleMask->SetHeight(h);
    BitBlt(PicScaleMask->hDC(), 0, 0, PicScaleMask->Width(), PicScaleMask->Height(), PicMask->hDC(), s_.X1, s_.Y1,
           SRCCOPY);
    PicUpdate(kShowSelection);
}

void Form1::SelectAll()
{
    EndHeldGesture();
    BeginDraw(); // closed by the next mouse-up on Picture1 that ends no marking
    PicUpdate(kDropSelection);
    SetTool(kMarkTool);
    // Both corners belong to the box, so its right and bottom edges fall
    // just outside the panel: only the top and left edges show.
    Picture1->SetDrawMode(tk::DrawMode::Invert);
    Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    Picture1->Line(0, 0, float(Picture1->ScaleWidth()), float(Picture1->ScaleHeight()), BoxFill::Outline, kBlack);
    Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    s_.X1 = 0;
    s_.Y1 = 0;
    // No side passes kMaxSide, so the size fits the 16-bit corner.
    static_assert(kMaxSide <= INT16_MAX);
    s_.X2 = std::int16_t(Picture1->ScaleWidth());
    s_.Y2 = std::int16_t(Picture1->ScaleHeight());
    ExtractSelection();
    s_.Marked = -1;
}
