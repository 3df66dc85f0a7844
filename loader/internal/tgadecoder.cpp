// SPDX-License-Identifier: MIT
#include "loader/internal/tgadecoder.h"

#include "loader/internal/bytesource.h"
#include "loader/internal/overwhite.h"
#include "loader/internal/pixelbuffer.h"
#include "loader/internal/refusal.h"
#include "loader/internal/straightalpha.h"

#include <algorithm>
#include <array>
#include <vector>

#include <QCoreApplication>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

enum class Colours { Mapped, True, Grey };

// The image types: 1 to 3 plain, 9 to 11 the same run-length coded.
std::optional<Colours> ColoursOf(int imageType)
{
    // Clearing bit 3 folds the run-length types onto the plain ones: 10 becomes 2, true colour.
    // Type 8 becomes 0 and is refused like other unknown types.
    switch (imageType & ~8) {
    case 1: return Colours::Mapped;
    case 2: return Colours::True;
    case 3: return Colours::Grey;
    default: return std::nullopt;
    }
}

bool IsRunLength(int imageType)
{
    return (imageType & 8) != 0;
}

bool DepthFits(Colours colours, int bits)
{
    // For a mapped picture these are the bits of an index, not of a colour. No depth accepted here
    // takes more than four bytes, which the four-byte packet value in PixelReader relies on.
    switch (colours) {
    case Colours::Mapped: return bits == 8 || bits == 16;
    case Colours::True: return bits == 15 || bits == 16 || bits == 24 || bits == 32;
    case Colours::Grey: return bits == 8 || bits == 16;
    }
    return false;
}

bool IsTrueColourDepth(int bits)
{
    return DepthFits(Colours::True, bits);
}

int BytesFor(int bits)
{
    // Rounds up to whole bytes, so 15 bits take 2.
    return (bits + 7) / 8;
}

[[noreturn]] void RefuseDamaged(const QString& why)
{
    // `why` carries on the sentence after "its TGA", so it begins with a noun such as "data" or
    // "header".
    Refuse(Reason::Damaged, QCoreApplication::translate("Loader", "the file is damaged: its TGA %1").arg(why));
}

[[noreturn]] void RefuseShort()
{
    RefuseDamaged(QCoreApplication::translate("Loader", "data ends early"));
}

using Rgba = std::array<std::uint8_t, 4>;

inline std::uint8_t Widen5(std::uint32_t v)
{
    // Repeats the top bits in the low ones, so that the full range is reached: 31 gives 248 | 7 =
    // 255, 16 gives 128 | 4 = 132, and 0 stays 0.
    return std::uint8_t((v << 3) | (v >> 2));
}

// One true-colour pixel or colour-map entry, stored little-endian B, G, R
// (A); `alpha` says whether its attribute bits are alpha.
Rgba TrueColour(const std::uint8_t* p, int bits, bool alpha)
{
    if (bits == 15 || bits == 16) {
        // Five bits each of red, green and blue from the top down, below the attribute bit. The
        // bytes 00 7C make 0x7C00: red 31, widened to 255, with green and blue 0.
        const std::uint32_t v = p[0] | (std::uint32_t(p[1]) << 8);
        // The top bit counts only at 16 bits and when the header declares alpha bits; otherwise
        // the pixel is opaque, whatever that bit holds.
        const bool opaque = !alpha || bits == 15 || (v & 0x8000) != 0;
        return {Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31), std::uint8_t(opaque ? 255 : 0)};
    }
    return {p[2], p[1], p[0], std::uint8_t(bits == 32 && alpha ? p[3] : 255)};
}

// What the pixels' bytes mean.
struct Layout {
    Colours colours = Colours::True;
    int bits = 24;
    int bytes = 3;
    // Whether the descriptor declares any attribute bits; without them a fourth byte or top bit is
    // ignored and pixels are opaque.
    bool alpha = false;
    std::vector<Rgba> map; // for Mapped, entry 0 being index `mapFirst`
    int mapFirst = 0;
};

