// SPDX-License-Identifier: MIT
// Icons: what the writer stores reads back entry by entry, exactly; an icon
// opens as its largest entry; entries of every older depth, written byte by
// byte, give the pixels their AND mask and palette say; damaged and
// unsupported entries are refused with the reason.

#include "loader/iconfile.h"
#include "loader/loadpicture.h"
#include "toolkit/saveicon.h"

#include "bytewriter.h"
#include "fixtures.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Reason = tk::PictureLoadError::Reason;
using testbytes::PutLE16;
using testbytes::PutLE32;
using testsupport::SameImage;

// Rasters of the technique: a seeded mask, and an image black where the
// mask is white and of any other colour (white too) elsewhere.
tk::IconRasters RandomRasters(int w, int h, unsigned seed)
{
    // The seed fixes the sequence, so equal arguments give equal rasters.
    // OpensTheLargestEntryWhereverItStands depends on that: it calls this again with 48, 48 and 48
    // to get its expected picture instead of keeping the one it saved.
    std::mt19937 rng(seed);
    // The whole mask is drawn before either image is made, because both lambdas below read it by
    // the row-major index y * w + x. That keeps mask and image agreed on which pixels are clear.
    std::vector<bool> clear(std::size_t(w * h));
    for (std::size_t i = 0; i < clear.size(); ++i)
        clear[i] = rng() % 3 == 0;
    tk::IconRasters r;
    r.mask = testsupport::MakeImage(
        w, h, [&](int x, int y) { return clear[std::size_t(y * w + x)] ? tk::kWhite : tk::kBlack; });
    r.image = testsupport::MakeImage(w, h, [&](int x, int y) -> tk::Color {
        if (clear[std::size_t(y * w + x)])
            return tk::kBlack;
        // About one opaque pixel in five is white. Over a white ground it looks just like a clear
        // one, so the mask and alpha comparisons of the read-back test are what tell the two
        // apart.
        return rng() % 5 == 0 ? tk::kWhite : rng() & 0xFFFFFF;
    });
    return r;
}

QImage Opaque(const QImage& argb)
{
    // Sets alpha to 255 and leaves the three colour bytes alone, so comparing with the RGB32
    // raster also covers the colour stored under clear pixels, which RandomRasters makes black.
    QImage out = argb.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            row[x] |= 0xFF000000u;
    }
    return out.convertToFormat(QImage::Format_RGB32);
}

// The composite over white the picture opens as.
QImage OverWhite(const tk::IconRasters& r)
{
    QImage out = r.image.copy();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (testsupport::ColorAt(r.mask, x, y) == tk::kWhite)
                out.setPixel(x, y, 0xFFFFFFFFu);
    return out;
}

TEST(Icon, EveryEntryReadsBackItsMaskAndImageExactly)
{
    QTemporaryDir dir;
    // The 256 entry stands sixth with a smaller one after it, so the largest is neither first nor
    // last. 31 x 17 has unequal sides and a mask row of 31 bits, one short of four whole bytes.
    const QSize sides[] = {{16, 16}, {24, 24}, {1, 1}, {31, 17}, {64, 64}, {256, 256}, {48, 48}};
    std::vector<tk::IconRasters> entries;
    for (const QSize& s : sides)
        entries.push_back(RandomRasters(s.width(), s.height(), unsigned(s.width() * 7 + s.height())));
    const QString path = dir.filePath(QStringLiteral("a.ico"));
    tk::SaveIcon(entries, path);
    const std::vector<tk::IconEntry> got = tk::ReadIconEntries(path);
    // Fatal on a mismatch, since the loop uses the index of `got` for `sides` and `entries` too.
    ASSERT_EQ(got.size(), entries.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(std::to_string(sides[i].width()) + "x" + std::to_string(sides[i].height()));
        EXPECT_EQ(got[i].png, sides[i].width() == 256);
        EXPECT_TRUE(SameImage(got[i].andMask, entries[i].mask));
        EXPECT_TRUE(SameImage(Opaque(got[i].image), entries[i].image));
        // Alpha says the same as the AND mask.
        for (int y = 0; y < got[i].image.height(); ++y)
            for (int x = 0; x < got[i].image.width(); ++x)
                ASSERT_EQ(qAlpha(got[i].image.pixel(x, y)),
                          testsupport::ColorAt(entries[i].mask, x, y) == tk::kWhite ? 0 : 255);
    }
    // Opened as a picture: the largest entry over white.
    EXPECT_TRUE(SameImage(tk::LoadPicture(path).image(), OverWhite(entries[5])));
}

TEST(Icon, OpensTheLargestEntryWhereverItStands)
{
    QTemporaryDir dir;
    // The largest entry stands in the middle, then first, then last, so neither a fixed position
    // nor the order of sizes can pass all three rounds.
    for (const std::vector<int>& order : {std::vector<int>{16, 48, 32}, {48, 16}, {32, 48}}) {
        std::vector<tk::IconRasters> entries;
        for (int s : order)
            entries.push_back(RandomRasters(s, s, unsigned(s)));
        const QString path = dir.filePath(QStringLiteral("b.ico"));
        QFile::remove(path);
        tk::SaveIcon(entries, path);
        EXPECT_TRUE(SameImage(tk::LoadPicture(path).image(), OverWhite(RandomRasters(48, 48, 48u))));
    }
}

