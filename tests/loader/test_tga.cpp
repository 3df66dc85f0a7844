// SPDX-License-Identifier: MIT
// TGA files written byte by byte, each with every pixel it must give: grey,
// colour-mapped and true colour of every depth, alpha where the attribute
// bits say so, run-length packets that go on into the next row, and the
// origin in each corner. Then files whose name says another format than
// their contents, and TGA files that are cut short or lie.

#include "loader/loadpicture.h"

#include "bytewriter.h"
#include "fixtures.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Reason = tk::PictureLoadError::Reason;
using testbytes::MakeTga;
using testbytes::TgaFields;

constexpr std::uint32_t kR = 0xFFFF0000u, kG = 0xFF00FF00u, kB = 0xFF0000FFu, kK = 0xFF000000u, kW = 0xFFFFFFFFu;

QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (const int v : bytes)
        b.append(char(v));
    return b;
}

// Pixels as the file stores them: B, G, R (and A).
const QByteArray kRed = Bytes({0, 0, 255}), kGreen = Bytes({0, 255, 0}), kBlue = Bytes({255, 0, 0}),
                 kBlack = Bytes({0, 0, 0});

// 5-5-5 words, little-endian; bit 15 the attribute bit.
QByteArray Words(std::initializer_list<int> words)
{
    QByteArray b;
    for (const int v : words)
        testbytes::PutLE16(b, std::uint16_t(v));
    return b;
}

struct TgaCase {
    const char* name;
    TgaFields fields;
    QByteArray map, pixels;
    // Top row first, as the picture shows them.
    std::vector<std::vector<std::uint32_t>> rows;
};

void PrintTo(const TgaCase& c, std::ostream* os)
{
    *os << c.name;
}

TgaFields Fields(int type, int w, int h, int bits, int descriptor)
{
    TgaFields f;
    f.imageType = type;
    f.width = w;
    f.height = h;
    f.pixelBits = bits;
    f.descriptor = descriptor;
    return f;
}

// Colour-mapped: a map of `entries` (of `entryBits`) whose first index is
// `first`.
TgaFields Mapped(int type, int w, int h, int first, int entries, int entryBits, int descriptor = 0x20)
{
    TgaFields f = Fields(type, w, h, 8, descriptor);
    f.colourMapType = 1;
    f.mapFirst = first;
    f.mapLength = entries;
    f.mapEntryBits = entryBits;
    return f;
}

constexpr int kTop = 0x20, kRight = 0x10;

