// SPDX-License-Identifier: MIT
#pragma once
// What `velumbra --export` is asked to write: which result, keyed how, of
// which files, and where.

#include "maskbuild/keyrule.h"

#include <QByteArray>
#include <QList>

#include <vector>

enum class ExportTarget { Transparent, Mask, CutOut, Icon };

struct ExportRequest {
    ExportTarget target = ExportTarget::Transparent;
    ModBitmap::KeyRule rule;
    // For Icon: the sides of its entries, ascending, each once.
    std::vector<int> sides;
    // The output file (one input only), or the folder the outputs go to;
    // both empty: beside each input. Bytes of local file names.
    QByteArray output, outputDir;
    QList<QByteArray> files;
};
