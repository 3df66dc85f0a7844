// SPDX-License-Identifier: MIT
#pragma once
// The keyboard on the selection: arrows nudge a floating piece, Return drops
// it, Esc takes back what is under way, Delete discards the piece. Each key
// is another way into what the mouse and the menu do.

#include "editor/selection/selectionstate.h"

class Gestures;
class KeyboardMarking;
class QWidget;
class Selection;
class SelectionHost;
struct PanelSet;

// A dialog or a message in front of the window, or an open menu, has the
// keyboard; nothing it types may change the picture.
bool KeysReachPicture();

class SelectionKeys {
public:
    SelectionKeys(Selection& selection, Gestures& gestures, SelectionHost& host);

    // The keys, as shortcuts of `window`. With `marking`, the arrows,
    // Space, Return and Esc go to it first while it takes them.
    void createKeys(QWidget* window, KeyboardMarking* marking = nullptr);

    void NudgeSelection(int dx, int dy);
    void DropByKey();
    void EscapeKey();
    void DeleteSelection();

private:
    Selection& sel_;
    Gestures& gestures_;
    SelectionHost& host_;
    SelectionState& s_; // the selection's fields
};