// --- entries written byte by byte ---------------------------------------------

QByteArray IconOf(const std::vector<QByteArray>& dibs)
{
    QByteArray b;
    PutLE16(b, 0);
    PutLE16(b, 1);
    PutLE16(b, std::uint16_t(dibs.size()));
    // The first image starts behind the 6-byte directory header and 16 bytes per entry, which is
    // 38 for two entries. Each later offset adds the size of the image before it, so the images
    // must be appended in the same order.
    std::uint32_t offset = 6 + 16 * std::uint32_t(dibs.size());
    for (const QByteArray& d : dibs) {
        // The sides in the directory are left 0, as is the bit count below. The true size and
        // depth of these entries stand in the header of each DIB, and the tests expect the reader
        // to go by that.
        b.append(QByteArray(4, '\0'));
        PutLE16(b, 1);
        PutLE16(b, 0);
        PutLE32(b, std::uint32_t(d.size()));
        PutLE32(b, offset);
        offset += std::uint32_t(d.size());
    }
    for (const QByteArray& d : dibs)
        b.append(d);
    return b;
}

QByteArray InfoHeader(int w, int h, int bits, std::uint32_t compression = 0, std::uint32_t colours = 0)
{
    QByteArray b;
    PutLE32(b, 40);
    PutLE32(b, std::uint32_t(w));
    // An icon's DIB counts its colour rows and its AND mask rows together, so a 2 x 2 entry
    // declares a height of 4.
    PutLE32(b, std::uint32_t(2 * h));
    PutLE16(b, 1);
    PutLE16(b, std::uint16_t(bits));
    PutLE32(b, compression);
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, colours);
    PutLE32(b, 0);
    return b;
}

QByteArray Row(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(v));
    return b;
}

struct DibCase {
    const char* name;
    QByteArray dib;
    // Top row first: the colour, or 0 for transparent.
    std::vector<std::vector<std::uint32_t>> rows;
};

void PrintTo(const DibCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr std::uint32_t kR = 0xFFFF0000u, kB = 0xFF0000FFu, kW = 0xFFFFFFFFu, kK = 0xFF000000u, kClear = 0;

// 2 x 2 entries; rows bottom up, each padded to 4 bytes; the AND mask sets
// the top-right pixel (bit 0x40 of the top row, which is stored last).
const QByteArray kAnd = Row({0, 0, 0, 0, 0x40, 0, 0, 0});
const QByteArray kPalette = Row({0, 0, 255, 0, 255, 0, 0, 0}); // red, blue

std::vector<DibCase> DibCases()
{
    // Other tests pick cases by index (0, 1, 3 and 5), so new ones belong at the end. OneBit
    // traced: the first stored row, 0x40, is the bottom one, bits 0 1, red and blue; 0x80 is the
    // top one, bits 1 0, blue and a red that the mask clears.
    return {
        {"OneBit",
         InfoHeader(2, 2, 1) + kPalette + Row({0x40, 0, 0, 0, 0x80, 0, 0, 0}) + kAnd,
         {{kB, kClear}, {kR, kB}}},
        {"FourBit",
         InfoHeader(2, 2, 4, 0, 2) + kPalette + Row({0x01, 0, 0, 0, 0x10, 0, 0, 0}) + kAnd,
         {{kB, kClear}, {kR, kB}}},
        {"EightBit",
         InfoHeader(2, 2, 8, 0, 2) + kPalette + Row({1, 0, 0, 0, 0, 1, 0, 0}) + kAnd,
         {{kR, kClear}, {kB, kR}}},
        {"TwentyFourBit",
         InfoHeader(2, 2, 24) + Row({0, 0, 255, 255, 255, 255, 0, 0}) + Row({0, 0, 0, 0, 0, 255, 0, 0}) + kAnd,
         {{kK, kClear}, {kR, kW}}},
        // 32 bits with every alpha 0: the AND mask decides.
        {"ThirtyTwoBitNoAlpha",
         InfoHeader(2, 2, 32) + Row({255, 0, 0, 0, 0, 0, 255, 0}) + Row({0, 0, 0, 0, 9, 9, 9, 0}) + kAnd,
         {{kK, kClear}, {kB, kR}}},
        // 32 bits with alpha: alpha decides, over white.
        {"ThirtyTwoBitAlpha",
         InfoHeader(2, 2, 32) + Row({255, 0, 0, 255, 0, 0, 255, 0}) + Row({0, 0, 0, 255, 0, 0, 255, 255}) + kAnd,
         {{kK, kR}, {kB, kClear}}},
    };
}

class IconDib : public testing::TestWithParam<DibCase> {};

TEST_P(IconDib, GivesThePixelsItsMaskAndPaletteSay)
{
    const DibCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, QStringLiteral("old.ico"), IconOf({c.dib}));
    const QImage got = tk::LoadPicture(path).image();
    ASSERT_EQ(got.size(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // LoadPicture composites over white, so a clear pixel is expected as opaque white.
            const std::uint32_t want = c.rows[std::size_t(y)][std::size_t(x)];
            EXPECT_EQ(got.pixel(x, y), want == kClear ? kW : want) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Depths, IconDib, testing::ValuesIn(DibCases()),
                         [](const testing::TestParamInfo<DibCase>& info) { return std::string(info.param.name); });

TEST(Icon, TheDeeperOfTwoEqualEntriesOpens)
{
    QTemporaryDir dir;
    // Pixel (1, 0) tells which entry was opened: the AND mask clears it in the 1-bit entry, giving
    // white, while the 32-bit entry has it red with alpha 255, which overrides the same mask bit.
    // The deeper one stands second, so taking the first entry fails.
    const DibCase oneBit = DibCases()[0], deep = DibCases()[5];
    const QString path = fixtures::WriteFile(dir, QStringLiteral("two.ico"), IconOf({oneBit.dib, deep.dib}));
    EXPECT_EQ(tk::LoadPicture(path).image().pixel(1, 0), kR);
}

struct BadIcon {
    const char* name;
    QByteArray bytes;
    Reason reason;
};

void PrintTo(const BadIcon& c, std::ostream* os)
{
    *os << c.name;
}

class IconRefused : public testing::TestWithParam<BadIcon> {};

TEST_P(IconRefused, WithTheReason)
{
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, QStringLiteral("bad.ico"), GetParam().bytes);
    try {
        tk::LoadPicture(path);
        ADD_FAILURE() << "opened";
    } catch (const tk::PictureLoadError& e) {
        EXPECT_EQ(e.reason(), GetParam().reason) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("bad.ico")));
    }
    // The entry reader must refuse the same file and name it, but its reason is not compared.
    try {
        tk::ReadIconEntries(path);
        ADD_FAILURE() << "read";
    } catch (const tk::PictureLoadError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("bad.ico")));
    }
}

