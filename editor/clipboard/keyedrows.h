// SPDX-License-Identifier: MIT
#pragma once
// A pasted piece split into its cut-out image and mask row by row, as the
// loader hands the rows on: the split costs one pass over rows that have
// just been decoded, beside the decoding. Where the decoded picture is not
// kept, the image is made in its memory once it is whole instead, so that
// the paste writes two pictures' worth of fresh memory, not three.

#include "toolkit/keyalpha.h"

#include <QImage>

#include <cstdint>
#include <vector>

class KeyedRows {
public:
    enum class Image { OwnMemory, InPicture };
    explicit KeyedRows(Image image) : where_(image) {}

    // For the loader: the picture's sides (allocating the rasters;
    // std::bad_alloc when memory cannot hold them), then each of its rows in
    // ARGB32, not premultiplied.
    void Sides(int width, int height);
    void Row(int y, const std::uint32_t* argb, int width);

    // What tk::KeyedFromAlpha gives for `picture` (ARGB32, not
    // premultiplied, whose rows came), once every row of it has come, in
    // order; else nothing (a null image). InPicture makes the image in
    // `picture`'s memory, leaving it null; else it is left as it is.
    tk::KeyedPicture Take(QImage& picture);

private:
    Image where_;
    tk::KeyedPicture piece_;
    std::vector<std::uint32_t> row_; // InPicture: one row of the image, thrown away
    int width_ = 0, height_ = 0;
    int rows_ = 0;      // rows 0 .. rows_ - 1 have come
    bool lost_ = false; // a row out of order or of another width
};
