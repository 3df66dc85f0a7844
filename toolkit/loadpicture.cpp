#include "toolkit/loadpicture.h"

#include "toolkit/limits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace tk {

namespace {

QString ComposeMessage(const QString& path, const QString& detail)
{
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = path;
    return QStringLiteral("Cannot open \u201C%1\u201D: %2.").arg(name, detail);
}

// --- reading files in pieces ----------------------------------------------

// Forward reader over a device with its own buffer; long skips seek.
class ByteSource {
public:
    explicit ByteSource(QIODevice& dev) : dev_(dev), size_(dev.size()) {}

    // The next byte, or -1 at the end of the file.
    int Get()
    {
        if (pos_ == len_ && !Fill())
            return -1;
        return buf_[std::size_t(pos_++)];
    }

    bool Read(std::uint8_t* out, qint64 n)
    {
        for (qint64 i = 0; i < n; ++i) {
            const int c = Get();
            if (c < 0)
                return false;
            out[i] = std::uint8_t(c);
        }
        return true;
    }

    // False when the skip would pass the end of the file.
    bool Skip(qint64 n)
    {
        if (n <= len_ - pos_) {
            pos_ += n;
            return true;
        }
        const qint64 target = Offset() + n;
        if (target > size_ || !dev_.seek(target))
            return false;
        base_ = target;
        pos_ = len_ = 0;
        return true;
    }

    std::optional<std::uint32_t> BE32() { return Number(4, Order::Big); }
    std::optional<std::uint32_t> BE16() { return Number(2, Order::Big); }
    std::optional<std::uint32_t> LE32() { return Number(4, Order::Little); }
    std::optional<std::uint32_t> LE16() { return Number(2, Order::Little); }

    // Advances to just past the next 0xFF byte; false at the end of the file.
    bool SkipPastFF()
    {
        for (;;) {
            const auto* start = buf_.data() + pos_;
            if (const void* hit = std::memchr(start, 0xFF, std::size_t(len_ - pos_))) {
                pos_ += static_cast<const std::uint8_t*>(hit) - start + 1;
                return true;
            }
            pos_ = len_;
            if (!Fill())
                return false;
        }
    }

    qint64 Offset() const { return base_ + pos_; }
    qint64 Size() const { return size_; }

private:
    enum class Order { Big, Little };

    std::optional<std::uint32_t> Number(int bytes, Order order)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const int c = Get();
            if (c < 0)
                return std::nullopt;
            v = order == Order::Big ? (v << 8) | std::uint32_t(c) : v | (std::uint32_t(c) << (8 * i));
        }
        return v;
    }

    bool Fill()
    {
        base_ += len_;
        pos_ = 0;
        len_ = std::max<qint64>(0, dev_.read(reinterpret_cast<char*>(buf_.data()), qint64(buf_.size())));
        return len_ > 0;
    }

    QIODevice& dev_;
    qint64 size_;
    std::array<std::uint8_t, 64 * 1024> buf_{};
    qint64 base_ = 0; // file offset of buf_[0]
    qint64 pos_ = 0;
    qint64 len_ = 0;
};

// --- the allowed formats --------------------------------------------------

enum class Kind { Bmp, Gif, Ico, Jpeg, Png, Pnm, Xbm, Xpm, Tiff, WebP };

// The formats we open, by the name QImageReader detects from the contents
// (cursor files are detected as "ico").
std::optional<Kind> AllowedKind(const QByteArray& format)
{
    if (format == "bmp")
        return Kind::Bmp;
    if (format == "gif")
        return Kind::Gif;
    if (format == "ico" || format == "cur")
        return Kind::Ico;
    if (format == "jpeg" || format == "jpg")
        return Kind::Jpeg;
    if (format == "png")
        return Kind::Png;
    if (format == "pbm" || format == "pgm" || format == "ppm")
        return Kind::Pnm;
    if (format == "xbm")
        return Kind::Xbm;
    if (format == "xpm")
        return Kind::Xpm;
    if (format == "tif" || format == "tiff")
        return Kind::Tiff;
    if (format == "webp")
        return Kind::WebP;
    return std::nullopt;
}