// AndMaskCutShort lacks 3 of its 8 mask bytes and is damaged even though alpha decides its pixels.
// PaletteCutShort declares 200 colours, 800 bytes, and holds 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, IconRefused,
    testing::Values(BadIcon{"AndMaskCutShort", IconOf({DibCases()[5].dib.chopped(3)}), Reason::Damaged},
                    BadIcon{"PaletteCutShort", IconOf({InfoHeader(2, 2, 8, 0, 200) + kPalette}), Reason::Damaged},
                    BadIcon{"Compressed", IconOf({InfoHeader(2, 2, 8, 1) + QByteArray(64, '\0')}),
                            Reason::Unsupported},
                    BadIcon{"TwoBits", IconOf({InfoHeader(2, 2, 2) + QByteArray(64, '\0')}), Reason::Unsupported},
                    BadIcon{"DamagedPng", IconOf({fixtures::PngHeaderOnly(16, 16)}), Reason::Damaged}),
    [](const testing::TestParamInfo<BadIcon>& info) { return std::string(info.param.name); });

// Seeded damage to a good icon, in its directory and entry headers above
// all: every mutant opens or is refused with a reason, never anything else.
TEST(Icon, DamagedIconsOpenOrAreRefused)
{
    QTemporaryDir dir;
    const QByteArray good = tk::EncodeIcon({RandomRasters(16, 16, 1), RandomRasters(256, 256, 2)});
    const QByteArray old = IconOf({DibCases()[1].dib, DibCases()[3].dib});
    std::mt19937 rng(7);
    int opened = 0, refused = 0;
    for (int n = 0; n < 400; ++n) {
        // The two sources take turns. The byte-built one is 166 bytes long, so the 120-byte window
        // lies inside both; there it covers the 38-byte directory, the whole first DIB and the
        // start of the second header.
        QByteArray bytes = n % 2 ? good : old;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            // Mostly the first 120 bytes: the directory and the first header.
            const qsizetype at = rng() % 4 ? qsizetype(rng() % 120) : qsizetype(rng() % bytes.size());
            if (at < bytes.size())
                bytes[at] = char(rng() % 4 ? rng() & 0xFF : 0xFF);
        }
        if (rng() % 5 == 0)
            bytes.truncate(qsizetype(rng() % bytes.size()));
        const QString path = fixtures::WriteFile(dir, QStringLiteral("m%1.ico").arg(n), bytes);
        // An exception of another type is not caught here and fails the test, which is how "never
        // anything else" is checked.
        try {
            const QImage img = tk::LoadPicture(path).image();
            EXPECT_FALSE(img.isNull());
            ++opened;
        } catch (const tk::PictureLoadError&) {
            ++refused;
        }
        try {
            tk::ReadIconEntries(path);
        } catch (const tk::PictureLoadError&) {
        }
    }
    // Both outcomes must have occurred; otherwise the mutants were too mild or too harsh for the
    // loop to show anything.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

TEST(Icon, AFileThatIsNoIconIsNoIconToTheEntryReader)
{
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, QStringLiteral("x.ico"), QByteArray("not an icon at all"));
    EXPECT_THROW(tk::ReadIconEntries(path), tk::PictureLoadError);
}

} // namespace
