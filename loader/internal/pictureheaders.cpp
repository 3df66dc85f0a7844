// SPDX-License-Identifier: MIT
#include "loader/internal/pictureheaders.h"

#include "loader/internal/icondecoder.h"
#include "loader/internal/tgadecoder.h"

#include <algorithm>
#include <cstring>

namespace tk::load {

namespace {

// After the signature: IHDR's length, type and the two sides.
std::optional<Sides> PngSidesAfterSignature(ByteSource& in)
{
    std::uint8_t head[8];
    // The four length bytes are read only to get past them; the type at offset 4 alone decides.
    if (!in.Read(head, 8) || std::memcmp(head + 4, "IHDR", 4) != 0)
        return std::nullopt;
    // Declarators in one declaration are initialised left to right, so the width is read before
    // the height, as the file stores them. The same holds for the other paired reads here.
    const auto w = in.BE32(), h = in.BE32();
    // This tests that the bytes were there, not their value: a stored side of 0 is still returned
    // as a side.
    if (!w || !h)
        return std::nullopt;
    return Sides{*w, *h};
}

// Reads a decimal number at `at`, saturating far past any side.
std::optional<std::int64_t> DecimalAt(const QByteArray& text, qsizetype& at)
{
    // No sign or leading space is accepted, so callers move `at` past white space first.
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    std::int64_t v = 0;
    // Clamping at each step keeps v at 2^40 or less, so v * 10 + 9 cannot overflow 64 bits however
    // many digits follow. The digits past the clamp are still consumed, which leaves `at` after
    // the whole number.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        v = std::min<std::int64_t>(v * 10 + (text[at] - '0'), std::int64_t(1) << 40);
    return v;
}

bool IsSpace(char c)
{
    // A fixed ASCII set depends on no locale and takes negative char values, for which
    // std::isspace is undefined.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::optional<Sides> PngDeclaredSides(ByteSource& in)
{
    std::uint8_t sig[8];
    if (!in.Read(sig, 8) || std::memcmp(sig, kPngSignature, 8) != 0)
        return std::nullopt;
    return PngSidesAfterSignature(in);
}

std::optional<BmpHeader> ReadBmpHeader(ByteSource& in)
{
    std::uint8_t magic[2];
    // Two bytes of magic and eight skipped (file size and reserved fields) lead to offset 10,
    // where the pixel offset is stored.
    if (!in.Read(magic, 2) || magic[0] != 'B' || magic[1] != 'M' || !in.Skip(8))
        return std::nullopt;
    BmpHeader h;
    const auto offset = in.LE32(), infoSize = in.LE32();
    if (!offset || !infoSize)
        return std::nullopt;
    h.pixelOffset = *offset;
    if (*infoSize == 12) { // OS/2 core header: 16-bit sides
        const auto w = in.LE16(), ht = in.LE16(), planes = in.LE16(), bits = in.LE16();
        if (!w || !ht || !planes || !bits)
            return std::nullopt;
        h.width = *w;
        h.height = *ht;
        h.bitsPerPixel = *bits;
        // This header has no compression or image size fields, so both keep their default of 0.
        return h;
    }
    // Headers of 40 bytes and longer begin with the same fields, so one reading serves them all;
    // nothing past imageBytes is read.
    if (*infoSize < 40)
        return std::nullopt;
    const auto w = in.LE32(), ht = in.LE32(), planes = in.LE16(), bits = in.LE16();
    const auto compression = in.LE32(), imageBytes = in.LE32();
    if (!w || !ht || !planes || !bits || !compression || !imageBytes)
        return std::nullopt;
    // The cast to 32 bits signed comes before the widening, so 0xFFFFFFFF becomes -1 and not
    // 4294967295.
    h.width = std::int32_t(*w);
    h.height = std::int32_t(*ht);
    // The negation is done in 64 bits, so even -2147483648 has a positive counterpart.
    if (h.height < 0)
        h.height = -h.height; // top-down rows
    h.bitsPerPixel = *bits;
    h.compression = *compression;
    h.imageBytes = *imageBytes;
    return h;
}

std::optional<Sides> BmpDeclaredSides(ByteSource& in)
{
    const auto h = ReadBmpHeader(in);
    // ReadBmpHeader makes only the height positive and hands a negative width on as it is, so it
    // is turned away here.
    if (!h || h->width < 0)
        return std::nullopt;
    return Sides{h->width, h->height};
}

// The logical screen, which Qt's reader allocates whatever its frames are;
// Qt reports the first frame's size instead. A screen with a zero side takes
// the first frame's size, so that one is read then.
std::optional<Sides> GifDeclaredSides(ByteSource& in)
{
    std::uint8_t head[13];
    // Six bytes of signature and version, then seven of the screen descriptor. Only "GIF" is
    // compared, so the version does not matter.
    if (!in.Read(head, 13) || std::memcmp(head, "GIF", 3) != 0)
        return std::nullopt;
    // Sides are stored low byte first: 0x40 0x01 gives 0x40 | 0x100 = 320.
    const Sides screen{head[6] | (head[7] << 8), head[8] | (head[9] << 8)};
    if (screen.width != 0 && screen.height != 0)
        return screen;
    // Bit 7 says that a global colour table follows, and the low three bits n give it 2^(n+1)
    // entries of 3 bytes: n = 7 skips 3 * 256 = 768. It has to be passed to reach the first block.
    if ((head[10] & 0x80) && !in.Skip(3 * (qint64(2) << (head[10] & 7))))
        return screen;
    for (;;) {
        // The end of the file, the trailer or an unknown block falls to the last branch, which
        // returns the screen with its zero side rather than nothing.
        const int block = in.Get();
        if (block == 0x21) { // extension: label, then sub-blocks
            if (in.Get() < 0 || !SkipGifSubBlocks(in))
                return screen;
        } else if (block == 0x2C) {
            // The descriptor starts with the frame's left and top, two bytes each, so its width is
            // at offset 4 and its height at 6.
            std::uint8_t desc[9];
            if (!in.Read(desc, 9))
                return screen;
            return Sides{desc[4] | (desc[5] << 8), desc[6] | (desc[7] << 8)};
        } else {
            return screen;
        }
    }
}

// ImageWidth and ImageLength of the first directory. Qt's reader reports
// nothing for sides past the int range.
std::optional<Sides> TiffDeclaredSides(ByteSource& in)
{
    std::uint8_t head[4];
    if (!in.Read(head, 4))
        return std::nullopt;
    // The byte order mark and the number 42 after it are compared together, so 42 must be stored
    // in the order the mark names.
    const bool little = std::memcmp(head, "II\x2A\0", 4) == 0;
    if (!little && std::memcmp(head, "MM\0\x2A", 4) != 0)
        return std::nullopt;
    auto u16 = [&] { return little ? in.LE16() : in.BE16(); };
    auto u32 = [&] { return little ? in.LE32() : in.BE32(); };
    const auto ifd = u32();
    // The offset counts from the start of the file, of which 8 bytes are read by now. A smaller
    // offset would mean going back, which this forward reading cannot do; exactly 8 skips nothing.
    if (!ifd || *ifd < 8 || !in.Skip(qint64(*ifd) - 8))
        return std::nullopt;
    const auto entries = u16();
    if (!entries)
        return std::nullopt;
    std::optional<std::int64_t> width, height;
    constexpr std::uint32_t kShort = 3, kLong = 4;
    // Each entry takes 12 bytes: tag, type, count and a 4-byte value field. Every path that goes
    // on to the next entry must consume all 12, or the later tags would be read out of step.
    for (std::uint32_t i = 0; i < *entries && !(width && height); ++i) {
        const auto tag = u16(), type = u16(), count = u32();
        if (!tag || !type || !count)
            return std::nullopt;
        std::optional<std::int64_t> value;
        // A short sits in the first two bytes of its field. Read as 32 bits in a big-endian file,
        // 640 would come out as 640 * 65536.
        if (*type == kShort) {
            const auto v = u16();
            if (!v || !in.Skip(2))
                return std::nullopt;
            value = *v;
        } else {
            const auto v = u32();
            if (!v)
                return std::nullopt;
            // The value field of another type has been consumed but gives no value, so a side
            // stored that way stays unset.
            if (*type == kLong)
                value = *v;
        }
        if (*tag == 256)
            width = value;
        else if (*tag == 257)
            height = value;
    }
    if (!width || !height)
        return std::nullopt;
    return Sides{*width, *height};
}

// The canvas of an extended file, or the frame of a simple lossy or
// lossless one.
std::optional<Sides> WebpDeclaredSides(ByteSource& in)
{
    std::uint8_t head[20];
    // The 20 bytes are the RIFF header (12) and the first chunk's name and length (8), so the next
    // read starts at that chunk's data.
    if (!in.Read(head, 20) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0)
        return std::nullopt;
    std::uint8_t b[10];
    auto u24 = [&](int at) { return std::int64_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)); };
    if (std::memcmp(head + 12, "VP8X", 4) == 0) {
        if (!in.Read(b, 10))
            return std::nullopt;
        // After four bytes of flags and reserved bits, each side is stored less one in 24 bits:
        // 0x7F 0x02 0x00 is 639, for 640 pixels.
        return Sides{u24(4) + 1, u24(7) + 1};
    }
    if (std::memcmp(head + 12, "VP8L", 4) == 0) {
        if (!in.Read(b, 5) || b[0] != 0x2F)
            return std::nullopt;
        // The top byte is widened to unsigned before its shift, as 24 places could reach the sign
        // bit of an int. Two 14-bit sides, each less one, start at bit 0 and bit 14.
        const std::uint32_t bits = b[1] | (b[2] << 8) | (b[3] << 16) | (std::uint32_t(b[4]) << 24);
        return Sides{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (std::memcmp(head + 12, "VP8 ", 4) == 0) {
        // Three bytes of frame tag come before the start code, which only a key frame has.
        if (!in.Read(b, 10) || b[3] != 0x9D || b[4] != 0x01 || b[5] != 0x2A)
            return std::nullopt;
        // The upper two bits of each 16-bit field are a scaling hint and are masked off. These
        // sides are stored as they are, not less one.
        return Sides{(b[6] | (b[7] << 8)) & 0x3FFF, (b[8] | (b[9] << 8)) & 0x3FFF};
    }
    return std::nullopt;
}

bool SkipGifSubBlocks(ByteSource& in)
{
    for (;;) {
        // Each sub-block is a count byte and that many bytes: 3, three bytes of data, 0 is one
        // block and the terminator.
        const int n = in.Get();
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!in.Skip(n))
            return false;
    }
}

// "P1" to "P6", then width and height, with comments from '#' to the end
// of the line anywhere between.
std::optional<Sides> PnmDeclaredSides(const QByteArray& text)
{
    if (text.size() < 2 || text[0] != 'P' || text[1] < '1' || text[1] > '6')
        return std::nullopt;
    qsizetype at = 2;
    std::int64_t sides[2] = {0, 0};
    for (std::int64_t& side : sides) {
        // Goes round again after each comment, since white space or another comment may follow it.
        // The line end that closes a comment is left for the white space loop.
        for (;;) {
            while (at < text.size() && IsSpace(text[at]))
                ++at;
            if (at < text.size() && text[at] == '#') {
                while (at < text.size() && text[at] != '\n' && text[at] != '\r')
                    ++at;
                continue;
            }
            break;
        }
        const auto v = DecimalAt(text, at);
        if (!v)
            return std::nullopt;
        side = *v;
    }
    return Sides{sides[0], sides[1]};
}

// The first string after the array's opening brace: "width height ...".
std::optional<Sides> XpmDeclaredSides(const QByteArray& text)
{
    const qsizetype brace = text.indexOf('{');
    // Without the test for -1, indexOf would take a negative start as counted from the end of the
    // text.
    const qsizetype quote = brace < 0 ? -1 : text.indexOf('"', brace);
    if (quote < 0)
        return std::nullopt;
    qsizetype at = quote + 1;
    std::int64_t sides[2] = {0, 0};
    // Only the first two numbers are taken; the colour count and whatever follows stay unread.
    for (std::int64_t& side : sides) {
        while (at < text.size() && IsSpace(text[at]))
            ++at;
        const auto v = DecimalAt(text, at);
        if (!v)
            return std::nullopt;
        side = *v;
    }
    return Sides{sides[0], sides[1]};
}

// "#define name_width N" and "#define name_height N".
std::optional<Sides> XbmDeclaredSides(const QByteArray& text)
{
    std::optional<std::int64_t> sides[2];
    const char* suffixes[2] = {"_width", "_height"};
    for (const QByteArray& raw : text.split('\n')) {
        // Simplifying trims the line and turns each run of white space into one space, so tabs or
        // a trailing '\r' do not upset the split: the name is word 1 and the value word 2.
        const QByteArray line = raw.simplified();
        if (!line.startsWith("#define "))
            continue;
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 3)
            continue;
        for (int i = 0; i < 2; ++i)
            if (words[1].endsWith(suffixes[i])) {
                qsizetype at = 0;
                // A later matching define replaces an earlier one, even with nothing when its
                // value does not start with a digit.
                sides[i] = DecimalAt(words[2], at);
            }
    }
    if (!sides[0] || !sides[1])
        return std::nullopt;
    return Sides{*sides[0], *sides[1]};
}

// The segments before the first frame header, each skipped by its length;
// anything else before it (scan data, junk, the end) gives nothing.
std::optional<Sides> JpegDeclaredSides(ByteSource& in)
{
    if (in.Get() != 0xFF || in.Get() != 0xD8)
        return std::nullopt;
    for (;;) {
        if (in.Get() != 0xFF)
            return std::nullopt;
        int m = in.Get();
        // Any number of 0xFF fill bytes may stand before the marker's code.
        while (m == 0xFF)
            m = in.Get();
        // Restart markers and a second start of image (0xD0 to 0xD8) carry no length, so they
        // could not be skipped like a segment.
        if (m < 0 || m == 0xD9 || m == 0xDA || m == 0x00 || (m >= 0xD0 && m <= 0xD8))
            return std::nullopt;
        const auto length = in.BE16();
        // The length counts its own two bytes, so less than 2 is impossible and would make the
        // skip below negative.
        if (!length || *length < 2)
            return std::nullopt;
        // 0xC4, 0xC8 and 0xCC lie in the range of the frame headers but are not such: Huffman
        // tables, a reserved code and arithmetic coding conditions.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            const int precision = in.Get();
            // The height is stored before the width, the reverse of the order in Sides.
            const auto h = in.BE16(), w = in.BE16();
            if (precision < 0 || !h || !w)
                return std::nullopt;
            return Sides{*w, *h};
        }
        if (!in.Skip(qint64(*length) - 2))
            return std::nullopt;
    }
}

