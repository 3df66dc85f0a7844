// SPDX-License-Identifier: MIT
#include "loader/internal/icondecoder.h"

#include "loader/internal/bytesource.h"
#include "loader/internal/pixelbuffer.h"
#include "loader/internal/refusal.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>

#include <cstring>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

// Turns an icon or cursor file into pixels in three steps that share no state. IconPlaces walks
// the directory and keeps each entry whose own header can be read, LargestIcon picks one of them,
// and DecodeIconEntry checks its sides, loads its bytes and hands them to the PNG or the bitmap
// path. The sides and depth found in the first step steer the later ones, so an IconPlace belongs
// with the device it was read from. Data that cannot be decoded ends in a refusal, while
// unreadable directory entries are just left out.
constexpr qint64 kDirectoryBytes = 6, kEntryBytes = 16;
constexpr std::uint32_t kWhiteWord = 0xFFFFFFFFu, kBlackWord = 0xFF000000u;

// Little-endian value of 1 to 4 bytes, built from the last byte down: 34 12 gives 0x12, then
// 0x1234. The caller must have checked that the bytes are there.
std::uint32_t LE(const std::uint8_t* p, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// PNG stores its numbers big-endian, unlike the icon around it: 00 00 01 00 is 256.
std::uint32_t BE32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The entry's own header, read at its place: its sides and depth.
std::optional<IconPlace> ReadPlace(QIODevice& dev, qint64 offset, qint64 bytes)
{
    // An entry cannot start inside the 6-byte directory header or past the end of the file.
    if (offset < kDirectoryBytes || offset >= dev.size() || !dev.seek(offset))
        return std::nullopt;
    // 24 bytes reach just past a PNG's height: signature (8), chunk length (4), "IHDR" (4), width
    // (4), height (4). A bitmap header needs fewer, so a shorter read may still do.
    const QByteArray head = dev.read(24);
    const auto* h = reinterpret_cast<const std::uint8_t*>(head.constData());
    IconPlace p;
    p.offset = offset;
    p.bytes = bytes;
    if (head.size() >= 24 && std::memcmp(h, kPngSignature, 8) == 0 && std::memcmp(h + 12, "IHDR", 4) == 0) {
        p.png = true;
        p.bits = 32;
        p.sides = Sides{BE32(h + 16), BE32(h + 20)};
        return p;
    }
    if (head.size() < 12)
        return std::nullopt;
    const std::uint32_t size = LE(h, 4);
    if (size == 12) { // OS/2 core header: 16-bit sides
        // The stored height counts XOR and AND rows together, so a 32 x 32 icon says 64 here and
        // is halved.
        p.sides = Sides{LE(h + 4, 2), LE(h + 6, 2) / 2};
        p.bits = int(LE(h + 10, 2));
    } else if (size >= 40 && head.size() >= 16) {
        // Widened to 64 bits before the sign is dropped, as -2147483648 has no positive
        // counterpart in 32 bits. A negative height only marks the row order, which DecodeBitmap
        // reads again for itself.
        const std::int64_t w = std::int32_t(LE(h + 4, 4)), hh = std::int32_t(LE(h + 8, 4));
        p.sides = Sides{w < 0 ? -w : w, (hh < 0 ? -hh : hh) / 2};
        p.bits = int(LE(h + 14, 2));
    } else {
        return std::nullopt;
    }
    return p;
}

// XorPixel relies on this check: its default case divides by the depth and expects 1, 4 or 8.
bool KnownDepth(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The entry's bytes, all of them or a refusal.
QByteArray EntryBytes(QIODevice& dev, const IconPlace& place)
{
    // The size comes from the directory, so it is held against the file before a buffer of that
    // size is asked for.
    const qint64 available = dev.size() - place.offset;
    if (place.bytes <= 0 || place.bytes > available)
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its icon data ends early"));
    if (!dev.seek(place.offset))
        Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "the file cannot be read"));
    QByteArray bytes = dev.read(place.bytes);
    // The device's size promised these bytes, so a short read counts as a read failure and not as
    // damage.
    if (bytes.size() != place.bytes)
        Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "the file cannot be read"));
    return bytes;
}

