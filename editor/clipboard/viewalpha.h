// SPDX-License-Identifier: MIT
#pragma once
// Which pixels of the view are transparent, for the copy with alpha.

#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"

#include <QImage>

#include <cstdint>

struct PanelSet;

// What the view's alpha is made from, taken from the panels at one moment.
// The pictures share their tiles with the panels, so taking them costs
// nothing, and later edits do not change them.
struct ViewAlphaSources {
    tk::StdPicture scaleMask;    // the selection's mask
    tk::StdPicture scaleImage;   // the selection's cut-out
    std::uint32_t back = 0;      // the view's background, stored form
    tk::StdPicture pictureMask;  // the whole picture's mask
    tk::StdPicture pictureImage; // the whole picture's cut-out
    tk::StdPicture source;       // the picture as it was read
    ModBitmap::KeyRule rule;

    // The panels as they are now, under `rule`.
    static ViewAlphaSources Take(const PanelSet& panels, const ModBitmap::KeyRule& rule);
};

// The view with alpha for "Kopieren": transparent where it shows the
// picture's white, or the selection's transparent pixels. Under any other
// rule than exact white, the whole picture's own mask says where it is
// transparent (its key need not be white, and white may stay), and soft
// edges get their 8-bit alpha.
QImage ViewWithAlpha(const QImage& view, const ViewAlphaSources& sources);
QImage ViewWithAlpha(const QImage& view, const PanelSet& panels,
                     const ModBitmap::KeyRule& rule = ModBitmap::KeyRule());
