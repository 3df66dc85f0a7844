// SPDX-License-Identifier: MIT
#include "toolkit/pngencoder.h"

#include "toolkit/internal/parallel.h"
#include "toolkit/internal/pngfilter.h"
#include "toolkit/internal/pngrows.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace tk {

namespace {

// About this much of filtered rows in a band: enough that the restart of
// each band's history costs nothing to speak of, small enough that a band's
// rows stay in the cache and the threads share the work evenly.
constexpr std::size_t kBandBytes = std::size_t(1) << 20;
// How often an encode with progress tells of it.
constexpr std::chrono::milliseconds kProgressEvery{30};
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

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(std::uint8_t(v >> shift));
}

// Starts a chunk: room for its length, then its type.
std::size_t BeginChunk(Bytes& out, const char* type)
{
    const std::size_t at = out.size();
    Put32(out, 0);
    out.insert(out.end(), type, type + 4);
    return at;
}

// Ends the chunk begun at `at`: its length, then the CRC of type and data.
void EndChunk(Bytes& out, std::size_t at)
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
    void Add(const std::uint8_t* in, std::size_t n, int flush, Bytes& out)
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

// One band: its rows filtered and deflated into one IDAT chunk, the first
// band's data opening the zlib stream.
struct Band {
    int first = 0, end = 0;
    Bytes chunk;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
};

void EncodeBand(const PngRows& rows, Band& band, bool last)
{
    const std::size_t n = rows.RowBytes();
    Bytes prior(n, 0), row(n), filtered(n + 1);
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

std::vector<Band> Bands(const PngRows& rows, PngBands asked)
{
    const int h = rows.Height();
    const std::size_t rowBytes = rows.RowBytes() + 1;
    int count = asked.count;
    if (count <= 0)
        count =
            int(std::min<std::size_t>(std::size_t(h), (std::size_t(h) * rowBytes + kBandBytes - 1) / kBandBytes));
    const std::size_t fewest = (std::size_t(h) * rowBytes + kMostBandBytes - 1) / kMostBandBytes;
    count = std::clamp(std::max(count, int(fewest)), 1, h);
    std::vector<Band> bands(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        bands[std::size_t(i)].first = int(std::int64_t(h) * i / count);
        bands[std::size_t(i)].end = int(std::int64_t(h) * (i + 1) / count);
    }
    return bands;
}

void Header(Bytes& out, const PngRows& rows, const QImage& image)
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

void Trailer(Bytes& out, uLong adler)
{
    // The stream's checksum in a chunk of its own: the bands' chunks are
    // made before it is known.
    std::size_t at = BeginChunk(out, "IDAT");
    Put32(out, std::uint32_t(adler));
    EndChunk(out, at);
    at = BeginChunk(out, "IEND");
    EndChunk(out, at);
}

// Deflates every band on the toolkit's threads.
void EncodeBands(const PngRows& rows, std::vector<Band>& bands)
{
    ForEachInParallel(bands.size(), std::int64_t(rows.Width()) * rows.Height(),
                      [&](std::size_t i) { EncodeBand(rows, bands[i], i + 1 == bands.size()); });
}

// The same, on a thread of its own while this one tells `progress` of the
// bands done: this thread would otherwise take part in the batch and not
// come back until it ends. A stop lets the bands started finish and
// starts no other.
void EncodeBands(const PngRows& rows, std::vector<Band>& bands, const PngProgress& progress)
{
    const int total = int(bands.size());
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    if (progress(0, total) == PngGoOn::Stop)
        throw PngStopped{};
    std::mutex m;
    std::condition_variable finished;
    bool over = false;
    std::exception_ptr error;
    const Lane lane = CurrentLane(); // the encode's own thread works on the caller's lane
    const auto work = [&] {
        const Lane was = SetLane(lane);
        try {
            ForEachInParallel(bands.size(), std::int64_t(rows.Width()) * rows.Height(), [&](std::size_t i) {
                if (stop.load(std::memory_order_relaxed))
                    return;
                EncodeBand(rows, bands[i], i + 1 == bands.size());
                done.fetch_add(1, std::memory_order_relaxed);
            });
        } catch (...) {
            error = std::current_exception();
        }
        SetLane(was);
        std::lock_guard lock(m);
        over = true;
        finished.notify_all();
    };
    std::thread worker;
    try {
        worker = std::thread(work);
    } catch (const std::system_error&) {
        work(); // no thread to be had: the encode runs here, untold
    }
    {
        std::unique_lock lock(m);
        while (!finished.wait_for(lock, kProgressEvery, [&] { return over; })) {
            lock.unlock();
            const bool stopNow = !stop && progress(done.load(), total) == PngGoOn::Stop;
            if (stopNow)
                stop = true;
            lock.lock();
        }
    }
    if (worker.joinable())
        worker.join();
    if (error)
        std::rethrow_exception(error);
    if (stop)
        throw PngStopped{};
}

// Joins the deflated bands into the file.
QByteArray Joined(const PngRows& rows, const QImage& image, std::vector<Band>& bands)
{
    Bytes head, tail;
    Header(head, rows, image);
    uLong adler = bands[0].adler;
    for (std::size_t i = 1; i < bands.size(); ++i)
        adler = adler32_combine(adler, bands[i].adler, z_off_t(bands[i].filteredBytes));
    Trailer(tail, adler);

    std::size_t total = head.size() + tail.size();
    for (const Band& b : bands)
        total += b.chunk.size();
    if (total > std::size_t(std::numeric_limits<qsizetype>::max()))
        throw std::bad_alloc();
    QByteArray out(qsizetype(total), Qt::Uninitialized);
    char* p = out.data();
    const auto append = [&p](Bytes& b) {
        std::memcpy(p, b.data(), b.size());
        p += b.size();
        Bytes().swap(b); // give each band's memory back as soon as it is copied
    };
    append(head);
    for (Band& b : bands)
        append(b.chunk);
    append(tail);
    return out;
}

} // namespace

QByteArray EncodePng(const QImage& image, PngBands asked)
{
    if (image.isNull())
        return {};
    const PngRows rows(image);
    std::vector<Band> bands = Bands(rows, asked);
    EncodeBands(rows, bands);
    return Joined(rows, image, bands);
}

QByteArray EncodePng(const QImage& image, PngBands asked, const PngProgress& progress)
{
    if (!progress)
        return EncodePng(image, asked);
    if (image.isNull())
        return {};
    const PngRows rows(image);
    std::vector<Band> bands = Bands(rows, asked);
    EncodeBands(rows, bands, progress);
    return Joined(rows, image, bands);
}

} // namespace tk
