// SPDX-License-Identifier: MIT
#include "toolkit/keyalpha.h"

#include "toolkit/rowbands.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tk {

namespace {

// Converts between pictures keyed by white or by a mask and pictures with an alpha channel or one
// bit a pixel. Inputs are first brought to a 32-bit format, so the loops can work on whole words
// and tell white by the low 24 bits alone. The two functions that add alpha fill their rows in
// bands that may run on several threads; the mono mask and the split from alpha go row by row on
// the calling thread.
constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;
constexpr std::uint32_t kStoredWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kStoredBlack = 0xFF000000u;
constexpr std::uint32_t kClearWhite = 0x00FFFFFFu;
constexpr int kAlphaThreshold = 128;

const std::uint32_t* Row(const QImage& img, int y)
{
    return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y));
}

// scanLine detaches a shared image, so this overload is for images the caller alone holds; the
// const one never copies.
std::uint32_t* Row(QImage& img, int y)
{
    return reinterpret_cast<std::uint32_t*>(img.scanLine(y));
}

// Every caller hands RGB32 in; anything else is made so once, here.
QImage AsRgb32(const QImage& img)
{
    return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// Where the sizes differ, the result covers only the top left area common to both.
QImage WithMaskAsAlpha(const QImage& pictureIn, const QImage& maskIn)
{
    const QImage picture = AsRgb32(pictureIn);
    const QImage mask = AsRgb32(maskIn);
    const int w = std::min(picture.width(), mask.width());
    const int h = std::min(picture.height(), mask.height());
    QImage out(w, h, QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    uchar* bits = out.bits(); // detached here, once, not from the bands' threads
    const qsizetype bpl = out.bytesPerLine();
    ForEachRowBand(h, w, [&](int top, int end) {
        for (int y = top; y < end; ++y) {
            const std::uint32_t* p = Row(picture, y);
            const std::uint32_t* m = Row(mask, y);
            auto* o = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
            // Setting the top byte makes the pixel opaque: picture 0x00123456 becomes 0xFF123456
            // unless the mask is white there.
            for (int x = 0; x < w; ++x)
                o[x] = (m[x] & kRgbBits) == kRgbBits ? kClearWhite : (p[x] | kStoredBlack);
        }
    });
    return out;
}

QImage WithWhiteAsAlpha(const QImage& pictureIn)
{
    const QImage picture = AsRgb32(pictureIn);
    QImage out(picture.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return out;
    const int w = picture.width();
    // Taken before the bands start, as bits() may detach and must not do so from several threads.
    uchar* bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    ForEachRowBand(picture.height(), w, [&](int top, int end) {
        for (int y = top; y < end; ++y) {
            const std::uint32_t* p = Row(picture, y);
            auto* o = reinterpret_cast<std::uint32_t*>(bits + y * bpl);
            for (int x = 0; x < w; ++x)
                o[x] = (p[x] & kRgbBits) == kRgbBits ? kClearWhite : (p[x] | kStoredBlack);
        }
    });
    return out;
}

QImage MonoMask(const QImage& maskIn)
{
    const QImage mask = AsRgb32(maskIn);
    QImage out(mask.size(), QImage::Format_Mono);
    if (out.isNull())
        return out;
    out.setColorTable({kStoredBlack, kStoredWhite}); // bit 1 is white
    const int w = mask.width();
    for (int y = 0; y < mask.height(); ++y) {
        const std::uint32_t* m = Row(mask, y);
        uchar* o = out.scanLine(y);
        // The loop below only sets bits, so black pixels and the padding at the row's end rely on
        // this clearing.
        std::memset(o, 0, std::size_t(out.bytesPerLine()));
        // The leftmost pixel is the highest bit of its byte: x = 10 goes to byte 1, bit 0x20.
        for (int x = 0; x < w; ++x)
            if ((m[x] & kRgbBits) == kRgbBits)
                o[x >> 3] |= uchar(0x80u >> (x & 7));
    }
    return out;
}

KeyedPicture KeyedFromAlpha(const QImage& pictureIn)
{
    // Straight (not premultiplied) alpha, so that an opaque enough pixel
    // keeps its own colour. A picture without alpha is read as RGB32, whose
    // fourth byte is always 0xFF, without a converted copy.
    const bool opaque = !pictureIn.hasAlphaChannel();
    const QImage picture = opaque ? AsRgb32(pictureIn)
                           : pictureIn.format() == QImage::Format_ARGB32
                               ? pictureIn
                               : pictureIn.convertToFormat(QImage::Format_ARGB32);
    KeyedPicture out{QImage(picture.size(), QImage::Format_RGB32), QImage(picture.size(), QImage::Format_RGB32)};
    // Either both pictures are returned or neither; an empty input gives the same null pair as a
    // failed allocation.
    if (picture.isNull() || out.image.isNull() || out.mask.isNull())
        return {};
    for (int y = 0; y < picture.height(); ++y)
        KeyedRowFromAlpha(Row(picture, y), Row(out.image, y), Row(out.mask, y), picture.width());
    return out;
}

// Alpha is a threshold, not a blend: 0x80FF0000 is kept as 0xFFFF0000, while 0x7FFF0000 turns
// clear. White is clear at any alpha.
void KeyedRowFromAlpha(const std::uint32_t* p, std::uint32_t* img, std::uint32_t* msk, int width)
{
    for (int x = 0; x < width; ++x) {
        const bool clear = int(p[x] >> 24) < kAlphaThreshold || (p[x] & kRgbBits) == kRgbBits;
        img[x] = clear ? kStoredBlack : (p[x] | kStoredBlack);
        msk[x] = clear ? kStoredWhite : kStoredBlack;
    }
}

} // namespace tk
