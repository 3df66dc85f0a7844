// SPDX-License-Identifier: MIT
// The step-by-step window on a whole window: the rows an open and a
// lift, move and drop record, the panels at a chosen row against a plain
// per-pixel model, the way back to the present, the hold, the bits of one
// pixel and a what-if count.
#include "editor/stepbystep/opwords.h"
#include "editor/stepbystep/pixeltrace.h"
#include "editor/stepbystep/recorder.h"
#include "editor/stepbystep/steppanels.h"
#include "editor/stepbystep/stepwindow.h"
#include "editor/stepbystep/whatif.h"
#include "editor/view/loupewindow.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/gdi.h"
#include "toolkit/panel.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;
using tk::TransferKind;

namespace {

enum Panel {
    Picture1,
    Picture2,
    Picture1Copy,
    PicImage,
    PicMask,
    PicScaleImage,
    PicScaleMask,
    PicDatei,
    PicDummy
};

struct Expected {
    int dest, source;
    std::uint32_t rop; // 0: a row without a code
};

std::string Describe(const std::vector<StepRow>& rows)
{
    std::string out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += RowText(int(i) + 1, rows[i]).toStdString() + "\n";
    return out;
}

// The rows whose kind is a block transfer or a key test, in order.
std::vector<Expected> Blocks(const std::vector<StepRow>& rows)
{
    std::vector<Expected> out;
    for (const StepRow& r : rows)
        if (r.kind == TransferKind::Block || r.kind == TransferKind::KeyMask)
            out.push_back({r.dest, r.source, r.rop});
    return out;
}

bool operator==(const Expected& a, const Expected& b)
{
    return a.dest == b.dest && a.source == b.source && a.rop == b.rop;
}

void PrintTo(const Expected& e, std::ostream* os)
{
    *os << StepPanels::Name(e.dest).toStdString() << " <- " << StepPanels::Name(e.source).toStdString() << " 0x"
        << std::hex << e.rop;
}

StepWindow* ShowSteps(Form1& w)
{
    auto* toggle = w.findChild<QAction*>(QStringLiteral("viewStepByStep"));
    if (!toggle)
        return nullptr;
    toggle->trigger();
    return w.findChild<StepWindow*>();
}

// The session started with the step-by-step window shown, in `steps`.
testing::AssertionResult StartShowingSteps(Session& s, StepWindow*& steps)
{
    if (testing::AssertionResult started = s.Start(); !started)
        return started;
    steps = ShowSteps(s.w);
    if (!steps)
        return testing::AssertionFailure() << "no step-by-step window";
    return testing::AssertionSuccess();
}

int FirstRow(const std::vector<StepRow>& rows, int dest, std::uint32_t rop, int from = 0)
{
    for (std::size_t i = std::size_t(from); i < rows.size(); ++i)
        if (rows[i].dest == dest && rows[i].rop == rop && rows[i].kind == TransferKind::Block)
            return int(i);
    return -1;
}

int LastRow(const std::vector<StepRow>& rows, int dest, std::uint32_t rop)
{
    for (int i = int(rows.size()) - 1; i >= 0; --i)
        if (rows[std::size_t(i)].dest == dest && rows[std::size_t(i)].rop == rop &&
            rows[std::size_t(i)].kind == TransferKind::Block)
            return i;
    return -1;
}

// The picture's pixels where the mask is black, black elsewhere: the
// composite's AND on white.
QImage Silhouette(const QImage& mask)
{
    return mask.copy();
}

// A release of every pending event, so that queued row updates arrive.
void Settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A block marked, lifted and moved by (2, 1), and dropped, every row
// recorded.
void NudgeAPiece(Session& s)
{
    Play(s.d, {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(14, 11), Up()});
    Settle();
}

} // namespace

