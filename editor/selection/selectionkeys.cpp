// SPDX-License-Identifier: MIT
#include "editor/selection/selectionkeys.h"

#include "editor/selection/gestures.h"
#include "editor/selection/keyboardmarking.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionhost.h"

#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <limits>

namespace {

// Turns key presses into the moves, drops and cancels of the selection, working on the fields it
// shares with Selection through Gestures, Selection and the host. createKeys runs each shortcut's
// slot inside AllOrNothing, so a step that fails halfway leaves the window as it was. Arrows and
// Return go to the keyboard marking first and reach the selection only when it declines them. The
// selection methods test KeysReachPicture themselves, so they may also be called directly.
constexpr int kNudge = 1;
constexpr int kShiftNudge = 10;
constexpr int kShiftCursor = 8; // the keyboard's cross-hair, with Shift

} // namespace

SelectionKeys::SelectionKeys(Selection& selection, Gestures& gestures, SelectionHost& host)
    : sel_(selection), gestures_(gestures), host_(host), s_(selection.Fields())
{
}

void SelectionKeys::createKeys(QWidget* window, KeyboardMarking* marking)
{
    // False without a marking object or with a dialog or menu in front; the key then falls through
    // to the selection method.
    auto taken = [marking](auto f) { return marking && KeysReachPicture() && f(*marking); };
    // Each key is a step of the window, as the mouse's events are.
    auto key = [this, window](QKeySequence seq, auto slot) {
        // The window owns the shortcut, but the slot captures this object, which must live as long
        // as the shortcut can fire.
        auto* s = new QShortcut(seq, window);
        s->setContext(Qt::WindowShortcut);
        QObject::connect(s, &QShortcut::activated, window, [this, slot] { host_.AllOrNothing(slot); });
    };
    struct Arrow {
        Qt::Key key;
        int dx, dy;
    };
    for (const Arrow a : {Arrow{Qt::Key_Left, -1, 0}, Arrow{Qt::Key_Right, 1, 0}, Arrow{Qt::Key_Up, 0, -1},
                          Arrow{Qt::Key_Down, 0, 1}}) {
        key(QKeySequence(a.key), [this, a, taken] {
            if (!taken([a](KeyboardMarking& m) { return m.Arrow(a.dx, a.dy); }))
                NudgeSelection(a.dx * kNudge, a.dy * kNudge);
        });
        // Shift+Left asks the marking for Arrow(-8, 0) and, if that is declined, nudges the piece
        // by (-10, 0).
        key(QKeySequence(Qt::SHIFT | a.key), [this, a, taken] {
            if (!taken([a](KeyboardMarking& m) { return m.Arrow(a.dx * kShiftCursor, a.dy * kShiftCursor); }))
                NudgeSelection(a.dx * kShiftNudge, a.dy * kShiftNudge);
        });
    }
    if (marking)
        marking->WatchSpace(window, host_);
    // Qt reports the main Return key and the keypad's Enter as different keys.
    for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Enter})
        key(QKeySequence(k), [this, taken] {
            if (!taken([](KeyboardMarking& m) { return m.Finish(); }))
                DropByKey();
        });
    // Escape is not consumed by the marking: EscapeKey runs after it in either case.
    key(QKeySequence(Qt::Key_Escape), [this, marking] {
        if (marking)
            marking->Escape();
        EscapeKey();
    });
    key(QKeySequence(Qt::Key_Delete), [this] { DeleteSelection(); });
}

bool KeysReachPicture()
{
    return QApplication::activeModalWidget() == nullptr && QApplication::activePopupWidget() == nullptr;
}

void SelectionKeys::NudgeSelection(int dx, int dy)
{
    // While the mouse holds the piece, it is the mouse that moves it.
    if (!KeysReachPicture() || gestures_.Held() || sel_.PressHere() == PressOutcome::Nothing)
        return;
    if (s_.Lifted == 0) {
        // A marked rectangle moves as a grab would move it: cut out first.
        if (s_.Marked == 0)
            return;
        host_.BeginDraw();
        sel_.LiftSelection();
    }
    // The sum is formed in int and held to the 16-bit range of the fields: X1 = 32765 nudged by 10
    // gives 32767 instead of wrapping to a negative position.
    const int limit = std::numeric_limits<std::int16_t>::max();
    const int x = std::clamp(int(s_.X1) + dx, -limit - 1, limit);
    const int y = std::clamp(int(s_.Y1) + dy, -limit - 1, limit);
    host_.BeginDraw();
    gestures_.DragPieceTo(x, y);
    sel_.UpdatePointer();
    // A piece that still floats keeps its change open, so Escape can still undo the lift and the
    // nudges together.
    host_.SettleChange();
}

void SelectionKeys::DropByKey()
{
    // A rectangle that is only marked was never cut out, so there is nothing to lay down.
    if (!KeysReachPicture() || sel_.PressHere() == PressOutcome::Nothing || gestures_.MarkingHeld() ||
        s_.Lifted == 0)
        return;
    gestures_.EndHeldGesture();
    // As a press outside the piece and its release.
    host_.BeginDraw();
    gestures_.DropAndSwitchOff();
    host_.EndDraw();
    host_.SettleChange();
}

void SelectionKeys::EscapeKey()
{
    if (!KeysReachPicture())
        return;
    // The innermost action goes first: a marking in progress, then an open change, then a
    // rectangle that is merely marked.
    if (gestures_.MarkingHeld()) {
        gestures_.CancelMarking();
        return;
    }
    if (host_.ChangeOpen()) {
        host_.Undo(); // the piece goes back where it came from
        return;
    }
    if (s_.Marked != 0 && !gestures_.Held())
        sel_.DiscardSelection();
}

void SelectionKeys::DeleteSelection()
{
    if (!KeysReachPicture() || sel_.PressHere() == PressOutcome::Nothing || gestures_.MarkingHeld())
        return;
    gestures_.EndHeldGesture();
    if (s_.Lifted == 0 && s_.Marked == 0)
        return;
    host_.BeginDraw();
    // A marked rectangle is cut out first, as a grab would.
    if (s_.Lifted == 0)
        sel_.LiftSelection();
    // Discarding does not stamp the piece back, so the place it was cut from stays empty.
    sel_.DiscardSelection();
    host_.EndDraw();
    // CloseChange, as SettleChange waits for a piece to be laid down and this one is gone.
    host_.CloseChange();
}
