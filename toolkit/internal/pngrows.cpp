// SPDX-License-Identifier: MIT
#include "toolkit/internal/pngrows.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tk {

namespace {

// A failed conversion gives a null image; throwing here keeps the constructor from going on to
// read rows that do not exist.
QImage Converted(const QImage& image, QImage::Format format)
{
    QImage out = image.convertToFormat(format);
    if (out.isNull())
        throw std::bad_alloc();
    return out;
}

} // namespace

PngRows::PngRows(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        // One bit a pixel into a palette of the picture's two colours.
        if (image.colorCount() == 2) {
            // PNG packs the leftmost pixel into the highest bit, as Format_Mono does, so the LSB
            // layout is converted first. The palette is taken from the converted picture, whose
            // indices the rows hold.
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
            // PNG stores alpha unpremultiplied, so premultiplied formats are converted too.
            source_ = image.format() == QImage::Format_ARGB32 ? image : Converted(image, QImage::Format_ARGB32);
            colour_ = PngColour::Rgba;
            step_ = 4;
        } else {
            source_ = image.format() == QImage::Format_RGB32 ? image : Converted(image, QImage::Format_RGB32);
            colour_ = PngColour::Rgb;
            step_ = 3;
        }
    }
    // Rounded up to whole bytes: 10 pixels at one bit take 2 bytes, at Rgb 30. The padding of
    // QImage's scan lines is not counted.
    rowBytes_ = depth_ == 1 ? (std::size_t(source_.width()) + 7) / 8 : std::size_t(source_.width()) * step_;
}

void PngRows::Samples(int y, std::uint8_t* out) const
{
    const uchar* in = source_.constScanLine(y);
    const int w = source_.width();
    switch (colour_) {
    case PngColour::Grey:
    case PngColour::Palette:
        // For the mask below, a width of 10 gives 0xFF00 >> 2 = 0x3FC0, cut to 0xC0: the last byte
        // keeps its top two bits.
        std::memcpy(out, in, rowBytes_);
        // Bits past the last pixel are zero, whatever the picture holds.
        if (depth_ == 1 && w % 8)
            out[rowBytes_ - 1] &= std::uint8_t(0xFF00u >> (w % 8));
        return;
    case PngColour::Rgb: {
        // QRgb is a 0xAARRGGBB word, so shifts pick out the channels whatever the machine's byte
        // order; the unused top byte is dropped.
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
            // Alpha is the word's top byte but comes last in a PNG sample.
            out[4 * x + 3] = std::uint8_t(p[x] >> 24);
        }
        return;
    }
    }
}

} // namespace tk
