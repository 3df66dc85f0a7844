// SPDX-License-Identifier: MIT
#pragma once
// One raster operation as the step-by-step window keeps it: what it did,
// and every panel as it was right after it. The pictures share their tiles
// with the panels and with each other, so a row costs a counter a panel
// plus the tiles that changed since.

#include "toolkit/color.h"
#include "toolkit/picture.h"
#include "toolkit/transferlog.h"

#include <QPoint>
#include <QRect>

#include <cstdint>
#include <vector>

// A panel's state: background picture, kept image, size.
struct PanelShot {
    tk::StdPicture picture;
    tk::StdPicture image;
    int w = 0;
    int h = 0;
};

// By panel index (StepPanels order).
using PanelShots = std::vector<PanelShot>;

struct StepRow {
    tk::TransferKind kind = tk::TransferKind::Block;
    int dest = -1;   // panel index; -1 for a memory bitmap
    int source = -1; // panel index; -1 for a memory bitmap or none
    QRect rect;
    QPoint from;
    std::uint32_t rop = 0;
    tk::Color color = 0;
    PanelShot destBefore;
    PanelShots after;
};