TEST(StepByStep, AnOpenRecordsTheMaskTechniqueRowByRow)
{
    Session s(9, 7);
    StepWindow* steps = ShowSteps(s.w);
    ASSERT_NE(steps, nullptr);
    ASSERT_TRUE(steps->isVisible());
    ASSERT_TRUE(s.Start(Session::Tool::Off));
    Settle();
    const std::vector<StepRow>& rows = steps->Recording().Rows();
    ASSERT_FALSE(rows.empty());
    const std::vector<Expected> want = {
        {PicMask, PicDatei, tk::SRCCOPY},        // the key test
        {PicDummy, PicMask, tk::NOTSRCCOPY},     // the inverse mask
        {PicImage, PicDatei, tk::SRCCOPY},       // the cut-out, from the picture
        {PicImage, PicDummy, tk::SRCAND},        // black where transparent
        {Picture1Copy, PicMask, tk::SRCAND},     // the composite on white
        {Picture1Copy, PicImage, tk::SRCINVERT}, //
        {Picture1, Picture1Copy, tk::SRCCOPY},   // shown
    };
    EXPECT_EQ(Blocks(rows), want) << Describe(rows);
    // The whole picture each time, and the thumbnails after.
    for (const StepRow& r : rows) {
        if (r.kind == TransferKind::Block) {
            EXPECT_EQ(r.rect, QRect(0, 0, 9, 7)) << Describe(rows);
        }
    }
    EXPECT_GE(FirstRow(rows, Picture1, tk::SRCCOPY), 0);
    bool thumbnail = false;
    for (const StepRow& r : rows)
        thumbnail = thumbnail || (r.kind == TransferKind::Scaled && r.dest == 9 && r.source == Picture1);
    EXPECT_TRUE(thumbnail) << Describe(rows);
    // The list follows the rows at most every tenth of a second.
    EXPECT_TRUE(QTest::qWaitFor([&] { return steps->Rows()->count() == int(rows.size()); }));
    EXPECT_NE(steps->Rows()->item(0)->text().indexOf(QStringLiteral("PicDatei")), -1);

    // The panels at a chosen row, against the model.
    const Snapshot present = Take(s.w);
    const int cut = FirstRow(rows, PicImage, tk::SRCCOPY);
    steps->ShowRow(cut);
    EXPECT_TRUE(steps->Held());
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.picture)) << "the cut-out starts as the picture";
    EXPECT_TRUE(SameImage(Kept(*s.w.PicMask), s.original.mask));
    const int and1 = FirstRow(rows, Picture1Copy, tk::SRCAND);
    steps->ShowRow(and1);
    EXPECT_TRUE(SameImage(Kept(*s.w.PicImage), s.original.image));
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1Copy), Silhouette(s.original.mask)))
        << "white AND the mask is the mask: black where the picture is opaque";
    EXPECT_EQ(steps->Outline().Outlined(), QRect(0, 0, 9, 7));

    steps->ReturnToPresent();
    EXPECT_FALSE(steps->Held());
    EXPECT_TRUE(SameSnapshot(Take(s.w), present));
}