// A row of the file's pixels as R, G, B, A bytes.
void ToRgba(const Layout& l, const std::uint8_t* in, std::uint8_t* out, int width)
{
    for (int x = 0; x < width; ++x, in += l.bytes, out += 4) {
        Rgba c;
        switch (l.colours) {
        case Colours::True: c = TrueColour(in, l.bits, l.alpha); break;
        case Colours::Grey: c = {in[0], in[0], in[0], std::uint8_t(l.bits == 16 && l.alpha ? in[1] : 255)}; break;
        case Colours::Mapped: {
            const int index = l.bits == 16 ? in[0] | (in[1] << 8) : in[0];
            // Indices count from mapFirst, not from zero. With mapFirst 16 and four entries, index
            // 18 is entry 2, while 15 and 20 are refused, as they would read outside the map.
            const int entry = index - l.mapFirst;
            if (entry < 0 || entry >= int(l.map.size()))
                RefuseDamaged(QCoreApplication::translate(
                                  "Loader", "data uses colour %1 of a colour map of entries %2 to %3")
                                  .arg(index)
                                  .arg(l.mapFirst)
                                  .arg(l.mapFirst + int(l.map.size()) - 1));
            c = l.map[std::size_t(entry)];
            break;
        }
        }
        std::copy(c.begin(), c.end(), out);
    }
}

// The checks on the header alone, with the reason each fails for.
Layout LayoutOf(const TgaHeader& h)
{
    if (h.colourMapType > 1)
        RefuseDamaged(
            QCoreApplication::translate("Loader", "header is not valid: colour-map type %1").arg(h.colourMapType));
    // Tested before ColoursOf, which knows no type 0 and would have it reported as unsupported.
    if (h.imageType == 0)
        Refuse(Reason::NotAPicture,
               QCoreApplication::translate("Loader",
                                           "the file holds no picture: its TGA header declares no image data"));
    const std::optional<Colours> colours = ColoursOf(h.imageType);
    if (!colours)
        Refuse(Reason::Unsupported,
               QCoreApplication::translate("Loader", "TGA pictures of image type %1 are not supported")
                   .arg(h.imageType));
    if ((h.descriptor & 0xC0) != 0)
        Refuse(Reason::Unsupported,
               QCoreApplication::translate("Loader", "interleaved TGA pictures are not supported"));
    if (!DepthFits(*colours, h.pixelBits))
        RefuseDamaged(
            QCoreApplication::translate("Loader", "header is not valid: %1 bits a pixel for image type %2")
                .arg(h.pixelBits)
                .arg(h.imageType));
    // Checked even when the pixels do not use the map, because ReadMap needs the entry size to
    // skip it. It also keeps an entry within the four bytes ReadMap has for it.
    if (h.colourMapType == 1 && !IsTrueColourDepth(h.mapEntryBits))
        RefuseDamaged(
            QCoreApplication::translate("Loader", "colour map has entries of %1 bits").arg(h.mapEntryBits));
    if (*colours == Colours::Mapped && (h.colourMapType != 1 || h.mapLength == 0))
        RefuseDamaged(
            QCoreApplication::translate("Loader", "header is not valid: image type %1 without a colour map")
                .arg(h.imageType));
    Layout l;
    l.colours = *colours;
    l.bits = h.pixelBits;
    l.bytes = BytesFor(h.pixelBits);
    // The low four bits are the number of attribute bits a pixel has; any number but zero turns
    // alpha on.
    l.alpha = (h.descriptor & 0x0F) != 0;
    l.mapFirst = h.mapFirst;
    return l;
}

// The colour map, read for a mapped picture and skipped for the others.
void ReadMap(ByteSource& in, const TgaHeader& h, Layout& l)
{
    if (h.colourMapType != 1)
        return;
    const int entryBytes = BytesFor(h.mapEntryBits);
    // A picture that is not mapped may still carry a map, and its pixels start only after it.
    if (l.colours != Colours::Mapped) {
        if (!in.Skip(qint64(h.mapLength) * entryBytes))
            RefuseShort();
        return;
    }
    l.map.reserve(std::size_t(h.mapLength));
    std::uint8_t entry[4];
    for (int i = 0; i < h.mapLength; ++i) {
        if (!in.Read(entry, entryBytes))
            RefuseShort();
        // Entries are widened to RGBA once here, so that ToRgba only has to look them up.
        l.map.push_back(TrueColour(entry, h.mapEntryBits, l.alpha));
    }
}

