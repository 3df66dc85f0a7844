// SPDX-License-Identifier: MIT
#include "loader/internal/bmprle.h"

#include "loader/internal/bytesource.h"
#include "loader/internal/pictureheaders.h"
#include "loader/internal/pixelbuffer.h"
#include "loader/internal/refusal.h"
#include "toolkit/limits.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>

namespace tk::load {

using Reason = PictureLoadError::Reason;

namespace {

constexpr std::uint32_t kRle8 = 1, kRle4 = 2;

// The phrase in `why` completes the sentence "its BMP data ...". Being noreturn, it lets callers
// use a value straight after testing it.
[[noreturn]] void RefuseDamaged(const QString& why)
{
    Refuse(Reason::Damaged,
           QCoreApplication::translate("Loader", "the file is damaged: its BMP data %1").arg(why));
}

struct Palette {
    std::vector<std::uint32_t> colours;

    // Indexes come from bytes or nibbles, so they are never negative and only the upper bound
    // needs a test. A file may hold fewer colours than its pixels can name.
    std::uint32_t operator[](int index) const
    {
        if (index >= int(colours.size()))
            RefuseDamaged(QCoreApplication::translate("Loader", "uses colour %1 of a palette of %2")
                              .arg(index)
                              .arg(colours.size()));
        return colours[std::size_t(index)];
    }
};

// The colour table after the info header: BGRX entries.
Palette ReadPalette(ByteSource& in, qint64 infoSize, std::uint32_t bitsPerPixel, std::uint32_t used)
{
    // The caller has already checked the depth to be 4 or 8, so this is 16 or 256.
    const std::uint32_t most = 1u << bitsPerPixel;
    // Zero means a full table. A larger claim is cut to what an index can reach: 300 colours at 8
    // bits become 256.
    const std::uint32_t count = used == 0 || used > most ? most : used;
    // The table starts after the 14-byte file header and the info header, counted from the start
    // of the file, so `in` must have been opened at offset 0.
    if (!in.Skip(14 + infoSize - in.Offset()))
        RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
    Palette p;
    p.colours.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t bgrx[4];
        if (!in.Read(bgrx, 4))
            RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
        // The fourth byte is ignored and alpha forced opaque: 10 20 30 00 in hex becomes
        // 0xFF302010.
        p.colours.push_back(0xFF000000u | (std::uint32_t(bgrx[2]) << 16) | (std::uint32_t(bgrx[1]) << 8) |
                            bgrx[0]);
    }
    return p;
}

} // namespace

// Moves the device's position, so whatever reads the file next must seek first. A header that
// cannot be read gives false, not an error.
bool IsRunLengthBmp(QIODevice& file)
{
    if (!file.seek(0))
        return false;
    ByteSource in(file);
    const auto h = ReadBmpHeader(in);
    return h && (h->compression == kRle8 || h->compression == kRle4);
}

QImage DecodeRunLengthBmp(QIODevice& file, const RowSink& sink)
{
    if (!file.seek(0))
        RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
    ByteSource in(file);
    const auto h = ReadBmpHeader(in);
    if (!h)
        RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
    const bool four = h->compression == kRle4;
    // Must come before the palette is read, since the depth sets the size of the table.
    if (h->bitsPerPixel != (four ? 4u : 8u))
        RefuseDamaged(QCoreApplication::translate("Loader", "is corrupt"));
    // The info header's size and its count of colours used.
    if (!file.seek(14))
        RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
    // A ByteSource reads ahead by up to its whole buffer, so the device no longer stands where
    // `in` logically does. Each new reader therefore follows a seek of its own.
    ByteSource info(file);
    const auto infoSize = info.LE32();
    std::optional<std::uint32_t> used;
    // The count lies 32 bytes into the info header: 4 bytes of size just read, then 28 skipped.
    if (infoSize && info.Skip(28))
        used = info.LE32();
    if (!used)
        RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
    if (!file.seek(0))
        RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
    ByteSource table(file);
    const Palette palette = ReadPalette(table, qint64(*infoSize), h->bitsPerPixel, *used);

    // The generic size check lets a negative width through, and the
    // allocation below would take it for a huge one.
    if (h->width <= 0 || h->height <= 0 || h->width > kMaxSide || h->height > kMaxSide ||
        h->width * h->height > kMaxPixels)
        RefuseDamaged(QCoreApplication::translate("Loader", "declares a size of %1 x %2 pixels")
                          .arg(h->width)
                          .arg(h->height));
    const int w = int(h->width), rows = int(h->height);
    QImage image = AllocateRgb32(Sides{w, rows});
    image.fill(0xFFFFFFFFu); // skipped pixels are transparent: white
    if (!file.seek(h->pixelOffset))
        RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
    ByteSource data(file);
    // Rows are stored bottom-up, so they are handed on once all are done.
    int x = 0, y = 0;
    // File row 0 is the bottom scan line, rows - 1.
    auto row = [&](int fileRow) { return reinterpret_cast<std::uint32_t*>(image.scanLine(rows - 1 - fileRow)); };
    // Pixels of a run past the end of its row are dropped, as decoders do.
    auto put = [&](int count, auto colourAt) {
        // Valid because the loop below calls this only while y < rows.
        std::uint32_t* out = row(y);
        for (int i = 0; i < count; ++i) {
            // Looked up before the clip, so a colour outside the palette is refused even in a
            // pixel that would be dropped.
            const std::uint32_t colour = palette[colourAt(i)];
            if (x + i < w)
                out[x + i] = colour;
        }
        // Stops at the row's end without wrapping; only an end of line or a delta changes y. With
        // w = 5 and x = 3, a run of 4 sets pixels 3 and 4 and leaves x at 5.
        x = std::min(w, x + count);
    };
    while (y < rows) {
        const int count = data.Get(), value = data.Get();
        // Testing the second byte is enough: once the first is -1 the second is too.
        if (value < 0)
            RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
        if (count > 0) {
            // An RLE4 run alternates the two nibbles, high first: count 3 with value 0x3A gives
            // colours 3, 10, 3.
            put(count, [&](int i) { return four ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value; });
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++y;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // delta: moves on without setting pixels
            const int dx = data.Get(), dy = data.Get();
            if (dy < 0)
                RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
            x = std::min(w, x + dx);
            // May pass the last row, which ends the loop without an end of picture code.
            y += dy;
        } else { // literal pixels, padded to a whole number of 16-bit words
            // Here value is 3 to 255. Five RLE4 pixels take 3 bytes and one of padding; 255 RLE8
            // pixels take 255 and one, just filling `literal`.
            const int bytes = four ? (value + 1) / 2 : value;
            std::uint8_t literal[256];
            if (!data.Read(literal, bytes + (bytes & 1)))
                RefuseDamaged(QCoreApplication::translate("Loader", "ends early"));
            put(value, [&](int i) {
                return four ? (i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F) : literal[i];
            });
        }
    }
    if (sink) {
        // The sink gets the size before any row, then the rows from the top down.
        sink.Sides(w, rows);
        for (int r = 0; r < rows; ++r)
            sink(r, reinterpret_cast<const std::uint32_t*>(image.constScanLine(r)), w);
    }
    return image;
}

} // namespace tk::load
