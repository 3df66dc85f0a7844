// SPDX-License-Identifier: MIT
#include "toolkit/bmpencoder.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace tk {

namespace {

// Builds the file in a single buffer: the sizes are worked out first in 64 bits, the headers are
// written through a pointer that each Put call advances, and the rows follow from the same
// pointer. The order of the Put calls is therefore the file's layout.
constexpr int kFileHeaderBytes = 14, kInfoHeaderBytes = 40;
constexpr int kDefaultDotsPerMeter = 2834; // 72 dpi
// Rows between two looks at `stop`.
constexpr int kRowsALook = 64;

// Writes the low byte first whatever the machine's own order, so 0x4D42 comes out as 'B', 'M'.
void Put16(char*& out, std::uint32_t v)
{
    *out++ = char(v & 0xFF);
    *out++ = char((v >> 8) & 0xFF);
}

void Put32(char*& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        *out++ = char((v >> (8 * i)) & 0xFF);
}

// As Qt's writer takes a picture: 32-bit formats as they are, any other
// as RGB32, or ARGB32 when it has alpha (which the file then leaves out).
QImage AsWritten(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32: return image;
    default: return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    }
}

std::uint32_t DotsPerMeter(int dpm)
{
    return std::uint32_t(dpm ? dpm : kDefaultDotsPerMeter);
}

} // namespace

QByteArray EncodeBmp(const QImage& imageIn, const BmpStop& stop)
{
    if (imageIn.isNull() || imageIn.depth() < 16)
        return {};
    const QImage image = AsWritten(imageIn);
    // The input was not null, so a null result means that the conversion found no memory.
    if (image.isNull())
        throw std::bad_alloc();
    const int w = image.width(), h = image.height();
    // Rounds the row's bits up to whole 32-bit words: for w = 5, (120 + 31) / 32 * 4 = 16 bytes,
    // of which 15 are pixels and one is padding.
    const std::int64_t rowBytes = (std::int64_t(w) * 24 + 31) / 32 * 4;
    const std::int64_t pixelBytes = rowBytes * h;
    const std::int64_t fileBytes = kFileHeaderBytes + kInfoHeaderBytes + pixelBytes;
    if (fileBytes > std::numeric_limits<std::uint32_t>::max() || fileBytes > std::numeric_limits<qsizetype>::max())
        return {};
    // Left unfilled because the headers, pixels and padding below write every byte.
    QByteArray bytes(qsizetype(fileBytes), Qt::Uninitialized);
    char* out = bytes.data();
    Put16(out, 0x4D42); // "BM"
    Put32(out, std::uint32_t(fileBytes));
    Put32(out, 0); // reserved
    Put32(out, kFileHeaderBytes + kInfoHeaderBytes);
    Put32(out, kInfoHeaderBytes);
    Put32(out, std::uint32_t(w));
    Put32(out, std::uint32_t(h)); // positive: bottom up
    Put16(out, 1);                // planes
    Put16(out, 24);               // bits a pixel
    Put32(out, 0);                // BI_RGB
    Put32(out, std::uint32_t(pixelBytes));
    Put32(out, DotsPerMeter(image.dotsPerMeterX()));
    Put32(out, DotsPerMeter(image.dotsPerMeterY()));
    Put32(out, 0); // colours used
    Put32(out, 0); // colours important
    const int padding = int(rowBytes - std::int64_t(w) * 3);
    for (int y = h - 1; y >= 0; --y) {
        // Counts rows done, not y, so the first look comes before any row and the next after 64.
        if (stop && (h - 1 - y) % kRowsALook == 0 && stop())
            return {};
        const auto* p = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        auto* b = reinterpret_cast<unsigned char*>(out);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = p[x];
            // The word is 0xAARRGGBB and the file wants blue, green, red.
            b[3 * x] = static_cast<unsigned char>(v & 0xFF);
            b[3 * x + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
            b[3 * x + 2] = static_cast<unsigned char>((v >> 16) & 0xFF);
        }
        std::memset(b + 3 * std::int64_t(w), 0, std::size_t(padding));
        out += rowBytes;
    }
    return bytes;
}

} // namespace tk
