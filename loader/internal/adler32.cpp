// SPDX-License-Identifier: MIT
#include "loader/internal/adler32.h"

namespace tk::load {

namespace {

// Written plainly for the compiler to vectorise, and on x86-64 also built
// for AVX2, chosen at load time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VELUMBRA_SANITIZED)
#define VELUMBRA_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VELUMBRA_WIDE_LOOP
#endif

constexpr std::uint32_t kBase = 65521;
// Bytes summed in a block: the first sum gains each byte, the second each
// byte times the bytes from it to the block's end, plus the block's length
// times the first sum before it.
constexpr std::size_t kBlock = 32;
// The most bytes before the sums must be reduced for the second not to
// overflow 32 bits (zlib's 5552), in whole blocks.
constexpr std::size_t kRun = 5552 / kBlock * kBlock;

} // namespace

VELUMBRA_WIDE_LOOP
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* __restrict bytes, std::size_t n)
{
    std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    while (n > 0) {
        std::size_t run = n < kRun ? n : kRun;
        n -= run;
        for (; run >= kBlock; run -= kBlock, bytes += kBlock) {
            std::uint32_t sum = 0, weighted = 0;
            for (std::size_t j = 0; j < kBlock; ++j) {
                sum += bytes[j];
                weighted += std::uint32_t(kBlock - j) * bytes[j];
            }
            s2 += std::uint32_t(kBlock) * s1 + weighted;
            s1 += sum;
        }
        for (; run > 0; --run, ++bytes) {
            s1 += *bytes;
            s2 += s1;
        }
        s1 %= kBase;
        s2 %= kBase;
    }
    return s2 << 16 | s1;
}

} // namespace tk::load
