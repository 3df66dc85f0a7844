// SPDX-License-Identifier: MIT
#include "toolkit/saveicon.h"

#include "toolkit/pngencoder.h"
#include "toolkit/savepicture.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace tk {

namespace {

// Turns pairs of colour and mask rasters into the bytes of an icon file and passes them to the
// shared file writer. EncodeIcon encodes the pixels of the entries before it writes the directory,
// because the directory states the byte count and offset of each one. Entries with a side of 256
// go through PngEntry and smaller ones through BitmapEntry; both take transparency from the same
// Clear test, so the two forms agree. SaveIcon turns encoding failures into PictureSaveError.
constexpr int kDirectoryBytes = 6, kEntryBytes = 16, kInfoHeaderBytes = 40;
constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;

void Put16(QByteArray& out, int v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void Put32(QByteArray& out, std::uint32_t v)
{
    // Low byte first whatever the machine's byte order: 40 goes out as 28 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

QImage AsRgb32(const QImage& img)
{
    // The pixel loops read scan lines as 32-bit words, so other formats must be converted first;
    // an RGB32 image is passed on without conversion.
    return img.format() == QImage::Format_RGB32 ? img : img.convertToFormat(QImage::Format_RGB32);
}

bool Clear(std::uint32_t maskWord)
{
    // The top byte is masked off and only full white counts as transparent: 0x00FFFFFE stays
    // opaque.
    return (maskWord & kRgbBits) == kRgbBits;
}

// The XOR image with its alpha: the image's colour, alpha 0 where the mask
// is white.
QImage WithAlpha(const QImage& image, const QImage& mask)
{
    QImage out(image.size(), QImage::Format_ARGB32);
    // QImage reports a failed allocation as a null image; raising here lets SaveIcon give its
    // out-of-memory message.
    if (out.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < out.height(); ++y) {
        const auto* img = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        const auto* msk = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            o[x] = (img[x] & kRgbBits) | (Clear(msk[x]) ? 0u : 0xFF000000u);
    }
    return out;
}

QByteArray PngEntry(const QImage& image, const QImage& mask)
{
    return EncodePng(WithAlpha(image, mask));
}

// BITMAPINFOHEADER, the XOR rows and the AND rows, both bottom up. The
// header's height counts both bitmaps, so it is twice the entry's.
QByteArray BitmapEntry(const QImage& image, const QImage& mask)
{
    const int w = image.width(), h = image.height();
    // A width of 33 gives 64 / 32 * 4 = 8 bytes.
    const int andStride = (w + 31) / 32 * 4; // rows padded to 32 bits
    QByteArray out;
    out.reserve(kInfoHeaderBytes + h * (w * 4 + andStride));
    Put32(out, kInfoHeaderBytes);
    Put32(out, std::uint32_t(w));
    Put32(out, std::uint32_t(2 * h));
    Put16(out, 1);  // planes
    Put16(out, 32); // bits a pixel
    Put32(out, 0);  // BI_RGB
    Put32(out, std::uint32_t(h * (w * 4 + andStride)));
    // These 16 bytes complete the 40 that the header's first field declares.
    for (int i = 0; i < 4; ++i)
        Put32(out, 0); // resolution and palette: none
    for (int y = h - 1; y >= 0; --y) {
        const auto* img = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        const auto* msk = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        for (int x = 0; x < w; ++x) // B, G, R, A: the word in little-endian order
            Put32(out, (img[x] & kRgbBits) | (Clear(msk[x]) ? 0u : 0xFF000000u));
    }
    QByteArray row(andStride, '\0');
    for (int y = h - 1; y >= 0; --y) {
        const auto* msk = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        row.fill('\0');
        // The leftmost pixel is the high bit: x = 10 sets 0x20 in byte 1. Padding bits stay 0 from
        // the fill.
        for (int x = 0; x < w; ++x)
            if (Clear(msk[x]))
                row[x >> 3] = char(row[x >> 3] | (0x80 >> (x & 7)));
        out.append(row);
    }
    return out;
}

} // namespace

QByteArray EncodeIcon(const std::vector<IconRasters>& entries)
{
    if (entries.empty() || entries.size() > 0xFFFF)
        throw std::invalid_argument("an icon holds 1 to 65535 entries");
    std::vector<QByteArray> data;
    data.reserve(entries.size());
    for (const IconRasters& e : entries) {
        const QImage image = AsRgb32(e.image), mask = AsRgb32(e.mask);
        const int w = image.width(), h = image.height();
        // A null raster has sides of 0, so it is refused here too.
        if (w < 1 || h < 1 || w > kMaxIconSide || h > kMaxIconSide || mask.size() != image.size())
            throw std::invalid_argument("an icon entry's sides are 1 to 256, its rasters of one size");
        data.push_back(w == kMaxIconSide || h == kMaxIconSide ? PngEntry(image, mask) : BitmapEntry(image, mask));
    }
    QByteArray out;
    Put16(out, 0); // reserved
    Put16(out, 1); // an icon, not a cursor
    Put16(out, int(entries.size()));
    // Pixel data starts right after the directory: two entries give 6 + 2 * 16 = 38. The offsets
    // hold only if the data is appended in the order of the entries.
    std::uint32_t offset = std::uint32_t(kDirectoryBytes + kEntryBytes * int(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int w = entries[i].image.width(), h = entries[i].image.height();
        out.append(char(w == kMaxIconSide ? 0 : w)); // 0 stands for 256
        out.append(char(h == kMaxIconSide ? 0 : h));
        out.append(char(0)); // no palette
        out.append(char(0)); // reserved
        Put16(out, 1);       // planes
        Put16(out, 32);      // bits a pixel
        Put32(out, std::uint32_t(data[i].size()));
        Put32(out, offset);
        offset += std::uint32_t(data[i].size());
    }
    for (const QByteArray& d : data)
        out.append(d);
    return out;
}

void SaveIcon(const std::vector<IconRasters>& entries, const QString& path)
{
    QByteArray bytes;
    // Both failures become the one type that callers handle, and writing starts only once all the
    // bytes exist.
    try {
        bytes = EncodeIcon(entries);
    } catch (const std::bad_alloc&) {
        throw PictureSaveError(
            path, QCoreApplication::translate("Toolkit", "there is not enough memory to encode the icon"));
    } catch (const std::invalid_argument&) {
        throw PictureSaveError(
            path, QCoreApplication::translate("Toolkit", "the icon has no entry of a size it can hold"));
    }
    SaveFileBytes(bytes, path);
}

} // namespace tk
