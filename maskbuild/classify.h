// SPDX-License-Identifier: MIT
#pragma once
// Each pixel of a picture under a key rule: key, edge or opaque, and with
// the border rule whether it is reached from the border.

#include "maskbuild/keyclasses.h"
#include "maskbuild/keyedrasters.h"
#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"

#include <cstdint>

namespace ModBitmap {

// One pass over the picture, spread over the toolkit's threads, and with
// Reach::FromBorder a flood from the border after it. Null when memory
// runs short, and for an empty picture.
KeyClasses Classify(const tk::StdPicture& picture, const KeyRule& rule);
// The same into `into`, keeping its memory when it has the picture's size:
// a live re-mask with the border rule allocates nothing. False, and `into`
// null, when memory runs short or the picture is empty.
bool Classify(const tk::StdPicture& picture, const KeyRule& rule, KeyClasses& into);

// The classes of one row of `n` pixels, for rows classified as they are
// decoded: what Classify gives the row under a held rule whose reach is
// Everywhere. The row's counts go into `tally` (TallyCounts gives the
// classes' counts from the tally of every row).
void ClassifyRow(const std::uint32_t* in, PixelClass* out, int n, const KeyRule& heldRule, KeyTally& tally);

} // namespace ModBitmap
