// SPDX-License-Identifier: MIT
#pragma once
// What the selection asks of the window it works in: the view's update,
// the kept-drawing bracket, and the change that undo keeps.

#include <cstdint>
#include <functional>

// What PicUpdate does; any other value acts as kShowPicture.
enum PicUpdateMode : std::int16_t {
    kShowPicture = 0,   // the whole working picture in the view
    kShowSelection = 1, // the floating selection in the view
    kDropSelection = 2, // stamp the selection into the picture; the view stays empty
};

class SelectionHost {
public:
    virtual void PicUpdate(std::int16_t mode) = 0;
    // Repaints the thumbnail from Picture1's background picture.
    virtual void PaintIcon() = 0;
    // The panels keep their drawing from BeginDraw to EndDraw.
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;
    // To be called before a piece is cut out: the window as it is now is
    // where "Rückgängig" returns.
    virtual void BeginChange() = 0;
    // After a command or a press: ends the change under way once its piece
    // has been laid down.
    virtual void SettleChange() = 0;
    // Ends the change under way now: its piece is gone.
    virtual void CloseChange() = 0;
    // A change is under way (a piece floats since a lift or a paste).
    virtual bool ChangeOpen() const = 0;
    // "Rückgängig".
    virtual void Undo() = 0;
    // Runs one step of the window (a key, as a press or a move would) whole
    // or not at all: when it fails, the window is as before it and the user
    // is told. Returns whether it was done.
    virtual bool AllOrNothing(const std::function<void()>& step) = 0;
    // The tool in force, for the menu's tick.
    virtual void ToolShown(std::int16_t tool) = 0;

protected:
    ~SelectionHost() = default;
};
