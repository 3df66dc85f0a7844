// SPDX-License-Identifier: MIT
#include "loader/internal/completeness.h"

#include "loader/internal/pictureheaders.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include <QCoreApplication>

namespace tk::load {

namespace {

Structure Short(QString why = QCoreApplication::translate("Loader", "ends early"))
{
    return {Ending::EndsEarly, std::move(why)};
}

Structure Corrupt(QString why = QCoreApplication::translate("Loader", "is corrupt"))
{
    return {Ending::Corrupt, std::move(why)};
}

// --- JPEG ---------------------------------------------------------------------

bool IsStandaloneJpegMarker(int m)
{
    return m == 0x01 || (m >= 0xD0 && m <= 0xD7); // TEM, RSTn
}

bool IsFrameMarker(int m)
{
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// What the scans so far have delivered: every component of the frame in a
// sequential file; every coefficient of every component at full precision
// in a progressive one.
class JpegCoverage {
public:
    bool SetFrame(const std::uint8_t* p, int length, bool progressive)
    {
        if (length < 6)
            return false;
        height_ = (p[1] << 8) | p[2];
        width_ = (p[3] << 8) | p[4];
        components_ = p[5];
        if (components_ < 1 || components_ > 4 || length < 6 + 3 * components_)
            return false;
        for (int i = 0; i < components_; ++i)
            ids_[std::size_t(i)] = p[6 + 3 * i];
        progressive_ = progressive;
        return true;
    }

    bool AddScan(const std::uint8_t* p, int length)
    {
        if (length < 1)
            return false;
        const int n = p[0];
        if (n < 1 || n > 4 || length < 1 + 2 * n + 3)
            return false;
        const int ss = p[1 + 2 * n], se = p[2 + 2 * n], al = p[3 + 2 * n] & 0x0F;
        if (ss > 63 || se > 63 || ss > se)
            return false;
        for (int i = 0; i < n; ++i) {
            const int c = Index(p[1 + 2 * i]);
            if (c < 0)
                return false;
            if (!progressive_)
                std::fill(done_[std::size_t(c)].begin(), done_[std::size_t(c)].end(), true);
            else if (al == 0)
                std::fill(done_[std::size_t(c)].begin() + ss, done_[std::size_t(c)].begin() + se + 1, true);
        }
        scanComponents_ = n;
        return true;
    }

    bool Complete() const
    {
        for (int c = 0; c < components_; ++c)
            for (bool d : done_[std::size_t(c)])
                if (!d)
                    return false;
        return components_ > 0;
    }

    bool HasFrame() const { return components_ > 0; }

    // The most entropy-coded bytes a scan of these components can need:
    // every 8 x 8 block (with the padding of the largest MCU) at its worst
    // coding, doubled for stuffed zero bytes.
    qint64 ScanByteLimit() const
    {
        const qint64 blocks = (qint64(width_) / 8 + 5) * (qint64(height_) / 8 + 5) * scanComponents_;
        return blocks * 2 * 210 + (qint64(1) << 16);
    }

private:
    int Index(int id) const
    {
        for (int i = 0; i < components_; ++i)
            if (ids_[std::size_t(i)] == id)
                return i;
        return -1;
    }

    int width_ = 0, height_ = 0, components_ = 0, scanComponents_ = 0;
    bool progressive_ = false;
    std::array<int, 4> ids_{};
    std::array<std::array<bool, 64>, 4> done_{};
};

// Walks the entropy-coded data of a scan to the marker after it. Returns
// that marker, -1 at the end of the file, -2 past what the scan can need.
int SkipScanData(ByteSource& in, qint64 limit)
{
    const qint64 end = in.Offset() + limit;
    for (;;) {
        if (!in.SkipPastFF(end))
            return in.Offset() >= end ? -2 : -1;
        if (in.Offset() > end)
            return -2;
        int m = in.Get();
        while (m == 0xFF) // fill bytes
            m = in.Get();
        if (m < 0)
            return -1;
        // A stuffed zero or a restart marker: the data goes on.
        if (m == 0x00 || (m >= 0xD0 && m <= 0xD7))
            continue;
        return m;
    }
}

constexpr int kMaxJpegSegments = 65536;
constexpr int kMaxJpegScans = 1000;

} // namespace

Structure JpegStructure(ByteSource& in)
{
    if (in.Get() != 0xFF || in.Get() != 0xD8)
        return Corrupt();
    // A hole of a sparse file was never written; scan data cannot run
    // through it, and walking it could take minutes.
    const qint64 hole = in.FirstHole();
    JpegCoverage coverage;
    int scans = 0, segments = 0;
    int next = 0; // a marker found at the end of scan data, still to handle
    std::vector<std::uint8_t> payload;
    for (;;) {
        int m = next;
        next = 0;
        if (m == 0) {
            const int c = in.Get();
            if (c < 0)
                return coverage.Complete() ? Structure{Ending::LacksEndMarker, {}} : Short();
            // Anything but a marker here is extraneous data, which decoders
            // warn about and then skip.
            if (c != 0xFF)
                return Corrupt();
            m = in.Get();
            while (m == 0xFF)
                m = in.Get();
            if (m < 0)
                return coverage.Complete() ? Structure{Ending::LacksEndMarker, {}} : Short();
        }
        if (m == 0xD9)
            return coverage.Complete() ? Structure{} : Short();
        if (IsStandaloneJpegMarker(m))
            continue;
        if (m == 0x00 || m == 0xD8)
            return Corrupt();
        if (++segments > kMaxJpegSegments)
            return Corrupt(QCoreApplication::translate("Loader", "holds too many segments"));
        const auto length = in.BE16();
        if (!length)
            return Short();
        if (*length < 2)
            return Corrupt();
        const int bytes = int(*length) - 2;
        if (IsFrameMarker(m) || m == 0xDA) {
            payload.resize(std::size_t(bytes));
            if (!in.Read(payload.data(), bytes))
                return Short();
        } else if (!in.Skip(bytes)) {
            return Short();
        }
        if (IsFrameMarker(m)) {
            const bool progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
            if (coverage.HasFrame() || !coverage.SetFrame(payload.data(), bytes, progressive))
                return Corrupt();
            continue;
        }
        if (m != 0xDA)
            continue;
        if (!coverage.HasFrame() || !coverage.AddScan(payload.data(), bytes))
            return Corrupt();
        if (++scans > kMaxJpegScans)
            return Corrupt(QCoreApplication::translate("Loader", "holds too many scans"));
        const qint64 limit = coverage.ScanByteLimit();
        next = SkipScanData(in, hole < in.Size() ? std::min(limit, hole - in.Offset()) : limit);
        if (next == -2)
            return Corrupt(
                in.Offset() >= hole && hole < in.Size()
                    ? QCoreApplication::translate("Loader", "runs into a part of the file that was never written")
                    : QCoreApplication::translate("Loader", "runs far past its picture"));
        if (next == -1) // the file ends in the last scan: complete only if it was
            return coverage.Complete() ? Structure{Ending::LacksEndMarker, {}} : Short();
    }
}

// --- GIF ----------------------------------------------------------------------

namespace {

// Reads an image's LZW codes from its sub-blocks, counting the pixels they
// make without storing them; stops at the end code, at `needed` pixels or
// at a code that cannot be. Leaves `in` after the sub-blocks' terminator,
// or returns false when the file ends first.
bool CountLzwPixels(ByteSource& in, int minCodeSize, qint64 needed, qint64& made)
{
    made = 0;
    const bool usable = minCodeSize >= 1 && minCodeSize <= 11;
    const int clear = usable ? 1 << minCodeSize : 0, end = clear + 1;
    std::vector<std::uint32_t> length(usable ? 4096 : 0);
    int codeSize = minCodeSize + 1, nextCode = clear + 2, prev = -1;
    bool stopped = !usable;
    std::uint32_t bits = 0;
    int bitCount = 0;
    for (int i = 0; usable && i < clear; ++i)
        length[std::size_t(i)] = 1;
    for (;;) {
        const int n = in.Get();
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        std::uint8_t block[255];
        if (!in.Read(block, n))
            return false;
        for (int i = 0; i < n && !stopped; ++i) {
            bits |= std::uint32_t(block[i]) << bitCount;
            bitCount += 8;
            while (!stopped && bitCount >= codeSize) {
                const int code = int(bits & ((1u << codeSize) - 1));
                bits >>= codeSize;
                bitCount -= codeSize;
                if (code == clear) {
                    codeSize = minCodeSize + 1;
                    nextCode = clear + 2;
                    prev = -1;
                    continue;
                }
                if (code == end) {
                    stopped = true;
                    break;
                }
                std::uint32_t len = 0;
                if (prev < 0) {
                    if (code >= clear) {
                        stopped = true;
                        break;
                    }
                    len = 1;
                } else if (code < nextCode) {
                    len = length[std::size_t(code)];
                    if (nextCode < 4096)
                        length[std::size_t(nextCode++)] = length[std::size_t(prev)] + 1;
                } else if (code == nextCode && nextCode < 4096) {
                    len = length[std::size_t(prev)] + 1;
                    length[std::size_t(nextCode++)] = len;
                } else {
                    stopped = true;
                    break;
                }
                made += len;
                prev = code;
                if (nextCode == (1 << codeSize) && codeSize < 12)
                    ++codeSize;
                if (made >= needed)
                    stopped = true;
            }
        }
    }
}

} // namespace

// Follows the blocks to the trailer; the first image, the one shown, must
// make a pixel for each of its own.
Structure GifStructure(ByteSource& in)
{
    std::uint8_t head[13];
    if (!in.Read(head, 13) || std::memcmp(head, "GIF", 3) != 0)
        return Short();
    if ((head[10] & 0x80) && !in.Skip(3 * (qint64(2) << (head[10] & 7))))
        return Short();
    bool seenImage = false;
    for (;;) {
        const int block = in.Get();
        // A file that ends after a whole image lacks only its trailer.
        if (block < 0)
            return seenImage ? Structure{} : Short();
        if (block == 0x3B)
            return seenImage ? Structure{} : Short(QCoreApplication::translate("Loader", "holds no image"));
        if (block == 0x21) { // extension: label, then sub-blocks
            if (in.Get() < 0 || !SkipGifSubBlocks(in))
                return Short();
        } else if (block == 0x2C) { // image: descriptor, colour table, LZW data
            std::uint8_t desc[9];
            if (!in.Read(desc, 9))
                return Short();
            if ((desc[8] & 0x80) && !in.Skip(3 * (qint64(2) << (desc[8] & 7))))
                return Short();
            const int minCodeSize = in.Get();
            if (minCodeSize < 0)
                return Short();
            if (minCodeSize < 1 || minCodeSize > 11) // codes are at most 12 bits
                return Corrupt();
            if (seenImage) {
                if (!SkipGifSubBlocks(in))
                    return Short();
                continue;
            }
            // The frame is clipped to the screen (a screen without size
            // takes the frame's): the data must reach its last pixel shown.
            const qint64 left = desc[0] | (desc[1] << 8), top = desc[2] | (desc[3] << 8);
            const qint64 fw = desc[4] | (desc[5] << 8), fh = desc[6] | (desc[7] << 8);
            qint64 sw = head[6] | (head[7] << 8), sh = head[8] | (head[9] << 8);
            if (sw == 0 || sh == 0) {
                sw = left + fw;
                sh = top + fh;
            }
            const qint64 rows = std::min(fh, sh - top), columns = std::min(fw, sw - left);
            const qint64 needed = rows > 0 && columns > 0 ? (rows - 1) * fw + columns : 0;
            qint64 made = 0;
            if (!CountLzwPixels(in, minCodeSize, needed, made))
                return Short();
            if (made < needed)
                return Short(
                    QCoreApplication::translate("Loader", "ends before its first image has all its pixels"));
            seenImage = true;
        } else {
            // Bytes that are no block end the picture as well as a trailer
            // would; only running out of file mid-way is truncation.
            return seenImage ? Structure{} : Short();
        }
    }
}

// --- BMP ----------------------------------------------------------------------

namespace {

constexpr std::uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

} // namespace

Structure BmpStructure(ByteSource& in)
{
    const auto h = ReadBmpHeader(in);
    if (!h)
        return Short();
    if (h->compression == kRle8 || h->compression == kRle4)
        return {}; // our own reader follows the runs
    std::int64_t pixelBytes = 0;
    if (h->compression == kRgb || h->compression == kBitFields || h->compression == kAlphaBitFields) {
        // At most 2^31 pixels of 2^16 bits: the row stays far inside 64 bits,
        // but rows times height need not.
        const std::int64_t stride = (std::max<std::int64_t>(h->width, 0) * h->bitsPerPixel + 31) / 32 * 4;
        if (stride > 0 && h->height > in.Size() / stride)
            return Short();
        pixelBytes = stride * h->height;
    }
    if (std::int64_t(h->pixelOffset) + pixelBytes > in.Size())
        return Short();
    return {};
}

// --- XBM ----------------------------------------------------------------------

// The bits array must hold a value for every byte (or 16-bit word, in the
// old X10 form) of every row; only its closing may be missing.
Structure XbmStructure(QIODevice& dev)
{
    {
        ByteSource probe(dev);
        if (probe.FirstHole() < probe.Size())
            return Corrupt(QCoreApplication::translate("Loader", "holds bytes that are no text"));
    }
    const QByteArray head = HeadOf(dev);
    const auto sides = XbmDeclaredSides(head);
    const qsizetype brace = head.indexOf('{');
    if (!sides || brace < 0)
        return Short();
    const bool x10 = head.left(brace).contains("short");
    const int unit = x10 ? 16 : 8;
    const qint64 needed = (sides->width + unit - 1) / unit * sides->height;
    if (!dev.seek(brace + 1))
        return Short();
    ByteSource in(dev);
    // A value counts once something follows it: one cut off by the end of
    // the file may have lost digits.
    qint64 values = 0;
    bool inValue = false;
    for (int c = in.Get(); c >= 0 && values < needed; c = in.Get()) {
        const bool part =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == 'x' || c == 'X';
        if (!part && inValue)
            ++values;
        inValue = part;
        if (c == '}')
            break;
        if (c == 0)
            return Corrupt(QCoreApplication::translate("Loader", "holds bytes that are no text"));
    }
    if (values < needed)
        return Short(QCoreApplication::translate("Loader", "holds %1 of the %2 values its size needs")
                         .arg(values)
                         .arg(needed));
    return {};
}

Structure CheckStructure(Kind kind, QIODevice& dev)
{
    if (!dev.seek(0))
        return Short();
    ByteSource in(dev);
    switch (kind) {
    case Kind::Jpeg: return JpegStructure(in);
    case Kind::Gif: return GifStructure(in);
    case Kind::Bmp: return BmpStructure(in);
    case Kind::Xbm: return XbmStructure(dev);
    case Kind::Xpm:
        // Text: a hole of a sparse file, all zeros, cannot be part of it,
        // and Qt's reader would search it line by line.
        return in.FirstHole() < in.Size()
                   ? Corrupt(QCoreApplication::translate("Loader", "holds bytes that are no text"))
                   : Structure{};
    case Kind::Png: // libspng checks every chunk itself
    case Kind::Pnm: // our own reader checks every sample
    case Kind::Tga: // so does this one
    case Kind::Ico:
    case Kind::Tiff:
    case Kind::WebP: return {}; // their readers fail on short data by themselves
    }
    return {};
}

} // namespace tk::load
