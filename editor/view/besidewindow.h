// SPDX-License-Identifier: MIT
#pragma once
// Where a tool window goes: beside the main window on its screen, never
// over it where there is room.

class QWidget;

// Moves `tool` to the right of `main`, else to its left, below or above;
// with no room anywhere, against the screen's right edge.
void PlaceBeside(QWidget& tool, const QWidget& main, int gap);
