// SPDX-License-Identifier: MIT
#pragma once
// Soft edges in what leaves the window with alpha: the export with
// transparency and the clipboard's picture. The panels are 1-bit; the
// un-mixed edge comes from the picture as it was read.

#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"

#include <QImage>

// `withAlpha` (ARGB32, 1-bit alpha from the mask) with the rule's soft
// edge pixels given their 8-bit alpha and un-mixed colour from the shared
// export of `source` (the picture as read, ModBitmap::ExportImage). Only pixels that still show the picture as read
// change: where `image` (the cut-out, RGB32, same size as `withAlpha`) holds
// the source's colour there and `withAlpha` is opaque. Without soft edges,
// or when memory runs short, `withAlpha` as it is. Transparent pixels
// the rule keys take the key's colour (under alpha 0), so that for the
// picture as read this is, byte for byte, what the command line writes.
QImage WithSoftEdges(const QImage& withAlpha, const QImage& image, const tk::StdPicture& source,
                     const ModBitmap::KeyRule& rule);
