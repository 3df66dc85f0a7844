// SPDX-License-Identifier: MIT
#pragma once
// The mask technique's three rasters from one picture in one pass over its
// tiles: each source tile is read once and gives its mask, inverse and
// cut-out tiles together, where a colour-to-mono transfer, its expansions
// and a copy ANDed with the inverse would each walk the whole picture.
//
// A tile with no key pixel, or with nothing but key pixels, costs no pixels
// at all: its mask and inverse are shared one-colour tiles, and its cut-out
// is the source tile itself (shared) or one colour. The inverse is written
// in the same pass rather than left as a NOT of the mask to be worked out
// when read: its words cost a fraction of the pass, where working it out
// later costs a second walk over the mask and a recipe a tile.

#include "toolkit/picture.h"

#include <cstdint>

namespace tk {

// The stored words the split writes (colour in the low 24 bits, 0xFF
// above). A pixel is key when its colour bits equal key's.
struct SplitWords {
    std::uint32_t key = 0;
    std::uint32_t maskKey = 0, maskOther = 0;
    std::uint32_t inverseKey = 0, inverseOther = 0;
};

enum class SplitOutcome {
    Done,
    NoMemory,     // nothing was made
    Unsplittable, // the source is not stored in the grid a new raster gets
};

struct SplitRasters {
    // mask: maskKey at key pixels, maskOther elsewhere; inverse: inverseKey
    // and inverseOther; image: the source word ANDed with the inverse's.
    StdPicture mask, inverse, image;
};

// All three or none. On entry `out` may hold the rasters a split made
// before: their tiles are written over in place where nothing else holds
// them, so that a repeated split takes no fresh memory. `out` lets go of
// them whatever the outcome, and holds the new rasters only when it is
// Done.
SplitOutcome SplitByKey(const StdPicture& source, const SplitWords& words, SplitRasters& out);

} // namespace tk
