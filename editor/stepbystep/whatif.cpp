// SPDX-License-Identifier: MIT
#include "editor/stepbystep/whatif.h"

#include "editor/stepbystep/opwords.h"
#include "toolkit/gdi.h"
#include "toolkit/pixelruns.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>

using namespace tk;

namespace {

// Replays the recorded rows of a command on image copies, with one rule altered, and counts the
// pixels that come out differently. ReplayWhatIf chooses the panel to compare and calls RunReplay
// with the change, then again without it. Each run flattens the base shots, puts the rows in order
// and hands them to one Replay, whose images stand for the panels. The rows must run in sequence:
// each reads what earlier ones wrote, and an XOR may need the mask remembered from the AND before
// it.
constexpr int kPicture1 = 0;
// Like kPicture1, these are positions in the panel vectors, compared with a row's source and dest.
constexpr int kPicMask = 4;
constexpr int kPicScaleMask = 6;

// The ANDs that draw through a mask; the one that makes the cut-out with
// the inverse mask stays as it is.
bool DrawsThroughMask(const StepRow& row)
{
    return row.rop == SRCAND && (row.source == kPicMask || row.source == kPicScaleMask);
}
// The colour without the top byte. Comparisons and operands are cut down to it, so that the
// opacity byte never makes equal colours differ.
constexpr std::uint32_t kColourBits = 0xFFFFFFu;

std::uint32_t* Row(QImage& image, int y)
{
    // scanLine detaches an image that shares its pixels, so writing here leaves other holders of
    // the same data unchanged. The cast relies on 32-bit pixels, as in RGB32.
    return reinterpret_cast<std::uint32_t*>(image.scanLine(y));
}

const std::uint32_t* Row(const QImage& image, int y)
{
    // constScanLine does not detach, so reading a source costs no deep copy.
    return reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
}

// The rows in the order the change runs them: an AND followed by an XOR
// onto the same block swap places.
std::vector<StepRow> Ordered(const std::vector<StepRow>& rows, WhatIf change)
{
    std::vector<StepRow> out = rows;
    if (change != WhatIf::XorBeforeAnd)
        return out;
    // Written as i + 1 < size, as size - 1 would wrap round for an empty list.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        const StepRow& a = out[i];
        const StepRow& b = out[i + 1];
        if (a.kind == TransferKind::Block && b.kind == TransferKind::Block && a.rop == SRCAND &&
            b.rop == SRCINVERT && a.dest == b.dest && a.rect == b.rect) {
            std::swap(out[i], out[i + 1]);
            // Steps past the AND just moved back. Otherwise AND, XOR, XOR onto one block would
            // become XOR, XOR, AND instead of XOR, AND, XOR.
            ++i;
        }
    }
    return out;
}

struct Replay {
    // One image per panel, indexed by a row's source and dest. A null image means the panel has no
    // pixels to work with.
    std::vector<QImage> state;
    WhatIf change;
    // The mask of the last AND onto each panel, for the XOR that follows.
    struct LastAnd {
        // -1 until a mask has been ANDed onto the panel; XorWithPicture leaves an XOR as it is
        // until then.
        int source = -1;
        // Added to a destination point, it gives the point in the mask.
        QPoint shift;
    };
    std::vector<LastAnd> lastAnd;

