// SPDX-License-Identifier: MIT
#pragma once
// Byte writers for picture files made by hand, shared by the test fixtures
// and the fuzz corpus generator. Header-only, Qt Core only.

#include <QByteArray>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace testbytes {

inline void PutBE32(QByteArray& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((v >> shift) & 0xFF));
}
inline void PutBE16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
inline void PutLE32(QByteArray& b, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b.append(char((v >> shift) & 0xFF));
}
inline void PutLE16(QByteArray& b, std::uint16_t v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

// `jpeg` with an APP1 Exif segment (big-endian TIFF, one IFD0 entry:
// Orientation = `orientation`) spliced in after SOI and any APP0 segment.
inline QByteArray WithExifOrientation(const QByteArray& jpeg, std::uint16_t orientation)
{
    QByteArray tiff("MM\0\x2A", 4);
    PutBE32(tiff, 8);      // IFD0 offset
    PutBE16(tiff, 1);      // one entry
    PutBE16(tiff, 0x0112); // Orientation
    PutBE16(tiff, 3);      // SHORT
    PutBE32(tiff, 1);      // count
    PutBE16(tiff, orientation);
    PutBE16(tiff, 0); // padding of the 4-byte value field
    PutBE32(tiff, 0); // no next IFD

    QByteArray app1("\xFF\xE1", 2);
    PutBE16(app1, std::uint16_t(2 + 6 + tiff.size()));
    app1.append("Exif\0\0", 6);
    app1.append(tiff);

    qsizetype at = 2; // after SOI
    if (jpeg.size() > 6 && std::uint8_t(jpeg[2]) == 0xFF && std::uint8_t(jpeg[3]) == 0xE0)
        at = 4 + ((std::uint8_t(jpeg[4]) << 8) | std::uint8_t(jpeg[5]));
    QByteArray out = jpeg.left(at);
    out.append(app1);
    out.append(jpeg.mid(at));
    return out;
}

// --- PNG ---------------------------------------------------------------------

inline std::uint32_t Crc32(const QByteArray& data)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : data)
        c = table[(c ^ std::uint8_t(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline void PutPngChunk(QByteArray& b, const char* type, const QByteArray& data)
{
    PutBE32(b, std::uint32_t(data.size()));
    QByteArray typed(type, 4);
    typed.append(data);
    b.append(typed);
    PutBE32(b, Crc32(typed));
}

struct PngChunk {
    const char* type;
    QByteArray data;
};

// A PNG with the given header whose pixel data is `filtered` (each row led
// by its filter byte, every pass of an interlaced picture in turn), in one
// zlib stream split over IDAT chunks of at most `idatBytes`; `before` go
// between IHDR and the first IDAT, and IEND closes it.
inline QByteArray MakePng(std::uint32_t w, std::uint32_t h, int bitDepth, int colourType,
                          const QByteArray& filtered, const std::vector<PngChunk>& before = {},
                          bool interlaced = false, int idatBytes = 1 << 20)
{
    QByteArray b("\x89PNG\r\n\x1A\n", 8);
    QByteArray ihdr;
    PutBE32(ihdr, w);
    PutBE32(ihdr, h);
    ihdr.append(char(bitDepth))
        .append(char(colourType))
        .append(char(0))
        .append(char(0))
        .append(char(interlaced ? 1 : 0));
    PutPngChunk(b, "IHDR", ihdr);
    for (const PngChunk& c : before)
        PutPngChunk(b, c.type, c.data);
    const QByteArray zlib = qCompress(filtered).mid(4); // without Qt's length prefix
    for (qsizetype at = 0; at < zlib.size(); at += idatBytes)
        PutPngChunk(b, "IDAT", zlib.mid(at, idatBytes));
    PutPngChunk(b, "IEND", QByteArray());
    return b;
}

// --- TGA ---------------------------------------------------------------------

// The header fields of a TGA file; the origin fields stay zero.
struct TgaFields {
    int imageType = 2;
    int width = 1, height = 1;
    int pixelBits = 24;
    int descriptor = 0; // alpha bits, 0x10 right to left, 0x20 top to bottom
    int colourMapType = 0;
    int mapFirst = 0, mapLength = 0, mapEntryBits = 0;
    QByteArray id;
};

// A TGA file: header, image ID, `map` (the colour map's bytes) and `pixels`.
inline QByteArray MakeTga(const TgaFields& f, const QByteArray& map, const QByteArray& pixels)
{
    QByteArray b;
    b.append(char(f.id.size())).append(char(f.colourMapType)).append(char(f.imageType));
    PutLE16(b, std::uint16_t(f.mapFirst));
    PutLE16(b, std::uint16_t(f.mapLength));
    b.append(char(f.mapEntryBits));
    PutLE16(b, 0);
    PutLE16(b, 0);
    PutLE16(b, std::uint16_t(f.width));
    PutLE16(b, std::uint16_t(f.height));
    b.append(char(f.pixelBits)).append(char(f.descriptor));
    return b.append(f.id).append(map).append(pixels);
}

} // namespace testbytes
