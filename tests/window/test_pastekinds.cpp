// SPDX-License-Identifier: MIT
// "Einfügen" decodes the clipboard's PNG once, by the loader, with its
// alpha kept, and splits it into the piece's image and mask from the rows
// as they come. The picture and the piece are those that Qt's reader and
// tk::KeyedFromAlpha made of the same bytes, for every kind of PNG.
#include "editor/clipboard/clipboardread.h"
#include "fixtures.h"
#include "gesturedriver.h"
#include "support/images.h"
#include "support/panels.h"
#include "toolkit/keyalpha.h"
#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;

namespace {

struct Kind {
    const char* name;
    int colourType; // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
    int bitDepth;
    bool interlaced;
    bool trns; // a tRNS chunk
    // Qt's reader takes this kind's pixels a sample apart (a 16-bit RGB
    // picture with tRNS): Qt's pixels are read from the same picture
    // without its tRNS chunk, whose colour no pixel of it has.
    bool qtMisreads = false;
};

void PrintTo(const Kind& k, std::ostream* os)
{
    *os << k.name;
}

int Channels(int colourType)
{
    switch (colourType) {
    case 2: return 3;
    case 4: return 2;
    case 6: return 4;
    default: return 1;
    }
}

// Filtered rows of `width` x `rows` pixels: a random filter type and random
// bytes each, which any PNG decoder turns into the same pixels.
void AppendRows(QByteArray& out, std::mt19937& random, const Kind& k, int width, int rows)
{
    if (width == 0)
        return;
    const int bytes = (width * Channels(k.colourType) * k.bitDepth + 7) / 8;
    for (int y = 0; y < rows; ++y) {
        out.append(char(random() % 5));
        for (int i = 0; i < bytes; ++i)
            out.append(char(random()));
    }
}

// The rows of an interlaced picture: its seven passes in turn.
void AppendPasses(QByteArray& out, std::mt19937& random, const Kind& k, int w, int h)
{
    static constexpr int kX0[7] = {0, 4, 0, 2, 0, 1, 0}, kDx[7] = {8, 8, 4, 4, 2, 2, 1};
    static constexpr int kY0[7] = {0, 0, 4, 0, 2, 0, 1}, kDy[7] = {8, 8, 8, 4, 4, 2, 2};
    for (int p = 0; p < 7; ++p) {
        const int pw = (w - kX0[p] + kDx[p] - 1) / kDx[p], ph = (h - kY0[p] + kDy[p] - 1) / kDy[p];
        AppendRows(out, random, k, std::max(0, pw), std::max(0, ph));
    }
}

QByteArray Be16s(std::initializer_list<int> values)
{
    QByteArray b;
    for (const int v : values)
        fixtures::PutBE16(b, std::uint16_t(v));
    return b;
}

QByteArray MakeKind(const Kind& k, int w, int h, unsigned seed)
{
    std::mt19937 random(seed);
    QByteArray filtered;
    if (k.interlaced)
        AppendPasses(filtered, random, k, w, h);
    else
        AppendRows(filtered, random, k, w, h);
    std::vector<testbytes::PngChunk> before;
    if (k.colourType == 3) {
        const int entries = 1 << k.bitDepth;
        QByteArray plte, trns;
        for (int i = 0; i < entries * 3; ++i)
            plte.append(char(random()));
        // Fewer alpha entries than colours: the rest are opaque.
        for (int i = 0; i < std::max(1, entries / 2); ++i)
            trns.append(char(random()));
        before.push_back({"PLTE", plte});
        if (k.trns)
            before.push_back({"tRNS", trns});
    } else if (k.trns) {
        // A sample value that the random pixels hold now and then.
        const int max = (1 << k.bitDepth) - 1;
        before.push_back({"tRNS", k.colourType == 0 ? Be16s({3 & max}) : Be16s({3 & max, 0, max})});
    }
    return fixtures::MakePng(std::uint32_t(w), std::uint32_t(h), k.bitDepth, k.colourType, filtered, before,
                             k.interlaced, 997);
}

// What "Einfügen" made of these bytes before: Qt's reader, once the loader
// had passed them.
QImage OldPath(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// ARGB32 with the colour of fully transparent pixels, which nothing shows
// and which Qt's reader sometimes sets to black, made black.
QImage Visible(const QImage& picture)
{
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if ((row[x] >> 24) == 0)
                row[x] = 0;
    }
    return out;
}

class PasteKinds : public testing::TestWithParam<Kind> {};

TEST_P(PasteKinds, PictureAndPieceAreWhatQtAndTheSplitMadeOfThem)
{
    // Sides that are no multiple of 8 (the passes, the bytes of sub-byte
    // pixels); the larger one is decoded beside a thread of its own.
    for (const auto& [w, h] : {std::pair{37, 29}, std::pair{1100, 1000}}) {
        const Kind& k = GetParam();
        const unsigned seed = unsigned(w * 31 + k.colourType);
        const QByteArray png = MakeKind(k, w, h, seed);
        const QImage old = OldPath(
            k.qtMisreads ? MakeKind({k.name, k.colourType, k.bitDepth, k.interlaced, false}, w, h, seed) : png);
        ASSERT_FALSE(old.isNull()) << w << " x " << h;
        const ClipboardPicture read = DecodeClipboardPicture(png);
        ASSERT_FALSE(read.picture.isNull()) << read.why.toStdString();
        EXPECT_EQ(read.picture.format(), QImage::Format_ARGB32);
        EXPECT_TRUE(SameImage(Visible(read.picture), Visible(old))) << w << " x " << h;
        const tk::KeyedPicture want = tk::KeyedFromAlpha(old);
        ASSERT_FALSE(read.piece.image.isNull());
        EXPECT_TRUE(SameImage(read.piece.image, want.image)) << w << " x " << h;
        EXPECT_TRUE(SameImage(read.piece.mask, want.mask)) << w << " x " << h;
        // The paste from another program makes the image in the decoded
        // picture's memory: the same piece, and no picture beside it.
        const ClipboardPicture piece = DecodeClipboardPiece(png, QStringLiteral("image/png"));
        EXPECT_TRUE(piece.picture.isNull()) << w << " x " << h;
        ASSERT_FALSE(piece.piece.image.isNull()) << piece.why.toStdString();
        EXPECT_EQ(piece.piece.image.format(), QImage::Format_RGB32);
        EXPECT_TRUE(SameImage(piece.piece.image, want.image)) << w << " x " << h;
        EXPECT_TRUE(SameImage(piece.piece.mask, want.mask)) << w << " x " << h;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Png, PasteKinds,
    testing::Values(Kind{"Rgb8", 2, 8, false, false}, Kind{"Rgba8", 6, 8, false, false},
                    Kind{"Rgb16", 2, 16, false, false}, Kind{"Rgba16", 6, 16, false, false},
                    Kind{"Grey1", 0, 1, false, false}, Kind{"Grey4", 0, 4, false, false},
                    Kind{"Grey8", 0, 8, false, false}, Kind{"Grey16", 0, 16, false, false},
                    Kind{"GreyAlpha8", 4, 8, false, false}, Kind{"GreyAlpha16", 4, 16, false, false},
                    Kind{"Palette2", 3, 2, false, false}, Kind{"Palette8", 3, 8, false, false},
                    Kind{"Palette8Trns", 3, 8, false, true}, Kind{"Rgb8Trns", 2, 8, false, true},
                    Kind{"Grey8Trns", 0, 8, false, true}, Kind{"Rgb16Trns", 2, 16, false, true, true},
                    Kind{"InterlacedRgba8", 6, 8, true, false}, Kind{"InterlacedRgb16", 2, 16, true, false},
                    Kind{"InterlacedPalette4Trns", 3, 4, true, true}),
    [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// Damage found part way through the rows is refused for its reason, as an
// open refuses it; no picture and no piece come of it.
TEST(PasteKinds, DamageFoundPartWayIsRefusedForItsReason)
{
    const QByteArray whole = MakeKind({"Rgba8", 6, 8, false, false}, 1100, 1000, 5u);
    QByteArray badCrc = whole;
    // A byte inside the first IDAT chunk (after the signature, IHDR and the
    // chunk's own header): its CRC no longer matches.
    badCrc[8 + 25 + 8 + 500] = char(badCrc[8 + 25 + 8 + 500] ^ 0x40);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"cut in the middle", whole.left(whole.size() / 2), "the clipboard's picture is damaged: its PNG data"},
        {"a chunk's CRC wrong", badCrc, "the clipboard's picture is damaged: its PNG data"},
    };
    for (const auto& c : cases) {
        const ClipboardPicture read = DecodeClipboardPicture(c.bytes);
        EXPECT_TRUE(read.picture.isNull()) << c.name;
        EXPECT_TRUE(read.piece.image.isNull()) << c.name;
        EXPECT_TRUE(read.why.startsWith(QString::fromLatin1(c.why))) << c.name << ": " << read.why.toStdString();
    }
}

// Through the menu: the piece floats as PastePicture floats Qt's picture.
TEST(PasteKinds, PastingFromTheClipboardFloatsThePieceQtsPictureGives)
{
    const QByteArray png = MakeKind({"Rgba8", 6, 8, false, false}, 23, 17, 9u);
    Session viaClipboard, viaPicture;
    ASSERT_TRUE(viaClipboard.Start());
    ASSERT_TRUE(viaPicture.Start());
    std::vector<QString> messages;
    tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString& text) { messages.push_back(text); });
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
    viaClipboard.w.findChild<QAction*>(QStringLiteral("mnuPaste"))->trigger();
    ASSERT_TRUE(viaPicture.w.PastePicture(OldPath(png)));
    tk::SetMsgSink({});
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(SameImage(Kept(*viaClipboard.w.Picture1), Kept(*viaPicture.w.Picture1)));
    EXPECT_TRUE(SameImage(Kept(*viaClipboard.w.Picture2), Kept(*viaPicture.w.Picture2)));
    EXPECT_EQ(viaClipboard.w.State().Lifted, viaPicture.w.State().Lifted);
}

} // namespace