    void Block(const StepRow& row)
    {
        QImage& d = state[std::size_t(row.dest)];
        // The source as it is now; a copy when it is the destination.
        const QImage s = row.source == row.dest ? d.copy() : state[std::size_t(row.source)];
        std::uint32_t rop = row.rop;
        const bool throughMask = DrawsThroughMask(row);
        if (change == WhatIf::OrInsteadOfAnd && throughMask)
            rop = kSrcPaint;
        // Source minus destination. With from at (0,0) and the block at (30,20) the shift is
        // (-30,-20), so destination x 35 reads source x 5.
        const QPoint shift = row.from - row.rect.topLeft();
        const LastAnd mask = lastAnd[std::size_t(row.dest)];
        const bool picture = change == WhatIf::XorWithPicture && rop == SRCINVERT && mask.source >= 0;
        // The source's bounds are moved into destination coordinates before clipping, so neither
        // image is read or written outside its rows and columns. With the shift (-30,-20) a 50 by
        // 40 source covers x 30 to 79 and y 20 to 59.
        const QRect r = row.rect & d.rect() & s.rect().translated(-shift);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::uint32_t* out = Row(d, y);
            const std::uint32_t* in = Row(s, y + shift.y());
            // Without a mask the index is -1; the max only keeps it valid, as maskRow then stays
            // null and m is not read.
            const QImage& m = state[std::size_t(std::max(mask.source, 0))];
            const int my = y + mask.shift.y();
            const std::uint32_t* maskRow = picture && my >= 0 && my < m.height() ? Row(m, my) : nullptr;
            for (int x = r.left(); x <= r.right(); ++x) {
                std::uint32_t operand = in[x + shift.x()] & kColourBits;
                // White becomes black and black white; the AND with kColourBits removes the top
                // byte that the complement sets.
                if (change == WhatIf::MaskInverted && throughMask)
                    operand = ~operand & kColourBits;
                if (maskRow) {
                    const int mx = x + mask.shift.x();
                    // The picture before its transparent part was made
                    // black: white (the key) where the mask is white.
                    if (mx >= 0 && mx < m.width() && (maskRow[mx] & kColourBits) == kColourBits)
                        operand = kColourBits;
                }
                // Unchanged, background 0x336699 under a black mask ANDs to 0, and XOR with
                // 0x112233 then gives 0x112233. With the XOR first it becomes 0x2244AA, which the
                // AND clears to 0. The operand has no top byte, so opacity is set again here.
                out[x] = kOpaque | ApplyRop(rop, out[x], operand);
            }
        }
        // Kept per destination until the next AND through a mask onto that panel; an XOR does not
        // clear it.
        if (throughMask)
            lastAnd[std::size_t(row.dest)] = LastAnd{row.source, shift};
    }

    void Key(const StepRow& row)
    {
        QImage& d = state[std::size_t(row.dest)];
        const QImage& s = state[std::size_t(row.source)];
        // The recorded colour is converted to the form of the pixel words before comparing.
        // 0xFEFEFE needs no conversion, its three channels being equal.
        const std::uint32_t key = change == WhatIf::Key254 ? 0xFEFEFEu : ToStored(row.color) & kColourBits;
        // PicMask gets white at the key and black elsewhere; other destinations get the inverse.
        // With Key254 a white pixel no longer matches, so it turns black in PicMask and counts as
        // opaque.
        const std::uint32_t atKey = row.dest == kPicMask ? kColourBits : 0;
        const QRect r = row.rect & d.rect() & s.rect();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::uint32_t* out = Row(d, y);
            const std::uint32_t* in = Row(s, y);
            for (int x = r.left(); x <= r.right(); ++x)
                out[x] = kOpaque | ((in[x] & kColourBits) == key ? atKey : ~atKey & kColourBits);
        }
    }

    void Fill(const StepRow& row)
    {
        QImage& d = state[std::size_t(row.dest)];
        // Where nothing overlaps, the rectangle is empty with its bottom above its top, and the
        // loop does not run.
        const QRect r = row.rect & d.rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(Row(d, y) + r.left(), r.width(), ToStored(row.color));
    }

    void Run(const StepRow& row)
    {
        // Must come before the indexing: a negative dest cast to size_t would be far out of range.
        if (row.dest < 0)
            return;
        QImage& d = state[std::size_t(row.dest)];
        // A panel resized or cleared between the rows starts from what it
        // really held then.
        if (!row.after.empty() && d.size() != QSize(row.destBefore.w, row.destBefore.h))
            d = Flatten(row.destBefore.image);
        // Not kept, as a copy over it whole comes first.
        if (d.isNull() && row.rect.topLeft() == QPoint(0, 0) && !row.rect.isEmpty())
            d = QImage(row.rect.size(), QImage::Format_RGB32);
        // Tested after the destination was set up, as source and destination may be the same
        // panel. A copying row without a usable source falls to the last branch, which takes the
        // recorded result if there is one; that overwrites what the change had done to this panel.
        const bool panels = row.source >= 0 && !state[std::size_t(row.source)].isNull();
        if (row.kind == TransferKind::Block && panels)
            Block(row);
        else if (row.kind == TransferKind::KeyMask && panels)
            Key(row);
        else if (row.kind == TransferKind::Fill)
            Fill(row);
        else if (row.kind == TransferKind::Picture && panels)
            d = state[std::size_t(row.source)].copy();
        else if (!row.after.empty())
            d = Flatten(row.after[std::size_t(row.dest)].image);
    }
};

int ComparedPanel(const std::vector<StepRow>& rows)
{
    for (const StepRow& r : rows)
        if (r.dest == kPicture1)
            return kPicture1;
    // No rows give -1. The last row's dest may be negative too, and ReplayWhatIf stops on either.
    return rows.empty() ? -1 : rows.back().dest;
}

