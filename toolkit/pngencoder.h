// SPDX-License-Identifier: MIT
#pragma once
// PNG files of the program's own: the rows are filtered and deflated in
// bands on the toolkit's threads, each band a deflate stream of its own
// ended on a byte boundary, so that the bands join into one zlib stream
// (their Adler-32 sums combined) that any PNG decoder reads.

#include <QByteArray>
#include <QImage>

#include <functional>

namespace tk {

// How many bands the rows are deflated in.
struct PngBands {
    // 0: as many as suit the picture's size (about a mebibyte of rows each);
    // otherwise this many, at most one a row.
    int count = 0;
};

// `image` as a PNG file: RGBA 8-bit for a format with alpha, RGB 8-bit for
// an opaque one, greyscale 8-bit for Grayscale8 and a palette of two
// colours at one bit a pixel for a one-bit picture: the colour types Qt's
// writer chose. The resolution goes into a pHYs chunk. A null image gives an empty
// array. Raises std::bad_alloc when memory runs short.
QByteArray EncodePng(const QImage& image, PngBands bands = {});

enum class PngGoOn { Yes, Stop };
// Told on the calling thread how many of the bands are done: once at the
// start, then about every 30 ms while the bands are deflated on other
// threads. Stop ends the encode.
using PngProgress = std::function<PngGoOn(int bandsDone, int bands)>;

// Raised by an encode that its progress stopped.
struct PngStopped {};

// The same file, with `progress` told as it is made; raises PngStopped
// once it says Stop. Where no thread can be started for the encode, it
// runs here and `progress` is told only at the start.
QByteArray EncodePng(const QImage& image, PngBands bands, const PngProgress& progress);

} // namespace tk
