#pragma once
// Byte writers for picture files made by hand, shared by the test fixtures
// and the fuzz corpus generator. Header-only, Qt Core only.

#include <QByteArray>

#include <cstdint>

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

} // namespace testbytes
