// SPDX-License-Identifier: MIT
#pragma once
// Which pixels of the view are transparent, for the copy with alpha.

#include <QImage>

struct PanelSet;

// The view with alpha for "Kopieren": transparent where it shows the
// picture's white, or the selection's transparent pixels.
QImage ViewWithAlpha(const QImage& view, const PanelSet& panels);
