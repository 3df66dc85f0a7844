// SPDX-License-Identifier: MIT
// The one-button gate in front of Picture1's mouse handlers, and the end of
// a gesture whose release went elsewhere.
#include "editor/form1.h"

#include <utility>

// One gesture is one button, from its press to its release. A press while
// another button is held, its release, and held moves or releases that no
// press on Picture1 began (the click that closed a dialog over the panel)
// never reach the handlers.
void Form1::OneButtonGate_MouseDown(int Button, int Shift, float X, float Y)
{
    // The gesture's button is up, or pressed anew: its release went elsewhere.
    if (gestureButton_ != 0 && (Button == gestureButton_ || (Picture1->HeldButtons() & gestureButton_) == 0))
        EndHeldGesture();
    if (gestureButton_ != 0)
        return;
    gestureButton_ = Button;
    beforePress_ = s_;
    Picture1_MouseDown(Button, Shift, X, Y);
    beforePress_.reset();
    SettleHistory(); // a press outside the piece laid it down
}

void Form1::OneButtonGate_MouseMove(int Button, int Shift, float X, float Y)
{
    if (X >= 0 && Y >= 0 && X < Picture1->ScaleWidth() && Y < Picture1->ScaleHeight())
        pasteAt_ = QPoint(int(X), int(Y));
    // The gesture's button is up: its release went elsewhere (a grab lost
    // to another window).
    if (gestureButton_ != 0 && (Button & gestureButton_) == 0)
        EndHeldGesture();
    if (gestureButton_ == 0 && Button != 0)
        return;
    Picture1_MouseMove(Button, Shift, X, Y);
}

void Form1::OneButtonGate_MouseUp(int Button, int Shift, float X, float Y)
{
    if (Button != gestureButton_)
        return;
    gestureButton_ = 0;
    Picture1_MouseUp(Button, Shift, X, Y);
}

void Form1::EndHeldGesture()
{
    if (gestureButton_ == 0)
        return;
    const int held = std::exchange(gestureButton_, 0);
    Picture1_MouseUp(held, 0, s_.MouseX, s_.MouseY);
}
