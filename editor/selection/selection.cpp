// SPDX-License-Identifier: MIT
#include "editor/selection/selection.h"

#include "editor/panels/panelset.h"
#include "editor/selection/selectionhost.h"
#include "editor/selection/transparentdraw.h"
#include "toolkit/gdi.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QImage>

using namespace tk;

PressOutcome Selection::PressHere() const
{
    if (s_.Tool != kMarkTool)
        return PressOutcome::Nothing;
    // The pointer is the state of record: it says whether the last move left
    // the mouse over the selection.
    const bool onPiece = p_.Picture1->MousePointer() == tk::MousePointer::SizeAll;
    if (s_.FrameShown == 1 && !onPiece)
        return PressOutcome::DropAndSwitchOff;
    if (onPiece && (s_.Lifted != 0 || s_.Marked != 0))
        return PressOutcome::Grab;
    return PressOutcome::StartMarking;
}

bool Selection::HelpMayCoverPicture() const
{
    return PressHere() == PressOutcome::Nothing && s_.Lifted == 0;
}

void Selection::DrawFrame()
{
    p_.Picture1->Line(s_.X1, s_.Y1, s_.X2, s_.Y2, BoxFill::Outline, kBlack);
}

void Selection::InvertFrame()
{
    p_.Picture1->SetDrawMode(tk::DrawMode::Invert);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    DrawFrame();
    p_.Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Solid);
}

void Selection::EraseFrame()
{
    InvertFrame(); // the frame was drawn inverted: drawing it again restores the pixels
    s_.Marked = 0;
    s_.Lifted = 0;
}

void Selection::StampSelection()
{
    DrawTransparent(p_.PicImage, s_.X1, s_.Y1, p_.PicScaleImage->Width(), p_.PicScaleImage->Height(),
                    p_.PicScaleMask, p_.PicScaleImage);
    // The selection's opaque pixels become opaque in the mask.
    BitBlt(p_.PicMask->hDC(), s_.X1, s_.Y1, p_.PicScaleMask->Width(), p_.PicScaleMask->Height(),
           p_.PicScaleMask->hDC(), 0, 0, SRCAND);
    DrawTransparent(p_.Picture1Copy, 0, 0, p_.Picture1Copy->ScaleWidth(), p_.Picture1Copy->ScaleHeight(),
                    p_.PicMask, p_.PicImage);
}

void Selection::ExtractSelection()
{
    const int w = int(s_.X2) - int(s_.X1);
    const int h = int(s_.Y2) - int(s_.Y1);
    p_.PicScaleImage->Cls();
    p_.PicScaleImage->SetWidth(w);
    p_.PicScaleImage->SetHeight(h);
    BitBlt(p_.PicScaleImage->hDC(), 0, 0, p_.PicScaleImage->Width(), p_.PicScaleImage->Height(),
           p_.PicImage->hDC(), s_.X1, s_.Y1, SRCCOPY);
    p_.PicScaleMask->Cls();
    p_.PicScaleMask->SetWidth(w);
    p_.PicScaleMask->SetHeight(h);
    BitBlt(p_.PicScaleMask->hDC(), 0, 0, p_.PicScaleMask->Width(), p_.PicScaleMask->Height(), p_.PicMask->hDC(),
           s_.X1, s_.Y1, SRCCOPY);
    host_.PicUpdate(kShowSelection);
}

void Selection::LiftSelection()
{
    host_.BeginChange(); // the picture changes from here until the piece is laid down
    p_.PicImage->Line(s_.X1, s_.Y1, float(s_.X2 - 1), float(s_.Y2 - 1), BoxFill::Filled, kBlack);
    p_.PicMask->Line(s_.X1, s_.Y1, float(s_.X2 - 1), float(s_.Y2 - 1), BoxFill::Filled, kWhite);
    p_.Picture1Copy->SetBackColor(kWhite);
    DrawTransparent(p_.Picture1Copy, 0, 0, p_.Picture1Copy->ScaleWidth(), p_.Picture1Copy->ScaleHeight(),
                    p_.PicMask, p_.PicImage);
    p_.Picture1Copy->Refresh();
    s_.Marked = 0;
    s_.Lifted = -1;
}

