// SPDX-License-Identifier: MIT
#include "loader/internal/pngrowdecoder.h"

#include "loader/internal/idatinflater.h"
#include "loader/internal/overwhite.h"
#include "loader/internal/pixelbuffer.h"
#include "loader/internal/pngunfilter.h"
#include "loader/internal/rowgate.h"
#include "loader/internal/rowsalongside.h"
#include "loader/internal/straightalpha.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace tk::load {

namespace {

enum ColourType { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

int BytesPerPixel(int colourType)
{
    switch (colourType) {
    case kGrey:
    case kPalette: return 1;
    case kGreyAlpha: return 2;
    case kRgb: return 3;
    default: return 4;
    }
}

std::vector<std::uint8_t> Bytes(std::size_t n)
{
    try {
        return std::vector<std::uint8_t>(n);
    } catch (const std::bad_alloc&) {
        throw PngRowDecoder::Unclean{}; // the other reader says how much it needed
    }
}

} // namespace

PngRowDecoder::PngRowDecoder(const PngLayout& layout, PngChunkStream& stream, std::uint32_t idatLength)
    : layout_(layout), stream_(stream), idatLength_(idatLength)
{
}

// A row of any colour type as 8-bit RGBA, tRNS applied.
void PngRowDecoder::Expand(const std::uint8_t* row, std::uint8_t* rgba) const
{
    const int w = int(layout_.size.width);
    switch (layout_.colourType) {
    case kGrey: {
        const int key = layout_.key ? (*layout_.key)[0] : -1;
        for (int x = 0; x < w; ++x, rgba += 4) {
            rgba[0] = rgba[1] = rgba[2] = row[x];
            rgba[3] = row[x] == key ? 0 : 255;
        }
        return;
    }
    case kGreyAlpha:
        for (int x = 0; x < w; ++x, rgba += 4, row += 2) {
            rgba[0] = rgba[1] = rgba[2] = row[0];
            rgba[3] = row[1];
        }
        return;
    case kRgb: {
        const auto& k = *layout_.key;
        for (int x = 0; x < w; ++x, rgba += 4, row += 3) {
            std::memcpy(rgba, row, 3);
            rgba[3] = row[0] == k[0] && row[1] == k[1] && row[2] == k[2] ? 0 : 255;
        }
        return;
    }
    case kPalette: {
        std::uint8_t largest = 0;
        for (int x = 0; x < w; ++x)
            largest = std::max(largest, row[x]);
        if (largest >= layout_.paletteSize)
            throw Unclean{};
        for (int x = 0; x < w; ++x, rgba += 4)
            std::memcpy(rgba, layout_.palette.data() + 4 * std::size_t(row[x]), 4);
        return;
    }
    default: std::memcpy(rgba, row, std::size_t(w) * 4); return;
    }
}

// An unfiltered row into the picture, through `wide` (a row of RGBA)
// where it is not RGB or RGBA already.
void PngRowDecoder::Widen(const std::uint8_t* row, std::uint8_t* wide, std::uint32_t* out, AlphaRule alpha) const
{
    const int w = int(layout_.size.width);
    if (layout_.colourType == kRgb && !layout_.key) {
        RgbRowToRgb32(row, out, w);
        return;
    }
    const std::uint8_t* rgba = row;
    if (layout_.colourType != kRgba) {
        Expand(row, wide);
        rgba = wide;
    }
    if (alpha == AlphaRule::Kept)
        RgbaRowStraight(rgba, out, w);
    else
        RgbaRowOverWhite(rgba, out, w);
}

QImage PngRowDecoder::Decode(const RowSink& sink, Handed& handed)
{
    const int w = int(layout_.size.width), h = int(layout_.size.height);
    const int step = BytesPerPixel(layout_.colourType);
    const std::size_t rowBytes = std::size_t(w) * std::size_t(step);
    // A filtered row: its filter type, then its bytes.
    const std::size_t slotBytes = (1 + rowBytes + kUnfilterSlack + 15) / 16 * 16;

    QImage image = AllocateRgb32(layout_.size);
    // Rows of the picture by address: with the rows handed on from another
    // thread, neither may call the image's own (detaching) accessors
    // meanwhile.
    auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
    auto rowAt = [&](int y) { return pixels + std::size_t(y) * std::size_t(w); };

    // Beside a thread of its own when the rows are watched, or when the
    // picture is large enough to be worth a thread.
    const bool beside = sink || std::int64_t(w) * h >= (std::int64_t(1) << 20);
    // About 64 Ki pixels a handover: seldom enough to cost nothing, often
    // enough that the rows are still in the cache.
    const int batch = beside ? std::max(1, 65536 / w) : 1;
    // The ring holds many batches: the two threads then keep each other
    // going through the moments either is held up (another process on its
    // processor, a page fault), at the price of rows that have left the
    // nearest caches.
    const int ring = beside ? 16 * batch : 1;
    std::vector<std::uint8_t> filtered = Bytes(slotBytes * std::size_t(std::min(ring, h)));
    // The row being made and the one above it, unfiltered; zeros above the
    // first.
    std::vector<std::uint8_t> rows = Bytes(2 * (rowBytes + kUnfilterSlack));
    std::uint8_t* current = rows.data();
    std::uint8_t* above = rows.data() + rowBytes + kUnfilterSlack;
    std::vector<std::uint8_t> wide = Bytes(
        layout_.colourType == kRgba || (layout_.colourType == kRgb && !layout_.key) ? 0 : std::size_t(w) * 4);

    IdatInflater inflater(stream_, idatLength_);
    auto slot = [&](int row) { return filtered.data() + std::size_t(row % ring) * slotBytes; };
    auto make = [&](int row) {
        if (!inflater.Fill(slot(row), 1 + rowBytes))
            throw Unclean{};
    };
    auto finish = [&] {
        if (!inflater.Finish())
            throw Unclean{};
    };
    auto handOn = [&](int row) {
        if (!UnfilterRow(slot(row), above, current, rowBytes, step))
            throw Unclean{};
        Widen(current, wide.data(), rowAt(row), sink.alpha);
        std::swap(current, above);
        if (sink)
            sink(row, rowAt(row), w);
        handed.rows = row + 1;
    };

    sink.Sides(w, h);
    handed.sides = true;
    if (!beside) {
        for (int row = 0; row < h; ++row) {
            make(row);
            handOn(row);
        }
        finish();
    } else if (!InThreeThreads(
                   RowsPlan{h, batch, ring, make, finish, handOn},
                   [&](int row, std::uint8_t* out, const std::uint8_t* prior) {
                       if (!UnfilterRow(slot(row), prior, out, rowBytes, step))
                           throw Unclean{};
                   },
                   [&](int row, const std::uint8_t* unfiltered) {
                       Widen(unfiltered, wide.data(), rowAt(row), sink.alpha);
                       if (sink)
                           sink(row, rowAt(row), w);
                       handed.rows = row + 1;
                   },
                   rowBytes + kUnfilterSlack)) {
        RowsAlongside(RowsPlan{h, batch, ring, make, finish, handOn});
    }
    return Labelled(std::move(image), sink.alpha);
}

namespace {

// The inflating thread: a small stack, since its work needs little and,
// under a cap on the address space, a usual 8 MiB stack (which the C
// library keeps after the thread ends) could take the room a picture
// needs. Stopped and waited for however the caller leaves.
class Inflating {
public:
    Inflating(RowGate& gate, std::function<void()> work) : gate_(gate), work_(std::move(work))
    {
        constexpr std::size_t kStack = std::size_t(256) << 10;
        pthread_attr_t attr;
        if (pthread_attr_init(&attr) != 0)
            return;
        if (pthread_attr_setstacksize(&attr, kStack) == 0)
            started_ = pthread_create(&thread_, &attr, &Inflating::Run, this) == 0;
        pthread_attr_destroy(&attr);
    }
    ~Inflating()
    {
        if (!started_)
            return;
        gate_.Stop();
        pthread_join(thread_, nullptr);
    }
    Inflating(const Inflating&) = delete;
    Inflating& operator=(const Inflating&) = delete;