// Qt decodes the PNG, and the mask is then derived from its alpha: only alpha 0 turns white, so a
// pixel with alpha 1 is already black.
IconPixels DecodePng(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    QImage read = reader.read();
    if (read.isNull())
        Refuse(Reason::Damaged, QCoreApplication::translate(
                                    "Loader", "the file is damaged: its icon's PNG data cannot be decoded"));
    IconPixels out{read.convertToFormat(QImage::Format_ARGB32), QImage(read.size(), QImage::Format_RGB32)};
    if (out.image.isNull() || out.andMask.isNull())
        RefuseOutOfMemory(Sides{read.width(), read.height()});
    for (int y = 0; y < out.image.height(); ++y) {
        const auto* in = reinterpret_cast<const std::uint32_t*>(out.image.constScanLine(y));
        auto* m = reinterpret_cast<std::uint32_t*>(out.andMask.scanLine(y));
        for (int x = 0; x < out.image.width(); ++x)
            m[x] = (in[x] >> 24) == 0 ? kWhiteWord : kBlackWord;
    }
    return out;
}

// One XOR pixel as 0xAARRGGBB (alpha as stored for 32 bits, else 0).
std::uint32_t XorPixel(const std::uint8_t* row, int x, int bits, const std::vector<std::uint32_t>& palette)
{
    switch (bits) {
    case 32: return LE(row + 4 * x, 4);
    case 24: return LE(row + 3 * x, 3);
    case 16: {
        const std::uint32_t v = LE(row + 2 * x, 2); // 5-5-5
        // Repeats the top bits in the low ones so that the full range is reached: 31 becomes 248 |
        // 7 = 255, and 0 stays 0.
        const auto wide = [](std::uint32_t c) { return (c << 3) | (c >> 2); };
        return (wide((v >> 10) & 31) << 16) | (wide((v >> 5) & 31) << 8) | wide(v & 31);
    }
    default: {
        const int perByte = 8 / bits;
        // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 is in byte 1 with shift 4,
        // and x = 3 in the same byte with shift 0.
        const int shift = 8 - bits * (x % perByte + 1);
        const std::size_t index = (row[x / perByte] >> shift) & ((1u << bits) - 1);
        // A palette may be shorter than the depth allows, so an index past its end gives black.
        return index < palette.size() ? palette[index] : 0u;
    }
    }
}

// Walks the entry in stored order: header, palette, XOR rows, AND rows. Each length is checked
// against the data before the part is read.
IconPixels DecodeBitmap(const QByteArray& bytes, const IconPlace& place)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    const qint64 n = bytes.size();
    const bool core = n >= 4 && LE(data, 4) == 12;
    if (n < (core ? 12 : 40))
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its icon data ends early"));
    // The header's own size says where the palette or the pixels start, so longer headers are
    // skipped whole. A size past the data fails the length checks below.
    const qint64 headerBytes = LE(data, 4);
    if (!core && LE(data + 16, 4) != 0)
        Refuse(Reason::Unsupported,
               QCoreApplication::translate("Loader", "its icon is a compressed bitmap, which is not supported"));
    const int bits = place.bits;
    if (!KnownDepth(bits) || (!core && LE(data + 12, 2) != 1 && LE(data + 12, 2) != 0))
        Refuse(Reason::Unsupported,
               QCoreApplication::translate("Loader", "its icon has %1 bits a pixel, which is not supported")
                   .arg(bits));
    const bool topDown = !core && std::int32_t(LE(data + 8, 4)) < 0;
    const int w = int(place.sides.width), h = int(place.sides.height);
    std::vector<std::uint32_t> palette;
    qint64 at = headerBytes;
    if (bits <= 8) {
        const std::uint32_t used = core ? 0 : LE(data + 32, 4);
        // A count of 0, or one too large for the depth, means the full palette: at 4 bits, 0 and
        // 200 both give 16, while 10 stays 10.
        const std::uint32_t count = used != 0 && used < (1u << bits) ? used : (1u << bits);
        const int entry = core ? 3 : 4;
        if (at + qint64(count) * entry > n)
            Refuse(Reason::Damaged,
                   QCoreApplication::translate("Loader", "the file is damaged: its icon data ends early"));
        // Three bytes an entry leave the top byte 0, so palette colours never count as alpha
        // below.
        for (std::uint32_t i = 0; i < count; ++i)
            palette.push_back(LE(data + at + qint64(i) * entry, 3));
        at += qint64(count) * entry;
    }
    // Rows are padded to 32 bits: 17 pixels at 24 bits are 408 bits, hence 52 bytes, and their AND
    // row takes 4.
    const qint64 xorStride = (qint64(w) * bits + 31) / 32 * 4, andStride = (qint64(w) + 31) / 32 * 4;
    if (at + (xorStride + andStride) * h > n)
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its icon data ends early"));
    IconPixels out{QImage(w, h, QImage::Format_ARGB32), QImage(w, h, QImage::Format_RGB32)};
    if (out.image.isNull() || out.andMask.isNull())
        RefuseOutOfMemory(place.sides);
    // A 32-bit entry may leave all its alpha bytes 0, which would make it wholly invisible. One
    // pixel with some alpha is enough to keep the stored values.
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
        // Rows are stored bottom-up unless the height was negative: with 32 rows, y = 0 reads
        // stored row 31. The AND rows follow the same order.
        const int stored = topDown ? y : h - 1 - y;
        const std::uint8_t* xr = data + at + xorStride * stored;
        const std::uint8_t* ar = data + at + xorStride * h + andStride * stored;
        auto* o = reinterpret_cast<std::uint32_t*>(out.image.scanLine(y));
        auto* m = reinterpret_cast<std::uint32_t*>(out.andMask.scanLine(y));
        for (int x = 0; x < w; ++x) {
            o[x] = XorPixel(xr, x, bits, palette);
            anyAlpha |= (o[x] >> 24) != 0;
            // Highest bit first: x = 10 tests 0x20 in byte 1.
            m[x] = (ar[x >> 3] & (0x80 >> (x & 7))) ? kWhiteWord : kBlackWord;
        }
    }
    // Without alpha of its own, the AND mask says what is transparent.
    if (bits != 32 || !anyAlpha)
        for (int y = 0; y < h; ++y) {
            auto* o = reinterpret_cast<std::uint32_t*>(out.image.scanLine(y));
            const auto* m = reinterpret_cast<const std::uint32_t*>(out.andMask.constScanLine(y));
            for (int x = 0; x < w; ++x)
                o[x] = (o[x] & 0x00FFFFFFu) | (m[x] == kWhiteWord ? 0u : 0xFF000000u);
        }
    return out;
}

} // namespace

