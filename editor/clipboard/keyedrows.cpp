// SPDX-License-Identifier: MIT
#include "editor/clipboard/keyedrows.h"

#include "toolkit/heap.h"
#include "toolkit/rowbands.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace {

// Fresh rasters take a page fault every 4 KiB as their rows are written,
// which on this thread costs about as much as the decoding: their pages
// are faulted in ahead of the rows.
QImage Fresh(int width, int height)
{
    return tk::AllocatePictureImage(width, height, QImage::Format_RGB32, tk::Faulting::Ahead);
}

std::uint32_t* RowOf(QImage& image, int y)
{
    // Rows by address: bits() on an image no other copy shares does not
    // detach.
    return reinterpret_cast<std::uint32_t*>(image.bits()) + std::size_t(y) * std::size_t(image.width());
}

} // namespace

void KeyedRows::Sides(int width, int height)
{
    piece_ = {};
    row_.clear();
    piece_.mask = Fresh(width, height);
    if (where_ == Image::OwnMemory && !piece_.mask.isNull())
        piece_.image = Fresh(width, height);
    else
        row_.resize(std::size_t(width));
    if (piece_.mask.isNull() || (where_ == Image::OwnMemory && piece_.image.isNull())) {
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
    std::uint32_t* image = where_ == Image::OwnMemory ? RowOf(piece_.image, y) : row_.data();
    tk::KeyedRowFromAlpha(argb, image, RowOf(piece_.mask, y), width);
    ++rows_;
}

tk::KeyedPicture KeyedRows::Take(QImage& picture)
{
    tk::KeyedPicture piece = std::move(piece_);
    piece_ = {};
    row_ = {};
    if (lost_ || rows_ != height_ || height_ == 0)
        return {};
    if (where_ == Image::OwnMemory)
        return piece;
    if (picture.width() != width_ || picture.height() != height_ || picture.format() != QImage::Format_ARGB32)
        return {};
    // The image over the picture's own pixels, each read before it is
    // written; the mask is made already, so a band writes its mask rows to
    // a row of its own.
    piece.image = std::move(picture);
    picture = QImage();
    const int w = width_;
    std::uint32_t* pixels = RowOf(piece.image, 0);
    tk::ForEachRowBand(height_, w, [&](int top, int end) {
        std::vector<std::uint32_t> mask(static_cast<std::size_t>(w));
        for (int y = top; y < end; ++y) {
            std::uint32_t* line = pixels + std::size_t(y) * std::size_t(w);
            tk::KeyedRowFromAlpha(line, line, mask.data(), w);
        }
    });
    piece.image.reinterpretAsFormat(QImage::Format_RGB32);
    return piece;
}
