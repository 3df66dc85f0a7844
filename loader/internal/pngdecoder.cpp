// SPDX-License-Identifier: MIT
#include "loader/internal/pngdecoder.h"

#include "loader/internal/overwhite.h"
#include "loader/internal/pixelbuffer.h"
#include "loader/internal/pngrowdecoder.h"
#include "loader/internal/refusal.h"
#include "loader/internal/rowsalongside.h"
#include "loader/internal/straightalpha.h"
#include "toolkit/limits.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QCoreApplication>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

// What the decoder may keep of the chunks it is given (PLTE and tRNS need a
// few hundred bytes).
constexpr std::size_t kChunkCacheLimit = 1 << 20;

QString SpngReason(int error)
{
    return QString::fromUtf8(spng_strerror(error));
}

} // namespace

namespace {

int ReadFromStream(spng_ctx*, void* user, void* dest, std::size_t length)
{
    return static_cast<PngChunkStream*>(user)->Read(static_cast<std::uint8_t*>(dest), length) ? 0 : SPNG_IO_EOF;
}

} // namespace

PngDecoder::PngDecoder(QIODevice& file, Route route) : file_(file), stream_(std::make_unique<PngChunkStream>(file))
{
    if (!file.seek(0))
        Refuse(Reason::Unreadable, QCoreApplication::translate("Loader", "the file cannot be read"));
    ctx_.reset(spng_ctx_new(0));
    if (!ctx_)
        RefuseOutOfMemory(Sides{0, 0});
    spng_set_crc_action(ctx_.get(), SPNG_CRC_ERROR, SPNG_CRC_ERROR);
    spng_set_image_limits(ctx_.get(), std::uint32_t(kMaxSide), std::uint32_t(kMaxSide));
    spng_set_chunk_limits(ctx_.get(), kChunkCacheLimit, kChunkCacheLimit);
    spng_set_png_stream(ctx_.get(), ReadFromStream, stream_.get());

    spng_ihdr ihdr{};
    if (const int error = spng_get_ihdr(ctx_.get(), &ihdr)) {
        if (stream_->TooManySkipped())
            Refuse(Reason::Unsupported, QCoreApplication::translate(
                                            "Loader", "PNG files with more than %1 extra chunks are not supported")
                                            .arg(kMaxSkippedPngChunks));
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its PNG header is not valid (%1)")
                   .arg(SpngReason(error)));
    }
    size_ = Sides{ihdr.width, ihdr.height};
    bitDepth_ = ihdr.bit_depth;
    colourType_ = ihdr.color_type;
    interlaced_ = ihdr.interlace_method != 0;

    // The filtered rows, at most a byte of filter type each, in up to seven
    // passes; zlib's stored blocks add 5 bytes in 65535; and a few chunks
    // besides. Much more than that is no picture of this size.
    static constexpr int kChannels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int channels = ihdr.color_type < 7 ? std::max(1, kChannels[ihdr.color_type]) : 4;
    const qint64 rowBytes = (qint64(ihdr.width) * channels * ihdr.bit_depth + 7) / 8 + 1;
    const qint64 raw = rowBytes * qint64(ihdr.height) + (interlaced_ ? 8 * (qint64(ihdr.height) + 8) : 0);
    stream_->LimitGiven(raw + raw / 64 + (qint64(1) << 20) + 64 * qint64(ihdr.height));
    if (route == Route::Own && !interlaced_ && bitDepth_ == 8) {
        own_ = OwnLayout();
        // Looking for tRNS read the chunks before the pixels, and libspng
        // keeps what went wrong there in its state: a decoder of its own
        // starts afresh, as if nothing had looked.
        probed_ = !own_;
    }
}

// The layout for our own decoder, when the picture is one it takes and the
// file is at its first IDAT's data.
std::optional<PngLayout> PngDecoder::OwnLayout() const
{
    if (interlaced_ || bitDepth_ != 8)
        return std::nullopt;
    PngLayout layout;
    layout.size = size_;
    layout.colourType = colourType_;
    // Asking for tRNS has libspng read the chunks up to the first IDAT.
    spng_trns trns{};
    const bool hasTrns = spng_get_trns(ctx_.get(), &trns) == 0;
    if (!stream_->AtDataOf("IDAT"))
        return std::nullopt;
    switch (colourType_) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
        if (hasTrns) {
            if (trns.gray > 255)
                return std::nullopt;
            layout.key = std::array<std::uint16_t, 3>{trns.gray, 0, 0};
        }
        break;
    case SPNG_COLOR_TYPE_TRUECOLOR:
        if (hasTrns) {
            if (trns.red > 255 || trns.green > 255 || trns.blue > 255)
                return std::nullopt;
            layout.key = std::array<std::uint16_t, 3>{trns.red, trns.green, trns.blue};
        }
        break;
    case SPNG_COLOR_TYPE_INDEXED: {
        spng_plte plte{};
        if (spng_get_plte(ctx_.get(), &plte) != 0 || plte.n_entries == 0 || plte.n_entries > 256 ||
            (hasTrns && trns.n_type3_entries > plte.n_entries))
            return std::nullopt;
        layout.paletteSize = int(plte.n_entries);
        for (std::uint32_t i = 0; i < plte.n_entries; ++i) {
            std::uint8_t* entry = layout.palette.data() + 4 * i;
            entry[0] = plte.entries[i].red;
            entry[1] = plte.entries[i].green;
            entry[2] = plte.entries[i].blue;
            entry[3] = hasTrns && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
        }
        break;
    }
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
        if (hasTrns)
            return std::nullopt;
        break;
    default: return std::nullopt;
    }
    return layout;
}

