// SPDX-License-Identifier: MIT
#pragma once
// A panel's pixels as the tests read them.

#include "support/images.h"
#include "toolkit/picturebox.h"

namespace testsupport {

// The panel's kept image.
inline QImage Kept(const tk::PictureBox& p)
{
    return p.Image().image();
}
inline tk::Color PanelColor(const tk::PictureBox& p, int x, int y)
{
    return ColorAt(Kept(p), x, y);
}

} // namespace testsupport
