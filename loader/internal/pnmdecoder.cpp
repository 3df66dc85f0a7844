// SPDX-License-Identifier: MIT
#include "loader/internal/pnmdecoder.h"

#include "loader/internal/bytesource.h"
#include "loader/internal/pixelbuffer.h"
#include "loader/internal/refusal.h"

#include <vector>

#include <QCoreApplication>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

// Decodes the six PNM kinds, plain text and binary, into an opaque 32-bit picture. DecodePnm peeks
// at the kind for its messages and calls Decode, which starts again from the first byte, reads the
// header and fills the picture row by row, handing each finished row to the sink. Header numbers
// and plain samples come through PlainReader, while binary rows are read straight from the same
// ByteSource, so the switch from one to the other must happen exactly where the raster begins. Bad
// input leaves by way of a thrown Refusal.
[[noreturn]] void RefuseShort()
{
    Refuse(Reason::Damaged, QCoreApplication::translate("Loader", "the file is damaged: its PNM data ends early"));
}

// A negative value, the end of the data, is not white space, so loops that skip white space stop
// there.
bool IsSpace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads text numbers and single bits, skipping white space and comments.
class PlainReader {
public:
    explicit PlainReader(ByteSource& in) : in_(in) {}

    // The next decimal number; refuses when there is none.
    std::uint32_t Number()
    {
        int c = SkipToToken();
        if (c < 0)
            RefuseShort();
        if (c < '0' || c > '9')
            Refuse(Reason::Damaged,
                   QCoreApplication::translate(
                       "Loader", "the file is damaged: its PNM data holds a character that is no number"));
        std::uint64_t v = 0;
        while (c >= '0' && c <= '9') {
            // Capped at 2^32 on each digit, so a run of digits of any length cannot overflow 64
            // bits; 99999999999 comes out as 4294967295.
            v = std::min<std::uint64_t>(v * 10 + std::uint64_t(c - '0'), std::uint64_t(1) << 32);
            c = in_.Get();
        }
        // Reading a number takes one character too many. It is kept for the next token, so a '#'
        // right after a digit still opens a comment.
        last_ = c;
        return std::uint32_t(std::min<std::uint64_t>(v, 0xFFFFFFFFu));
    }

    // A plain bitmap's next bit: '0' or '1', which need not be separated.
    int Bit()
    {
        // Takes one character and keeps none back, so "101" gives three bits in three calls.
        const int c = SkipToToken();
        if (c == '0' || c == '1')
            return c - '0';
        if (c < 0)
            RefuseShort();
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader",
                                           "the file is damaged: its PNM data holds a character that is no bit"));
    }

    // The character that ended the last number.
    int Last() const { return last_; }

private:
    int SkipToToken()
    {
        int c = last_ >= 0 ? last_ : in_.Get();
        last_ = -1;
        for (;;) {
            if (c == '#') {
                // Stops on the line's end, which the read below then steps past.
                while (c >= 0 && c != '\n' && c != '\r')
                    c = in_.Get();
            } else if (!IsSpace(c)) {
                return c;
            }
            c = in_.Get();
        }
    }

    ByteSource& in_;
    int last_ = -1;
};

struct Header {
    int kind = 0; // 1..6
    int width = 0, height = 0;
    std::uint32_t maxval = 1;
};

inline std::uint32_t Grey(std::uint32_t v)
{
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

} // namespace

namespace {

QImage Decode(QIODevice& file, const RowSink& sink);

} // namespace

QImage DecodePnm(QIODevice& file, const RowSink& sink)
{
    // The messages name the format as the file's magic number does.
    QString name = QStringLiteral("PNM");
    if (file.seek(1)) {
        const QByteArray kind = file.read(1);
        if (kind == "1" || kind == "4")
            name = QStringLiteral("PBM");
        else if (kind == "2" || kind == "5")
            name = QStringLiteral("PGM");
        else if (kind == "3" || kind == "6")
            name = QStringLiteral("PPM");
    }
    try {
        return Decode(file, sink);
    } catch (Refusal& r) {
        // Caught by reference and rethrown, so the caller gets the changed text. A kind outside 1
        // to 6 leaves "PNM" in place.
        r.detail.replace(QLatin1String("PNM"), name);
        throw;
    }
}

