// SPDX-License-Identifier: MIT
#include "editor/selection/gestures.h"

#include "editor/panels/panelset.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionhost.h"
#include "editor/selection/transparentdraw.h"
#include "toolkit/gdi.h"
#include "toolkit/limits.h"
#include "toolkit/numbers.h"
#include "toolkit/panel.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace tk;

Gestures::Gestures(const PanelSet& panels, Selection& selection, SelectionHost& host)
    : p_(panels), sel_(selection), host_(host), s_(selection.Fields())
{
}

// One gesture is one button, from its press to its release. A press while
// another button is held, its release, and held moves or releases that no
// press on Picture1 began (the click that closed a dialog over the panel)
// never reach the handlers.
void Gestures::OneButtonGate_MouseDown(int Button, int Shift, float X, float Y)
{
    // The gesture's button is up, or pressed anew: its release went elsewhere.
    if (gestureButton_ != 0 && (Button == gestureButton_ || (p_.Picture1->HeldButtons() & gestureButton_) == 0))
        EndHeldGesture();
    if (gestureButton_ != 0)
        return;
    gestureButton_ = Button;
    beforePress_ = s_;
    Picture1_MouseDown(Button, Shift, X, Y);
    beforePress_.reset();
    host_.SettleChange(); // a press outside the piece laid it down
}

void Gestures::OneButtonGate_MouseMove(int Button, int Shift, float X, float Y)
{
    if (X >= 0 && Y >= 0 && X < p_.Picture1->ScaleWidth() && Y < p_.Picture1->ScaleHeight())
        pasteAt_ = QPoint(int(X), int(Y));
    // The gesture's button is up: its release went elsewhere (a grab lost
    // to another window).
    if (gestureButton_ != 0 && (Button & gestureButton_) == 0)
        EndHeldGesture();
    if (gestureButton_ == 0 && Button != 0)
        return;
    Picture1_MouseMove(Button, Shift, X, Y);
}

void Gestures::OneButtonGate_MouseUp(int Button, int Shift, float X, float Y)
{
    if (Button != gestureButton_)
        return;
    gestureButton_ = 0;
    Picture1_MouseUp(Button, Shift, X, Y);
}

void Gestures::EndHeldGesture()
{
    if (gestureButton_ == 0)
        return;
    const int held = std::exchange(gestureButton_, 0);
    Picture1_MouseUp(held, 0, s_.MouseX, s_.MouseY);
}

void Gestures::SetTool(std::int16_t tool)
{
    // The mark tool comes from the menu: a gesture still held would draw
    // over the dropped selection with its later moves. No tool comes from
    // the press of the gesture itself, which must go on.
    if (tool != kNoTool)
        EndHeldGesture();
    host_.PicUpdate(kDropSelection);
    sel_.ShowTool(tool);
    if (tool == kNoTool)
        p_.Picture1->SetMousePointer(tk::MousePointer::Arrow);
    else if (tool == kMarkTool)
        p_.Picture1->SetMousePointer(tk::MousePointer::Cross);
}

void Gestures::SelectAll()
{
    EndHeldGesture();
    host_.BeginDraw(); // closed by the next mouse-up on Picture1 that ends no marking
    host_.PicUpdate(kDropSelection);
    SetTool(kMarkTool);
    // Both corners belong to the box, so its right and bottom edges fall
    // just outside the panel: only the top and left edges show.
    p_.Picture1->SetDrawMode(tk::DrawMode::Invert);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    p_.Picture1->Line(0, 0, float(p_.Picture1->ScaleWidth()), float(p_.Picture1->ScaleHeight()), BoxFill::Outline,
                      kBlack);
    p_.Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    s_.X1 = 0;
    s_.Y1 = 0;
    // No side passes kMaxSide, so the size fits the 16-bit corner.
    static_assert(kMaxSide <= INT16_MAX);
    s_.X2 = std::int16_t(p_.Picture1->ScaleWidth());
    s_.Y2 = std::int16_t(p_.Picture1->ScaleHeight());
    sel_.ExtractSelection();
    s_.Marked = -1;
}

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

