// SPDX-License-Identifier: MIT
#pragma once
// Conversions from floating point round to nearest with halves to even and
// saturate instead of overflowing.

#include <cmath>
#include <cstdint>
#include <limits>

namespace tk {

inline std::int32_t RoundToInt32(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v); // default rounding: halves to even
    if (r <= double(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (r >= double(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return std::int32_t(r);
}

inline std::int16_t Saturate16(std::int64_t v)
{
    if (v < std::numeric_limits<std::int16_t>::min())
        return std::numeric_limits<std::int16_t>::min();
    if (v > std::numeric_limits<std::int16_t>::max())
        return std::numeric_limits<std::int16_t>::max();
    return std::int16_t(v);
}

inline std::int16_t RoundToInt16(double v)
{
    return Saturate16(RoundToInt32(v));
}

} // namespace tk