const TgaCase kCases[] = {
    // Without the top bit the first row of the file is the bottom row.
    {"True24BottomLeft", Fields(2, 2, 2, 24, 0), {}, kRed + kGreen + kBlue + kBlack, {{kB, kK}, {kR, kG}}},
    {"True24TopLeft", Fields(2, 2, 2, 24, kTop), {}, kRed + kGreen + kBlue + kBlack, {{kR, kG}, {kB, kK}}},
    {"True24TopRight", Fields(2, 2, 2, 24, kTop | kRight), {}, kRed + kGreen + kBlue + kBlack, {{kG, kR}, {kK, kB}}},
    {"True24BottomRight", Fields(2, 2, 2, 24, kRight), {}, kRed + kGreen + kBlue + kBlack, {{kK, kB}, {kG, kR}}},
    // Eight alpha bits: opaque, clear (white whatever its colour), half and
    // a quarter over white.
    {"True32Alpha",
     Fields(2, 4, 1, 32, kTop | 8),
     {},
     Bytes({0, 0, 255, 255, 12, 34, 56, 0, 255, 0, 0, 128, 0, 0, 0, 64}),
     {{kR, kW, 0xFF7F7FFFu, 0xFFBFBFBFu}}},
    // No attribute bits: the fourth byte is no alpha.
    {"True32WithoutAlphaBits",
     Fields(2, 2, 1, 32, kTop),
     {},
     Bytes({0, 0, 255, 0, 255, 0, 0, 0}),
     {{kR, kB}}},
    // 5-5-5, each channel widened by repeating its top bits; with one
    // attribute bit a clear bit 15 is transparent.
    {"True16WithAttributeBit",
     Fields(2, 4, 1, 16, kTop | 1),
     {},
     Words({0x8000 | (31 << 10), 0x8000 | (16 << 5), 31, 0x8000 | (1 << 10) | (30 << 5) | 15}),
     {{kR, 0xFF008400u, kW, 0xFF08F77Bu}}},
    {"True16WithoutAttributeBit", Fields(2, 2, 1, 16, kTop), {}, Words({31, 31 << 5}), {{kB, kG}}},
    {"True15", Fields(2, 2, 1, 15, kTop), {}, Words({31 << 10, 0x8000 | 31}), {{kR, kB}}},
    {"Grey8BottomLeft",
     Fields(3, 3, 2, 8, 0),
     {},
     Bytes({0x00, 0x80, 0xFF, 0x10, 0x20, 0x30}),
     {{0xFF101010u, 0xFF202020u, 0xFF303030u}, {kK, 0xFF808080u, kW}}},
    {"Grey16WithAlpha", Fields(3, 2, 1, 16, kTop | 8), {}, Bytes({0x40, 255, 0x00, 0}), {{0xFF404040u, kW}}},
    // The map's first entry is index 2.
    {"Mapped8",
     Mapped(1, 3, 2, 2, 4, 24),
     kRed + kGreen + kBlue + kBlack,
     Bytes({2, 3, 4, 5, 4, 3}),
     {{kR, kG, kB}, {kK, kB, kG}}},
    {"Mapped8With16BitEntries",
     Mapped(1, 2, 1, 0, 2, 16, kTop | 1),
     Words({0x8000 | 31, 31 << 10}),
     Bytes({0, 1}),
     {{kB, kW}}},
    {"Mapped8With32BitEntriesBottomUp",
     Mapped(1, 1, 2, 0, 2, 32, 8),
     Bytes({0, 255, 0, 255, 0, 0, 255, 0}),
     Bytes({0, 1}),
     {{kW}, {kG}}},
    // Run-length: a run of four red crosses from the first row into the
    // second; then two raw pixels.
    {"RunLengthTrue24RunCrossesRow",
     Fields(10, 3, 2, 24, kTop),
     {},
     Bytes({0x83}) + kRed + Bytes({0x01}) + kGreen + kBlue,
     {{kR, kR, kR}, {kR, kG, kB}}},
    // A raw packet of four crosses the row end, bottom-up.
    {"RunLengthTrue24RawCrossesRowBottomUp",
     Fields(10, 3, 2, 24, 0),
     {},
     Bytes({0x03}) + kRed + kGreen + kBlue + kBlack + Bytes({0x81}) + kGreen,
     {{kK, kG, kG}, {kR, kG, kB}}},
    {"RunLengthTrue32Alpha",
     Fields(10, 3, 1, 32, kTop | 8),
     {},
     Bytes({0x81, 0, 0, 255, 255, 0x00, 9, 9, 9, 0}),
     {{kR, kR, kW}}},
    {"RunLengthTrue16", Fields(10, 3, 1, 16, kTop), {}, Bytes({0x82}) + Words({31 << 5}), {{kG, kG, kG}}},
    {"RunLengthGrey8RightToLeft",
     Fields(11, 4, 1, 8, kTop | kRight),
     {},
     Bytes({0x82, 0x40, 0x00, 0xFF}),
     {{kW, 0xFF404040u, 0xFF404040u, 0xFF404040u}}},
    {"RunLengthMapped8",
     Mapped(9, 2, 2, 0, 3, 24),
     kRed + kGreen + kBlue,
     Bytes({0x82, 1, 0x00, 2}),
     {{kG, kG}, {kG, kB}}},
    // The image ID and a colour map that a true-colour picture does not
    // use are skipped; a version 2 footer after the pixels is ignored.
    {"True24AfterIdAndUnusedMap",
     [] {
         TgaFields f = Mapped(2, 2, 1, 0, 2, 24, kTop);
         f.pixelBits = 24;
         f.id = "made by hand";
         return f;
     }(),
     kBlack + kBlack,
     kBlue + kGreen + QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.\0", 18),
     {{kB, kG}}},
};

class TgaPixels : public testing::TestWithParam<TgaCase> {};

