// SPDX-License-Identifier: MIT
#pragma once
// An export keyed and encoded while its picture is decoded: each row keyed
// as the decoder hands it on, each band of keyed rows deflated on other
// threads while the decode goes on; for an icon, each side reduced as far
// as the rows go. Its file holds, byte for byte, what the window's export
// writes of the same picture.

#include "maskbuild/exportimages.h"
#include "maskbuild/keyclasses.h"
#include "maskbuild/keyrule.h"
#include "toolkit/picture.h"
#include "toolkit/saveicon.h"

#include <QByteArray>
#include <QString>

#include <vector>

struct StreamedExport {
    tk::StdPicture picture; // as it was read
    QByteArray png;         // the file; empty when the rows did not come as told
                            // (the whole-picture export is made instead)
    ModBitmap::ClassCounts counts;
};

// Whether the export of `kind` under `rule` is keyed a row at a time: the
// transparent picture (soft edges too), the mask and the cut-out, each
// pixel from its colour alone. The border flood needs the whole picture
// first.
bool KeyedRowByRow(ModBitmap::ExportKind kind, const ModBitmap::KeyRule& rule);

// Reads `path` and makes its export of `kind` (KeyedRowByRow) as PNG.
// Raises tk::PictureLoadError, and std::bad_alloc when memory runs short.
StreamedExport ExportRowByRow(const QString& path, const ModBitmap::KeyRule& rule, ModBitmap::ExportKind kind);

struct StreamedIcon {
    tk::StdPicture picture; // as it was read
    // The entries; none when the rows did not come as told (the
    // whole-picture icon is made instead).
    std::vector<tk::IconRasters> entries;
    ModBitmap::ClassCounts counts;
};

// Whether an icon under `rule` is made while its picture decodes: each
// pixel keyed by its colour alone, without the border flood.
bool IconRowByRow(const ModBitmap::KeyRule& rule);

// Reads `path` and makes its icon's entries of `sides` (IconRowByRow),
// each side reduced as far as the rows go while the picture decodes.
// Raises tk::PictureLoadError, and std::bad_alloc when memory runs short.
StreamedIcon IconRowByRow(const QString& path, const ModBitmap::KeyRule& rule, const std::vector<int>& sides);
