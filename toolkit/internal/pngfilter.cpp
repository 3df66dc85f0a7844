// SPDX-License-Identifier: MIT
#include "toolkit/internal/pngfilter.h"
#include "toolkit/wideloop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace tk {

namespace {

using Byte = std::uint8_t;

// The values are the filter type bytes a PNG row starts with, and a filter's trial output sits at
// trial_[kind - 1], so neither the numbers nor their order can change alone.
enum Kind : Byte { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// The first `step` bytes have no left neighbour: it counts as zero there.
VELUMBRA_WIDE_LOOP
void Sub(const Byte* __restrict row, Byte* __restrict out, std::size_t n, std::size_t step)
{
    for (std::size_t i = 0; i < step; ++i)
        out[i] = row[i];
    // Differences wrap modulo 256, as the decoder's additions do: 3 - 5 is stored as 254.
    for (std::size_t i = step; i < n; ++i)
        out[i] = Byte(row[i] - row[i - step]);
}

VELUMBRA_WIDE_LOOP
void Up(const Byte* __restrict row, const Byte* __restrict prior, Byte* __restrict out, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        out[i] = Byte(row[i] - prior[i]);
}

VELUMBRA_WIDE_LOOP
void Average(const Byte* __restrict row, const Byte* __restrict prior, Byte* __restrict out, std::size_t n,
             std::size_t step)
{
    for (std::size_t i = 0; i < step; ++i)
        out[i] = Byte(row[i] - (prior[i] >> 1));
    // The sum is formed wider than a byte: 200 + 100 halves to 150, where a byte would wrap to 44
    // and give 22.
    for (std::size_t i = step; i < n; ++i)
        out[i] = Byte(row[i] - ((unsigned(row[i - step]) + prior[i]) >> 1));
}

VELUMBRA_WIDE_LOOP
void Paeth(const Byte* __restrict row, const Byte* __restrict prior, Byte* __restrict out, std::size_t n,
           std::size_t step)
{
    for (std::size_t i = 0; i < step; ++i)
        out[i] = Byte(row[i] - prior[i]); // left and upper left are zero: the predictor is the byte above
    for (std::size_t i = step; i < n; ++i) {
        // Shorts hold every value here, since a + b - 2c stays within -510 to 510.
        const short a = row[i - step], b = prior[i], c = prior[i - step];
        const short pa = short(std::abs(b - c)), pb = short(std::abs(a - c)), pc = short(std::abs(a + b - 2 * c));
        // Ties go to a, then b, the order a decoder repeats. With a = 10, b = 20, c = 12 the
        // distances are 8, 2 and 6, so b is predicted.
        const short predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        out[i] = Byte(row[i] - predicted);
    }
}

// The sum of the bytes read as signed, without their signs.
VELUMBRA_WIDE_LOOP
std::uint64_t Magnitudes(const Byte* __restrict p, std::size_t n)
{
    std::uint64_t total = 0;
    // 32-bit sums overflow past 2^24 bytes.
    constexpr std::size_t kBlock = std::size_t(1) << 23;
    for (std::size_t at = 0; at < n; at += kBlock) {
        const std::size_t end = std::min(n, at + kBlock);
        // A byte adds at most 128, so a block reaches 2^30 at most and fits.
        std::uint32_t sum = 0;
        for (std::size_t i = at; i < end; ++i)
            sum += std::min<Byte>(p[i], Byte(-p[i]));
        total += sum;
    }
    return total;
}

} // namespace

PngRowFilter::PngRowFilter(std::size_t n, int step, RowFilters filters) : n_(n), step_(step), filters_(filters)
{
    if (filters_ == RowFilters::All)
        for (auto& t : trial_)
            t.resize(n);
}

// The trial rows are overwritten by each call, so threads cannot share one object.
void PngRowFilter::Filter(const Byte* row, const Byte* prior, Byte* out)
{
    // Keeps the loops over the first step bytes inside a row shorter than a step.
    const std::size_t step = std::min(n_, std::size_t(step_));
    if (filters_ == RowFilters::NoneOnly) {
        out[0] = kNone;
        std::memcpy(out + 1, row, n_);
        return;
    }
    Sub(row, trial_[0].data(), n_, step);
    Up(row, prior, trial_[1].data(), n_);
    Average(row, prior, trial_[2].data(), n_, step);
    Paeth(row, prior, trial_[3].data(), n_, step);
    Kind best = kNone;
    std::uint64_t least = Magnitudes(row, n_);
    // Only a strictly smaller sum replaces the choice, so a tie keeps the lower-numbered filter,
    // and a row of zeros stays unfiltered.
    for (Byte f = kSub; f <= kPaeth; ++f) {
        const std::uint64_t m = Magnitudes(trial_[f - 1].data(), n_);
        if (m < least) {
            least = m;
            best = Kind(f);
        }
    }
    out[0] = best;
    std::memcpy(out + 1, best == kNone ? row : trial_[best - 1].data(), n_);
}

} // namespace tk
