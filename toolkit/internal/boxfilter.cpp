// SPDX-License-Identifier: MIT
#include "toolkit/internal/boxfilter.h"

#include "toolkit/color.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tk {

namespace {

// Red and blue are summed together in one word, green (with the fourth
// byte above it) in another: a block holds at most 64 pixels, whose sums
// stay below 2^14 in their halves.
constexpr std::uint32_t kLow = 0xFF00FFu;

std::uint32_t Average(std::uint32_t sumRb, std::uint32_t sumGa, std::uint32_t n)
{
    const std::uint32_t r = ((sumRb >> 16) + n / 2) / n;
    const std::uint32_t b = ((sumRb & 0xFFFFu) + n / 2) / n;
    const std::uint32_t g = ((sumGa & 0xFFFFu) + n / 2) / n;
    return kOpaque | (r << 16) | (g << 8) | b;
}

struct Columns {
    std::array<std::uint32_t, kMaxBoxWidth> rb;
    std::array<std::uint32_t, kMaxBoxWidth> ga;
};

// Sums `rows` rows of w pixels from s on, column by column: a plain loop
// over words, which the compiler turns into vector code.
void SumColumns(Columns& c, const ColorSurface& src, const std::uint32_t* first, int rows, int w)
{
    std::uint32_t* rb = c.rb.data();
    std::uint32_t* ga = c.ga.data();
    for (int x = 0; x < w; ++x) {
        rb[x] = first[x] & kLow;
        ga[x] = (first[x] >> 8) & kLow;
    }
    const auto* row = reinterpret_cast<const unsigned char*>(first);
    for (int y = 1; y < rows; ++y) {
        row += src.stride;
        const auto* s = reinterpret_cast<const std::uint32_t*>(row);
        for (int x = 0; x < w; ++x) {
            rb[x] += s[x] & kLow;
            ga[x] += (s[x] >> 8) & kLow;
        }
    }
}

// One row of screen pixels from the column sums; Down is the reduction,
// known to the compiler for the steps a view offers.
template <class Down>
void SumAcross(const Columns& c, Down down, int rows, int w, std::uint32_t* d)
{
    const int whole = w / down;
    const auto n = std::uint32_t(rows * down);
    for (int ox = 0; ox < whole; ++ox) {
        std::uint32_t rb = 0, ga = 0;
        for (int k = 0; k < down; ++k) {
            rb += c.rb[std::size_t(ox * down + k)];
            ga += c.ga[std::size_t(ox * down + k)];
        }
        d[ox] = rows == down ? Average(rb, ga, std::uint32_t(down * down)) : Average(rb, ga, n);
    }
    if (const int rest = w - whole * down; rest > 0) {
        std::uint32_t rb = 0, ga = 0;
        for (int k = 0; k < rest; ++k) {
            rb += c.rb[std::size_t(whole * down + k)];
            ga += c.ga[std::size_t(whole * down + k)];
        }
        d[whole] = Average(rb, ga, std::uint32_t(rows * rest));
    }
}

template <int D>
struct Fixed {
    constexpr operator int() const { return D; }
};

template <class Down>
void Reduce(const ColorSurface& src, const QRect& part, Down down, const ColorSurface& dst, QPoint to)
{
    Columns c;
    const int w = part.width();
    for (int oy = 0; oy * down < part.height(); ++oy) {
        const int rows = std::min(int(down), part.height() - oy * down);
        SumColumns(c, src, src.Row(part.top() + oy * down) + part.left(), rows, w);
        SumAcross(c, down, rows, w, dst.Row(to.y() + oy) + to.x());
    }
}

} // namespace

void BoxReduce(const ColorSurface& src, const QRect& part, int down, const ColorSurface& dst, QPoint to)
{
    if (part.isEmpty())
        return;
    switch (down) {
    case 2: Reduce(src, part, Fixed<2>(), dst, to); break;
    case 4: Reduce(src, part, Fixed<4>(), dst, to); break;
    case 8: Reduce(src, part, Fixed<8>(), dst, to); break;
    default: Reduce(src, part, std::clamp(down, 1, kMaxBoxSide), dst, to); break;
    }
}

} // namespace tk
