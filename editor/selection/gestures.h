// SPDX-License-Identifier: MIT
#pragma once
// The mouse and the tool on Picture1: the one-button gate in front of the
// mouse handlers, marking, lifting, dragging and dropping, "Markieren" and
// "Alles Markieren".

#include "editor/selection/selectionstate.h"

#include <QPoint>

#include <cstdint>
#include <optional>

class Selection;
class SelectionHost;
struct PanelSet;

class Gestures {
public:
    Gestures(const PanelSet& panels, Selection& selection, SelectionHost& host);

    // What Picture1 reports, narrowed to one button per gesture.
    void OneButtonGate_MouseDown(int Button, int Shift, float X, float Y);
    void OneButtonGate_MouseMove(int Button, int Shift, float X, float Y);
    void OneButtonGate_MouseUp(int Button, int Shift, float X, float Y);

    // The keyboard reaches the menu while a button is held on Picture1. A
    // command that changes Picture1 ("Öffnen", "Markieren", "Alles
    // Markieren") ends that gesture first, as its release would; the
    // release itself is then ignored when it comes. "Kopieren" changes no
    // panel and lets the gesture go on.
    void EndHeldGesture();
    // A button's gesture is under way on Picture1.
    bool Held() const { return gestureButton_ != 0; }
    // A marking's button is held: the keys wait for its release, Esc ends it.
    bool MarkingHeld() const;
    // Ends a marking under way with nothing marked.
    void CancelMarking();
    // The selection fields as they were when the press being handled came:
    // where "Rückgängig" returns after a lift in the middle of a press.
    const std::optional<SelectionState>& BeforePress() const { return beforePress_; }
    // Where a paste puts the piece: the last mouse position over Picture1.
    QPoint PastePoint() const { return pasteAt_; }

    void SetTool(std::int16_t tool);
    void SelectAll();

    void Picture1_MouseDown(int Button, int Shift, float X, float Y);
    void Picture1_MouseMove(int Button, int Shift, float X, float Y);
    void Picture1_MouseUp(int Button, int Shift, float X, float Y);
    // A press outside the selection: lays it down and switches the tool off.
    void DropAndSwitchOff();
    // Moves the floating piece's top-left corner to (x, y) as a drag there
    // would, inside the drawing bracket the caller opened.
    void DragPieceTo(int x, int y);

private:
    const PanelSet& p_;
    Selection& sel_;
    SelectionHost& host_;
    SelectionState& s_;     // the selection's fields, which the gestures drive
    int gestureButton_ = 0; // the button whose press began the gesture, or 0
    std::optional<SelectionState> beforePress_;
    QPoint pasteAt_;
};
