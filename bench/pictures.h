// SPDX-License-Identifier: MIT
#pragma once
// Pictures the benchmarks work on: smooth colour with white (transparent)
// discs and a fine texture, as a drawn picture has; never pure white outside
// the discs, never black.

#include <QImage>
#include <QString>

namespace bench {

QImage ScenePicture(int w, int h);

// The scene with a strong grain in every channel, as a photograph has it:
// far harder to compress.
QImage GrainyPicture(int w, int h);

// The picture of that size saved as PNG in `dir` (once per process and
// size); an empty string when it cannot be written.
QString ScenePng(const QString& dir, int w, int h);

} // namespace bench
