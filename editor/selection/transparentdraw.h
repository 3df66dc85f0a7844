// SPDX-License-Identifier: MIT
#pragma once
// The mask technique's transparent draw, used wherever a cut-out goes onto
// a panel.

namespace tk {
class Panel;
}

// Draws the w x h block of a cut-out at (x, y) of dest, transparently: AND
// with its mask, then XOR with its image.
void DrawTransparent(tk::Panel* dest, int x, int y, int w, int h, tk::Panel* mask, tk::Panel* image);
