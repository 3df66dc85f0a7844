// SPDX-License-Identifier: MIT
#pragma once
// Scans along one row of classes, sixteen at a time: where a run of one
// class ends, and where the next begins. The border flood spends its time
// here, widening spans and looking for runs next to them.

#include "maskbuild/keyclasses.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ModBitmap::keying {

#if defined(__SSE2__)
// Bit i set where row[at + i] == v, for 16 classes.
inline unsigned Matches16(const PixelClass* row, int at, PixelClass v)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(v)))));
}
#endif

// The first x in [x, end) where row[x] != v; end when there is none.
inline int EndOfRun(const PixelClass* row, int x, int end, PixelClass v)
{
#if defined(__SSE2__)
    for (; x + 16 <= end; x += 16) {
        const unsigned other = ~Matches16(row, x, v) & 0xFFFFu;
        if (other)
            return x + __builtin_ctz(other);
    }
#endif
    while (x < end && row[x] == v)
        ++x;
    return x;
}

// The first x in [x, end) where row[x] == v; end when there is none.
inline int NextOf(const PixelClass* row, int x, int end, PixelClass v)
{
#if defined(__SSE2__)
    for (; x + 16 <= end; x += 16) {
        const unsigned same = Matches16(row, x, v);
        if (same)
            return x + __builtin_ctz(same);
    }
#endif
    while (x < end && row[x] != v)
        ++x;
    return x;
}

// The least x' in [begin, x] with row[x'..x] all v, for row[x] == v.
inline int StartOfRun(const PixelClass* row, int x, int begin, PixelClass v)
{
#if defined(__SSE2__)
    // Sixteen ending at x - 1, then the sixteen before them.
    while (x - 16 >= begin) {
        const unsigned other = ~Matches16(row, x - 16, v) & 0xFFFFu;
        if (other)
            return x - 16 + (31 - __builtin_clz(other)) + 1;
        x -= 16;
    }
#endif
    while (x > begin && row[x - 1] == v)
        --x;
    return x;
}

} // namespace ModBitmap::keying
