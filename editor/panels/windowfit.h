// SPDX-License-Identifier: MIT
#pragma once
// A window that fits the screen it starts on: the designed size where that
// fits the available area (what the desktop's panels leave), else as much
// of it as fits; its panels then scroll.

class QWidget;

// Room kept for the window manager's frame, which a window does not know
// before it is shown: a title bar above, borders around.
inline constexpr int kFrameAllowanceW = 16;
inline constexpr int kFrameAllowanceH = 48;

// Shrinks `window` (not yet shown) to fit the available area of its screen.
void FitWindowToScreen(QWidget& window);
