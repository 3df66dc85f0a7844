// SPDX-License-Identifier: MIT
#pragma once
// The background seen from outside the picture: key pixels joined to the
// border through key pixels, 4-neighbour. A sprite's white eyes are key
// pixels too, but walled in by the sprite, so they stay.
//
// Edges follow the key they belong to: an edge pixel goes with the border
// only when a path of edge pixels leads from it to key reached from the
// border. Edges never join key to key, so a pale outline cannot open an
// enclosed eye to the background; an edge band around an eye stays with the
// eye, opaque.

#include "maskbuild/keyclasses.h"

#include <cstdint>

namespace ModBitmap {

struct FloodCounts {
    std::int64_t key = 0;   // EnclosedKey pixels turned into Key
    std::int64_t edges = 0; // EnclosedEdge pixels turned into `edgesBecome`
};

// On a plane whose key pixels are all EnclosedKey and edge pixels all
// EnclosedEdge: those reached from the border become Key, and the edge
// pixels reached from them `edgesBecome`. One sweep down the rows fills
// what it reaches in reading order (most of a background); a scanline fill
// with a stack of seeds, one per run next to a filled span, finishes what
// needs a way up or round a bend. No recursion; the stack holds at most two
// seeds per run of the plane. Raises std::bad_alloc when it cannot grow.
FloodCounts FloodFromBorder(KeyClasses& plane, PixelClass edgesBecome);

} // namespace ModBitmap