PngDecoder::~PngDecoder() = default;

void PngDecoder::ContextFree::operator()(spng_ctx* ctx) const
{
    spng_ctx_free(ctx);
}

// After the last row: the rest of the last IDAT chunk with its CRC, and the
// chunks after it. A file that ends between whole chunks lacks at most its
// closing IEND, and opens.
template <typename RefuseDecode>
void PngDecoder::FinishChunks(const RefuseDecode& refuseDecode)
{
    const int error = spng_decode_chunks(ctx_.get());
    if (error != 0 && !stream_->EndedBetweenChunks())
        refuseDecode(error);
}

// A row of libspng's RGBA (16-bit samples in a picture of 16 bits) as
// RGB32 or ARGB32; `out` may overlap the start of `in`.
void PngDecoder::Narrow(const std::uint8_t* in, std::uint32_t* out, int width, AlphaRule alpha) const
{
    const auto* in16 = reinterpret_cast<const std::uint16_t*>(in);
    if (alpha == AlphaRule::Kept) {
        if (bitDepth_ == 16)
            Rgba16RowStraight(in16, out, width);
        else
            RgbaRowStraight(in, out, width);
    } else if (bitDepth_ == 16) {
        Rgba16RowOverWhite(in16, out, width);
    } else {
        RgbaRowOverWhite(in, out, width);
    }
}

QImage PngDecoder::Decode(const RowSink& sink)
{
    if (probed_)
        return PngDecoder(file_, Route::Libspng).DecodeWithLibspng(sink);
    if (!own_)
        return DecodeWithLibspng(sink);
    PngRowDecoder::Handed handed;
    try {
        return PngRowDecoder(*own_, *stream_, *stream_->AtDataOf("IDAT")).Decode(sink, handed);
    } catch (const PngRowDecoder::Unclean&) {
    }
    // The file strays from the plain case somewhere: libspng reads it again
    // from the start, and opens it or says what is wrong as it always has.
    // The rows the sink has had are not handed on again; they are the same.
    RowSink rest;
    rest.alpha = sink.alpha;
    if (sink.size && !handed.sides)
        rest.size = sink.size;
    if (sink.row)
        rest.row = [&sink, from = handed.rows](int y, const std::uint32_t* row, int width) {
            if (y >= from)
                sink(y, row, width);
        };
    PngDecoder again(file_, Route::Libspng);
    return again.DecodeWithLibspng(rest);
}

