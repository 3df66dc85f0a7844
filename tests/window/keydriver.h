// SPDX-License-Identifier: MIT
#pragma once
// Real key events for the window, and the comparisons that the undo and
// keyboard tests share.
//
// Keys go through QTest, so the window's shortcuts see them exactly as they
// see the keyboard's; the window must be shown and active for that.

#include "editor/form1.h"
#include "gesturedriver.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace keytest {

// Shows the window and gives it the keyboard.
testing::AssertionResult Activate(QWidget& w);
// One press and release of a key, with modifiers, on the window.
void Key(QWidget& w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);
inline void Undo(QWidget& w)
{
    Key(w, Qt::Key_Z, Qt::ControlModifier);
}
inline void Redo(QWidget& w)
{
    Key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
}

// Which selection fields a comparison looks at.
enum class Fields {
    // All but the mouse's own (MouseX, MouseY): what undo puts back.
    ButMouse,
    // Also not the press position and the grab distances: what a key and
    // the mouse gesture it stands for must agree on.
    ButGesture,
};

// Every panel (kept image, background picture, size) and the chosen fields
// of the window, against a snapshot taken earlier.
testing::AssertionResult SameWindow(const Form1& w, const gesturetest::Snapshot& expected, Fields fields);

// The pointer as a move to the mouse's last place would set it.
testing::AssertionResult PointerFollowsMouse(const Form1& w);

} // namespace keytest