namespace {

QImage Decode(QIODevice& file, const RowSink& sink)
{
    if (!file.seek(0))
        RefuseShort();
    ByteSource in(file);
    if (in.Get() != 'P')
        RefuseShort();
    Header h;
    h.kind = in.Get() - '0';
    // The end of the file gives a negative kind and is refused here too.
    if (h.kind < 1 || h.kind > 6)
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its PNM header is not valid"));
    PlainReader text(in);
    // A number above 2147483647 turns negative as an int and is refused below with the sides under
    // 1.
    h.width = int(text.Number());
    h.height = int(text.Number());
    const bool bitmap = h.kind == 1 || h.kind == 4;
    // Bitmaps carry no maximum value; theirs stays 1.
    if (!bitmap) {
        h.maxval = text.Number();
        if (h.maxval < 1 || h.maxval > 65535)
            Refuse(Reason::Damaged,
                   QCoreApplication::translate(
                       "Loader", "the file is damaged: its PNM maximum value %1 is not between 1 and 65535")
                       .arg(h.maxval));
    }
    // The binary raster starts after exactly one white-space character.
    if (h.kind >= 4 && !IsSpace(text.Last()))
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its PNM header is not valid"));
    if (h.width < 1 || h.height < 1)
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its PNM picture has no pixels"));

    const Sides size{h.width, h.height};
    QImage image = AllocateRgb32(size);
    // Told only once the header has passed and the picture is allocated, and before any row.
    sink.Sides(h.width, h.height);
    const int channels = (h.kind == 3 || h.kind == 6) ? 3 : 1;
    const int sampleBytes = h.maxval > 255 ? 2 : 1;
    const std::uint32_t half = h.maxval / 2;
    auto scale = [&](std::uint32_t v) {
        if (v > h.maxval)
            Refuse(
                Reason::Damaged,
                QCoreApplication::translate(
                    "Loader", "the file is damaged: its PNM data holds a sample of %1, above its maximum value %2")
                    .arg(v)
                    .arg(h.maxval));
        // Rounds to nearest: with a maximum of 31, a sample of 20 gives (5100 + 15) / 31 = 165,
        // where plain division gives 164. The check above keeps the result within 255, so it
        // cannot spill into the neighbouring channel.
        return (v * 255 + half) / h.maxval;
    };
    std::vector<std::uint8_t> raw;
    // Packed bitmap rows end on a whole byte: a width of 10 takes 2 bytes.
    const std::size_t rowBytes =
        h.kind == 4 ? std::size_t(h.width + 7) / 8 : std::size_t(h.width) * std::size_t(channels * sampleBytes);
    if (h.kind >= 4)
        raw.resize(rowBytes);

    for (int y = 0; y < h.height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        if (h.kind >= 4 && !in.Read(raw.data(), qint64(rowBytes)))
            RefuseShort();
        for (int x = 0; x < h.width; ++x) {
            switch (h.kind) {
            case 1: out[x] = text.Bit() ? Grey(0) : Grey(255); break;
            // The leftmost pixel is the highest bit, and a set bit is black: x = 10 reads bit 5 of
            // byte 1.
            case 4: out[x] = (raw[std::size_t(x) / 8] >> (7 - x % 8)) & 1 ? Grey(0) : Grey(255); break;
            case 2: out[x] = Grey(scale(text.Number())); break;
            case 3: {
                // Separate declarators are evaluated in order, which keeps the three reads in red,
                // green, blue order; arguments of a single call would not promise that.
                const std::uint32_t r = scale(text.Number()), g = scale(text.Number()), b = scale(text.Number());
                out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
                break;
            }
            default: {
                std::uint32_t s[3];
                const std::uint8_t* p = raw.data() + std::size_t(x) * std::size_t(channels * sampleBytes);
                for (int c = 0; c < channels; ++c, p += sampleBytes)
                    s[c] = scale(sampleBytes == 2 ? std::uint32_t(p[0] << 8 | p[1]) : p[0]);
                out[x] = channels == 1 ? Grey(s[0]) : 0xFF000000u | (s[0] << 16) | (s[1] << 8) | s[2];
            }
            }
        }
        // Rows go out before later ones are read, so data that proves damaged further down is
        // refused after the sink has had the rows above.
        if (sink)
            sink(y, out, h.width);
    }
    return image;
}

} // namespace

} // namespace tk::load