QByteArray HeadOf(QIODevice& dev, qint64 bytes)
{
    // A failed seek gives an empty array, for which each of the text readers returns nothing.
    return dev.seek(0) ? dev.read(bytes) : QByteArray();
}

std::optional<Sides> DeclaredSides(Kind kind, QIODevice& dev)
{
    // The binary readers count their offsets from the start of the file, so the device is moved
    // there before any of them reads.
    if (!dev.seek(0))
        return std::nullopt;
    ByteSource in(dev);
    switch (kind) {
    case Kind::Png: return PngDeclaredSides(in);
    case Kind::Bmp: return BmpDeclaredSides(in);
    case Kind::Gif: return GifDeclaredSides(in);
    case Kind::Ico: {
        // The largest entry, which is the one read.
        const std::optional<IconPlace> largest = LargestIcon(IconPlaces(dev));
        return largest ? std::optional<Sides>(largest->sides) : std::nullopt;
    }
    case Kind::Tiff: return TiffDeclaredSides(in);
    case Kind::WebP: return WebpDeclaredSides(in);
    case Kind::Pnm: return PnmDeclaredSides(HeadOf(dev));
    case Kind::Xpm: return XpmDeclaredSides(HeadOf(dev));
    case Kind::Xbm: return XbmDeclaredSides(HeadOf(dev));
    case Kind::Jpeg: return JpegDeclaredSides(in);
    case Kind::Tga: return TgaDeclaredSides(in);
    }
    // Reached only by a value without a case; leaving out a default label lets compilers warn when
    // a Kind is added and not handled.
    return std::nullopt;
}

} // namespace tk::load
