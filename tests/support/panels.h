// SPDX-License-Identifier: MIT
#pragma once
// A panel's pixels as the tests read them. The panel is only named here, so
// that a test reading pixels does not depend on the panel's whole class.

#include "support/images.h"

namespace tk {
class Panel;
}

namespace testsupport {

// The panel's kept image.
QImage Kept(const tk::Panel& p);
tk::Color PanelColor(const tk::Panel& p, int x, int y);

} // namespace testsupport
