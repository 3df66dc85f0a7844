// SPDX-License-Identifier: MIT
#pragma once
// The panels and labels as the window was designed: names, places, sizes,
// colours and kept drawing, in twips converted to pixels.

#include <QSize>

#include <utility>
#include <vector>

class QLabel;
class QWidget;
struct PanelSet;

inline constexpr int kTwipsPerPixel = 15;

// The designed client area, in pixels.
QSize DesignedClientSize();

// The labels naming the panels, in `client`, at the largest font size at
// which every caption fits its designed width.
void CreateLabels(QWidget* client);
// Every panel at its designed place in `client`, bottom to top, so that
// the working picture stays above everything else.
void CreatePanels(QWidget* client, PanelSet& panels);
// The visible panels with their labels, in the order the side-by-side
// grid shows them.
std::vector<std::pair<QWidget*, QLabel*>> LabelledPanels(QWidget* client, const PanelSet& panels);
