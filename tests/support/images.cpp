// SPDX-License-Identifier: MIT
#include "support/images.h"

#include <cstdio>
#include <random>

namespace testsupport {

QImage Noise(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    return Noise(w, h, rng);
}

QImage Noise(int w, int h, std::mt19937& rng)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    }
    return img;
}

QImage MakeImage(int w, int h, const std::function<tk::Color(int, int)>& f)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = tk::ToStored(f(x, y));
    }
    return img;
}

std::uint32_t WordAt(const QImage& img, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y))[x];
}

tk::Color ColorAt(const QImage& img, int x, int y)
{
    return tk::FromStored(WordAt(img, x, y));
}

std::string Hex(tk::Color c)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%06X", unsigned(c));
    return buf;
}

testing::AssertionResult SameImage(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return testing::AssertionFailure() << "size " << actual.width() << " x " << actual.height()
                                           << ", expected " << expected.width() << " x " << expected.height();
    int differing = 0;
    int fx = -1, fy = -1;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (ColorAt(actual, x, y) != ColorAt(expected, x, y) && differing++ == 0) {
                fx = x;
                fy = y;
            }
    if (differing == 0)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " pixels differ; first at (" << fx << ", " << fy
                                       << "): " << Hex(ColorAt(actual, fx, fy)) << ", expected "
                                       << Hex(ColorAt(expected, fx, fy));
}

} // namespace testsupport
