// SPDX-License-Identifier: MIT
#pragma once
// The device of a panel: each panel's kept image is one device for the
// panel's whole life, the destination and source of its block transfers.

#include "toolkit/internal/private.h"

#include "toolkit/color.h"
#include "toolkit/gdi.h"

namespace tk {

class KeptImage;

HDC RegisterPanelDevice(KeptImage* image, Color back, Color fore);
void ReleasePanelDevice(HDC dc);
void SetPanelDeviceColors(HDC dc, Color back, Color fore);

} // namespace tk