// Reads the file's pixels one row at a time, in the file's order.
class PixelReader {
public:
    PixelReader(ByteSource& in, int width, int bytes, bool runLength)
        : in_(in), width_(width), bytes_(bytes), runLength_(runLength)
    {
    }

    // The next row's raw pixels into `row` (width x bytes).
    void Row(std::uint8_t* row)
    {
        // Plain pixels have no packets, so left_ stays 0 and Left() reports nothing over.
        if (!runLength_) {
            if (!in_.Read(row, qint64(width_) * bytes_))
                RefuseShort();
            return;
        }
        // A packet may go on into the next row, as files from before the
        // second version of the format do.
        for (int x = 0; x < width_;) {
            if (left_ == 0)
                NextPacket();
            // Takes what the packet still holds or what the row still needs, whichever is less.
            // With rows of 100 pixels, a packet of 128 fills one row and leaves 28 in left_ for
            // the next call.
            const int n = std::min(left_, width_ - x);
            std::uint8_t* at = row + std::size_t(x) * std::size_t(bytes_);
            if (repeat_) {
                for (int i = 0; i < n; ++i)
                    std::copy_n(value_.data(), bytes_, at + std::size_t(i) * std::size_t(bytes_));
            } else if (!in_.Read(at, qint64(n) * bytes_)) {
                RefuseShort();
            }
            x += n;
            left_ -= n;
        }
    }

    // Pixels of the last packet that lie past the picture's end.
    int Left() const { return left_; }

private:
    void NextPacket()
    {
        const int head = in_.Get();
        if (head < 0)
            RefuseShort();
        // The low seven bits hold the count less one, so a packet has 1 to 128 pixels. 0x83
        // repeats the one pixel that follows four times; 0x03 is followed by four pixels of their
        // own.
        left_ = (head & 0x7F) + 1;
        repeat_ = (head & 0x80) != 0;
        if (repeat_ && !in_.Read(value_.data(), bytes_))
            RefuseShort();
    }

    ByteSource& in_;
    int width_, bytes_;
    bool runLength_;
    // The rest of the current packet; with repeat_ and value_ it lasts from one Row call to the
    // next, so rows must be read in order by one reader.
    int left_ = 0;
    bool repeat_ = false;
    std::array<std::uint8_t, 4> value_{};
};

// Before the picture is allocated: the file must be long enough for its
// pixels, each packet holding at most 128 of them.
void RefuseIfTooShort(const TgaHeader& h, const Layout& l, qint64 dataStart, qint64 fileSize)
{
    const qint64 pixels = qint64(h.width) * h.height;
    // The least a run-length file can take is one repeat packet for every 128 pixels, rounded up.
    // At 3 bytes a pixel, 10000 pixels need 79 packets of 4 bytes, 316 in all, against 30000 bytes
    // plain. Passing this does not prove the data complete; PixelReader still checks each read.
    const qint64 least = IsRunLength(h.imageType) ? (pixels + 127) / 128 * (1 + l.bytes) : pixels * l.bytes;
    if (fileSize - dataStart < least)
        RefuseShort();
}

} // namespace

std::optional<TgaHeader> ReadTgaHeader(const QByteArray& head)
{
    if (head.size() < kTgaHeaderBytes)
        return std::nullopt;
    // Goes through an unsigned byte, since char may be signed and 0x80 would turn negative.
    const auto b = [&](int at) { return int(std::uint8_t(head[at])); };
    // Low byte first: 80 02 is 0x0280, or 640.
    const auto le16 = [&](int at) { return b(at) | (b(at + 1) << 8); };
    TgaHeader h;
    h.idLength = b(0);
    h.colourMapType = b(1);
    h.imageType = b(2);
    h.mapFirst = le16(3);
    h.mapLength = le16(5);
    h.mapEntryBits = b(7);
    h.width = le16(12);
    h.height = le16(14);
    h.pixelBits = b(16);
    h.descriptor = b(17);
    return h;
}

