// SPDX-License-Identifier: MIT
#include "pngcases.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace pngcases {

namespace {

// Reads a big-endian word, the byte order of PNG's numbers. The bytes go through unsigned char
// because a plain char of 0x80 or more may be negative and would fill the upper bits with ones.
// Bytes 00 00 01 02 give 258.
std::uint32_t Be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}

// One row of words: runs of one value, ramps and noise, in random lengths.
void FillRow(std::uint32_t* row, int w, std::mt19937& random)
{
    // Each lap draws a length of 1 to 40, held to what is left of the row, so x lands exactly on
    // w. The order of the draws is part of the picture: one more or less changes all that follows
    // for the same seed.
    int x = 0;
    while (x < w) {
        const int n = std::min(w - x, 1 + int(random() % 40));
        const std::uint32_t base = random();
        switch (random() % 3) {
        case 0: std::fill(row + x, row + x + n, base); break;
        case 1:
            // The step adds 7 to blue, 5 to green, 3 to red and 1 to alpha at each pixel, plus
            // carries from the channel below; the sum wraps at 32 bits.
            for (int i = 0; i < n; ++i)
                row[x + i] = base + std::uint32_t(i) * 0x01030507u;
            break;
        default:
            for (int i = 0; i < n; ++i)
                row[x + i] = random();
        }
        x += n;
    }
}

} // namespace

const char* Name(Kind kind)
{
    switch (kind) {
    case Kind::Rgba: return "rgba";
    case Kind::Rgb: return "rgb";
    case Kind::Grey: return "grey";
    case Kind::Mono: return "mono";
    case Kind::MonoWhiteFirst: return "monowhitefirst";
    case Kind::Premultiplied: return "premultiplied";
    }
    return "?";
}

QImage Picture(Kind kind, int w, int h, std::uint32_t seed)
{
    // Every kind starts from the same ARGB words for a given seed and size; the kinds differ only
    // in what they keep of them.
    std::mt19937 random(seed);
    QImage words(w, h, QImage::Format_ARGB32);
    std::vector<std::uint32_t> prior(std::size_t(w), 0);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(words.scanLine(y));
        // Some rows repeat the one above, a little changed: Up wins there.
        if (y > 0 && random() % 3 == 0) {
            for (int x = 0; x < w; ++x)
                row[x] = prior[std::size_t(x)] + (random() % 8 == 0 ? 0x01010101u : 0u);
        } else {
            FillRow(row, w, random);
        }
        std::copy(row, row + w, prior.begin());
    }
    switch (kind) {
    case Kind::Rgba: return words;
    case Kind::Rgb: return words.convertToFormat(QImage::Format_RGB32);
    case Kind::Grey: {
        QImage out(w, h, QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const std::uint32_t*>(words.constScanLine(y));
            uchar* o = out.scanLine(y);
            // Grey is the word's green byte, not a weighted mean: 0x80112233 gives 0x22.
            for (int x = 0; x < w; ++x)
                o[x] = uchar(in[x] >> 8);
        }
        return out;
    }
    case Kind::Mono:
    case Kind::MonoWhiteFirst: {
        QImage out(w, h, QImage::Format_Mono);
        // Both kinds get the same bits under opposite palettes, so code that takes the palette's
        // order for granted inverts one of them.
        if (kind == Kind::Mono)
            out.setColorTable({0xFF000000u, 0xFFFFFFFFu});
        else
            out.setColorTable({0xFFFFFFFFu, 0xFF000000u});
        for (int y = 0; y < h; ++y) {
            // Byte i takes bits 3 to 10 of word i * 8, held to the last word of the row. QImage
            // pads rows to 4 bytes, so a row of 10 pixels reads words 0, 8, 9 and 9.
            const auto* in = reinterpret_cast<const std::uint32_t*>(words.constScanLine(y));
            uchar* o = out.scanLine(y);
            // Every byte of the row, the bits past its end too, come from
            // the seed: the file must not carry them.
            for (int i = 0; i < out.bytesPerLine(); ++i)
                o[i] = uchar(in[std::min(w - 1, i * 8)] >> 3);
        }
        return out;
    }
    case Kind::Premultiplied: return words.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return {};
}

