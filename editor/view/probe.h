// SPDX-License-Identifier: MIT
#pragma once
// What the loupe says about one pixel: which panel and point, the colours
// of the picture's panels there with what the mask makes of them, and the
// AND and XOR that made the working pixel.

#include "toolkit/color.h"

#include <QPoint>
#include <QString>

#include "editor/panels/panelset.h"
#include "editor/selection/selectionstate.h"

namespace ModBitmap {
struct KeyCounts;
}
namespace tk {
class Panel;
}

// What the probe reads: the window's panels and its selection fields.
struct ProbeSource : PanelSet {
    ProbeSource(const PanelSet& panels, const SelectionState& selection) : PanelSet(panels), state_(&selection) {}
    const SelectionState& State() const { return *state_; }

private:
    const SelectionState* state_;
};

// "#RRGGBB".
QString HexColor(tk::Color c);
// Every channel at least 0xF0, and not exactly white.
bool NearWhite(tk::Color c);
// The name a panel is shown with (the thumbnail reads "Thumbnail").
QString PanelCaption(const PanelSet& w, const tk::Panel* panel);

// The probe's lines, one a line, for point p of `panel`.
QString ProbeText(const ProbeSource& w, const tk::Panel* panel, QPoint p);

// "4,812 transparent pixels (37.2 %) · 96 near-white pixels stay opaque".
QString CountsLine(const ModBitmap::KeyCounts& counts);
