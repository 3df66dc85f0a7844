// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

// The values of SelectionState::Tool.
enum ToolValue : std::int16_t {
    kNoTool = 0,
    kMarkTool = 1,
};

// The window's tool and selection fields. All 16-bit; flags hold -1 for true
// and 0 for false, except FrameShown, which holds 1 or 0.
struct SelectionState {
    std::int16_t Tool = 0;     // 0 no tool, 1 the mark tool
    std::int16_t Lifted = 0;   // cut out of image and mask, floating
    std::int16_t Marked = 0;   // copied into the floating panels, still in place
    std::int16_t Dragging = 0; // mouse-down to mouse-up of a drag
    std::int16_t DownX = 0, DownY = 0;
    std::int16_t MouseX = 0, MouseY = 0;
    std::int16_t SelW = 0, SelH = 0;
    std::int16_t X1 = 0, Y1 = 0; // where marking started; top-left once floating
    std::int16_t X2 = 0, Y2 = 0;
    std::int16_t GrabLeft = 0, GrabTop = 0;
    std::int16_t GrabRight = 0, GrabBottom = 0;
    std::int16_t FrameShown = 0; // 1 once a marking began or a drag ended
};