TEST(StepByStep, LiftMoveAndDropShowTheSilhouetteAndComeBackExactly)
{
    Session s;
    StepWindow* steps = nullptr;
    ASSERT_TRUE(StartShowingSteps(s, steps));
    const Corners block{10, 8, 22, 18};
    Play(s.d, {Down(block.x1, block.y1), To(block.x2, block.y2), Up()});
    Settle();
    // The marking copies the piece and its mask out, and the view shows
    // the piece.
    const std::vector<Expected> marked = {{PicScaleImage, PicImage, tk::SRCCOPY},
                                          {PicScaleMask, PicMask, tk::SRCCOPY},
                                          {Picture2, PicScaleMask, tk::SRCAND},
                                          {Picture2, PicScaleImage, tk::SRCINVERT}};
    EXPECT_EQ(Blocks(steps->Recording().Rows()), marked) << Describe(steps->Recording().Rows());

    // Grab at (12, 10), drag by (6, 5) in two moves, release.
    Play(s.d, {To(12, 10), Down(12, 10), To(15, 12), To(18, 15), Up()});
    Settle();
    const std::vector<StepRow>& rows = steps->Recording().Rows();
    ASSERT_FALSE(rows.empty());
    // The lift fills the hole into PicImage and PicMask, then every move
    // is a copy, an AND and an XOR.
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].kind, TransferKind::Fill);
    EXPECT_EQ(rows[0].dest, PicImage);
    EXPECT_EQ(rows[0].rect, QRect(10, 8, 12, 10));
    EXPECT_EQ(rows[1].kind, TransferKind::Fill);
    EXPECT_EQ(rows[1].dest, PicMask);
    int moves = 0;
    for (std::size_t i = 0; i + 2 < rows.size(); ++i)
        if (rows[i].dest == Picture1 && rows[i].rop == tk::SRCCOPY && rows[i].source == Picture1Copy) {
            EXPECT_EQ(rows[i + 1].rop, tk::SRCAND);
            EXPECT_EQ(rows[i + 1].source, PicScaleMask);
            EXPECT_EQ(rows[i + 2].rop, tk::SRCINVERT);
            EXPECT_EQ(rows[i + 2].source, PicScaleImage);
            EXPECT_EQ(rows[i + 1].rect, rows[i + 2].rect);
            ++moves;
        }
    EXPECT_EQ(moves, 3) << "the grab's own move and two more\n" << Describe(rows);
    // Only the lift's rows and the last move's keep their pictures.
    const int lastMove = LastRow(rows, Picture1, tk::SRCCOPY);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool lift = i < std::size_t(FirstRow(rows, Picture1, tk::SRCCOPY));
        EXPECT_EQ(rows[i].after.empty(), !lift && int(i) < lastMove) << "row " << i + 1;
    }
    const int lastAnd = LastRow(rows, Picture1, tk::SRCAND);
    ASSERT_GE(lastAnd, 0);
    EXPECT_EQ(rows[std::size_t(lastAnd)].rect, QRect(16, 13, 12, 10));

    // Right after the last AND: the composite with its hole, and over it
    // the piece's black silhouette.
    Rasters model = s.original;
    const Rasters piece = BlockOf(model, BlockRect(block));
    CutHole(model, BlockRect(block));
    QImage expected = Composite(model);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            if (testsupport::ColorAt(piece.mask, x, y) == tk::kBlack)
                expected.setPixel(16 + x, 13 + y, 0xFF000000u);
    const Snapshot present = Take(s.w);
    steps->ShowRow(lastAnd);
    EXPECT_TRUE(SameImage(Kept(*s.w.Picture1), expected));
    EXPECT_EQ(steps->Outline().Outlined(), QRect(16, 13, 12, 10));

    // Stepping about and playing to the end come back exactly.
    steps->ShowRow(0);
    steps->ShowRow(lastAnd - 1);
    steps->Play();
    for (int i = 0; i < 200 && steps->Playing(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(steps->Playing());
    EXPECT_FALSE(steps->Held());
    EXPECT_TRUE(SameSnapshot(Take(s.w), present));

    // The drop is a command of its own: the stamp into the cut-out and the
    // mask, and the composite again.
    Play(s.d, {To(35, 3), Down(35, 3), Up()});
    Settle();
    const std::vector<Expected> drop = {
        {PicImage, PicScaleMask, tk::SRCAND},    {PicImage, PicScaleImage, tk::SRCINVERT},
        {PicMask, PicScaleMask, tk::SRCAND},     {Picture1Copy, PicMask, tk::SRCAND},
        {Picture1Copy, PicImage, tk::SRCINVERT},
    };
    const std::vector<Expected> got = Blocks(steps->Recording().Rows());
    ASSERT_GE(got.size(), drop.size()) << Describe(steps->Recording().Rows());
    EXPECT_EQ(std::vector<Expected>(got.begin(), got.begin() + std::ptrdiff_t(drop.size())), drop)
        << Describe(steps->Recording().Rows());
}

TEST(StepByStep, WhileHeldGesturesDoNothingAndTheStatusSaysWhy)
{
    Session s;
    StepWindow* steps = nullptr;
    ASSERT_TRUE(StartShowingSteps(s, steps));
    Play(s.d, {Down(10, 8), To(22, 18), Up()});
    Settle();
    ASSERT_GE(steps->Recording().Rows().size(), 2u);
    const Snapshot present = Take(s.w);
    steps->ShowRow(0);
    ASSERT_TRUE(steps->Held());
    const Snapshot held = Take(s.w);
    const std::size_t rows = steps->Recording().Rows().size();
    // A grab and a drag, and a marking elsewhere: nothing happens.
    Play(s.d, {To(12, 10), Down(12, 10), To(20, 16), Up(), Down(30, 20), To(35, 25), Up()});
    Settle();
    EXPECT_TRUE(SameSnapshot(Take(s.w), held));
    EXPECT_EQ(steps->Recording().Rows().size(), rows);
    EXPECT_NE(steps->Status()->text().indexOf(QStringLiteral("held")), -1)
        << steps->Status()->text().toStdString();
    EXPECT_NE(steps->Status()->text().indexOf(QStringLiteral("That did nothing")), -1);
    // Hiding the window returns to the present, and recording stops.
    steps->hide();
    EXPECT_FALSE(steps->Held());
    EXPECT_TRUE(SameSnapshot(Take(s.w), present));
    EXPECT_FALSE(steps->Recording().Recording());
    EXPECT_EQ(tk::CurrentTransferSink(), nullptr);
    EXPECT_TRUE(steps->Recording().Rows().empty());
}

TEST(StepByStep, APixelInBitsFollowsTheAndAndTheXor)
{
    Session s;
    StepWindow* steps = nullptr;
    ASSERT_TRUE(StartShowingSteps(s, steps));
    NudgeAPiece(s);
    const std::vector<StepRow>& rows = steps->Recording().Rows();
    const int lastAnd = LastRow(rows, Picture1, tk::SRCAND);
    ASSERT_GE(lastAnd, 0);
    // An opaque pixel of the piece, now at (12 + 1, 9 + 1) + (2, 1).
    QPoint inPiece(1, 1);
    while (testsupport::ColorAt(s.original.mask, 10 + inPiece.x(), 8 + inPiece.y()) != tk::kBlack)
        inPiece.rx()++;
    const QPoint p = QPoint(12, 9) + inPiece;
    const tk::Color colour = testsupport::ColorAt(s.picture, 10 + inPiece.x(), 8 + inPiece.y());
    const PixelStep andStep = TraceStep(rows[std::size_t(lastAnd)], Picture1, p);
    ASSERT_TRUE(andStep.touched);
    EXPECT_EQ(andStep.operand, 0u) << "the mask is black under the piece";
    EXPECT_EQ(andStep.result, 0u);
    const PixelStep xorStep = TraceStep(rows[std::size_t(lastAnd) + 1], Picture1, p);
    EXPECT_EQ(xorStep.before, 0u);
    EXPECT_EQ(xorStep.operand, tk::ToStored(colour) & 0xFFFFFFu);
    EXPECT_EQ(xorStep.result, tk::ToStored(colour) & 0xFFFFFFu);

    steps->ChoosePixel(Picture1, p);
    const QListWidget* bits = steps->BitsList();
    ASSERT_EQ(bits->count(), int(rows.size()) + 1);
    const QString andLine = bits->item(lastAnd + 1)->text();
    EXPECT_NE(andLine.indexOf(QStringLiteral("operand PicScaleMask 00 00 00 = 00000000 00000000 00000000")), -1)
        << andLine.toStdString();
    EXPECT_NE(andLine.indexOf(QStringLiteral("\u25B6 S=0 \u2192 0 (cleared)")), -1) << andLine.toStdString();
    EXPECT_NE(andLine.indexOf(QStringLiteral("  S=1")), -1) << "the row that did not apply is not marked";
    EXPECT_EQ(Bits(0x3FA012u), QStringLiteral("3F A0 12 = 00111111 10100000 00010010"));
}

TEST(StepByStep, WhatIfCountsMatchAPerPixelModel)
{
    // White, the near-white 254,254,254, and colours.
    const QImage picture = testsupport::MakeImage(8, 6, [](int x, int y) -> tk::Color {
        if ((x + y) % 4 == 0)
            return tk::kWhite;
        if ((x * y) % 5 == 1)
            return 0xFEFEFE;
        return 0x102030 + tk::Color(x * 9 + y * 31);
    });
    QTemporaryDir dir;
    Form1 w;
    StepWindow* steps = ShowSteps(w);
    ASSERT_NE(steps, nullptr);
    ASSERT_TRUE(OpenPicture(w, dir, picture));
    Settle();
    std::int64_t opaque = 0, nearWhite = 0, white = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            const tk::Color c = testsupport::ColorAt(picture, x, y);
            opaque += c != tk::kWhite;
            nearWhite += c == 0xFEFEFE;
            white += c == tk::kWhite;
        }
    const Snapshot present = Take(w);
    const struct {
        WhatIf change;
        std::int64_t differing;
    } cases[] = {
        // (white XOR I) AND M: every opaque pixel black, and none of these
        // is black.
        {WhatIf::XorBeforeAnd, opaque},
        // (white OR M) XOR I: NOT I where opaque, white where not.
        {WhatIf::OrInsteadOfAnd, opaque},
        // (white AND NOT M) XOR I: black where transparent, NOT I where
        // opaque.
        {WhatIf::MaskInverted, opaque + white},
        // white XOR white where transparent: black there.
        {WhatIf::XorWithPicture, white},
        // The near-white pixels turn transparent and show white; white ones
        // turn opaque and show white as before.
        {WhatIf::Key254, nearWhite},
    };
    for (const auto& c : cases) {
        steps->ChooseWhatIf(c.change);
        EXPECT_EQ(steps->LastWhatIf().differing, c.differing) << WhatIfCaption(c.change).toStdString();
        EXPECT_EQ(steps->LastWhatIf().panel, Picture1);
        EXPECT_FALSE(steps->LastWhatIf().explanation.isEmpty());
        EXPECT_NE(steps->WhatIfCount()->text().indexOf(QString::number(c.differing)), -1);
    }
    EXPECT_TRUE(SameSnapshot(Take(w), present)) << "a what-if changes nothing real";
}

