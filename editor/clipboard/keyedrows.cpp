// SPDX-License-Identifier: MIT
#include "editor/clipboard/keyedrows.h"

#include "toolkit/heap.h"

#include <cstdlib>
#include <new>
#include <utility>

// Fresh images take a page fault every 4 KiB as their rows are written,
// which on this thread costs about as much as the decoding: their pages
// are faulted in ahead of the rows.
constexpr tk::Faulting kAhead = tk::Faulting::Ahead;

void KeyedRows::Sides(int width, int height)
{
    piece_ = {tk::AllocatePictureImage(width, height, QImage::Format_RGB32, kAhead),
              tk::AllocatePictureImage(width, height, QImage::Format_RGB32, kAhead)};
    if (piece_.image.isNull() || piece_.mask.isNull()) {
        piece_ = {};
        throw std::bad_alloc();
    }
    width_ = width;
    height_ = height;
    rows_ = 0;
    lost_ = false;
}

void KeyedRows::Row(int y, const std::uint32_t* argb, int width)
{
    if (lost_ || y != rows_ || width != width_ || y >= height_) {
        lost_ = true;
        return;
    }
    // Rows by address: bits() on an image no other copy shares does not
    // detach, and is asked for once a row.
    auto* image = reinterpret_cast<std::uint32_t*>(piece_.image.bits()) + std::size_t(y) * std::size_t(width);
    auto* mask = reinterpret_cast<std::uint32_t*>(piece_.mask.bits()) + std::size_t(y) * std::size_t(width);
    tk::KeyedRowFromAlpha(argb, image, mask, width);
    ++rows_;
}

tk::KeyedPicture KeyedRows::Take()
{
    tk::KeyedPicture piece = std::move(piece_);
    piece_ = {};
    if (lost_ || rows_ != height_ || height_ == 0)
        return {};
    return piece;
}
