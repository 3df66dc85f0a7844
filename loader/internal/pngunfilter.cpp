// SPDX-License-Identifier: MIT
#include "loader/internal/pngunfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tk::load {

namespace {

// Written plainly for the compiler to vectorise, and on x86-64 also built
// for AVX2, chosen at load time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VELUMBRA_SANITIZED)
#define VELUMBRA_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VELUMBRA_WIDE_LOOP
#endif

using Byte = std::uint8_t;

enum Kind : Byte { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

VELUMBRA_WIDE_LOOP
void Up(const Byte* __restrict in, const Byte* __restrict prior, Byte* __restrict out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Byte(in[i] + prior[i]);
}

// Each byte leans on the one a pixel to its left, just made: a chain no
// compiler can widen, done a byte at a time for the narrow pixels.
void SubBytes(const Byte* __restrict in, Byte* __restrict out, std::size_t n, std::size_t step)
{
    for (std::size_t i = 0; i < step && i < n; ++i)
        out[i] = in[i];
    for (std::size_t i = step; i < n; ++i)
        out[i] = Byte(in[i] + out[i - step]);
}

void AverageBytes(const Byte* __restrict in, const Byte* __restrict prior, Byte* __restrict out, std::size_t n,
                  std::size_t step)
{
    for (std::size_t i = 0; i < step && i < n; ++i)
        out[i] = Byte(in[i] + (prior[i] >> 1));
    for (std::size_t i = step; i < n; ++i)
        out[i] = Byte(in[i] + ((unsigned(out[i - step]) + prior[i]) >> 1));
}

inline Byte Predict(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return Byte(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

void PaethBytes(const Byte* __restrict in, const Byte* __restrict prior, Byte* __restrict out, std::size_t n,
                std::size_t step)
{
    for (std::size_t i = 0; i < step && i < n; ++i)
        out[i] = Byte(in[i] + prior[i]); // left and upper left are zero: the predictor is the byte above
    for (std::size_t i = step; i < n; ++i)
        out[i] = Byte(in[i] + Predict(out[i - step], prior[i], prior[i - step]));
}

#if defined(__SSE2__)
// Pixels of three or four bytes a pixel, one pixel's bytes at once in the
// lanes of a vector: the chain from pixel to pixel stays, but each link
// costs a few instructions for all its bytes. A pixel of three bytes is
// loaded and stored as four; the fourth is the next pixel's, rewritten
// when that pixel is made (and past the row, in the slack).

inline __m128i Load(const Byte* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

inline void Store(Byte* p, __m128i words)
{
    const std::int32_t v = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    std::memcpy(p, &v, 4);
}

void SubPixels(const Byte* __restrict in, Byte* __restrict out, std::size_t n, std::size_t step)
{
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += step) {
        std::int32_t v;
        std::memcpy(&v, in + i, 4);
        a = _mm_add_epi8(a, _mm_cvtsi32_si128(v));
        const std::int32_t r = _mm_cvtsi128_si32(a);
        std::memcpy(out + i, &r, 4);
    }
}

void AveragePixels(const Byte* __restrict in, const Byte* __restrict prior, Byte* __restrict out, std::size_t n,
                   std::size_t step)
{
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += step) {
        const __m128i b = Load(prior + i);
        a = _mm_and_si128(_mm_add_epi16(Load(in + i), _mm_srli_epi16(_mm_add_epi16(a, b), 1)), low);
        Store(out + i, a);
    }
}

inline __m128i Abs(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

inline __m128i Choose(__m128i where, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(where, yes), _mm_andnot_si128(where, no));
}

void PaethPixels(const Byte* __restrict in, const Byte* __restrict prior, Byte* __restrict out, std::size_t n,
                 std::size_t step)
{
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (std::size_t i = 0; i < n; i += step) {
        const __m128i b = Load(prior + i);
        // p = a + b - c; its distances to a, b and c.
        const __m128i toA = _mm_sub_epi16(b, c), toB = _mm_sub_epi16(a, c);
        const __m128i pa = Abs(toA), pb = Abs(toB), pc = Abs(_mm_add_epi16(toA, toB));
        const __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
        const __m128i nearest = Choose(_mm_cmpeq_epi16(pa, least), a, Choose(_mm_cmpeq_epi16(pb, least), b, c));
        a = _mm_and_si128(_mm_add_epi16(Load(in + i), nearest), low);
        Store(out + i, a);
        c = b;
    }
}
#endif

} // namespace

bool UnfilterRow(const std::uint8_t* filtered, const std::uint8_t* prior, std::uint8_t* out, std::size_t n,
                 int step)
{
    const Byte* in = filtered + 1;
    const auto s = std::size_t(step);
#if defined(__SSE2__)
    const bool pixels = step == 3 || step == 4;
#endif
    switch (filtered[0]) {
    case kNone: std::memcpy(out, in, n); return true;
    case kUp: Up(in, prior, out, n); return true;
#if defined(__SSE2__)
    case kSub: pixels ? SubPixels(in, out, n, s) : SubBytes(in, out, n, s); return true;
    case kAverage: pixels ? AveragePixels(in, prior, out, n, s) : AverageBytes(in, prior, out, n, s); return true;
    case kPaeth: pixels ? PaethPixels(in, prior, out, n, s) : PaethBytes(in, prior, out, n, s); return true;
#else
    case kSub: SubBytes(in, out, n, s); return true;
    case kAverage: AverageBytes(in, prior, out, n, s); return true;
    case kPaeth: PaethBytes(in, prior, out, n, s); return true;
#endif
    default: return false;
    }
}

} // namespace tk::load