TEST(StepByStep, ClosedTheWindowRecordsNothing)
{
    Session s;
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(tk::CurrentTransferSink(), nullptr);
    StepWindow* steps = ShowSteps(s.w);
    ASSERT_NE(steps, nullptr);
    EXPECT_NE(tk::CurrentTransferSink(), nullptr);
    s.w.findChild<QAction*>(QStringLiteral("viewStepByStep"))->trigger();
    EXPECT_FALSE(steps->isVisible());
    EXPECT_EQ(tk::CurrentTransferSink(), nullptr);
    Play(s.d, {Down(10, 8), To(22, 18), Up()});
    EXPECT_TRUE(steps->Recording().Rows().empty());
}

TEST(StepByStep, ArrowKeysStepThroughTheRows)
{
    Session s;
    StepWindow* steps = nullptr;
    ASSERT_TRUE(StartShowingSteps(s, steps));
    NudgeAPiece(s);
    const Snapshot present = Take(s.w);
    QListWidget* list = steps->Rows();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_TRUE(steps->Held());
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 2) << steps->Status()->text().toStdString();
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(steps->Held());
    EXPECT_TRUE(SameSnapshot(Take(s.w), present));
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_TRUE(steps->Held());
    QTest::keyClick(list, Qt::Key_End);
    EXPECT_FALSE(steps->Held());
    EXPECT_TRUE(SameSnapshot(Take(s.w), present));
}