void Selection::UpdatePointer()
{
    const bool inside = (s_.Marked != 0 || s_.Lifted != 0) && s_.X1 <= s_.MouseX && s_.MouseX <= s_.X2 &&
                        s_.Y1 <= s_.MouseY && s_.MouseY <= s_.Y2;
    p_.Picture1->SetMousePointer(inside ? tk::MousePointer::SizeAll : tk::MousePointer::Cross);
}

void Selection::DiscardSelection()
{
    // Picture1 without frame or piece is the composite, which holds the
    // transparent hole of a lifted piece.
    BitBlt(p_.Picture1->hDC(), 0, 0, p_.Picture1->ScaleWidth(), p_.Picture1->ScaleHeight(), p_.Picture1Copy->hDC(),
           0, 0, SRCCOPY);
    s_.Marked = 0;
    s_.Lifted = 0;
    s_.FrameShown = 0;
    host_.PicUpdate(kShowPicture);
    if (s_.Tool == kMarkTool)
        UpdatePointer();
    for (Panel* p : {p_.Picture1, p_.Picture2, p_.PicIcon})
        p->Refresh();
}

void Selection::FloatPiece(const QImage& image, const QImage& mask, int x, int y)
{
    host_.BeginDraw();
    try {
        p_.PicScaleImage->Cls();
        p_.PicScaleImage->SetPicture(StdPicture(image));
        p_.PicScaleMask->Cls();
        p_.PicScaleMask->SetPicture(StdPicture(mask));
    } catch (...) {
        host_.EndDraw();
        throw;
    }
    const int w = image.width();
    const int h = image.height();
    s_.X1 = std::int16_t(x);
    s_.Y1 = std::int16_t(y);
    s_.X2 = std::int16_t(x + w);
    s_.Y2 = std::int16_t(y + h);
    s_.Marked = 0;
    s_.Lifted = -1;
    s_.Dragging = 0;

    // Shown as a floating piece is after a drag: over the picture without
    // it, then in the view, then framed.
    BitBlt(p_.Picture1->hDC(), 0, 0, p_.Picture1->ScaleWidth(), p_.Picture1->ScaleHeight(), p_.Picture1Copy->hDC(),
           0, 0, SRCCOPY);
    DrawTransparent(p_.Picture1, s_.X1, s_.Y1, w, h, p_.PicScaleMask, p_.PicScaleImage);
    host_.PicUpdate(kShowSelection);
    InvertFrame();
    s_.FrameShown = 1;
    // The mouse may already rest on the piece: a press there must grab it.
    UpdatePointer();
    host_.EndDraw();
}

bool Selection::CarryIntoNewPicture()
{
    // A marked or floating selection carries over to the new picture as a
    // floating piece: a later drop stamps the floating panels into it and a
    // grab drags them over it. Show them there now, as a drag does, so that
    // Picture1 shows what those will do.
    if ((s_.Marked == 0 && s_.Lifted == 0) || s_.Dragging != 0)
        return false;
    // A marked piece came from the picture before and belongs to nothing in
    // this one: it floats, so that a grab drags it instead of cutting its
    // rectangle out of the new picture.
    s_.Marked = 0;
    s_.Lifted = -1;
    DrawTransparent(p_.Picture1, s_.X1, s_.Y1, p_.PicScaleMask->Width(), p_.PicScaleMask->Height(),
                    p_.PicScaleMask, p_.PicScaleImage);
    return true;
}

void Selection::ShowTool(std::int16_t tool)
{
    s_.Tool = tool;
    host_.ToolShown(tool);
}

void Selection::Restore(const SelectionState& kept)
{
    const std::int16_t mouseX = s_.MouseX, mouseY = s_.MouseY;
    s_ = kept;
    s_.MouseX = mouseX;
    s_.MouseY = mouseY;
    s_.Dragging = 0;
    p_.Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    if (s_.Tool == kMarkTool)
        UpdatePointer();
    host_.ToolShown(s_.Tool);
}
