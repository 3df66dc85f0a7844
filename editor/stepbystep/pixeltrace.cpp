// SPDX-License-Identifier: MIT
#include "editor/stepbystep/pixeltrace.h"

#include "editor/stepbystep/opwords.h"
#include "editor/stepbystep/steppanels.h"
#include "toolkit/pixelruns.h"

#include <QCoreApplication>

using namespace tk;

namespace {

// Follows one pixel of a panel through the recorded steps and writes a line for each. TraceLines
// asks TraceStep about every row; TraceStep reads the pixel with ShotPixel from the pictures kept
// with that row, so nothing is replayed. A value that could not be read stays an empty optional,
// distinct from black, which is 0.
QString Byte(std::uint32_t v, int shift)
{
    return QString::number((v >> shift) & 0xFFu, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

QString Binary(std::uint32_t v, int shift)
{
    // Padded to eight places so that bits line up between values: 0x12 gives "00010010", not
    // "10010".
    return QString::number((v >> shift) & 0xFFu, 2).rightJustified(8, QLatin1Char('0'));
}

QString Value(const std::optional<std::uint32_t>& v)
{
    return v ? Bits(*v) : QCoreApplication::translate("StepByStep", "outside");
}

} // namespace

std::optional<std::uint32_t> ShotPixel(const StdPicture& picture, QPoint p)
{
    // The right and bottom edges are exclusive: a picture 10 wide has x from 0 to 9.
    if (picture.IsEmpty() || p.x() < 0 || p.y() < 0 || p.x() >= picture.Width() || p.y() >= picture.Height())
        return std::nullopt;
    std::optional<std::uint32_t> c;
    // The box is one pixel, so the first word of the run is the one wanted. The lambda writes a
    // local without a lock, which is why the walk stays on the calling thread.
    ForEachRun(picture, QRect(p, QSize(1, 1)), Spread::CallingThread,
               [&](std::size_t, const PixelRun& run) { c = run.words[0] & 0xFFFFFFu; });
    return c;
}

QString Bits(std::uint32_t v)
{
    return QStringLiteral("%1 %2 %3 = %4 %5 %6")
        .arg(Byte(v, 16), Byte(v, 8), Byte(v, 0), Binary(v, 16), Binary(v, 8), Binary(v, 0));
}

PixelStep TraceStep(const StepRow& row, int panel, QPoint p)
{
    PixelStep s;
    // Any other panel, or a point outside the written box, returns with touched false and no
    // values.
    if (row.dest != panel || !row.rect.contains(p))
        return s;
    s.touched = true;
    s.before = ShotPixel(row.destBefore.image, p);
    // A panel number with no kept picture leaves the result empty, which TraceLines shows as
    // "outside".
    if (panel >= 0 && std::size_t(panel) < row.after.size())
        s.result = ShotPixel(row.after[std::size_t(panel)].image, p);
    if (row.kind == TransferKind::Fill) {
        s.operand = ToStored(row.color) & 0xFFFFFFu;
    } else if ((row.kind == TransferKind::Block || row.kind == TransferKind::KeyMask) && row.source >= 0 &&
               std::size_t(row.source) < row.after.size()) {
        // The source as it was read: the destination itself before, any
        // other panel as the transfer left it (it did not change).
        const QPoint q = row.from + (p - row.rect.topLeft());
        const StdPicture& src =
            row.source == row.dest ? row.destBefore.image : row.after[std::size_t(row.source)].image;
        s.operand = ShotPixel(src, q);
    }
    return s;
}

QStringList TraceLines(const std::vector<StepRow>& rows, int panel, QPoint p)
{
    QStringList lines;
    lines << QCoreApplication::translate("StepByStep", "%1 at %2, %3")
                 .arg(StepPanels::Name(panel))
                 .arg(p.x())
                 .arg(p.y());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const StepRow& row = rows[i];
        const PixelStep s = TraceStep(row, panel, p);
        const QString head = QStringLiteral("%1. %2").arg(i + 1).arg(OperationName(row));
        // Tested before touched, so a row without pictures gets this line whether or not its box
        // covers the pixel.
        if (row.after.empty()) {
            lines << QCoreApplication::translate("StepByStep", "%1: an earlier drag move, its pictures not kept")
                         .arg(head);
            continue;
        }
        if (!s.touched) {
            lines << QCoreApplication::translate("StepByStep", "%1: not this pixel").arg(head);
            continue;
        }
        QString line = QCoreApplication::translate("StepByStep", "%1: before %2").arg(head, Value(s.before));
        if (s.operand)
            line += QCoreApplication::translate("StepByStep", "; operand %1 %2")
                        .arg(StepPanels::Name(row.source), Bits(*s.operand));
        line += QCoreApplication::translate("StepByStep", "; result %1").arg(Value(s.result));
        // Only a block transfer combines bits by its raster code; a fill has an operand too, but
        // no truth table applies to it.
        if (s.operand && row.kind == TransferKind::Block)
            line += QStringLiteral("; ") + TruthRows(row.rop, *s.operand).join(QStringLiteral(", "));
        lines << line;
    }
    return lines;
}
