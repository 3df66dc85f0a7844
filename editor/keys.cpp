// SPDX-License-Identifier: MIT
// The keyboard on the selection: arrows nudge a floating piece, Return drops
// it, Esc takes back what is under way, Delete discards the piece. Each key
// is another way into what the mouse and the menu do.
#include "editor/form1.h"

#include "toolkit/gdi.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>

#include <algorithm>
#include <limits>

using namespace tk;

namespace {

constexpr int kNudge = 1;
constexpr int kShiftNudge = 10;

} // namespace

void Form1::createKeys()
{
    auto key = [this](QKeySequence seq, auto slot) {
        auto* s = new QShortcut(seq, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    struct Arrow {
        Qt::Key key;
        int dx, dy;
    };
    for (const Arrow a : {Arrow{Qt::Key_Left, -1, 0}, Arrow{Qt::Key_Right, 1, 0}, Arrow{Qt::Key_Up, 0, -1},
                          Arrow{Qt::Key_Down, 0, 1}}) {
        key(QKeySequence(a.key), [this, a] { NudgeSelection(a.dx * kNudge, a.dy * kNudge); });
        key(QKeySequence(Qt::SHIFT | a.key),
            [this, a] { NudgeSelection(a.dx * kShiftNudge, a.dy * kShiftNudge); });
    }
    key(QKeySequence(Qt::Key_Return), [this] { DropByKey(); });
    key(QKeySequence(Qt::Key_Enter), [this] { DropByKey(); });
    key(QKeySequence(Qt::Key_Escape), [this] { EscapeKey(); });
    key(QKeySequence(Qt::Key_Delete), [this] { DeleteSelection(); });
}

bool Form1::KeysReachPicture() const
{
    // A dialog or a message in front of the window, or an open menu, has
    // the keyboard; nothing it types may change the picture.
    return QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr;
}

void Form1::NudgeSelection(int dx, int dy)
{
    // While the mouse holds the piece, it is the mouse that moves it.
    if (!KeysReachPicture() || gestureButton_ != 0 || s_.Tool != kMarkTool)
        return;
    if (s_.Lifted == 0) {
        // A marked rectangle moves as a grab would move it: cut out first.
        if (s_.Marked == 0)
            return;
        BeginDraw();
        LiftSelection();
    }
    // Drawn as a drag to the new place draws it: a grab at the top-left
    // corner, one move, the release. The mouse's own fields and the grab
    // distances of the last real grab stay as they were.
    const SelectionState kept = s_;
    const int limit = std::numeric_limits<std::int16_t>::max();
    const int x = std::clamp(int(s_.X1) + dx, -limit - 1, limit);
    const int y = std::clamp(int(s_.Y1) + dy, -limit - 1, limit);
    BeginDraw();
    Picture1->SetDrawMode(tk::DrawMode::Invert);
    Picture1->SetDrawStyle(tk::DrawStyle::Dot);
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
    UpdatePointer();
    UpdateEditActions();
}

void Form1::DropByKey()
{
    if (!KeysReachPicture() || s_.Tool != kMarkTool || MarkingHeld() || s_.Lifted == 0)
        return;
    EndHeldGesture();
    // As a press outside the piece and its release.
    BeginDraw();
    DropAndSwitchOff();
    EndDraw();
    SettleHistory();
}

void Form1::EscapeKey()
{
    if (!KeysReachPicture())
        return;
    if (MarkingHeld()) {
        CancelMarking();
        return;
    }
    if (history_.Open()) {
        Undo(); // the piece goes back where it came from
        return;
    }
    if (s_.Marked != 0 && gestureButton_ == 0)
        DiscardSelection();
}

bool Form1::MarkingHeld() const
{
    return (gestureButton_ == kLeftButton || gestureButton_ == kRightButton) && s_.Tool == kMarkTool &&
           s_.Dragging == 0;
}

void Form1::DeleteSelection()
{
    if (!KeysReachPicture() || s_.Tool != kMarkTool || MarkingHeld())
        return;
    EndHeldGesture();
    if (s_.Lifted == 0 && s_.Marked == 0)
        return;
    BeginDraw();
    // A marked rectangle is cut out first, as a grab would.
    if (s_.Lifted == 0)
        LiftSelection();
    DiscardSelection();
    EndDraw();
    CloseChange();
}

void Form1::CancelMarking()
{
    // The held button's release and moves are ignored from here on.
    gestureButton_ = 0;
    DrawFrame(); // still in the marking's invert mode: the rubber band goes
    Picture1->SetDrawMode(tk::DrawMode::CopyPen);
    Picture1->SetDrawStyle(tk::DrawStyle::Solid);
    s_.Marked = 0;
    // As after "Markieren": the next press starts a new marking.
    s_.FrameShown = 0;
    Picture1->SetMousePointer(tk::MousePointer::Cross);
    Picture1->Refresh();
}

void Form1::DiscardSelection()
{
    // Picture1 without frame or piece is the composite, which holds the
    // transparent hole of a lifted piece.
    BitBlt(Picture1->hDC(), 0, 0, Picture1->ScaleWidth(), Picture1->ScaleHeight(), Picture1Copy->hDC(), 0, 0,
           SRCCOPY);
    s_.Marked = 0;
    s_.Lifted = 0;
    s_.FrameShown = 0;
    PicUpdate(kShowPicture);
    if (s_.Tool == kMarkTool)
        UpdatePointer();
    for (PictureBox* p : {Picture1, Picture2, PicIcon})
        p->Refresh();
}