    bool Started() const { return started_; }

private:
    static void* Run(void* self)
    {
        static_cast<Inflating*>(self)->work_();
        return nullptr;
    }

    RowGate& gate_;
    std::function<void()> work_;
    pthread_t thread_{};
    bool started_ = false;
};

} // namespace

// The rows in three threads: one inflates (`inflate.make`, then
// `inflate.finish`), one unfilters each row into a ring of its own, and
// this one widens them into the picture and hands them on. False when no
// thread could be started, before anything is read.
bool PngRowDecoder::InThreeThreads(const RowsPlan& inflate, const Unfilter& unfilter, const WidenRow& widen,
                                   std::size_t unfilteredBytes)
{
    const int h = inflate.rows, ring = inflate.ahead;
    std::vector<std::uint8_t> unfiltered = Bytes(unfilteredBytes * std::size_t(std::min(ring, h) + 1));
    // The row above the first: zeros, after the ring.
    std::uint8_t* zeros = unfiltered.data() + unfilteredBytes * std::size_t(std::min(ring, h));
    auto plain = [&](int row) { return unfiltered.data() + std::size_t(row % ring) * unfilteredBytes; };
    RowGate gate(inflate.batch, ring);
    const Inflating inflating(gate, [&] {
        std::exception_ptr error;
        try {
            int row = 0;
            for (; row < h && gate.Room(row); ++row) {
                inflate.make(row);
                gate.Made(row);
            }
            if (row == h)
                inflate.finish();
        } catch (...) {
            error = std::current_exception();
        }
        gate.End(error);
    });
    if (!inflating.Started())
        return false;
    RowsAlongside(RowsPlan{h, inflate.batch, ring,
                           [&](int row) {
                               gate.Await(row);
                               unfilter(row, plain(row), row == 0 ? zeros : plain(row - 1));
                               gate.Taken(row);
                           },
                           [&] { gate.AwaitEnd(); }, [&](int row) { widen(row, plain(row)); }});
    return true;
}

} // namespace tk::load
