// SPDX-License-Identifier: MIT
#pragma once
// What the window writes to files: the working picture, the picture with
// its transparency as alpha, the mask, and the cut-out image.

#include <QImage>
#include <QString>

#include "editor/selection/selectionstate.h"
#include "toolkit/picture.h"

struct PanelSet;

enum class ResultKind : int { Picture, Transparent, Mask, CutOut };

// The cut-out image and the mask as a drop would now leave them: a marked
// or floating piece stamped where it is, no frame, at Picture1's size.
// Parts of Picture1 beyond the image and mask panels are transparent.
// Reads the panels and changes nothing.
struct DroppedRasters {
    QImage image; // RGB32, black where transparent
    QImage mask;  // RGB32, white where transparent
};
DroppedRasters AsDropped(const PanelSet& panels, const SelectionState& selection);

// What AsDropped reads, taken from the panels at one moment: pictures that
// share the panels' tiles, so taking them costs nothing and later edits
// leave them as they were. The rasters may then be made on any thread.
struct DroppedSources {
    int width = 0, height = 0; // Picture1's
    tk::StdPicture image, mask, pieceImage, pieceMask;
    SelectionState selection;
};
DroppedSources TakeDropped(const PanelSet& panels, const SelectionState& selection);
DroppedRasters AsDropped(const DroppedSources& sources);

// The picture `kind` writes, from the dropped rasters (the export shared
// with the command line).
QImage ResultImage(const DroppedRasters& r, ResultKind kind);

// The writer format for `path`'s extension (any case) among those `kind`
// offers, or nullptr when it has none of them.
const char* FormatFor(const QString& path, ResultKind kind);
// `path` as it is written: a name without an extension `kind` offers gets
// ".png" added.
QString WithKnownExtension(const QString& path, ResultKind kind);
