// SPDX-License-Identifier: MIT
#pragma once
// Makers of small picture files, good and bad, for tests that open files.
// Header-only so that any test program can use it without build changes.

#include "bytewriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <array>
#include <cstdint>
#include <vector>

namespace fixtures {

// Writes `bytes` to `name` inside `dir` and returns the full path.
inline QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

// The file `img` makes in `format` (as QImage::save names it); empty if Qt
// cannot write that format.
inline QByteArray Encode(const QImage& img, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, format, quality))
        return QByteArray();
    return bytes;
}

// --- byte helpers ----------------------------------------------------------

using testbytes::PutBE16;
using testbytes::PutBE32;
using testbytes::PutLE16;
using testbytes::PutLE32;
using testbytes::Crc32;
using testbytes::MakePng;
using testbytes::PutPngChunk;
using testbytes::WithExifOrientation;

// --- PNG and BMP headers that declare a size without the pixels ------------

// Signature, IHDR (8-bit RGB, w x h), an IDAT holding an empty zlib stream
// and IEND, all with correct CRCs: a valid-looking file without the pixels.
inline QByteArray PngHeaderOnly(std::uint32_t w, std::uint32_t h)
{
    QByteArray b("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr;
    PutBE32(ihdr, w);
    PutBE32(ihdr, h);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(2)); // colour type RGB
    ihdr.append(char(0)); // compression
    ihdr.append(char(0)); // filter
    ihdr.append(char(0)); // interlace
    PutPngChunk(b, "IHDR", ihdr);
    PutPngChunk(b, "IDAT", QByteArray("\x78\x9C\x03\x00\x00\x00\x00\x01", 8));
    PutPngChunk(b, "IEND", QByteArray());
    return b;
}

// BITMAPFILEHEADER + BITMAPINFOHEADER for a 24-bit w x h picture whose
// header counts the pixel bytes, though none follow.
inline QByteArray BmpHeaderOnly(std::int32_t w, std::int32_t h)
{
    const std::int64_t stride = ((std::int64_t(w) * 24 + 31) / 32) * 4;
    const std::int64_t image = stride * (h < 0 ? -std::int64_t(h) : h);
    QByteArray b("BM", 2);
    PutLE32(b, std::uint32_t(54 + image)); // file size as declared
    PutLE32(b, 0);
    PutLE32(b, 54); // pixel offset
    PutLE32(b, 40);
    PutLE32(b, std::uint32_t(w));
    PutLE32(b, std::uint32_t(h));
    PutLE16(b, 1);  // planes
    PutLE16(b, 24); // bits per pixel
    PutLE32(b, 0);  // BI_RGB
    PutLE32(b, std::uint32_t(image));
    PutLE32(b, 2835);
    PutLE32(b, 2835);
    PutLE32(b, 0);
    PutLE32(b, 0);
    return b;
}

// An Apple icon container header: "icns" and its total length, then one
// element header. Enough for format detection to name it.
inline QByteArray IcnsHeader()
{
    QByteArray b("icns", 4);
    PutBE32(b, 8 + 8 + 8);
    b.append("is32", 4);
    PutBE32(b, 8 + 8);
    b.append(QByteArray(8, '\0'));
    return b;
}

// --- GIF -------------------------------------------------------------------

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> indices; // width * height palette indices (< 128)
    int transparentIndex = -1;
    int delayCs = 10;
};

