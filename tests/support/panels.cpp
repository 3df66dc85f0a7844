// SPDX-License-Identifier: MIT
#include "support/panels.h"

#include "toolkit/panel.h"

namespace testsupport {

QImage Kept(const tk::Panel& p)
{
    return p.Image().image();
}

tk::Color PanelColor(const tk::Panel& p, int x, int y)
{
    return ColorAt(Kept(p), x, y);
}

} // namespace testsupport
