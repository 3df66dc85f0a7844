// SPDX-License-Identifier: MIT
#pragma once
// PNG's row filters undone: a filtered row (its filter type byte first)
// and the row above it as unfiltered bytes give the row's bytes.

#include "loader/internal/private.h"

#include <cstddef>
#include <cstdint>

namespace tk::load {

// Bytes past the end of a row that UnfilterRow may read (from `filtered`
// and `prior`) and write (in `out`): whole pixels are loaded and stored.
inline constexpr std::size_t kUnfilterSlack = 16;

// Unfilters `filtered` (1 + n bytes: the type, then the row) into `out` (n
// bytes), with `prior` the unfiltered row above (zeros above the first
// row) and `step` the bytes a pixel (1 to 8). False for a filter type PNG
// does not have.
bool UnfilterRow(const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out, std::size_t n,
                 int step);

} // namespace tk::load