void Gestures::Picture1_MouseDown(int Button, int Shift, float X, float Y)
{
    if (!IsMarkButton(Button))
        return;
    host_.BeginDraw(); // the mouse-up that ends a marking leaves it open
    const PressOutcome press = sel_.PressHere();
    if (press == PressOutcome::Nothing)
        return;
    if (press == PressOutcome::DropAndSwitchOff) {
        DropAndSwitchOff();
        return;
    }
    s_.DownX = RoundToInt16(X);
    s_.DownY = RoundToInt16(Y);
    p_.Picture1->SetDrawMode(tk::DrawMode::Invert);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    if (press == PressOutcome::Grab) {
        if (s_.Marked != 0)
            sel_.LiftSelection();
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
    host_.PicUpdate(kDropSelection);
    p_.Picture1->SetDrawMode(tk::DrawMode::Invert);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    s_.X1 = s_.X2 = s_.DownX;
    s_.Y1 = s_.Y2 = s_.DownY;
    p_.Picture1->Line(s_.X1, s_.Y1, s_.X2, s_.Y2, BoxFill::Outline); // a single inverted dot
    s_.FrameShown = 1;
}

void Gestures::DropAndSwitchOff()
{
    host_.PicUpdate(kDropSelection);
    s_.FrameShown = 0;
    SetTool(kNoTool);
    host_.PicUpdate(kShowPicture);
    p_.Picture1->Refresh();
    p_.Picture1->SetAutoRedraw(false);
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

void Gestures::Picture1_MouseMove(int Button, int /*Shift*/, float X, float Y)
{
    s_.MouseX = RoundToInt16(X);
    s_.MouseY = RoundToInt16(Y);
    if (s_.Tool == kMarkTool)
        sel_.UpdatePointer();
    if (!IsMarkButton(Button) || s_.Tool != kMarkTool)
        return;
    if (s_.Dragging == 0) {
        sel_.DrawFrame(); // removes the previous frame
        s_.X2 = s_.MouseX;
        s_.Y2 = s_.MouseY;
        sel_.DrawFrame();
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
    BitBlt(p_.Picture1->hDC(), 0, 0, p_.Picture1->ScaleWidth(), p_.Picture1->ScaleHeight(), p_.Picture1Copy->hDC(),
           0, 0, SRCCOPY);
    DrawTransparent(p_.Picture1, s_.X1, s_.Y1, s_.SelW, s_.SelH, p_.PicScaleMask, p_.PicScaleImage);
    host_.PicUpdate(kShowPicture);
    host_.PaintIcon();
}

void Gestures::Picture1_MouseUp(int Button, int /*Shift*/, float /*X*/, float /*Y*/)
{
    if (IsMarkButton(Button) && s_.Tool == kMarkTool) {
        if (s_.Dragging == 0) {
            sel_.DrawFrame(); // removes the rubber band
            // Corners in order and inside the picture, so that a marking in
            // any direction or past the edge gives the same selection.
            const int w = p_.Picture1->ScaleWidth();
            const int h = p_.Picture1->ScaleHeight();
            // By value: minmax of converted int16s would return references
            // to temporaries.
            const int x1 = std::min<int>(s_.X1, s_.X2), x2 = std::max<int>(s_.X1, s_.X2);
            const int y1 = std::min<int>(s_.Y1, s_.Y2), y2 = std::max<int>(s_.Y1, s_.Y2);
            s_.X1 = std::int16_t(std::clamp(x1, 0, w));
            s_.X2 = std::int16_t(std::clamp(x2, 0, w));
            s_.Y1 = std::int16_t(std::clamp(y1, 0, h));
            s_.Y2 = std::int16_t(std::clamp(y2, 0, h));
            if (s_.X1 != s_.X2 && s_.Y1 != s_.Y2) {
                sel_.ExtractSelection();
                sel_.DrawFrame(); // the frame stays on the marked rectangle
                s_.Marked = -1;
            }
            p_.Picture1->SetDrawMode(tk::DrawMode::CopyPen);
            p_.Picture1->SetDrawStyle(tk::DrawStyle::Solid);
            return; // the drawing bracket stays open
        }
        sel_.DrawFrame(); // around the selection at its new place
        s_.Dragging = 0;
        p_.Picture1->SetMousePointer(tk::MousePointer::Arrow);
        s_.FrameShown = 1;
        p_.Picture1->SetDrawMode(tk::DrawMode::CopyPen);
        p_.Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    }
    host_.EndDraw();
}

bool Gestures::MarkingHeld() const
{
    return (gestureButton_ == kLeftButton || gestureButton_ == kRightButton) && s_.Tool == kMarkTool &&
           s_.Dragging == 0;
}

void Gestures::CancelMarking()
{
    // The held button's release and moves are ignored from here on.
    gestureButton_ = 0;
    sel_.DrawFrame(); // still in the marking's invert mode: the rubber band goes
    p_.Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    s_.Marked = 0;
    // As after "Markieren": the next press starts a new marking.
    s_.FrameShown = 0;
    p_.Picture1->SetMousePointer(tk::MousePointer::Cross);
    p_.Picture1->Refresh();
}

void Gestures::DragPieceTo(int x, int y)
{
    // Drawn as a drag to the new place draws it: a grab at the top-left
    // corner, one move, the release. The mouse's own fields and the grab
    // distances of the last real grab stay as they were.
    const SelectionState kept = s_;
    p_.Picture1->SetDrawMode(tk::DrawMode::Invert);
    p_.Picture1->SetDrawStyle(tk::DrawStyle::Dot);
    s_.Dragging = -1;
    s_.GrabLeft = 0;
    s_.GrabTop = 0;
    s_.GrabRight = std::int16_t(s_.X2 - s_.X1);
    s_.GrabBottom = std::int16_t(s_.Y2 - s_.Y1);
    Picture1_MouseMove(kLeftButton, 0, float(x), float(y));
    Picture1_MouseUp(kLeftButton, 0, 0, 0);
    s_.MouseX = kept.MouseX;
    s_.MouseY = kept.MouseY;
    s_.GrabLeft = kept.GrabLeft;
    s_.GrabTop = kept.GrabTop;
    s_.GrabRight = kept.GrabRight;
    s_.GrabBottom = kept.GrabBottom;
}
