// SPDX-License-Identifier: MIT
#pragma once
// The mask builder's three panels under a key rule. A rule that keys on
// one colour alone goes through the mask builder itself (and the rows made
// while the picture was read, when there are any), so that such a rule
// gives exactly the panels it always gave; any other rule through the
// keyed rasters.

#include "maskbuild/keyedrasters.h"
#include "maskbuild/keyrule.h"

struct PanelSet;
namespace ModBitmap {
class MaskRows;
}

// Fills p.PicMask, p.PicDummy (the inverse) and p.PicImage from p.PicDatei.
// `rows`: made while the picture was read, with the rule's key; may be
// null. False when memory ran short for the keyed rasters: the panels are
// then as the mask builder left them from the key alone.
//
// `buffers`, while a live change of the rule re-keys again and again: the
// rasters the panels show and those they showed before, which the next
// re-key writes in place (when nothing else shares them) instead of
// faulting in three fresh full-size images. Clear it when the change ends.
struct KeyedBuffers {
    ModBitmap::KeyedRasters shown, spare;
};
bool MakeKeyedPanels(const PanelSet& p, const ModBitmap::KeyRule& rule, ModBitmap::MaskRows* rows,
                     KeyedBuffers* buffers = nullptr);
