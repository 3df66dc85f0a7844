// SPDX-License-Identifier: MIT
#pragma once
// An export keyed and encoded while its picture is decoded: each row keyed
// as the decoder hands it on, each band of keyed rows deflated on other
// threads while the decode goes on. Its file holds, byte for byte, what the
// window's export writes of the same picture.

#include "maskbuild/exportimages.h"
#include "maskbuild/keyclasses.h"
#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"

#include <QByteArray>
#include <QString>

struct StreamedExport {
    tk::StdPicture picture; // as it was read
    QByteArray png;         // the file; empty when the rows did not come as told
                            // (the whole-picture export is made instead)
    ModBitmap::ClassCounts counts;
};

// Whether the export of `kind` under `rule` is keyed a row at a time: the
// transparent picture, the mask and the cut-out, each pixel from its colour
// alone.
// The border flood needs the whole picture first, and so do soft edges in
// the transparent picture.
bool KeyedRowByRow(ModBitmap::ExportKind kind, const ModBitmap::KeyRule& rule);

// Reads `path` and makes its export of `kind` (KeyedRowByRow) as PNG.
// Raises tk::PictureLoadError, and std::bad_alloc when memory runs short.
StreamedExport ExportRowByRow(const QString& path, const ModBitmap::KeyRule& rule, ModBitmap::ExportKind kind);
