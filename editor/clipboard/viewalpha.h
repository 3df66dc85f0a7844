// SPDX-License-Identifier: MIT
#pragma once
// Which pixels of the view are transparent, for the copy with alpha.

#include "maskbuild/keyrule.h"

#include <QImage>

struct PanelSet;

// The view with alpha for "Kopieren": transparent where it shows the
// picture's white, or the selection's transparent pixels. Under any other
// rule than exact white, the whole picture's own mask says where it is
// transparent (its key need not be white, and white may stay), and soft
// edges get their 8-bit alpha.
QImage ViewWithAlpha(const QImage& view, const PanelSet& panels,
                     const ModBitmap::KeyRule& rule = ModBitmap::KeyRule());
