// SPDX-License-Identifier: MIT
#pragma once
// The mask technique's three rasters from one picture in one pass over its
// tiles: each source tile is read once and gives its mask, inverse and
// cut-out tiles together, where a colour-to-mono transfer, its expansions
// and a copy ANDed with the inverse would each walk the whole picture.
//
// A tile with no key pixel, or with nothing but key pixels, costs no pixels
// at all: its mask and inverse are shared one-colour tiles, and its cut-out
// is the source tile itself (shared) or one colour. With the inverse taken
// as the NOT of the mask, the inverse's other tiles are left to be worked
// out when something reads them.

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

// The inverse as the mask's complement in its colour bits, made only where
// read; or written in the pass like the others. NotOfMask needs inverse
// words that are the complements of the mask words.
enum class InverseMade { NotOfMask, InThePass };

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

// All three or none: when the outcome is not Done, `out` is left alone.
SplitOutcome SplitByKey(const StdPicture& source, const SplitWords& words, InverseMade inverse, SplitRasters& out);

} // namespace tk
