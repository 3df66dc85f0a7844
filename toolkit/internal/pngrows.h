// SPDX-License-Identifier: MIT
#pragma once
// The rows of a PNG before they are filtered: the picture's pixels in the
// file's sample order.

#include "toolkit/internal/private.h"

#include <QImage>

#include <cstddef>
#include <cstdint>

namespace tk {

enum class PngColour : std::uint8_t { Grey = 0, Rgb = 2, Palette = 3, Rgba = 6 };

// What a picture is written as, and the picture in the format its rows are
// read from.
class PngRows {
public:
    // `image` not null. Raises std::bad_alloc when a converted copy cannot
    // be made.
    explicit PngRows(const QImage& image);

    PngColour Colour() const { return colour_; }
    int BitDepth() const { return depth_; }
    int Width() const { return source_.width(); }
    int Height() const { return source_.height(); }
    // Bytes of one row's samples, without the filter byte.
    std::size_t RowBytes() const { return rowBytes_; }
    // Writes row `y`'s samples (RowBytes() of them) to `out`.
    void Samples(int y, std::uint8_t* out) const;
    // Whether rows are filtered at all: not below 8 bits a sample.
    bool Filtered() const { return depth_ >= 8; }
    // The distance a filter looks back: a pixel's bytes, at least one.
    int FilterStep() const { return step_; }
    // A palette picture's colours.
    const QList<QRgb>& Palette() const { return palette_; }

private:
    QImage source_;
    PngColour colour_ = PngColour::Rgb;
    int depth_ = 8;
    int step_ = 3;
    QList<QRgb> palette_;
    std::size_t rowBytes_ = 0;
};

} // namespace tk