std::vector<std::uint8_t> Rgba(const QImage& imageIn)
{
    // Premultiplied words hold scaled colours, so they are made straight before the loop copies
    // them. What the scaling rounded away stays lost: the result can differ from the seed's words.
    const QImage image = imageIn.format() == QImage::Format_ARGB32_Premultiplied
                             ? imageIn.convertToFormat(QImage::Format_ARGB32)
                             : imageIn;
    const int w = image.width(), h = image.height();
    std::vector<std::uint8_t> out;
    out.reserve(std::size_t(w) * std::size_t(h) * 4);
    const auto put = [&out](QRgb v) {
        out.push_back(std::uint8_t(qRed(v)));
        out.push_back(std::uint8_t(qGreen(v)));
        out.push_back(std::uint8_t(qBlue(v)));
        out.push_back(std::uint8_t(qAlpha(v)));
    };
    for (int y = 0; y < h; ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            switch (image.format()) {
            case QImage::Format_Grayscale8: put(qRgb(row[x], row[x], row[x])); break;
            case QImage::Format_Mono:
                // The leftmost pixel is the top bit: x = 10 is bit 5 of byte 1.
                put(image.colorTable()[(row[x >> 3] >> (7 - (x & 7))) & 1] | 0xFF000000u);
                break;
            case QImage::Format_RGB32: put(reinterpret_cast<const QRgb*>(row)[x] | 0xFF000000u); break;
            default: put(reinterpret_cast<const QRgb*>(row)[x]); break;
            }
        }
    }
    return out;
}

Parsed Parse(const QByteArray& png)
{
    // valid stays false up to the last step, so an early return only has to say why.
    Parsed p;
    static const char kSignature[] = "\x89PNG\r\n\x1A\n";
    if (png.size() < 8 || std::memcmp(png.constData(), kSignature, 8) != 0) {
        p.why = "no PNG signature";
        return p;
    }
    QByteArray idat;
    qsizetype at = 8;
    bool ended = false;
    // A chunk takes 12 bytes besides its data: length, type and CRC, 4 each.
    while (at + 12 <= png.size() && !ended) {
        const std::uint32_t length = Be32(png.constData() + at);
        if (at + 12 + qsizetype(length) > png.size()) {
            p.why = "a chunk runs past the end";
            return p;
        }
        const char* type = png.constData() + at + 4;
        const char* data = type + 4;
        // The CRC covers the type and the data but not the length field, hence length + 4 bytes
        // from the type on.
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), length + 4);
        if (crc != Be32(data + length)) {
            p.why = std::string("bad CRC in ") + std::string(type, 4);
            return p;
        }
        const std::string name(type, 4);
        if (name == "IHDR") {
            p.width = int(Be32(data));
            p.height = int(Be32(data + 4));
            p.depth = static_cast<unsigned char>(data[8]);
            p.colour = static_cast<unsigned char>(data[9]);
        } else if (name == "IDAT") {
            // The zlib stream may be cut anywhere between chunks, so the pieces are joined before
            // inflating.
            idat.append(data, length);
            ++p.idatChunks;
        } else if (name == "IEND") {
            ended = true;
        }
        at += 12 + qsizetype(length);
    }
    if (!ended || at != png.size()) {
        p.why = "no IEND at the end";
        return p;
    }
    // uncompress() reads the zlib stream to its end and checks its Adler-32.
    const int bits = p.depth * (p.colour == 6 ? 4 : p.colour == 2 ? 3 : 1); // grey and palette: one sample
    // A row is its bits rounded up to whole bytes, plus the filter byte: 10 pixels of 1 bit take 2
    // + 1 = 3 bytes, 10 of RGB at depth 8 take 31.
    const std::size_t rowBytes = (std::size_t(p.width) * std::size_t(bits) + 7) / 8 + 1;
    // One byte to spare: a stream one byte too long then inflates with Z_OK and is caught by its
    // size.
    p.inflated.resize(qsizetype(rowBytes * std::size_t(p.height)) + 1);
    uLongf size = uLongf(p.inflated.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(p.inflated.data()), &size,
                                  reinterpret_cast<const Bytef*>(idat.constData()), uLong(idat.size()));
    if (status != Z_OK || size != rowBytes * std::size_t(p.height)) {
        p.why = "the zlib stream does not inflate to the rows (status " + std::to_string(status) + ")";
        return p;
    }
    p.inflated.resize(qsizetype(size));
    p.valid = true;
    return p;
}

} // namespace pngcases
