// SPDX-License-Identifier: MIT
#pragma once
// A pasted piece split into its cut-out image and mask row by row, as the
// loader hands the rows on: the split costs one pass over rows that have
// just been decoded, beside the decoding, and none after it.

#include "toolkit/keyalpha.h"

#include <cstdint>

class KeyedRows {
public:
    // For the loader: the picture's sides (allocating the two rasters;
    // std::bad_alloc when memory cannot hold them), then each of its rows
    // in ARGB32, not premultiplied.
    void Sides(int width, int height);
    void Row(int y, const std::uint32_t* argb, int width);

    // What tk::KeyedFromAlpha gives for the picture whose rows came, once
    // every row of it has come, in order; else nothing (a null image).
    tk::KeyedPicture Take();

private:
    tk::KeyedPicture piece_;
    int width_ = 0, height_ = 0;
    int rows_ = 0;      // rows 0 .. rows_ - 1 have come
    bool lost_ = false; // a row out of order or of another width
};
