// SPDX-License-Identifier: MIT
#pragma once
// The plain per-pixel model the raster loops are checked against; for
// tests that link the toolkit's internal parts, whose operations these are.

#include "toolkit/color.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/rasterops.h"

#include <cstdint>

namespace testsupport {

// Every colour operation, and beside each the transfer code that asks for
// it, in the same order.
inline constexpr tk::RasterOp kEveryOp[] = {tk::RasterOp::Copy, tk::RasterOp::And, tk::RasterOp::Xor,
                                            tk::RasterOp::NotCopy};
inline constexpr std::uint32_t kEveryRop[] = {tk::SRCCOPY, tk::SRCAND, tk::SRCINVERT, tk::NOTSRCCOPY};

// The result of `op` on 24 colour bits, as a stored (opaque) word.
inline std::uint32_t ColorModel(tk::RasterOp op, std::uint32_t d, std::uint32_t s)
{
    std::uint32_t r = 0;
    switch (op) {
    case tk::RasterOp::Copy: r = s; break;
    case tk::RasterOp::And: r = d & s; break;
    case tk::RasterOp::Xor: r = d ^ s; break;
    case tk::RasterOp::NotCopy: r = ~s; break;
    }
    return (r & 0x00FFFFFFu) | tk::kOpaque;
}

} // namespace testsupport