QImage PngDecoder::DecodeWithLibspng(const RowSink& sink)
{
    // 8-bit RGB without tRNS, the most common PNG, is taken as stored and
    // widened here in one pass; everything else through libspng's RGBA.
    spng_trns trns{};
    const bool plainRgb = !interlaced_ && bitDepth_ == 8 && colourType_ == SPNG_COLOR_TYPE_TRUECOLOR &&
                          spng_get_trns(ctx_.get(), &trns) != 0;
    const int fmt = plainRgb ? SPNG_FMT_PNG : bitDepth_ == 16 ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    const std::size_t bytesPerPixel = plainRgb ? 3 : bitDepth_ == 16 ? 8 : 4;
    const int w = int(size_.width), h = int(size_.height);
    const std::size_t rowBytes = std::size_t(w) * bytesPerPixel;

    auto refuseDecode = [&](int error) {
        if (error == SPNG_EMEM)
            RefuseOutOfMemory(size_);
        if (stream_->OverLimit())
            Refuse(Reason::Damaged, QCoreApplication::translate(
                                        "Loader", "the file is damaged: its PNG data runs far past its picture"));
        if (stream_->TooManySkipped())
            Refuse(Reason::Unsupported, QCoreApplication::translate(
                                            "Loader", "PNG files with more than %1 extra chunks are not supported")
                                            .arg(kMaxSkippedPngChunks));
        if (error == SPNG_IO_EOF || error == SPNG_EOF)
            Refuse(Reason::Damaged,
                   QCoreApplication::translate("Loader", "the file is damaged: its PNG data ends early"));
        Refuse(Reason::Damaged,
               QCoreApplication::translate("Loader", "the file is damaged: its PNG data cannot be decoded (%1)")
                   .arg(SpngReason(error)));
    };

    if (const int error =
            spng_decode_image(ctx_.get(), nullptr, 0, fmt, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE))
        refuseDecode(error);

    if (!interlaced_) {
        QImage image = AllocateRgb32(size_);
        // Rows of the picture by address: with the rows handed on from
        // another thread, neither may call the image's own (detaching)
        // accessors meanwhile.
        auto* pixels = reinterpret_cast<std::uint32_t*>(image.bits());
        auto rowAt = [&](int y) { return pixels + std::size_t(y) * std::size_t(w); };
        auto decodeRow = [&](int row, std::uint8_t* raw) {
            const int error = spng_decode_row(ctx_.get(), raw, rowBytes);
            if (error != 0 && !(error == SPNG_EOI && row == h - 1))
                refuseDecode(error);
        };
        // Not interlaced: libspng gives the rows in order.
        auto widen = [&](const std::uint8_t* raw, int row) {
            std::uint32_t* out = rowAt(row);
            if (plainRgb)
                RgbRowToRgb32(raw, out, w);
            else
                Narrow(raw, out, w, sink.alpha);
        };
        auto finish = [&] { FinishChunks(refuseDecode); };
        // Beside a thread of its own when the rows are watched, or when the
        // picture is large enough to be worth a thread.
        const bool beside = sink || std::int64_t(w) * h >= (std::int64_t(1) << 20);
        // About 64 Ki pixels a handover: seldom enough to cost nothing,
        // often enough that the rows are still in the cache.
        const int batch = beside ? std::max(1, 65536 / w) : 1;
        // Decoded rows wait in a ring for the other thread to widen them
        // into the picture: the decoding thread then spends its time on
        // inflating and unfiltering alone.
        const int ring = beside ? 4 * batch : 1;
        std::vector<std::uint8_t> raw;
        try {
            raw.resize(rowBytes * std::size_t(std::min(ring, h)));
        } catch (const std::bad_alloc&) {
            RefuseOutOfMemory(size_);
        }
        auto slot = [&](int row) { return raw.data() + std::size_t(row % ring) * rowBytes; };
        if (!beside) {
            for (int row = 0; row < h; ++row) {
                decodeRow(row, slot(row));
                widen(slot(row), row);
            }
            finish();
            return Labelled(std::move(image), sink.alpha);
        }
        sink.Sides(w, h);
        RowsAlongside(RowsPlan{h, batch, ring, [&](int row) { decodeRow(row, slot(row)); }, finish,
                               [&](int row) {
                                   widen(slot(row), row);
                                   if (sink)
                                       sink(row, rowAt(row), w);
                               }});
        return Labelled(std::move(image), sink.alpha);
    }

    // Interlaced: each pass adds pixels to rows all over the picture, so the
    // whole picture is decoded first, then narrowed to RGB32 in place.
    const std::size_t bytes = rowBytes * std::size_t(h);
    auto* memory = static_cast<std::uint8_t*>(std::malloc(std::max<std::size_t>(1, bytes)));
    if (!memory)
        RefuseOutOfMemory(size_);
    // Every pixel is written by one of the seven passes; the zero fill only
    // keeps the memory defined if decoding fails half-way.
    std::memset(memory, 0, bytes);
    try {
        for (;;) {
            spng_row_info info{};
            if (spng_get_row_info(ctx_.get(), &info) != 0)
                break;
            const int error = spng_decode_row(ctx_.get(), memory + std::size_t(info.row_num) * rowBytes, rowBytes);
            if (error == SPNG_EOI)
                break;
            if (error != 0)
                refuseDecode(error);
        }
        FinishChunks(refuseDecode);
    } catch (...) {
        std::free(memory);
        throw;
    }
    auto* pixels = reinterpret_cast<std::uint32_t*>(memory);
    for (int y = 0; y < h; ++y)
        Narrow(memory + std::size_t(y) * rowBytes, pixels + std::size_t(y) * std::size_t(w), w, sink.alpha);
    if (bitDepth_ == 16)
        if (void* narrowed = std::realloc(memory, std::max<std::size_t>(1, std::size_t(w) * std::size_t(h) * 4)))
            memory = static_cast<std::uint8_t*>(narrowed);
    QImage image = Labelled(WrapRgb32(memory, size_), sink.alpha);
    if (sink) {
        sink.Sides(w, h);
        for (int y = 0; y < h; ++y)
            sink(y, reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)), w);
    }
    return image;
}

} // namespace tk::load
