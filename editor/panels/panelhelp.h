// SPDX-License-Identifier: MIT
#pragma once
// What each panel holds, told to learners: a tooltip, and an accessible
// name and description, so that a screen reader names the panels instead
// of passing over unnamed fillers.

struct PanelSet;

void DescribePanels(const PanelSet& w);