TEST(StepByStep, TheLoupesPinnedPixelIsFollowedInBits)
{
    Session s;
    StepWindow* steps = nullptr;
    ASSERT_TRUE(StartShowingSteps(s, steps));
    Play(s.d, {Down(10, 8), To(22, 18), Up()});
    Settle();
    LoupeWindow* loupe = s.w.Loupe();
    loupe->Track(s.w.PicScaleImage, QPoint(3, 2));
    loupe->SetPinned(true);
    ASSERT_GT(steps->BitsList()->count(), 0);
    EXPECT_EQ(steps->BitsList()->item(0)->text(), QStringLiteral("PicScaleImage at 3, 2"));
    // The copy out of PicImage wrote it: before, operand and result.
    const QString first = steps->BitsList()->item(1)->text();
    EXPECT_NE(first.indexOf(QStringLiteral("operand PicImage")), -1) << first.toStdString();
}

TEST(StepByStep, OnALargePictureOnlyTheLastMoveKeepsItsPicturesAndReplays)
{
    Session s;
    StepWindow* steps = nullptr;
    ASSERT_TRUE(StartShowingSteps(s, steps));
    steps->Recording().SetKeepLiftBelow(0); // every picture counts as large
    const Corners block{10, 8, 22, 18};
    Play(s.d, {Down(block.x1, block.y1), To(block.x2, block.y2), Up()});
    Play(s.d, {To(12, 10), Down(12, 10), To(15, 12), To(18, 15), Up()});
    Settle();
    const std::vector<StepRow>& rows = steps->Recording().Rows();
    const int lastMove = LastRow(rows, Picture1, tk::SRCCOPY);
    ASSERT_GT(lastMove, 0);
    EXPECT_EQ(steps->Recording().BaseRow(), lastMove);
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].after.empty(), int(i) < lastMove) << "row " << i + 1 << "\n" << Describe(rows);

    // The replay of the last move alone: XOR first leaves the piece's
    // opaque pixels black, and none of the pattern's colours is black.
    const Rasters piece = BlockOf(s.original, BlockRect(block));
    std::int64_t opaque = 0;
    for (int y = 0; y < piece.mask.height(); ++y)
        for (int x = 0; x < piece.mask.width(); ++x)
            opaque += testsupport::ColorAt(piece.mask, x, y) == tk::kBlack;
    steps->ChooseWhatIf(WhatIf::XorBeforeAnd);
    EXPECT_EQ(steps->LastWhatIf().differing, opaque);
    steps->ChooseWhatIf(WhatIf::None);

    // Showing the last AND still works and comes back exactly.
    const Snapshot present = Take(s.w);
    steps->ShowRow(LastRow(rows, Picture1, tk::SRCAND));
    EXPECT_TRUE(steps->Held());
    steps->ShowRow(0); // not kept: the panels stay as they were shown
    steps->ReturnToPresent();
    EXPECT_TRUE(SameSnapshot(Take(s.w), present));
}

