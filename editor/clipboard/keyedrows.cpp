// SPDX-License-Identifier: MIT
#include "editor/clipboard/keyedrows.h"

#include "toolkit/heap.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// An RGB32 image in memory of its own, its pages faulted in ahead of the
// rows by a helper: a fresh QImage would take a page fault every 4 KiB as
// its rows are written, which on this thread costs about as much as the
// decoding. Null when there is not enough memory.
QImage PictureSized(int w, int h)
{
    void* memory = tk::AllocatePictureAhead(std::size_t(w) * std::size_t(h) * 4);
    if (!memory)
        return QImage();
    QImage image(
        static_cast<uchar*>(memory), w, h, w * 4, QImage::Format_RGB32, [](void* p) { std::free(p); }, memory);
    if (image.isNull())
        std::free(memory);
    return image;
}

} // namespace

void KeyedRows::Sides(int width, int height)
{
    piece_ = {PictureSized(width, height), PictureSized(width, height)};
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
