// SPDX-License-Identifier: MIT
#include "editor/selection/transparentdraw.h"

#include "toolkit/gdi.h"
#include "toolkit/panel.h"

using namespace tk;

void DrawTransparent(Panel* dest, int x, int y, int w, int h, Panel* mask, Panel* image)
{
    // The mask's black clears the destination where the image is opaque;
    // the image, black where it is transparent, then XORs in only there.
    BitBlt(dest->hDC(), x, y, w, h, mask->hDC(), 0, 0, SRCAND);
    BitBlt(dest->hDC(), x, y, w, h, image->hDC(), 0, 0, SRCINVERT);
}
