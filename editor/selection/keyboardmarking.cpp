// SPDX-License-Identifier: MIT
#include "editor/selection/keyboardmarking.h"

#include "editor/panels/panelset.h"
#include "editor/selection/crosshair.h"
#include "editor/selection/gestures.h"
#include "editor/selection/selection.h"
#include "editor/selection/selectionhost.h"
#include "toolkit/panel.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

KeyboardMarking::KeyboardMarking(const PanelSet& panels, Selection& selection, Gestures& gestures)
    : p_(panels), sel_(selection), gestures_(gestures)
{
}

bool KeyboardMarking::Applies() const
{
    const SelectionState& s = sel_.State();
    if (marking_)
        return gestures_.MarkingHeld();
    return s.Tool == kMarkTool && s.Marked == 0 && s.Lifted == 0 && !gestures_.Held() &&
           p_.Picture1->Width() > 0 && p_.Picture1->Height() > 0;
}

bool KeyboardMarking::Arrow(int dx, int dy)
{
    if (!Applies()) {
        Hide();
        return false;
    }
    if (!shown_)
        at_ = gestures_.PastePoint();
    // Both corners of a marking belong to it, so the cursor may stand just
    // past the last column and row to take them in.
    at_.setX(std::clamp(at_.x() + dx, 0, p_.Picture1->Width()));
    at_.setY(std::clamp(at_.y() + dy, 0, p_.Picture1->Height()));
    // As the mouse moving there: with a marking under way it stretches, else
    // the pointer tells what a press would do.
    gestures_.OneButtonGate_MouseMove(marking_ ? tk::kLeftButton : 0, 0, float(at_.x()), float(at_.y()));
    Show();
    return true;
}

void KeyboardMarking::WatchSpace(QWidget* window, SelectionHost& host)
{
    host_ = &host;
    window->installEventFilter(this);
}

bool KeyboardMarking::WantsSpace() const
{
    return shown_ && !marking_ && Applies();
}

bool KeyboardMarking::eventFilter(QObject* /*watched*/, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier || !WantsSpace())
        return false;
    // Taken before any shortcut sees it: the key comes as a key press.
    event->accept();
    if (event->type() == QEvent::KeyPress)
        host_->AllOrNothing([this] { Start(); });
    return true;
}

bool KeyboardMarking::Start()
{
    if (marking_ || !Applies() || !shown_ || sel_.PressHere() != PressOutcome::StartMarking)
        return false;
    gestures_.OneButtonGate_MouseDown(tk::kLeftButton, 0, float(at_.x()), float(at_.y()));
    marking_ = gestures_.MarkingHeld();
    from_ = at_;
    Show();
    return true;
}

bool KeyboardMarking::Finish()
{
    if (!marking_)
        return false;
    marking_ = false;
    if (gestures_.MarkingHeld())
        gestures_.OneButtonGate_MouseUp(tk::kLeftButton, 0, float(at_.x()), float(at_.y()));
    Hide();
    return true;
}

void KeyboardMarking::Escape()
{
    marking_ = false;
    Hide();
}

void KeyboardMarking::Show()
{
    if (!cross_)
        cross_ = new CrossHair(*p_.Picture1);
    cross_->ShowAt(at_, marking_ ? &from_ : nullptr);
    shown_ = true;
}

void KeyboardMarking::Hide()
{
    if (cross_)
        cross_->hide();
    shown_ = false;
}