TEST(StepByStep, AClickedPixelIsThePicturePixelUnderThePointerAtZoomFour)
{
    Session s;
    StepWindow* steps = nullptr;
    ASSERT_TRUE(StartShowingSteps(s, steps));
    s.w.findChild<QAction*>(QStringLiteral("viewZoomStep6"))->trigger();
    ASSERT_EQ(s.w.Picture1->Zoom(), tk::Zoom::Times(4));
    // Inside picture pixel p on the screen, off its corner and past its
    // middle, where a widget point would name another pixel.
    const auto over = [&](QPoint p) { return QPointF(s.w.Picture1->ToScreen(p)) + QPointF(2.75, 3.25); };
    const auto heading = [&] {
        return steps->BitsList()->count() > 0 ? steps->BitsList()->item(0)->text() : QString();
    };

    // Recording: the press that marks chooses the pixel too.
    const QPointF from = over({10, 8}), to = over({22, 18});
    Play(s.d, {To(from.x(), from.y()), Down(from.x(), from.y()), To(to.x(), to.y()), Up()});
    Settle();
    EXPECT_EQ(heading(), QStringLiteral("Picture1 at 10, 8"));
    ASSERT_GE(steps->Recording().Rows().size(), 2u);

    // Held at the first row: the refused press still chooses.
    steps->ShowRow(0);
    ASSERT_TRUE(steps->Held());
    const QPointF at = over({31, 23});
    Play(s.d, {To(at.x(), at.y()), Down(at.x(), at.y()), Up()});
    Settle();
    EXPECT_EQ(heading(), QStringLiteral("Picture1 at 31, 23"));
    steps->ReturnToPresent();
}