bool LooksLikeTga(const QByteArray& head)
{
    // TGA has no signature at its start, so the header is judged by whether its fields agree with
    // each other. Faults such as interleaving or an empty colour map pass here, and LayoutOf then
    // refuses them with their own reason.
    const std::optional<TgaHeader> h = ReadTgaHeader(head);
    if (!h || h->colourMapType > 1)
        return false;
    const std::optional<Colours> colours = ColoursOf(h->imageType);
    if (!colours || !DepthFits(*colours, h->pixelBits))
        return false;
    return *colours != Colours::Mapped || h->colourMapType == 1;
}

std::optional<Sides> TgaDeclaredSides(ByteSource& in)
{
    // The QByteArray made from this does not copy it, so it must stay in place while `bytes` is
    // used.
    std::uint8_t head[kTgaHeaderBytes];
    if (!in.Read(head, kTgaHeaderBytes))
        return std::nullopt;
    // Sides from a header that is no TGA's would only hide why it is not.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(head), kTgaHeaderBytes);
    if (!LooksLikeTga(bytes))
        return std::nullopt;
    const std::optional<TgaHeader> h = ReadTgaHeader(bytes);
    return Sides{h->width, h->height};
}

QImage DecodeTga(QIODevice& file, const RowSink& sink)
{
    if (!file.seek(0))
        RefuseShort();
    ByteSource in(file);
    std::uint8_t head[kTgaHeaderBytes];
    if (!in.Read(head, kTgaHeaderBytes))
        RefuseShort();
    // Has a value whenever it gets this far: the full header length was read, and ReadTgaHeader
    // gives nothing only for fewer bytes.
    const std::optional<TgaHeader> h =
        ReadTgaHeader(QByteArray::fromRawData(reinterpret_cast<const char*>(head), kTgaHeaderBytes));
    Layout layout = LayoutOf(*h);
    if (!in.Skip(h->idLength)) // the image ID
        RefuseShort();
    ReadMap(in, *h, layout);
    // Must follow the image ID and the map, so that the offset is where the pixels begin, and come
    // before the allocation, so that a tiny file cannot claim a huge picture.
    RefuseIfTooShort(*h, layout, in.Offset(), in.Size());

    const int w = h->width, rows = h->height;
    QImage image = AllocateRgb32(Sides{w, rows});
    // Rows run from the bottom up unless bit 5 is set, and pixels from left to right unless bit 4
    // is.
    const bool topFirst = (h->descriptor & 0x20) != 0, rightFirst = (h->descriptor & 0x10) != 0;
    PixelReader pixels(in, w, layout.bytes, IsRunLength(h->imageType));
    std::vector<std::uint8_t> raw(std::size_t(w) * std::size_t(layout.bytes)), rgba(std::size_t(w) * 4);
    for (int r = 0; r < rows; ++r) {
        pixels.Row(raw.data());
        ToRgba(layout, raw.data(), rgba.data(), w);
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(topFirst ? r : rows - 1 - r));
        if (sink.alpha == AlphaRule::Kept)
            RgbaRowStraight(rgba.data(), out, w);
        else
            RgbaRowOverWhite(rgba.data(), out, w);
        // Mirrored after conversion, when each pixel is one word and can be swapped whole.
        if (rightFirst)
            std::reverse(out, out + w);
    }
    if (pixels.Left() > 0)
        RefuseDamaged(QCoreApplication::translate("Loader", "data runs %1 pixels past the end of the picture")
                          .arg(pixels.Left()));
    image = Labelled(std::move(image), sink.alpha);
    // The sink wants rows from top to bottom, but the file may store the bottom one first, so they
    // are handed on only when the whole picture is decoded. A damaged file is therefore refused
    // before the sink has seen any row.
    if (sink) {
        sink.Sides(w, rows);
        for (int y = 0; y < rows; ++y)
            sink(y, reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w);
    }
    return image;
}

} // namespace tk::load
