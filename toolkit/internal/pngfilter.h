// SPDX-License-Identifier: MIT
#pragma once
// Each row of a PNG filtered as libpng filters it by default: of the five
// filters, the one whose bytes have the least sum of magnitudes (read as
// signed), a cheap guess at what deflates smallest.

#include "toolkit/internal/private.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk {

enum class RowFilters { All, NoneOnly };

class PngRowFilter {
public:
    // Rows of `n` bytes whose filters look back `step` bytes (a pixel's,
    // at least one). Raises std::bad_alloc.
    PngRowFilter(std::size_t n, int step, RowFilters filters);

    // Writes the filter byte and the filtered bytes of `row` (its
    // predecessor `prior`, zeros above the first row) to `out` (n + 1
    // bytes).
    void Filter(const std::uint8_t* row, const std::uint8_t* prior, std::uint8_t* out);

private:
    std::size_t n_;
    int step_;
    RowFilters filters_;
    std::vector<std::uint8_t> trial_[4]; // Sub, Up, Average, Paeth
};

} // namespace tk