// --- declared sizes, read from the headers ---------------------------------

// Sides as a header declares them, in a range wider than any format's.
struct Sides {
    std::int64_t width = 0, height = 0;
};

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// After the signature: IHDR's length, type and the two sides.
std::optional<Sides> PngSidesAfterSignature(ByteSource& in)
{
    std::uint8_t head[8];
    if (!in.Read(head, 8) || std::memcmp(head + 4, "IHDR", 4) != 0)
        return std::nullopt;
    const auto w = in.BE32(), h = in.BE32();
    if (!w || !h)
        return std::nullopt;
    return Sides{*w, *h};
}

std::optional<Sides> PngDeclaredSides(ByteSource& in)
{
    std::uint8_t sig[8];
    if (!in.Read(sig, 8) || std::memcmp(sig, kPngSignature, 8) != 0)
        return std::nullopt;
    return PngSidesAfterSignature(in);
}

struct BmpHeader {
    std::uint32_t pixelOffset = 0;
    std::int64_t width = 0, height = 0; // height made positive
    std::uint32_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageBytes = 0;
};

std::optional<BmpHeader> ReadBmpHeader(ByteSource& in)
{
    std::uint8_t magic[2];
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
        return h;
    }
    if (*infoSize < 40)
        return std::nullopt;
    const auto w = in.LE32(), ht = in.LE32(), planes = in.LE16(), bits = in.LE16();
    const auto compression = in.LE32(), imageBytes = in.LE32();
    if (!w || !ht || !planes || !bits || !compression || !imageBytes)
        return std::nullopt;
    h.width = std::int32_t(*w);
    h.height = std::int32_t(*ht);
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
    if (!h || h->width < 0)
        return std::nullopt;
    return Sides{h->width, h->height};
}

bool SkipGifSubBlocks(ByteSource& in);

// The logical screen, which Qt's reader allocates whatever its frames are;
// Qt reports the first frame's size instead. A screen with a zero side takes
// the first frame's size, so that one is read then.
std::optional<Sides> GifDeclaredSides(ByteSource& in)
{
    std::uint8_t head[13];
    if (!in.Read(head, 13) || std::memcmp(head, "GIF", 3) != 0)
        return std::nullopt;
    const Sides screen{head[6] | (head[7] << 8), head[8] | (head[9] << 8)};
    if (screen.width != 0 && screen.height != 0)
        return screen;
    if ((head[10] & 0x80) && !in.Skip(3 * (qint64(2) << (head[10] & 7))))
        return screen;
    for (;;) {
        const int block = in.Get();
        if (block == 0x21) { // extension: label, then sub-blocks
            if (in.Get() < 0 || !SkipGifSubBlocks(in))
                return screen;
        } else if (block == 0x2C) {
            std::uint8_t desc[9];
            if (!in.Read(desc, 9))
                return screen;
            return Sides{desc[4] | (desc[5] << 8), desc[6] | (desc[7] << 8)};
        } else {
            return screen;
        }
    }
}

// The first icon, which is the one read: its own PNG or DIB header, not the
// directory's one-byte sides.
std::optional<Sides> IconDeclaredSides(ByteSource& in)
{
    const auto reserved = in.LE16(), type = in.LE16(), count = in.LE16();
    if (!reserved || !type || !count || *reserved != 0 || (*type != 1 && *type != 2) || *count == 0)
        return std::nullopt;
    if (!in.Skip(8))
        return std::nullopt;
    const auto bytes = in.LE32(), offset = in.LE32();
    if (!bytes || !offset || qint64(*offset) < in.Offset() || !in.Skip(qint64(*offset) - in.Offset()))
        return std::nullopt;
    std::uint8_t sig[8];
    if (!in.Read(sig, 8))
        return std::nullopt;
    if (std::memcmp(sig, kPngSignature, 8) == 0)
        return PngSidesAfterSignature(in);
    const std::uint32_t headerSize = sig[0] | (sig[1] << 8) | (sig[2] << 16) | (std::uint32_t(sig[3]) << 24);
    if (headerSize == 12) // OS/2 core header: 16-bit sides
        return Sides{sig[4] | (sig[5] << 8), (sig[6] | (sig[7] << 8)) / 2};
    if (headerSize < 40)
        return std::nullopt;
    const auto h = in.LE32();
    if (!h)
        return std::nullopt;
    // The height counts the colour rows and the mask rows.
    const std::int64_t width = std::int32_t(sig[4] | (sig[5] << 8) | (sig[6] << 16) | (std::uint32_t(sig[7]) << 24));
    const std::int64_t height = std::int32_t(*h);
    return Sides{width < 0 ? -width : width, (height < 0 ? -height : height) / 2};
}

