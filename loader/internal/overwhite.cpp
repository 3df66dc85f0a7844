// SPDX-License-Identifier: MIT
#include "loader/internal/overwhite.h"

#include <algorithm>

namespace tk::load {

namespace {

// Written plainly for the compiler to vectorise, and on x86-64 also built
// for AVX2, chosen at load time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(VELUMBRA_SANITIZED)
#define VELUMBRA_WIDE_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define VELUMBRA_WIDE_LOOP
#endif

// round((c * a + 255 * (255 - a)) / 255): the same as premultiplying with
// rounding and adding the white that shows through.
inline std::uint32_t Over8(std::uint32_t c, std::uint32_t a)
{
    return (c * a + 255 * (255 - a) + 127) / 255;
}

inline std::uint32_t Over16(std::uint64_t c, std::uint64_t a)
{
    const std::uint64_t v = (c * a + 65535 * (65535 - a) + 32767) / 65535;
    return std::uint32_t((v * 255 + 32767) / 65535);
}

inline std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

} // namespace

VELUMBRA_WIDE_LOOP
void RgbRowToRgb32(const std::uint8_t* __restrict in, std::uint32_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = Rgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
}

void RgbaRowOverWhite(const std::uint8_t* in, std::uint32_t* out, int width)
{
    // Opaque rows are the common case: a plain shuffle, which the compiler
    // vectorises, once a first pass has found no alpha below 255.
    std::uint8_t all = 0xFF;
    for (int x = 0; x < width; ++x)
        all &= in[4 * x + 3];
    if (all == 0xFF) {
        for (int x = 0; x < width; ++x)
            out[x] = Rgb(in[4 * x], in[4 * x + 1], in[4 * x + 2]);
        return;
    }
    for (int x = 0; x < width; ++x, in += 4) {
        const std::uint32_t a = in[3];
        out[x] = a == 255 ? Rgb(in[0], in[1], in[2]) : Rgb(Over8(in[0], a), Over8(in[1], a), Over8(in[2], a));
    }
}

void Rgba16RowOverWhite(const std::uint16_t* in, std::uint32_t* out, int width)
{
    // Each output word is written after its four input samples are read, and
    // lies at or before them.
    for (int x = 0; x < width; ++x, in += 4) {
        const std::uint16_t r = in[0], g = in[1], b = in[2], a = in[3];
        out[x] = Rgb(Over16(r, a), Over16(g, a), Over16(b, a));
    }
}

namespace {

// Premultiplied: the white that shows through is added, c + (255 - a).
void PremultipliedRowOverWhite(const std::uint32_t* in, std::uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint32_t p = in[x], rest = 255 - (p >> 24);
        const std::uint32_t r = std::min<std::uint32_t>(255, ((p >> 16) & 0xFF) + rest);
        const std::uint32_t g = std::min<std::uint32_t>(255, ((p >> 8) & 0xFF) + rest);
        const std::uint32_t b = std::min<std::uint32_t>(255, (p & 0xFF) + rest);
        out[x] = Rgb(r, g, b);
    }
}

void OpaqueRow(const std::uint32_t* in, std::uint32_t* out, int width)
{
    for (int x = 0; x < width; ++x)
        out[x] = in[x] | 0xFF000000u;
}

} // namespace

void ImageRowOverWhite(const QImage& image, int y, std::uint32_t* out)
{
    const int w = image.width();
    const uchar* line = image.constScanLine(y);
    const auto* words = reinterpret_cast<const std::uint32_t*>(line);
    switch (image.format()) {
    case QImage::Format_RGB32: return OpaqueRow(words, out, w);
    case QImage::Format_ARGB32_Premultiplied: return PremultipliedRowOverWhite(words, out, w);
    default: break;
    }
    // Any other format: Qt converts this one row (a single row is never
    // spread over threads), then it is composited as above.
    QImage row(line, w, 1, image.bytesPerLine(), image.format());
    if (!image.colorTable().isEmpty())
        row.setColorTable(image.colorTable());
    const bool alpha = image.hasAlphaChannel();
    const QImage converted =
        row.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    const auto* in = reinterpret_cast<const std::uint32_t*>(converted.constScanLine(0));
    if (alpha)
        PremultipliedRowOverWhite(in, out, w);
    else
        OpaqueRow(in, out, w);
}

} // namespace tk::load
