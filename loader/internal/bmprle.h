// SPDX-License-Identifier: MIT
#pragma once
// Run-length BMP (RLE8 and RLE4) by our own reader. Qt's leaves the pixels
// that no run sets as whatever was in memory. Here the pixels that the runs
// skip on purpose (a delta, or an end of line or of the picture before the
// last pixel) are transparent, as viewers show them, and so white; data that
// stops before its end of picture is refused as damaged.

#include "loader/internal/private.h"

#include "loader/internal/rowsink.h"

#include <QIODevice>
#include <QImage>

namespace tk::load {

// True for a BMP whose pixels are run-length coded.
bool IsRunLengthBmp(QIODevice& file);

// Decodes the file from its start. The caller has refused sizes past the
// limits from the header already.
QImage DecodeRunLengthBmp(QIODevice& file, const RowSink& sink);

} // namespace tk::load
