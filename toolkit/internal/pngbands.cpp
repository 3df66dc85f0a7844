// SPDX-License-Identifier: MIT
#include "toolkit/internal/pngbands.h"

#include "toolkit/internal/pngfilter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace tk {

namespace {

// About this much of filtered rows in a band: enough that the restart of
// each band's history costs nothing to speak of, small enough that a band's
// rows stay in the cache and the threads share the work evenly.
constexpr std::size_t kBandBytes = std::size_t(1) << 20;
// A chunk holds less than 2 GiB: bands of at most 1 GiB of rows stay below
// it even where deflate cannot shrink them.
constexpr std::size_t kMostBandBytes = std::size_t(1) << 30;
// libpng's choices, which Qt's writer uses: the default level, and the
// strategy for filtered rows.
constexpr int kLevel = 6;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C}; // deflate, 32 KiB window, default level
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void Put32(PngBytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

// Starts a chunk: room for its length, then its type.
std::size_t BeginChunk(PngBytes& out, const char* type)
{
    const std::size_t at = out.size();
    Put32(out, 0);
    out.insert(out.end(), type, type + 4);
    return at;
}

// Ends the chunk begun at `at`: its length, then the CRC of type and data.
void EndChunk(PngBytes& out, std::size_t at)
{
    const std::size_t length = out.size() - at - 8;
    for (int i = 0; i < 4; ++i)
        out[at + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
    const uLong crc = crc32_z(0, out.data() + at + 4, length + 4);
    Put32(out, std::uint32_t(crc));
}

class Deflater {
public:
    explicit Deflater(const PngRows& rows)
    {
        const int strategy = rows.Filtered() ? Z_FILTERED : Z_DEFAULT_STRATEGY;
        if (deflateInit2(&z_, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, strategy) != Z_OK)
            throw std::bad_alloc();
    }
    ~Deflater() { deflateEnd(&z_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Deflates `n` bytes onto the end of `out`, with `flush`.
    void Add(const std::uint8_t* in, std::size_t n, int flush, PngBytes& out)
    {
        z_.next_in = const_cast<Bytef*>(in);
        z_.avail_in = uInt(n);
        for (;;) {
            const std::size_t room = std::max<std::size_t>(n / 2 + 64, 1 << 14);
            const std::size_t used = out.size();
            out.resize(used + room);
            z_.next_out = out.data() + used;
            z_.avail_out = uInt(room);
            const int status = deflate(&z_, flush);
            out.resize(out.size() - z_.avail_out);
            if (status == Z_STREAM_ERROR)
                throw std::bad_alloc();
            // Done once all input is taken and the output had room to spare.
            if (z_.avail_in == 0 && z_.avail_out != 0)
                return;
        }
    }

private:
    z_stream z_{};
};

} // namespace

void EncodeBand(const PngRows& rows, PngBand& band, bool last)
{
    const std::size_t n = rows.RowBytes();
    PngBytes prior(n, 0), row(n), filtered(n + 1);
    if (band.first > 0)
        rows.Samples(band.first - 1, prior.data());
    band.chunk.reserve(std::size_t(band.end - band.first) * (n + 1) / 2 + 64);
    const std::size_t at = BeginChunk(band.chunk, "IDAT");
    if (band.first == 0)
        band.chunk.insert(band.chunk.end(), std::begin(kZlibHeader), std::end(kZlibHeader));
    Deflater deflater(rows);
    PngRowFilter filter(n, rows.FilterStep(), rows.Filtered() ? RowFilters::All : RowFilters::NoneOnly);
    for (int y = band.first; y < band.end; ++y) {
        rows.Samples(y, row.data());
        filter.Filter(row.data(), prior.data(), filtered.data());
        band.adler = adler32_z(band.adler, filtered.data(), filtered.size());
        band.filteredBytes += filtered.size();
        // The last band ends the deflate stream; every other ends on a byte
        // boundary with an empty stored block, so the next one follows it.
        const int flush = y + 1 < band.end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        deflater.Add(filtered.data(), filtered.size(), flush, band.chunk);
        std::swap(row, prior);
    }
    EndChunk(band.chunk, at);
}

std::vector<PngBand> PlanBands(const PngRows& rows, PngBands asked)
{
    const int h = rows.Height();
    const std::size_t rowBytes = rows.RowBytes() + 1;
    int count = asked.count;
    if (count <= 0)
        count =
            int(std::min<std::size_t>(std::size_t(h), (std::size_t(h) * rowBytes + kBandBytes - 1) / kBandBytes));
    const std::size_t fewest = (std::size_t(h) * rowBytes + kMostBandBytes - 1) / kMostBandBytes;
    count = std::clamp(std::max(count, int(fewest)), 1, h);
    std::vector<PngBand> bands(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[std::size_t(i)].first = int(std::int64_t(h) * i / count);
        bands[std::size_t(i)].end = int(std::int64_t(h) * (i + 1) / count);
    }
    return bands;
}

namespace {

void Header(PngBytes& out, const PngRows& rows, const QImage& image)
{
    out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
    std::size_t at = BeginChunk(out, "IHDR");
    Put32(out, std::uint32_t(rows.Width()));
    Put32(out, std::uint32_t(rows.Height()));
    out.push_back(std::uint8_t(rows.BitDepth()));
    out.push_back(std::uint8_t(rows.Colour()));
    out.push_back(0); // deflate
    out.push_back(0); // the five filters
    out.push_back(0); // not interlaced
    EndChunk(out, at);
    if (rows.Colour() == PngColour::Palette) {
        at = BeginChunk(out, "PLTE");
        bool opaque = true;
        for (const QRgb c : rows.Palette()) {
            out.insert(out.end(), {std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))});
            opaque = opaque && qAlpha(c) == 255;
        }
        EndChunk(out, at);
        if (!opaque) {
            at = BeginChunk(out, "tRNS");
            for (const QRgb c : rows.Palette())
                out.push_back(std::uint8_t(qAlpha(c)));
            EndChunk(out, at);
        }
    }
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        at = BeginChunk(out, "pHYs");
        Put32(out, std::uint32_t(image.dotsPerMeterX()));
        Put32(out, std::uint32_t(image.dotsPerMeterY()));
        out.push_back(1); // per metre
        EndChunk(out, at);
    }
}

void Trailer(PngBytes& out, uLong adler)
{
    // The stream's checksum in a chunk of its own: the bands' chunks are
    // made before it is known.
    std::size_t at = BeginChunk(out, "IDAT");
    Put32(out, std::uint32_t(adler));
    EndChunk(out, at);
    at = BeginChunk(out, "IEND");
    EndChunk(out, at);
}

} // namespace

// Joins the deflated bands into the file.
QByteArray JoinBands(const PngRows& rows, const QImage& image, std::vector<PngBand>& bands)
{
    PngBytes head, tail;
    Header(head, rows, image);
    uLong adler = bands[0].adler;
    for (std::size_t i = 1; i < bands.size(); ++i)
        adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].filteredBytes));
    Trailer(tail, adler);

    std::size_t total = head.size() + tail.size();
    for (const PngBand& b : bands)
        total += b.chunk.size();
    if (total > std::size_t(std::numeric_limits<qsizetype>::max()))
        throw std::bad_alloc();
    QByteArray out(qsizetype(total), Qt::Uninitialized);
    char* p = out.data();
    const auto append = [&p](PngBytes& b) {
        std::memcpy(p, b.data(), b.size());
        p += b.size();
        PngBytes().swap(b); // give each band's memory back as soon as it is copied
    };
    append(head);
    for (PngBand& b : bands)
        append(b.chunk);
    append(tail);
    return out;
}

} // namespace tk
