// SPDX-License-Identifier: MIT
#pragma once
// The bands a PNG's rows are deflated in: each band's rows filtered and
// deflated into one IDAT chunk, a deflate stream of its own ended on a byte
// boundary, so that the bands join into one zlib stream (their Adler-32
// sums combined). The whole-picture encode and the streamed one share this,
// and so give the same bytes.

#include "toolkit/internal/pngrows.h"
#include "toolkit/internal/private.h"
#include "toolkit/pngencoder.h"

#include <zlib.h>

#include <QByteArray>
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk {

using PngBytes = std::vector<std::uint8_t>;

struct PngBand {
    int first = 0, end = 0; // the rows [first, end)
    PngBytes chunk;
    uLong adler = 1;
    std::size_t filteredBytes = 0;
};

// The bands of `rows` as `asked`, top to bottom; at least one.
std::vector<PngBand> PlanBands(const PngRows& rows, PngBands asked);

// Filters and deflates the band's rows (reading the row above its first
// too) into its chunk; the first band opens the zlib stream and the `last`
// one ends it. Raises std::bad_alloc.
void EncodeBand(const PngRows& rows, PngBand& band, bool last);

// The file: signature and header, the bands' chunks (their memory given
// back as each is copied), the stream's checksum and the end. Raises
// std::bad_alloc.
QByteArray JoinBands(const PngRows& rows, const QImage& image, std::vector<PngBand>& bands);

} // namespace tk
