// SPDX-License-Identifier: MIT
#pragma once
// The distance of a pixel from the key colour: the largest of its three
// channel differences. Stored words (0xFFRRGGBB) and the key in stored form
// keep each channel in its own byte, so the distance is taken byte by byte
// without unpacking: an unsigned saturating subtract each way, an OR, and a
// max across the three colour bytes.

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ModBitmap::keying {

inline int ChannelDistance(std::uint32_t word, std::uint32_t keyWord)
{
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((word >> shift) & 0xFFu), b = int((keyWord >> shift) & 0xFFu);
        d = std::max(d, a > b ? a - b : b - a);
    }
    return d;
}

#if defined(__SSE2__)
// The distances of four stored words, one in the low byte of each 32-bit
// lane and zero above it.
inline __m128i ChannelDistance4(__m128i words, __m128i keyWords)
{
    const __m128i diff = _mm_or_si128(_mm_subs_epu8(words, keyWords), _mm_subs_epu8(keyWords, words));
    // Bytes of a lane: blue, green, red, fourth. Shifting the lane brings
    // green and then red down onto blue.
    __m128i d = _mm_max_epu8(diff, _mm_srli_epi32(diff, 8));
    d = _mm_max_epu8(d, _mm_srli_epi32(diff, 16));
    return _mm_and_si128(d, _mm_set1_epi32(0xFF));
}
#endif

} // namespace ModBitmap::keying