// A GIF89a with a 128-entry global palette (`palette` padded with black).
// LZW runs at a fixed 8-bit code size: the table is cleared every 100 codes,
// so every code is one byte and each pixel is one code.
inline QByteArray MakeGif(int width, int height, const std::vector<QRgb>& palette,
                          const std::vector<GifFrame>& frames)
{
    QByteArray b("GIF89a", 6);
    PutLE16(b, std::uint16_t(width));
    PutLE16(b, std::uint16_t(height));
    b.append(char(0x80 | (6 << 4) | 6)); // global table, 2^(6+1) = 128 entries
    b.append(char(0));                   // background index
    b.append(char(0));                   // aspect
    for (int i = 0; i < 128; ++i) {
        const QRgb c = i < int(palette.size()) ? palette[std::size_t(i)] : qRgb(0, 0, 0);
        b.append(char(qRed(c)));
        b.append(char(qGreen(c)));
        b.append(char(qBlue(c)));
    }
    if (frames.size() > 1) {
        b.append("\x21\xFF\x0B", 3);
        b.append("NETSCAPE2.0", 11);
        b.append("\x03\x01\x00\x00\x00", 5); // loop forever
    }
    for (const GifFrame& f : frames) {
        b.append("\x21\xF9\x04", 3);
        b.append(char((1 << 2) | (f.transparentIndex >= 0 ? 1 : 0))); // dispose: keep
        PutLE16(b, std::uint16_t(f.delayCs));
        b.append(char(f.transparentIndex >= 0 ? f.transparentIndex : 0));
        b.append(char(0));

        b.append(char(0x2C));
        PutLE16(b, std::uint16_t(f.left));
        PutLE16(b, std::uint16_t(f.top));
        PutLE16(b, std::uint16_t(f.width));
        PutLE16(b, std::uint16_t(f.height));
        b.append(char(0));

        constexpr char kMinCodeSize = 7, kClear = char(128), kEnd = char(129);
        QByteArray codes;
        for (std::size_t i = 0; i < f.indices.size(); ++i) {
            if (i % 100 == 0)
                codes.append(kClear);
            codes.append(char(f.indices[i] & 0x7F));
        }
        codes.append(kEnd);
        b.append(kMinCodeSize);
        for (qsizetype pos = 0; pos < codes.size(); pos += 255) {
            const QByteArray block = codes.mid(pos, 255);
            b.append(char(block.size()));
            b.append(block);
        }
        b.append(char(0));
    }
    b.append(char(0x3B));
    return b;
}

// A one-frame GIF of w x h pixels all of palette index `index`.
inline GifFrame FlatGifFrame(int w, int h, std::uint8_t index)
{
    GifFrame f;
    f.width = w;
    f.height = h;
    f.indices.assign(std::size_t(w) * std::size_t(h), index);
    return f;
}

// --- headers that declare a size, for every format that has one -----------

// `jpeg` with the sides in its first SOFn segment replaced: the structure
// stays whole, so only the declared size is wrong.
inline QByteArray WithJpegSize(const QByteArray& jpeg, std::uint16_t w, std::uint16_t h)
{
    QByteArray out = jpeg;
    for (qsizetype i = 2; i + 9 < out.size();) {
        if (std::uint8_t(out[i]) != 0xFF)
            break;
        const int marker = std::uint8_t(out[i + 1]);
        const int length = (std::uint8_t(out[i + 2]) << 8) | std::uint8_t(out[i + 3]);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            out[i + 5] = char(h >> 8);
            out[i + 6] = char(h & 0xFF);
            out[i + 7] = char(w >> 8);
            out[i + 8] = char(w & 0xFF);
            return out;
        }
        i += 2 + length;
    }
    return QByteArray();
}

// A little-endian baseline TIFF: 8-bit grey, one uncompressed strip of a
// single byte, declaring w x h.
inline QByteArray TiffHeaderOnly(std::uint32_t w, std::uint32_t h)
{
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    const std::uint32_t entries = 9;
    const std::uint32_t pixelsAt = 8 + 2 + entries * 12 + 4;
    const std::vector<Entry> ifd = {
        {256, kLong, w},        // ImageWidth
        {257, kLong, h},        // ImageLength
        {258, kShort, 8},       // BitsPerSample
        {259, kShort, 1},       // Compression: none
        {262, kShort, 1},       // Photometric: black is zero
        {273, kLong, pixelsAt}, // StripOffsets
        {277, kShort, 1},       // SamplesPerPixel
        {278, kLong, h},        // RowsPerStrip
        {279, kLong, 1},        // StripByteCounts
    };
    QByteArray b("II\x2A\0", 4);
    PutLE32(b, 8);
    PutLE16(b, std::uint16_t(entries));
    for (const Entry& e : ifd) {
        PutLE16(b, e.tag);
        PutLE16(b, e.type);
        PutLE32(b, 1);
        if (e.type == kShort) {
            PutLE16(b, std::uint16_t(e.value));
            PutLE16(b, 0);
        } else {
            PutLE32(b, e.value);
        }
    }
    PutLE32(b, 0); // no next IFD
    b.append('\x80');
    return b;
}

// An extended WebP whose canvas is w x h (each at most 2^24), with an
// empty lossless bitstream after it.
inline QByteArray WebpCanvas(std::uint32_t w, std::uint32_t h)
{
    QByteArray vp8x;
    PutLE32(vp8x, 0); // no flags
    const std::uint32_t w1 = w - 1, h1 = h - 1;
    vp8x.append(char(w1 & 0xFF)).append(char((w1 >> 8) & 0xFF)).append(char((w1 >> 16) & 0xFF));
    vp8x.append(char(h1 & 0xFF)).append(char((h1 >> 8) & 0xFF)).append(char((h1 >> 16) & 0xFF));
    QByteArray vp8l("\x2F\0\0\0\0", 5); // signature and a 1 x 1 header, no data
    QByteArray body("WEBP", 4);
    body.append("VP8X", 4);
    PutLE32(body, std::uint32_t(vp8x.size()));
    body.append(vp8x);
    body.append("VP8L", 4);
    PutLE32(body, std::uint32_t(vp8l.size()));
    body.append(vp8l);
    if (vp8l.size() % 2)
        body.append('\0');
    QByteArray b("RIFF", 4);
    PutLE32(b, std::uint32_t(body.size()));
    b.append(body);
    return b;
}