TEST_P(TgaPixels, AreExactlyTheExpectedOnes)
{
    const TgaCase& c = GetParam();
    QTemporaryDir dir;
    const QString path =
        fixtures::WriteFile(dir, QStringLiteral("picture.tga"), MakeTga(c.fields, c.map, c.pixels));
    ASSERT_FALSE(path.isEmpty());
    std::vector<std::vector<std::uint32_t>> handed;
    const QImage img =
        tk::LoadPicture(
            path, [](int, int) {},
            [&](int, const std::uint32_t* row, int width) { handed.emplace_back(row, row + width); })
            .image();
    ASSERT_EQ(img.height(), int(c.rows.size()));
    ASSERT_EQ(img.width(), int(c.rows.front().size()));
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            EXPECT_EQ(testsupport::WordAt(img, x, y), c.rows[std::size_t(y)][std::size_t(x)])
                << std::hex << "at " << std::dec << x << ", " << y;
    // The rows handed on while opening are the picture's, top first.
    ASSERT_EQ(int(handed.size()), img.height());
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            EXPECT_EQ(handed[std::size_t(y)][std::size_t(x)], testsupport::WordAt(img, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Tga, TgaPixels, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TgaCase>& i) { return std::string(i.param.name); });

// --- the contents decide; the name only where they say nothing -------------

QImage Quarters()
{
    return testsupport::MakeImage(
        4, 2, [](int x, int y) { return tk::Color(x < 2 ? 0x0000FF : 0xFF0000) ^ (y * 0x00FF00); });
}

QByteArray True24Tga()
{
    return MakeTga(Fields(2, 2, 1, 24, kTop), {}, kRed + kBlue);
}

struct NamedFile {
    const char* label;
    const char* name;
    QByteArray (*bytes)();
    enum class As { Quarters, RedBlue } as;
};

void PrintTo(const NamedFile& c, std::ostream* os)
{
    *os << c.label;
}

class NamedFiles : public testing::TestWithParam<NamedFile> {};

TEST_P(NamedFiles, OpenByTheirContents)
{
    const NamedFile& c = GetParam();
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, QString::fromUtf8(c.name), c.bytes());
    ASSERT_FALSE(path.isEmpty());
    const QImage img = tk::LoadPicture(path).image();
    const QImage expected =
        c.as == NamedFile::As::Quarters
            ? Quarters()
            : testsupport::MakeImage(2, 1, [](int x, int) { return tk::Color(x ? 0xFF0000 : 0x0000FF); });
    EXPECT_TRUE(testsupport::SameImage(img, expected));
}

const NamedFile kNamed[] = {
    {"PngNamedTga", "really-a-png.tga", [] { return fixtures::Encode(Quarters(), "png"); },
     NamedFile::As::Quarters},
    {"PngNamedJpg", "really-a-png.jpg", [] { return fixtures::Encode(Quarters(), "png"); },
     NamedFile::As::Quarters},
    {"BmpNamedTga", "really-a-bmp.tga", [] { return fixtures::Encode(Quarters(), "bmp"); },
     NamedFile::As::Quarters},
    {"TgaNamedPng", "really-a-tga.png", True24Tga, NamedFile::As::RedBlue},
    // Its first bytes are a cursor's, but its directory holds no picture.
    {"TgaNamedCur", "really-a-tga.cur", True24Tga, NamedFile::As::RedBlue},
    {"TgaWithoutSuffix", "picture", True24Tga, NamedFile::As::RedBlue},
    // The MIME database knows a run-length TGA by a weaker signature.
    {"RunLengthTgaWithoutSuffix", "rle",
     [] { return MakeTga(Fields(10, 2, 1, 24, kTop), {}, Bytes({0x01}) + kRed + kBlue); }, NamedFile::As::RedBlue},
    // A 15-bit TGA fits no signature at all: its name says what it is.
    {"True15TgaByItsName", "fifteen.tga",
     [] {
         return MakeTga(Fields(2, 2, 1, 15, kTop), {}, Words({31 << 10, 31}));
     },
     NamedFile::As::RedBlue},
};

INSTANTIATE_TEST_SUITE_P(Tga, NamedFiles, testing::ValuesIn(kNamed),
                         [](const testing::TestParamInfo<NamedFile>& i) { return std::string(i.param.label); });

// --- cut short, lying or hostile -------------------------------------------

struct BadTga {
    const char* label;
    const char* name;
    QByteArray bytes;
    Reason reason;
    const char* why;
};

void PrintTo(const BadTga& c, std::ostream* os)
{
    *os << c.label;
}

class BadTgas : public testing::TestWithParam<BadTga> {};

TEST_P(BadTgas, AreRefusedWithTheTrueReason)
{
    const BadTga& c = GetParam();
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, QString::fromUtf8(c.name), c.bytes);
    ASSERT_FALSE(path.isEmpty());
    try {
        tk::LoadPicture(path);
        FAIL() << "opened " << c.label;
    } catch (const tk::PictureLoadError& e) {
        EXPECT_EQ(int(e.reason()), int(c.reason)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String(c.why))) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open \u201C%1\u201D: ").arg(c.name)))
            << e.message().toStdString();
    }
}

