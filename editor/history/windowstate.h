// SPDX-License-Identifier: MIT
#pragma once
// One moment of the window as undo and redo put it back: every panel's
// background picture, kept image, size and background colour, and the
// selection fields.
//
// Panels are held as pictures, which share their tiles with the panels and
// with one another, so a state costs only the tiles that changed after it
// was taken.

#include "editor/selection/selectionstate.h"
#include "maskbuild/keyrule.h"
#include "toolkit/color.h"
#include "toolkit/picture.h"
#include "toolkit/picturetiles.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk {
enum class MousePointer;
}

struct PanelState {
    tk::StdPicture picture; // the background picture; empty when none is set
    tk::StdPicture image;   // what the panel keeps; empty while a side is 0
    int width = 0;
    int height = 0;
    tk::Color back = 0;
};

class WindowState {
public:
    std::vector<PanelState> panels; // in the window's order of edited panels
    SelectionState selection;
    tk::MousePointer pointer{}; // the default pointer
    ModBitmap::KeyRule key;     // the rule the picture was read with

    // Takes the other state's tile wherever a tile holds the same pixels as
    // the other state's tile at that place, in every panel that holds it.
    // Returns, per panel, how many tiles differ (1 for a panel that changed
    // size or background colour). Told from how the tiles were made
    // (TileCompare::HowMade), a tile may count as different that holds the
    // same pixels.
    std::vector<std::size_t> ShareEqualTiles(const WindowState& other, tk::TileSharing& sharing,
                                             tk::TileCompare how = tk::TileCompare::Pixels);
    // Whether panel p holds the same pixels, size and colour in both.
    bool SamePanel(std::size_t p, const WindowState& other, tk::TileSharing& sharing) const;

    // Bytes of the distinct tiles this state holds that `other` does not
    // hold at the same place (all of them, with an empty state).
    std::uint64_t BytesBeyond(const WindowState& other) const;

private:
    std::vector<tk::StdPicture> Pictures() const;
};