// A Netpbm header ("P4", "P5", "P6" binary, "P1", "P2", "P3" text) for
// w x h, followed by a few bytes of pixels.
inline QByteArray PnmHeaderOnly(const char* magic, std::uint64_t w, std::uint64_t h)
{
    QByteArray b(magic);
    b.append('\n').append(QByteArray::number(quint64(w))).append(' ').append(QByteArray::number(quint64(h)));
    if (magic[1] != '1' && magic[1] != '4')
        b.append("\n255");
    b.append('\n');
    b.append(magic[1] <= '3' ? QByteArray("0 0 0\n") : QByteArray(6, '\0'));
    return b;
}

// An XPM declaring w x h with one colour and a single short row.
inline QByteArray XpmHeaderOnly(std::uint64_t w, std::uint64_t h)
{
    QByteArray b("/* XPM */\nstatic const char *pic[] = {\n\"");
    b.append(QByteArray::number(quint64(w))).append(' ').append(QByteArray::number(quint64(h)));
    b.append(" 1 1\",\n\"a c #102030\",\n\"aaaa\"\n};\n");
    return b;
}

// An XBM declaring w x h with a single byte of bits.
inline QByteArray XbmHeaderOnly(std::uint64_t w, std::uint64_t h)
{
    QByteArray b("#define pic_width ");
    b.append(QByteArray::number(quint64(w)))
        .append("\n#define pic_height ")
        .append(QByteArray::number(quint64(h)));
    b.append("\nstatic unsigned char pic_bits[] = {\n  0x00 };\n");
    return b;
}

// An icon (type 1) or cursor (type 2) file of one entry whose directory says
// 256 x 256 and whose data is `image`: a DIB header or a PNG.
inline QByteArray IconFile(std::uint16_t type, const QByteArray& image)
{
    QByteArray b;
    PutLE16(b, 0);
    PutLE16(b, type);
    PutLE16(b, 1);
    b.append(char(0)).append(char(0)); // 0 stands for 256
    b.append(char(0)).append(char(0)); // colours, reserved
    PutLE16(b, type == 1 ? 1 : 0);     // planes, or the hotspot's x
    PutLE16(b, type == 1 ? 32 : 0);    // bits, or the hotspot's y
    PutLE32(b, std::uint32_t(image.size()));
    PutLE32(b, 6 + 16);
    b.append(image);
    return b;
}

// A BITMAPINFOHEADER as icons hold it (height counts image and AND mask),
// 32 bits a pixel, declaring w x h, with a few bytes of pixels.
inline QByteArray IconDib(std::int32_t w, std::int32_t h)
{
    QByteArray b;
    PutLE32(b, 40);
    PutLE32(b, std::uint32_t(w));
    PutLE32(b, std::uint32_t(h) * 2);
    PutLE16(b, 1);
    PutLE16(b, 32);
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, 0);
    b.append(QByteArray(16, '\0'));
    return b;
}

// A GIF whose screen is screenW x screenH and whose one frame is
// frameW x frameH, with LZW data that makes one pixel, the frame's first,
// and ends.
inline QByteArray GifFrameHeaderOnly(std::uint16_t screenW, std::uint16_t screenH, std::uint16_t frameW,
                                     std::uint16_t frameH)
{
    QByteArray b("GIF89a", 6);
    PutLE16(b, screenW);
    PutLE16(b, screenH);
    b.append(char(0x80)); // global table of 2 entries
    b.append(char(0)).append(char(0));
    b.append(QByteArray("\0\0\0\xFF\xFF\xFF", 6));
    b.append(char(0x2C));
    PutLE16(b, 0);
    PutLE16(b, 0);
    PutLE16(b, frameW);
    PutLE16(b, frameH);
    b.append(char(0));
    b.append(char(2));                       // minimum code size
    b.append(QByteArray("\x02\x44\x01", 3)); // 3-bit codes: clear, index 0, end
    b.append(char(0));
    b.append(char(0x3B));
    return b;
}

} // namespace fixtures
