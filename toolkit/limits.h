// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>

namespace tk {

// Selection coordinates are 16-bit, so no side may pass this.
inline constexpr int kMaxSide = 32767;

// The window holds about a dozen rasters of one picture at 4 bytes a pixel;
// 64 Mi pixels keeps that near 3 GiB.
inline constexpr std::int64_t kMaxPixels = std::int64_t(64) * 1024 * 1024;

} // namespace tk
