// SPDX-License-Identifier: MIT
#include "editor/stepbystep/opwords.h"

#include "editor/stepbystep/steppanels.h"
#include "toolkit/gdi.h"

#include <QCoreApplication>

using namespace tk;

// Puts a recorded step into words for display and recomputes its raster operation on single
// pixels. RowText joins the name, code and description of a step into one line, while ApplyRop and
// TruthRows work on bare colour values. The step's kind is looked at before its raster code,
// because fills, scaled copies and whole pictures are named by kind alone. The functions keep no
// state.
QString OperationName(const StepRow& row)
{
    switch (row.kind) {
    case TransferKind::Fill: return QStringLiteral("Line BF");
    case TransferKind::Scaled: return QStringLiteral("PaintPicture");
    case TransferKind::Picture: return QStringLiteral("Picture");
    case TransferKind::KeyMask:
    case TransferKind::Block: break;
    }
    switch (row.rop) {
    case SRCCOPY: return QStringLiteral("SRCCOPY");
    case SRCAND: return QStringLiteral("SRCAND");
    case SRCINVERT: return QStringLiteral("SRCINVERT");
    case NOTSRCCOPY: return QStringLiteral("NOTSRCCOPY");
    case kSrcPaint: return QStringLiteral("SRCPAINT");
    default: return QStringLiteral("ROP");
    }
}

QString OperationCode(const StepRow& row)
{
    if (row.kind == TransferKind::Fill || row.kind == TransferKind::Picture)
        return QString();
    // Six hex digits, padded with zeros: SRCAND, 0x008800C6 as a number, gives "0x8800C6", and a
    // shorter code such as 0x42 would give "0x000042".
    return QStringLiteral("0x") + QString::number(row.rop, 16).toUpper().rightJustified(6, QLatin1Char('0'));
}

QString OperationWords(const StepRow& row)
{
    // Every kind but Block returns from this switch; only a plain block transfer is described by
    // its raster code below.
    switch (row.kind) {
    case TransferKind::KeyMask:
        return row.rop == NOTSRCCOPY
                   ? QCoreApplication::translate(
                         "StepByStep", "key test, inverted: white where the picture is not the key colour")
                   : QCoreApplication::translate(
                         "StepByStep", "key test: white where the picture has the key colour, black elsewhere");
    case TransferKind::Fill:
        // The top byte is masked off so that the colour always fills exactly six digits: 0x00000A
        // becomes "#00000A".
        return QCoreApplication::translate("StepByStep", "fill: every pixel of the box becomes %1")
            .arg(QStringLiteral("#") +
                 QString::number(row.color & 0xFFFFFFu, 16).toUpper().rightJustified(6, QLatin1Char('0')));
    case TransferKind::Scaled:
        return QCoreApplication::translate("StepByStep",
                                           "scaled copy: every pixel is taken from the nearest source pixel");
    case TransferKind::Picture:
        return QCoreApplication::translate("StepByStep", "picture: the panel starts over from a whole picture");
    case TransferKind::Block: break;
    }
    // A negative panel number marks a monochrome side of the transfer, where a copy converts
    // between colours and single bits.
    const bool fromMono = row.source < 0;
    const bool toMono = row.dest < 0;
    switch (row.rop) {
    case SRCCOPY:
        // The destination is tested first, so a copy with both sides negative gets the text for
        // copying to monochrome.
        if (toMono)
            return QCoreApplication::translate(
                "StepByStep", "COPY to monochrome: 1 where the source has its background colour (the key)");
        if (fromMono)
            return QCoreApplication::translate(
                "StepByStep", "COPY from monochrome: 1 becomes the background colour, 0 the text colour");
        return QCoreApplication::translate("StepByStep", "COPY: the source replaces the destination");
    case SRCAND:
        return QCoreApplication::translate("StepByStep", "AND: keeps a pixel only where the mask is black");
    case SRCINVERT:
        return QCoreApplication::translate("StepByStep",
                                           "XOR: flips the bits where the source has them; black changes nothing");
    case NOTSRCCOPY:
        return QCoreApplication::translate("StepByStep", "NOT COPY: the source inverted replaces the destination");
    case kSrcPaint:
        return QCoreApplication::translate("StepByStep",
                                           "OR: sets the bits the source has; white covers everything");
    default: return QCoreApplication::translate("StepByStep", "unknown operation");
    }
}

