// SPDX-License-Identifier: MIT
#pragma once
// What a recorded raster operation is called and what it does, in the
// words the step-by-step window shows, and the operation itself on one
// pixel for the bits view and the what-if replays.

#include "editor/stepbystep/steprow.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// "SRCAND", "SRCINVERT", ...; for rows that are no block transfer, what
// the panel call is ("Line BF", "PaintPicture", "Picture").
QString OperationName(const StepRow& row);
// "0x8800C6"; empty for rows without a code.
QString OperationCode(const StepRow& row);
// "AND: keeps a pixel only where the mask is black".
QString OperationWords(const StepRow& row);
// The whole row as the list shows it and a screen reader reads it.
QString RowText(int number, const StepRow& row);

// The result of the block transfer `rop` on destination d and source s
// (colour bits only); SRCPAINT is the OR.
std::uint32_t ApplyRop(std::uint32_t rop, std::uint32_t d, std::uint32_t s);

// The rows of the operation's truth table by source bit, each marked with
// "▶" when a bit of `s` took it.
QStringList TruthRows(std::uint32_t rop, std::uint32_t s);
