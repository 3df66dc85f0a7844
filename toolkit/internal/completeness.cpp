#include "toolkit/internal/completeness.h"

#include "toolkit/internal/pictureheaders.h"

#include <algorithm>
#include <cstring>

namespace tk::load {

namespace {

bool IsStandaloneJpegMarker(int m)
{
    return m == 0x01 || (m >= 0xD0 && m <= 0xD8); // TEM, RSTn, SOI
}

} // namespace

bool PngReachesIend(ByteSource& in)
{
    std::uint8_t sig[8];
    if (!in.Read(sig, 8) || std::memcmp(sig, kPngSignature, 8) != 0)
        return false;
    for (;;) {
        const auto length = in.BE32();
        std::uint8_t type[4];
        if (!length || *length > 0x7FFFFFFFu || !in.Read(type, 4))
            return false;
        if (!in.Skip(qint64(*length) + 4)) // data and CRC
            return false;
        if (std::memcmp(type, "IEND", 4) == 0)
            return true;
    }
}

// Follows the marker segments and the entropy-coded data after each SOS.
bool JpegReachesEoi(ByteSource& in)
{
    if (in.Get() != 0xFF || in.Get() != 0xD8)
        return false;
    for (;;) {
        if (!in.SkipPastFF()) // junk between segments is skipped as decoders do
            return false;
        int m = in.Get();
        while (m == 0xFF) // fill bytes
            m = in.Get();
        if (m < 0)
            return false;
        if (m == 0xD9)
            return true;
        // A stuffed zero or a restart marker inside a scan: the data goes on.
        if (m == 0x00 || IsStandaloneJpegMarker(m))
            continue;
        // Any other marker has a length; after SOS's header the scan data
        // follows, which the search for the next 0xFF walks through.
        const auto length = in.BE16();
        if (!length || *length < 2 || !in.Skip(qint64(*length) - 2))
            return false;
    }
}

// Follows the blocks of every frame to the trailer.
bool GifReachesTrailer(ByteSource& in)
{
    std::uint8_t head[13];
    if (!in.Read(head, 13) || std::memcmp(head, "GIF", 3) != 0)
        return false;
    if ((head[10] & 0x80) && !in.Skip(3 * (qint64(2) << (head[10] & 7))))
        return false;
    for (;;) {
        const int block = in.Get();
        if (block == 0x3B)
            return true;
        if (block == 0x21) { // extension: label, then sub-blocks
            if (in.Get() < 0 || !SkipGifSubBlocks(in))
                return false;
        } else if (block == 0x2C) { // image: descriptor, colour table, LZW data
            std::uint8_t desc[9];
            if (!in.Read(desc, 9))
                return false;
            if ((desc[8] & 0x80) && !in.Skip(3 * (qint64(2) << (desc[8] & 7))))
                return false;
            if (in.Get() < 0 || !SkipGifSubBlocks(in))
                return false;
        } else {
            // Bytes that are no block end the picture as well as a trailer
            // would; only running out of file mid-way is truncation.
            return block >= 0;
        }
    }
}

bool BmpHoldsItsPixels(ByteSource& in)
{
    const auto h = ReadBmpHeader(in);
    if (!h)
        return false;
    constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;
    std::int64_t pixelBytes = 0;
    if (h->compression == kRgb || h->compression == kBitFields || h->compression == kAlphaBitFields) {
        // At most 2^31 pixels of 2^16 bits: the row stays far inside 64 bits,
        // but rows times height need not.
        const std::int64_t stride = (std::max<std::int64_t>(h->width, 0) * h->bitsPerPixel + 31) / 32 * 4;
        if (stride > 0 && h->height > in.Size() / stride)
            return false;
        pixelBytes = stride * h->height;
    } else if (h->compression == kRle8 || h->compression == kRle4)
        pixelBytes = h->imageBytes; // run-length data: only the declared total is known
    return std::int64_t(h->pixelOffset) + pixelBytes <= in.Size();
}

// Text ends with the closing brace of the bits array.
bool XbmIsClosed(QIODevice& dev)
{
    const qint64 tail = std::min<qint64>(dev.size(), 256);
    if (!dev.seek(dev.size() - tail))
        return false;
    QByteArray end = dev.read(tail).trimmed();
    if (end.endsWith(';'))
        end.chop(1);
    return end.trimmed().endsWith('}');
}

bool ReachesItsEnd(Kind kind, QIODevice& dev)
{
    if (!dev.seek(0))
        return false;
    ByteSource in(dev);
    switch (kind) {
    case Kind::Png:
        return PngReachesIend(in);
    case Kind::Jpeg:
        return JpegReachesEoi(in);
    case Kind::Gif:
        return GifReachesTrailer(in);
    case Kind::Bmp:
        return BmpHoldsItsPixels(in);
    case Kind::Xbm:
        return XbmIsClosed(dev);
    case Kind::Ico:
    case Kind::Pnm:
    case Kind::Xpm:
    case Kind::Tiff:
    case Kind::WebP:
        return true; // their readers fail on truncation by themselves
    }
    return true;
}


} // namespace tk::load