QString RowText(int number, const StepRow& row)
{
    const QString code = OperationCode(row);
    // For a block transfer or key test a negative source still has a name; for the other kinds it
    // means that there is no source.
    const QString source = row.source >= 0 || row.kind == TransferKind::Block || row.kind == TransferKind::KeyMask
                               ? StepPanels::Name(row.source)
                               : QCoreApplication::translate("StepByStep", "none");
    // Each arg call fills the lowest markers still open, so the calls must keep the order of the
    // numbers. The code brings its own leading space: "[SRCAND 0x8800C6]", but "[Line BF]" where
    // it is empty.
    return QCoreApplication::translate("StepByStep", "%1. %2 \u2190 %3  at %4, %5, %6 \u00D7 %7  %8  [%9%10]")
        .arg(number)
        .arg(StepPanels::Name(row.dest), source)
        .arg(row.rect.x())
        .arg(row.rect.y())
        .arg(row.rect.width())
        .arg(row.rect.height())
        .arg(OperationWords(row), OperationName(row), code.isEmpty() ? QString() : QStringLiteral(" ") + code);
}

std::uint32_t ApplyRop(std::uint32_t rop, std::uint32_t d, std::uint32_t s)
{
    // Starting from d makes an unknown operation leave the destination's colour as it was.
    std::uint32_t r = d;
    switch (rop) {
    case SRCCOPY: r = s; break;
    case SRCAND: r = d & s; break;
    case SRCINVERT: r = d ^ s; break;
    case NOTSRCCOPY: r = ~s; break;
    case kSrcPaint: r = d | s; break;
    default: break;
    }
    // NOTSRCCOPY also inverts the unused top byte: s = 0xFFFFFF gives 0xFF000000, which the mask
    // brings back to 0.
    return r & 0xFFFFFFu;
}

QStringList TruthRows(std::uint32_t rop, std::uint32_t s)
{
    const std::uint32_t bits = s & 0xFFFFFFu;
    // A row applies if at least one of the 24 bits has its value. For s = 0xFF0000 both rows are
    // marked, for s = 0 only the S=0 row, and for s = 0xFFFFFF only the S=1 row.
    const bool zero = bits != 0xFFFFFFu, one = bits != 0;
    const char* forZero = "";
    const char* forOne = "";
    switch (rop) {
    case SRCCOPY: forZero = "S=0 \u2192 0", forOne = "S=1 \u2192 1"; break;
    case SRCAND: forZero = "S=0 \u2192 0 (cleared)", forOne = "S=1 \u2192 D (kept)"; break;
    case SRCINVERT: forZero = "S=0 \u2192 D (kept)", forOne = "S=1 \u2192 NOT D (flipped)"; break;
    case NOTSRCCOPY: forZero = "S=0 \u2192 1", forOne = "S=1 \u2192 0"; break;
    case kSrcPaint: forZero = "S=0 \u2192 D (kept)", forOne = "S=1 \u2192 1 (set)"; break;
    // An unknown operation has no table, so callers must accept an empty list instead of two rows.
    default: return {};
    }
    // Both prefixes are two characters long, so marked and unmarked rows have the same length.
    const QString mark = QStringLiteral("\u25B6 "), none = QStringLiteral("  ");
    // The arrows in the narrow literals are read as UTF-8 here.
    return {(zero ? mark : none) + QString::fromUtf8(forZero), (one ? mark : none) + QString::fromUtf8(forOne)};
}
