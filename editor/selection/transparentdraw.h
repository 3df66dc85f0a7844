// SPDX-License-Identifier: MIT
#pragma once
// The mask technique's transparent draw, used wherever a cut-out goes onto
// a panel.

namespace tk {
class PictureBox;
}

// Draws the w x h block of a cut-out at (x, y) of dest, transparently: AND
// with its mask, then XOR with its image.
void DrawTransparent(tk::PictureBox* dest, int x, int y, int w, int h, tk::PictureBox* mask,
                     tk::PictureBox* image);
