// SPDX-License-Identifier: MIT
#pragma once
// The marked rectangle and the floating piece on Picture1: their fields,
// their dotted frame, the copy into the floating panels, the cut-out, the
// stamp back into the picture, and what a press on Picture1 would do.

#include "editor/selection/selectionstate.h"

#include <cstdint>

class QImage;
class SelectionHost;
struct PanelSet;

// What a press of the mark button on Picture1 does now, read from the
// fields and the pointer the last move left.
enum class PressOutcome {
    Nothing,          // no mark tool: the press only opens the drawing bracket
    DropAndSwitchOff, // a frame shows and the pointer is not on the piece
    Grab,             // the pointer is on a marked or floating piece
    StartMarking,
};

class Selection {
public:
    Selection(const PanelSet& panels, SelectionHost& host) : p_(panels), host_(host) {}

    const SelectionState& State() const { return s_; }
    SelectionState& Fields() { return s_; }

    // The one answer to "what will a press here do", for the mouse, the
    // keys and the panels' help alike.
    PressOutcome PressHere() const;
    // Help may pop up over Picture1 only while a press there would do
    // nothing and nothing floats: it would hide what the user drags.
    bool HelpMayCoverPicture() const;

    // The selection frame, box outline from (X1, Y1) to (X2, Y2), in the
    // current drawing mode; InvertFrame draws it dotted and inverted.
    void DrawFrame();
    void InvertFrame();
    // Removes the frame and ends the selection's marked or floating state.
    void EraseFrame();
    // Lays the floating piece into the image and the mask where it is.
    void StampSelection();
    // Copies the rectangle (X1, Y1)-(X2, Y2) into the floating panels and
    // shows it in the view.
    void ExtractSelection();
    // Cuts the marked rectangle out of the image and the mask and rebuilds
    // the background composite.
    void LiftSelection();
    // Four-way pointer where a press would grab the selection, else the
    // crosshair.
    void UpdatePointer();
    // Ends the selection without laying it down: no frame, no piece, the
    // whole picture in the view.
    void DiscardSelection();
    // Floats `image` and `mask` (same size) as a new piece at (x, y),
    // framed, drawn as after a drag. The caller has chosen the mark tool.
    // Raises what the panels raise, with the drawing bracket closed again.
    void FloatPiece(const QImage& image, const QImage& mask, int x, int y);
    // A marked or floating piece carried into a newly opened picture
    // floats there; true when there was one. Draws it onto Picture1.
    bool CarryIntoNewPicture();
    // The tool in force: the field, and the menu's tick.
    void ShowTool(std::int16_t tool);
    // Puts back the fields of a state undo kept; the mouse's own fields stay
    // with the mouse.
    void Restore(const SelectionState& kept);

private:
    const PanelSet& p_;
    SelectionHost& host_;
    SelectionState s_;
};
