// SPDX-License-Identifier: MIT
// The mask technique's transparent draw, used wherever a cut-out goes onto
// a panel.
#include "editor/form1.h"

#include "toolkit/gdi.h"

using namespace tk;

void Form1::DrawTransparent(PictureBox* dest, int x, int y, int w, int h, PictureBox* mask, PictureBox* image)
{
    // The mask's black clears the destination where the image is opaque;
    // the image, black where it is transparent, then XORs in only there.
    BitBlt(dest->hDC(), x, y, w, h, mask->hDC(), 0, 0, SRCAND);
    BitBlt(dest->hDC(), x, y, w, h, image->hDC(), 0, 0, SRCINVERT);
}
