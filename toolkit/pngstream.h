// SPDX-License-Identifier: MIT
#pragma once
// A PNG file made while its picture is still being written, top to bottom:
// each band of rows (pngencoder.h) is filtered and deflated on a thread of
// its own as soon as its rows are final, so that the encode overlaps the
// work that makes the rows, a decode say. The file is, byte for byte, what
// EncodePng makes of the finished picture.

#include "toolkit/pngencoder.h"

#include <QByteArray>
#include <QImage>

#include <memory>

namespace tk {

class PngStream {
public:
    // `image`: RGB32, ARGB32, Grayscale8 or a two-colour Format_Mono
    // picture, which the stream shares: the caller writes its rows after
    // this through row pointers taken before, never through the image's own
    // accessors (they would detach it from the stream). Raises
    // std::invalid_argument for a null picture or another format, and
    // std::bad_alloc.
    explicit PngStream(const QImage& image, PngBands bands = {});
    // Stops the bands not yet started and waits for those that are.
    ~PngStream();
    PngStream(const PngStream&) = delete;
    PngStream& operator=(const PngStream&) = delete;

    // Rows 0 .. rows - 1 of the picture are final and stay as they are.
    void RowsDone(int rows);

    // Once every row is final: deflates what is left, also on this thread,
    // waits for the rest and gives the file. Raises std::bad_alloc, from
    // here or from a band's thread.
    QByteArray Finish();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace tk
