// SPDX-License-Identifier: MIT
#include "loader/internal/straightalpha.h"

#include <cstring>

namespace tk::load {

void RgbaRowStraight(const std::uint8_t* in, std::uint32_t* out, int width)
{
    // Each word is written after its four bytes are read, at the same place.
    for (int x = 0; x < width; ++x, in += 4)
        out[x] = std::uint32_t(in[3]) << 24 | std::uint32_t(in[0]) << 16 | std::uint32_t(in[1]) << 8 | in[2];
}

void Rgba16RowStraight(const std::uint16_t* in, std::uint32_t* out, int width)
{
    // Qt's own narrowing of the row (one row is never spread over threads),
    // through a row of its own since `out` may overlap `in`.
    const QImage row(reinterpret_cast<const uchar*>(in), width, 1, width * 8, QImage::Format_RGBA64);
    const QImage narrowed = row.convertToFormat(QImage::Format_ARGB32);
    std::memmove(out, narrowed.constScanLine(0), std::size_t(width) * 4);
}

void ImageRowStraight(const QImage& image, int y, std::uint32_t* out)
{
    const int w = image.width();
    const uchar* line = image.constScanLine(y);
    if (image.format() == QImage::Format_ARGB32) {
        std::memmove(out, line, std::size_t(w) * 4);
        return;
    }
    QImage row(line, w, 1, image.bytesPerLine(), image.format());
    if (!image.colorTable().isEmpty())
        row.setColorTable(image.colorTable());
    const QImage converted = row.convertToFormat(QImage::Format_ARGB32);
    std::memmove(out, converted.constScanLine(0), std::size_t(w) * 4);
}

} // namespace tk::load
