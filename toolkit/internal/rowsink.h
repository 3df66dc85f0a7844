// SPDX-License-Identifier: MIT
#pragma once
// Rows of a picture handed on as they are decoded.

#include "toolkit/internal/private.h"

#include <cstdint>
#include <functional>

namespace tk::load {

// Called with each finished row: `y`, and `row` of `width` pixels (the
// decoded picture's) in opaque RGB32. Rows come top to bottom, each once.
using RowSink = std::function<void(int y, const std::uint32_t* row, int width)>;

} // namespace tk::load
