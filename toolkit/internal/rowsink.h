#pragma once
// Rows of a picture handed on as they are decoded.

#include "toolkit/internal/private.h"

#include <cstdint>
#include <functional>

namespace tk::load {

// Called with each finished row: `y`, and `row` of the picture's width in
// opaque RGB32. Rows come top to bottom, each once.
using RowSink = std::function<void(int y, const std::uint32_t* row)>;

} // namespace tk::load