// ImageWidth and ImageLength of the first directory. Qt's reader reports
// nothing for sides past the int range.
std::optional<Sides> TiffDeclaredSides(ByteSource& in)
{
    std::uint8_t head[4];
    if (!in.Read(head, 4))
        return std::nullopt;
    const bool little = std::memcmp(head, "II\x2A\0", 4) == 0;
    if (!little && std::memcmp(head, "MM\0\x2A", 4) != 0)
        return std::nullopt;
    auto u16 = [&] { return little ? in.LE16() : in.BE16(); };
    auto u32 = [&] { return little ? in.LE32() : in.BE32(); };
    const auto ifd = u32();
    if (!ifd || *ifd < 8 || !in.Skip(qint64(*ifd) - 8))
        return std::nullopt;
    const auto entries = u16();
    if (!entries)
        return std::nullopt;
    std::optional<std::int64_t> width, height;
    constexpr std::uint32_t kShort = 3, kLong = 4;
    for (std::uint32_t i = 0; i < *entries && !(width && height); ++i) {
        const auto tag = u16(), type = u16(), count = u32();
        if (!tag || !type || !count)
            return std::nullopt;
        std::optional<std::int64_t> value;
        if (*type == kShort) {
            const auto v = u16();
            if (!v || !in.Skip(2))
                return std::nullopt;
            value = *v;
        } else {
            const auto v = u32();
            if (!v)
                return std::nullopt;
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
    if (!in.Read(head, 20) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0)
        return std::nullopt;
    std::uint8_t b[10];
    auto u24 = [&](int at) { return std::int64_t(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)); };
    if (std::memcmp(head + 12, "VP8X", 4) == 0) {
        if (!in.Read(b, 10))
            return std::nullopt;
        return Sides{u24(4) + 1, u24(7) + 1};
    }
    if (std::memcmp(head + 12, "VP8L", 4) == 0) {
        if (!in.Read(b, 5) || b[0] != 0x2F)
            return std::nullopt;
        const std::uint32_t bits = b[1] | (b[2] << 8) | (b[3] << 16) | (std::uint32_t(b[4]) << 24);
        return Sides{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
    }
    if (std::memcmp(head + 12, "VP8 ", 4) == 0) {
        if (!in.Read(b, 10) || b[3] != 0x9D || b[4] != 0x01 || b[5] != 0x2A)
            return std::nullopt;
        return Sides{(b[6] | (b[7] << 8)) & 0x3FFF, (b[8] | (b[9] << 8)) & 0x3FFF};
    }
    return std::nullopt;
}

// --- text headers -----------------------------------------------------------

// Reads a decimal number at `at`, saturating far past any side.
std::optional<std::int64_t> DecimalAt(const QByteArray& text, qsizetype& at)
{
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return std::nullopt;
    std::int64_t v = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        v = std::min<std::int64_t>(v * 10 + (text[at] - '0'), std::int64_t(1) << 40);
    return v;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The start of a file, as much as a text header needs.
QByteArray HeadOf(QIODevice& dev, qint64 bytes)
{
    return dev.seek(0) ? dev.read(bytes) : QByteArray();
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
    const qsizetype quote = brace < 0 ? -1 : text.indexOf('"', brace);
    if (quote < 0)
        return std::nullopt;
    qsizetype at = quote + 1;
    std::int64_t sides[2] = {0, 0};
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
        const QByteArray line = raw.simplified();
        if (!line.startsWith("#define "))
            continue;
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 3)
            continue;
        for (int i = 0; i < 2; ++i)
            if (words[1].endsWith(suffixes[i])) {
                qsizetype at = 0;
                sides[i] = DecimalAt(words[2], at);
            }
    }
    if (!sides[0] || !sides[1])
        return std::nullopt;
    return Sides{*sides[0], *sides[1]};
}

// --- truncation checks: does the file reach the end its format declares? --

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

bool IsStandaloneJpegMarker(int m)
{
    return m == 0x01 || (m >= 0xD0 && m <= 0xD8); // TEM, RSTn, SOI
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

bool SkipGifSubBlocks(ByteSource& in)
{
    for (;;) {
        const int n = in.Get();
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!in.Skip(n))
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

// --- the steps of loading -------------------------------------------------

using Reason = PictureLoadError::Reason;

[[noreturn]] void Refuse(Reason reason, const QString& path, const QString& detail)
{
    throw PictureLoadError(reason, path, detail);
}

void OpenOrRefuse(QFile& file)
{
    const QFileInfo info(file.fileName());
    if (!info.exists())
        Refuse(Reason::Unreadable, file.fileName(), QStringLiteral("the file does not exist"));
    if (info.isDir())
        Refuse(Reason::Unreadable, file.fileName(), QStringLiteral("it is a folder, not a file"));
    // Devices and pipes could block or never end.
    if (!info.isFile())
        Refuse(Reason::Unreadable, file.fileName(), QStringLiteral("it is not a regular file"));
    if (!file.open(QIODevice::ReadOnly))
        Refuse(Reason::Unreadable, file.fileName(),
               QStringLiteral("the file cannot be read (%1)").arg(file.errorString()));
}

QString FormatName(const QByteArray& format)
{
    return QString::fromLatin1(format).toUpper();
}

void RefuseIfTooLarge(const Sides& size, const QString& path)
{
    if (size.width <= kMaxSide && size.height <= kMaxSide && size.width * size.height <= kMaxPixels)
        return;
    Refuse(Reason::TooLarge, path,
           QStringLiteral("the picture is %1 x %2 pixels; at most %3 pixels a side and %4 pixels in all can be opened")
               .arg(size.width)
               .arg(size.height)
               .arg(kMaxSide)
               .arg(kMaxPixels));
}

// Text headers are short; the limit only bounds what is read for them.
constexpr qint64 kTextHeaderBytes = 64 * 1024;

// The size the header declares, by our own reading of it. Qt's readers
// report some sizes other than the one they then allocate (the GIF screen,
// an icon's own header), and none past their own limits, which would leave
// a huge picture refused as damaged.
std::optional<Sides> DeclaredSides(Kind kind, QFile& probe)
{
    if (!probe.seek(0))
        return std::nullopt;
    ByteSource in(probe);
    switch (kind) {
    case Kind::Png: return PngDeclaredSides(in);
    case Kind::Bmp: return BmpDeclaredSides(in);
    case Kind::Gif: return GifDeclaredSides(in);
    case Kind::Ico: return IconDeclaredSides(in);
    case Kind::Tiff: return TiffDeclaredSides(in);
    case Kind::WebP: return WebpDeclaredSides(in);
    case Kind::Pnm: return PnmDeclaredSides(HeadOf(probe, kTextHeaderBytes));
    case Kind::Xpm: return XpmDeclaredSides(HeadOf(probe, kTextHeaderBytes));
    case Kind::Xbm: return XbmDeclaredSides(HeadOf(probe, kTextHeaderBytes));
    case Kind::Jpeg: return std::nullopt; // Qt reads the frame header itself
    }
    return std::nullopt;
}

// Qt returns partial or grey-filled pictures for some truncated files
// without reporting failure, so these are checked by their structure.
bool ReachesItsEnd(Kind kind, QFile& probe)
{
    if (!probe.seek(0))
        return false;
    ByteSource in(probe);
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
        return XbmIsClosed(probe);
    case Kind::Ico:
    case Kind::Pnm:
    case Kind::Xpm:
    case Kind::Tiff:
    case Kind::WebP:
        return true; // their readers fail on truncation by themselves
    }
    return true;
}

// Alpha over white, per channel on premultiplied values: c + (255 - a).
// A fully transparent pixel becomes exactly white; opaque ones keep their
// colour.
QImage OverWhite(QImage image)
{
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = row[x];
            const std::uint32_t rest = 255 - (px >> 24);
            const std::uint32_t r = std::min<std::uint32_t>(255, ((px >> 16) & 0xFF) + rest);
            const std::uint32_t g = std::min<std::uint32_t>(255, ((px >> 8) & 0xFF) + rest);
            const std::uint32_t b = std::min<std::uint32_t>(255, (px & 0xFF) + rest);
            row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

// 64 Mi pixels at up to 8 bytes a pixel (16-bit channels), in megabytes.
constexpr int kAllocationLimitMB = int(kMaxPixels * 8 / (1024 * 1024));

} // namespace

PictureLoadError::PictureLoadError(Reason reason, QString path, QString detail)
    : ToolkitError(ComposeMessage(path, detail).toStdString()),
      reason_(reason),
      path_(std::move(path)),
      message_(QString::fromStdString(what()))
{
}

StdPicture LoadPicture(const QString& path)
{
    QFile file(path);
    OpenOrRefuse(file);
    if (file.size() == 0)
        Refuse(Reason::NotAPicture, path, QStringLiteral("the file is empty"));

    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    // Detection only peeks at the first bytes; nothing past it runs before
    // the format is known to be one we accept (Qt 6.4's ICNS reader can
    // crash on a damaged file).
    const QByteArray format = reader.format().toLower();
    if (format.isEmpty()) {
        // Qt's XBM reader does not even name a file whose size it will not
        // allocate: say so rather than that there is no picture.
        QFile text(path);
        if (text.open(QIODevice::ReadOnly))
            if (const std::optional<Sides> sides = XbmDeclaredSides(HeadOf(text, kTextHeaderBytes)))
                RefuseIfTooLarge(*sides, path);
        Refuse(Reason::NotAPicture, path, QStringLiteral("the file does not hold a picture"));
    }
    const std::optional<Kind> kind = AllowedKind(format);
    if (!kind)
        Refuse(Reason::Unsupported, path,
               QStringLiteral("pictures in the %1 format are not supported").arg(FormatName(format)));

    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        Refuse(Reason::Unreadable, path, QStringLiteral("the file cannot be read (%1)").arg(probe.errorString()));
    if (const QSize size = reader.size(); size.isValid())
        RefuseIfTooLarge({size.width(), size.height()}, path);
    if (const std::optional<Sides> sides = DeclaredSides(*kind, probe))
        RefuseIfTooLarge(*sides, path);
    if (!ReachesItsEnd(*kind, probe))
        Refuse(Reason::Damaged, path,
               QStringLiteral("the file is damaged: its %1 data ends early").arg(FormatName(format)));
    probe.close();

    QImageReader::setAllocationLimit(kAllocationLimitMB);
    QImage image = reader.read(); // the first frame of an animation
    if (image.isNull()) {
        if (reader.error() == QImageReader::DeviceError)
            Refuse(Reason::Unreadable, path, QStringLiteral("the file cannot be read (%1)").arg(reader.errorString()));
        Refuse(Reason::Damaged, path,
               QStringLiteral("the file is damaged: its %1 data cannot be decoded").arg(FormatName(format)));
    }
    RefuseIfTooLarge({image.width(), image.height()}, path); // for headers that gave no size
    return StdPicture(OverWhite(std::move(image)));
}

} // namespace tk
