// SPDX-License-Identifier: MIT
#pragma once
// Rows of a picture handed on as they are decoded.

#include "loader/internal/private.h"

#include <cstdint>
#include <functional>

namespace tk::load {

// What becomes of a picture's alpha: composited over white, giving opaque
// RGB32, or kept, giving ARGB32 that is not premultiplied.
enum class AlphaRule { OverWhite, Kept };

// Told the picture's sides once, before its first row; then called with
// each finished row: `y`, and `row` of `width` pixels (the decoded
// picture's) in RGB32 or ARGB32 as `alpha` says. Rows come top to bottom,
// each once. The decoded picture follows the same rule.
struct RowSink {
    std::function<void(int width, int height)> size;
    std::function<void(int y, const std::uint32_t* row, int width)> row;
    AlphaRule alpha = AlphaRule::OverWhite;

    explicit operator bool() const { return bool(row); }
    void Sides(int width, int height) const
    {
        if (size)
            size(width, height);
    }
    void operator()(int y, const std::uint32_t* r, int width) const { row(y, r, width); }
};

} // namespace tk::load
