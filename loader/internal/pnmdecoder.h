// SPDX-License-Identifier: MIT
#pragma once
// Netpbm pictures (P1 to P6) by our own reader: every sample is checked
// against the maximum value the header gives and scaled exactly, and a
// raster short of samples is refused. Qt's reader accepts samples above the
// maximum and shows them as whatever they wrap to.

#include "loader/internal/private.h"

#include "loader/internal/rowsink.h"

#include <QIODevice>
#include <QImage>

namespace tk::load {

// Decodes the file from its start; rows go to `sink` as they are finished.
// The caller has refused sizes past the limits from the header already.
QImage DecodePnm(QIODevice& file, const RowSink& sink);

} // namespace tk::load
