// SPDX-License-Identifier: MIT
#include "toolkit/internal/pngrows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tk {

namespace {

enum Filter : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

QImage Converted(const QImage& image, QImage::Format format)
{
    QImage out = image.convertToFormat(format);
    if (out.isNull())
        throw std::bad_alloc();
    return out;
}

int Magnitude(int d)
{
    const int b = d & 0xFF;
    return b < 128 ? b : 256 - b;
}

int Paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

struct Sums {
    std::uint64_t of[5] = {};
};

Sums SumsOf(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, int step)
{
    Sums s;
    const std::size_t first = std::min(n, std::size_t(step));
    for (std::size_t i = 0; i < first; ++i) {
        s.of[kNone] += Magnitude(row[i]);
        s.of[kSub] += Magnitude(row[i]);
        s.of[kUp] += Magnitude(row[i] - prior[i]);
        s.of[kAverage] += Magnitude(row[i] - (prior[i] >> 1));
        s.of[kPaeth] += Magnitude(row[i] - prior[i]);
    }
    std::uint32_t none = 0, sub = 0, up = 0, avg = 0, paeth = 0;
    for (std::size_t i = first; i < n; ++i) {
        const int x = row[i], a = row[i - step], b = prior[i], c = prior[i - step];
        none += std::uint32_t(Magnitude(x));
        sub += std::uint32_t(Magnitude(x - a));
        up += std::uint32_t(Magnitude(x - b));
        avg += std::uint32_t(Magnitude(x - ((a + b) >> 1)));
        paeth += std::uint32_t(Magnitude(x - Paeth(a, b, c)));
        // A row of 2^24 bytes or more would overflow the 32-bit sums.
        if (((i - first) & 0xFFFFF) == 0xFFFFF) {
            s.of[kNone] += std::exchange(none, 0);
            s.of[kSub] += std::exchange(sub, 0);
            s.of[kUp] += std::exchange(up, 0);
            s.of[kAverage] += std::exchange(avg, 0);
            s.of[kPaeth] += std::exchange(paeth, 0);
        }
    }
    s.of[kNone] += none;
    s.of[kSub] += sub;
    s.of[kUp] += up;
    s.of[kAverage] += avg;
    s.of[kPaeth] += paeth;
    return s;
}

void Apply(Filter f, const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, int step,
           std::uint8_t* out)
{
    const std::size_t first = std::min(n, std::size_t(step));
    switch (f) {
    case kNone: std::memcpy(out, row, n); return;
    case kSub:
        std::memcpy(out, row, first);
        for (std::size_t i = first; i < n; ++i)
            out[i] = std::uint8_t(row[i] - row[i - step]);
        return;
    case kUp:
        for (std::size_t i = 0; i < n; ++i)
            out[i] = std::uint8_t(row[i] - prior[i]);
        return;
    case kAverage:
        for (std::size_t i = 0; i < first; ++i)
            out[i] = std::uint8_t(row[i] - (prior[i] >> 1));
        for (std::size_t i = first; i < n; ++i)
            out[i] = std::uint8_t(row[i] - ((row[i - step] + prior[i]) >> 1));
        return;
    case kPaeth:
        for (std::size_t i = 0; i < first; ++i)
            out[i] = std::uint8_t(row[i] - prior[i]);
        for (std::size_t i = first; i < n; ++i)
            out[i] = std::uint8_t(row[i] - Paeth(row[i - step], prior[i], prior[i - step]));
        return;
    }
}

} // namespace

PngRows::PngRows(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        // One bit a pixel into a palette of the picture's two colours.
        if (image.colorCount() == 2) {
            source_ = image.format() == QImage::Format_Mono ? image : Converted(image, QImage::Format_Mono);
            palette_ = source_.colorTable();
            colour_ = PngColour::Palette;
            depth_ = 1;
            step_ = 1;
            break;
        }
        [[fallthrough]];
    default:
        if (image.format() == QImage::Format_Grayscale8) {
            source_ = image;
            colour_ = PngColour::Grey;
            step_ = 1;
        } else if (image.hasAlphaChannel()) {
            source_ = image.format() == QImage::Format_ARGB32 ? image : Converted(image, QImage::Format_ARGB32);
            colour_ = PngColour::Rgba;
            step_ = 4;
        } else {
            source_ = image.format() == QImage::Format_RGB32 ? image : Converted(image, QImage::Format_RGB32);
            colour_ = PngColour::Rgb;
            step_ = 3;
        }
    }
    rowBytes_ = depth_ == 1 ? (std::size_t(source_.width()) + 7) / 8 : std::size_t(source_.width()) * step_;
}

void PngRows::Samples(int y, std::uint8_t* out) const
{
    const uchar* in = source_.constScanLine(y);
    const int w = source_.width();
    switch (colour_) {
    case PngColour::Grey:
    case PngColour::Palette:
        std::memcpy(out, in, rowBytes_);
        // Bits past the last pixel are zero, whatever the picture holds.
        if (depth_ == 1 && w % 8)
            out[rowBytes_ - 1] &= std::uint8_t(0xFF00u >> (w % 8));
        return;
    case PngColour::Rgb: {
        const auto* p = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < w; ++x) {
            out[3 * x] = std::uint8_t(p[x] >> 16);
            out[3 * x + 1] = std::uint8_t(p[x] >> 8);
            out[3 * x + 2] = std::uint8_t(p[x]);
        }
        return;
    }
    case PngColour::Rgba: {
        const auto* p = reinterpret_cast<const QRgb*>(in);
        for (int x = 0; x < w; ++x) {
            out[4 * x] = std::uint8_t(p[x] >> 16);
            out[4 * x + 1] = std::uint8_t(p[x] >> 8);
            out[4 * x + 2] = std::uint8_t(p[x]);
            out[4 * x + 3] = std::uint8_t(p[x] >> 24);
        }
        return;
    }
    }
}

void FilterRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, int step, bool filtered,
               std::uint8_t* out)
{
    Filter best = kNone;
    if (filtered) {
        const Sums s = SumsOf(row, prior, n, step);
        for (Filter f : {kSub, kUp, kAverage, kPaeth})
            if (s.of[f] < s.of[best])
                best = f;
    }
    out[0] = best;
    Apply(best, row, prior, n, step, out + 1);
}

} // namespace tk
