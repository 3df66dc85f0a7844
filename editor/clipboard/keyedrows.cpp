// SPDX-License-Identifier: MIT
#include "editor/clipboard/keyedrows.h"

#include <new>
#include <utility>

void KeyedRows::Sides(int width, int height)
{
    piece_ = {QImage(width, height, QImage::Format_RGB32), QImage(width, height, QImage::Format_RGB32)};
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