const BadTga kBad[] = {
    {"HeaderCut", "cut.tga", True24Tga().left(10), Reason::Damaged, "its TGA data ends early"},
    {"PixelsCut", "cut.tga", True24Tga().chopped(1), Reason::Damaged, "its TGA data ends early"},
    {"ColourMapCut", "cut.tga", MakeTga(Mapped(1, 2, 1, 0, 4, 24), kRed, {}), Reason::Damaged, "ends early"},
    {"RunLengthCut", "cut.tga", MakeTga(Fields(10, 4, 1, 24, kTop), {}, Bytes({0x81}) + kRed + Bytes({0x81})),
     Reason::Damaged, "ends early"},
    // Declared huge, held in a few bytes: refused before the picture is
    // allocated.
    {"RunLengthHugeInFewBytes", "huge.tga", MakeTga(Fields(10, 8000, 8000, 24, 0), {}, Bytes({0xFF}) + kRed),
     Reason::Damaged, "ends early"},
    {"Sides65535", "huge.tga", MakeTga(Fields(2, 65535, 65535, 24, 0), {}, kRed), Reason::TooLarge,
     "65535 x 65535 pixels"},
    {"ZeroWidth", "zero.tga", MakeTga(Fields(2, 0, 4, 24, 0), {}, {}), Reason::Damaged, "0 x 4 pixels"},
    {"RunPastTheEnd", "over.tga", MakeTga(Fields(10, 2, 1, 24, kTop), {}, Bytes({0x83}) + kRed), Reason::Damaged,
     "runs 2 pixels past the end"},
    {"IndexPastTheMap", "map.tga", MakeTga(Mapped(1, 2, 1, 0, 2, 24), kRed + kBlue, Bytes({1, 2})),
     Reason::Damaged, "uses colour 2 of a colour map of entries 0 to 1"},
    {"IndexBelowTheMap", "map.tga", MakeTga(Mapped(1, 1, 1, 5, 1, 24), kRed, Bytes({4})), Reason::Damaged,
     "uses colour 4"},
    {"MappedWithoutMap", "map.tga", MakeTga(Fields(1, 1, 1, 8, 0), {}, Bytes({0})), Reason::Damaged,
     "image type 1 without a colour map"},
    {"MapEntriesOf12Bits", "map.tga", MakeTga(Mapped(1, 1, 1, 0, 1, 12), Bytes({0, 0}), Bytes({0})),
     Reason::Damaged, "entries of 12 bits"},
    {"Grey24Bits", "grey.tga", MakeTga(Fields(3, 1, 1, 24, 0), {}, kRed), Reason::Damaged,
     "24 bits a pixel for image type 3"},
    {"ColourMapType7", "odd.tga",
     [] {
         TgaFields f = Fields(2, 1, 1, 24, 0);
         f.colourMapType = 7;
         return MakeTga(f, {}, kRed);
     }(),
     Reason::Damaged, "colour-map type 7"},
    {"NoImageData", "none.tga", MakeTga(Fields(0, 1, 1, 24, 0), {}, kRed), Reason::NotAPicture,
     "its TGA header declares no image data"},
    {"HuffmanType32", "huff.tga", MakeTga(Fields(32, 1, 1, 24, 0), {}, kRed), Reason::Unsupported,
     "TGA pictures of image type 32 are not supported"},
    {"Interleaved", "inter.tga", MakeTga(Fields(2, 1, 1, 24, 0x40), {}, kRed), Reason::Unsupported,
     "interleaved TGA pictures"},
    {"TextNamedTga", "notes.tga", QByteArray("Buy milk.\nCall Anna.\n"), Reason::Damaged,
     "its TGA header is not valid"},
    // Without the name a file whose first bytes fit no format is none.
    {"NoSignatureNoName", "blob", MakeTga(Fields(2, 1, 1, 7, 0), {}, kRed), Reason::NotAPicture,
     "does not hold a picture"},
};

INSTANTIATE_TEST_SUITE_P(Tga, BadTgas, testing::ValuesIn(kBad),
                         [](const testing::TestParamInfo<BadTga>& i) { return std::string(i.param.label); });

} // namespace
