// SPDX-License-Identifier: MIT
#include "support/panels.h"

#include "toolkit/picturebox.h"

namespace testsupport {

QImage Kept(const tk::PictureBox& p)
{
    return p.Image().image();
}

tk::Color PanelColor(const tk::PictureBox& p, int x, int y)
{
    return ColorAt(Kept(p), x, y);
}

} // namespace testsupport
