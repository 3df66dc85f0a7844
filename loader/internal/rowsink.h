// SPDX-License-Identifier: MIT
#pragma once
// Rows of a picture handed on as they are decoded.

#include "loader/internal/private.h"

#include <cstdint>
#include <functional>

namespace tk::load {

// Told the picture's sides once, before its first row; then called with
// each finished row: `y`, and `row` of `width` pixels (the decoded
// picture's) in opaque RGB32. Rows come top to bottom, each once.
struct RowSink {
    std::function<void(int width, int height)> size;
    std::function<void(int y, const std::uint32_t* row, int width)> row;

    explicit operator bool() const { return bool(row); }
    void Sides(int width, int height) const
    {
        if (size)
            size(width, height);
    }
    void operator()(int y, const std::uint32_t* r, int width) const { row(y, r, width); }
};

} // namespace tk::load