QString Explanation(WhatIf change, bool keyed)
{
    switch (change) {
    case WhatIf::None: return QString();
    case WhatIf::XorBeforeAnd:
        return QCoreApplication::translate(
            "StepByStep",
            "XOR first mixes the piece into the background, and the AND after it clears those colours: the "
            "piece comes out as a black silhouette.");
    case WhatIf::MaskInverted:
        return QCoreApplication::translate(
            "StepByStep",
            "With the mask inverted the AND clears the background around the piece and keeps it under the "
            "piece, where the XOR mixes the two.");
    case WhatIf::XorWithPicture:
        return QCoreApplication::translate(
            "StepByStep",
            "XOR with the picture itself flips the background to its negative wherever the picture is white: "
            "the cut-out must be black where it is transparent, as XOR with black changes nothing.");
    case WhatIf::OrInsteadOfAnd:
        return QCoreApplication::translate(
            "StepByStep",
            "OR sets bits instead of clearing them: around the piece everything turns white, and under it the "
            "background stays and mixes with the piece.");
    case WhatIf::Key254:
        // Key254 acts only in KeyMask rows. Without one both replays are the same and the count is
        // 0, so the text says why.
        return keyed ? QCoreApplication::translate(
                           "StepByStep",
                           "With 254,254,254 as the key only that grey is transparent: the white background stays "
                           "opaque and covers what lies under it.")
                     : QCoreApplication::translate(
                           "StepByStep",
                           "This command made no mask from the key colour; the key matters when a picture is "
                           "opened.");
    }
    return QString();
}

} // namespace

QImage Flatten(const StdPicture& picture)
{
    if (picture.IsEmpty())
        return QImage();
    // The pixels are undefined until the runs below fill them. A failed allocation gives a null
    // image, which is returned like that of an empty picture.
    QImage out(picture.Width(), picture.Height(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    ForEachRun(picture, QRect(0, 0, picture.Width(), picture.Height()), Spread::OverThreads,
               [&](std::size_t, const PixelRun& run) {
                   // run.n counts pixels of four bytes: a run of 10 copies 40 bytes.
                   std::memcpy(Row(out, run.y) + run.x, run.words, std::size_t(run.n) * 4);
               });
    return out;
}

QString WhatIfCaption(WhatIf w)
{
    switch (w) {
    case WhatIf::None: return QCoreApplication::translate("StepByStep", "As it was done");
    case WhatIf::XorBeforeAnd: return QCoreApplication::translate("StepByStep", "XOR before AND");
    case WhatIf::MaskInverted: return QCoreApplication::translate("StepByStep", "Mask inverted");
    case WhatIf::XorWithPicture: return QCoreApplication::translate("StepByStep", "XOR with the picture itself");
    case WhatIf::OrInsteadOfAnd: return QCoreApplication::translate("StepByStep", "OR instead of AND");
    case WhatIf::Key254: return QCoreApplication::translate("StepByStep", "Key colour 254,254,254");
    }
    return QString();
}

namespace {

QImage RunReplay(const PanelShots& base, const std::vector<StepRow>& rows, WhatIf change, int panel, bool& keyed)
{
    Replay replay;
    replay.change = change;
    // Needs the same length as state, as both are indexed by a row's dest.
    replay.lastAnd.resize(base.size());
    for (const PanelShot& s : base)
        replay.state.push_back(Flatten(s.image));
    for (const StepRow& row : Ordered(rows, change)) {
        // Only ever set, never cleared, so the caller must pass it in as false.
        keyed = keyed || row.kind == TransferKind::KeyMask;
        replay.Run(row);
    }
    return replay.state[std::size_t(panel)];
}

std::int64_t Differing(const QImage& a, const QImage& b)
{
    // Sizes that differ count as wholly different, over the larger width and height: 100x50
    // against 80x60 gives 6000. Widening the first factor keeps the product from overflowing int.
    if (a.size() != b.size())
        return std::int64_t(std::max(a.width(), b.width())) * std::max(a.height(), b.height());
    std::int64_t n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const std::uint32_t* p = Row(a, y);
        const std::uint32_t* q = Row(b, y);
        for (int x = 0; x < a.width(); ++x)
            n += ((p[x] ^ q[x]) & kColourBits) != 0;
    }
    return n;
}

} // namespace

WhatIfResult ReplayWhatIf(const PanelShots& base, const std::vector<StepRow>& rows, WhatIf change)
{
    WhatIfResult result;
    result.panel = ComparedPanel(rows);
    // The panel index is used on both base and the last row's after, so their lengths must agree.
    // On a mismatch the result keeps its panel number but has null images and a count of 0.
    if (result.panel < 0 || rows.empty() || base.size() != rows.back().after.size())
        return result;
    bool keyed = false;
    result.replayed = RunReplay(base, rows, change, result.panel, keyed);
    result.real = Flatten(rows.back().after[std::size_t(result.panel)].image);
    // Counted against the same replay unchanged: drawing between the rows
    // that is no raster operation (the dotted frame) is in neither.
    bool unused = false;
    // For None the first replay is already the plain one, so a second run is spared and the count
    // is 0.
    const QImage plain =
        change == WhatIf::None ? result.replayed : RunReplay(base, rows, WhatIf::None, result.panel, unused);
    result.differing = Differing(result.replayed, plain);
    result.explanation = Explanation(change, keyed);
    return result;
}
