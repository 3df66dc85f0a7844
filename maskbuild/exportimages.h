// SPDX-License-Identifier: MIT
#pragma once
// The pictures an export writes, made the same way for the window and for
// the command line: the composite on white, the picture with its
// transparency as alpha, the mask, and the cut-out image.

#include "maskbuild/keyclasses.h"
#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"

#include <QImage>

namespace ModBitmap {

enum class ExportKind : int {
    Composite,   // RGB32: the picture drawn on white through its mask
    Transparent, // ARGB32: alpha 0 where transparent, 8-bit at soft edges
    Mask,        // one bit a pixel (Format_Mono), white where transparent
    CutOut,      // RGB32: black where transparent
};

// From the two rasters of the technique, the cut-out image and the mask
// (RGB32, same size, the mask white where transparent): what the window
// exports from its panels. Raises std::bad_alloc when memory runs short.
QImage ExportImage(const QImage& image, const QImage& mask, ExportKind kind);

struct Exported {
    QImage image;
    ClassCounts counts; // of the rule over the picture
};

// From the picture as it was read, keyed by `rule`: with the rule's edges
// Soft, Transparent gives edge pixels the alpha and un-mixed colour that
// give them back over the key; every other kind, and every other rule, is
// ExportImage of the keyed rasters. For the picture just opened this is,
// byte for byte, what the window exports. Raises std::bad_alloc when
// memory runs short; an empty picture gives a null image.
Exported ExportImage(const tk::StdPicture& picture, const KeyRule& rule, ExportKind kind);

} // namespace ModBitmap
