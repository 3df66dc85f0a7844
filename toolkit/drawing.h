// SPDX-License-Identifier: MIT
#pragma once
// How a panel's graphics methods draw.

namespace tk {

// Invert turns every pixel the figure touches into its inverse, so the same
// figure drawn twice restores the pixels; CopyPen draws in the pen colour.
enum class DrawMode { Invert = 6, CopyPen = 13 };
enum class DrawStyle { Solid = 0, Dot = 2 };
enum class BoxFill { Outline, Filled };

} // namespace tk
