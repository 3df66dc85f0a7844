// SPDX-License-Identifier: MIT
#pragma once
// One pixel followed through the recorded steps: for each row that wrote
// it, its value before, the operand and the result, in hex and in bits,
// with the truth table's rows that applied marked.

#include "editor/stepbystep/steprow.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The stored word at p, or nothing outside the picture.
std::optional<std::uint32_t> ShotPixel(const tk::StdPicture& picture, QPoint p);

// "3F A0 12 = 00111111 10100000 00010010".
QString Bits(std::uint32_t stored);

struct PixelStep {
    bool touched = false;
    std::optional<std::uint32_t> before, operand, result;
};

// What row `row` did to point p of panel `panel`.
PixelStep TraceStep(const StepRow& row, int panel, QPoint p);

// One line a row, as the window lists them.
QStringList TraceLines(const std::vector<StepRow>& rows, int panel, QPoint p);