std::vector<IconPlace> IconPlaces(QIODevice& dev)
{
    std::vector<IconPlace> places;
    if (!dev.seek(0))
        return places;
    const QByteArray head = dev.read(kDirectoryBytes);
    const auto* h = reinterpret_cast<const std::uint8_t*>(head.constData());
    if (head.size() < kDirectoryBytes || LE(h, 2) != 0 || (LE(h + 2, 2) != 1 && LE(h + 2, 2) != 2))
        return places;
    const int count = int(LE(h + 4, 2));
    // Read in full before the loop, because ReadPlace moves the device's position.
    const QByteArray dir = dev.read(kEntryBytes * count);
    // A directory cut short still gives its whole entries: 40 bytes hold two, and the last 8 are
    // ignored.
    const int complete = int(dir.size() / kEntryBytes);
    for (int i = 0; i < complete; ++i) {
        const auto* e = reinterpret_cast<const std::uint8_t*>(dir.constData()) + kEntryBytes * i;
        // Skipped entries leave no gap, so an index in the result need not be the entry's index in
        // the directory.
        if (std::optional<IconPlace> p = ReadPlace(dev, LE(e + 12, 4), LE(e + 8, 4)))
            places.push_back(*p);
    }
    return places;
}

std::optional<IconPlace> LargestIcon(const std::vector<IconPlace>& places)
{
    std::optional<IconPlace> best;
    for (const IconPlace& p : places) {
        const std::int64_t area = p.sides.width * p.sides.height;
        // Both comparisons are strict, so a full tie keeps the earlier entry. Of two 48 x 48
        // entries with 8 and 32 bits, the second wins.
        if (!best || area > best->sides.width * best->sides.height ||
            (area == best->sides.width * best->sides.height && p.bits > best->bits))
            best = p;
    }
    return best;
}

IconPixels DecodeIconEntry(QIODevice& dev, const IconPlace& place)
{
    // Comes first, so that sides past the limits are refused before the entry is read or any image
    // allocated.
    RefuseIfTooLarge(place.sides);
    const QByteArray bytes = EntryBytes(dev, place);
    return place.png ? DecodePng(bytes) : DecodeBitmap(bytes, place);
}

} // namespace tk::load
