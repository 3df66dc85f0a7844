// SPDX-License-Identifier: MIT
// Run-length BMP (RLE8 and RLE4) files written byte by byte, each with
// every pixel it must give: runs, deltas, ends of line and of the picture,
// literal runs with and without their padding byte, and rows stored bottom
// up.

#include "loader/loadpicture.h"

#include "bytewriter.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The palette of every file here, and the colour of skipped pixels.
constexpr std::uint32_t kR = 0xFFFF0000u, kG = 0xFF00FF00u, kB = 0xFF0000FFu, kK = 0xFF000000u, kW = 0xFFFFFFFFu;

// A run-length BMP of `w` x `h`, 8 or 4 bits a pixel, whose palette is
// 0 red, 1 green, 2 blue, 3 black, and whose pixel data is `runs`.
QByteArray RunLengthBmp(int bits, int w, int h, const QByteArray& runs)
{
    using testbytes::PutLE16;
    using testbytes::PutLE32;
    QByteArray b("BM", 2);
    const std::uint32_t offset = 14 + 40 + 16;
    PutLE32(b, offset + std::uint32_t(runs.size()));
    PutLE32(b, 0);
    PutLE32(b, offset);
    PutLE32(b, 40);
    PutLE32(b, std::uint32_t(w));
    PutLE32(b, std::uint32_t(h));
    PutLE16(b, 1);
    PutLE16(b, std::uint16_t(bits));
    PutLE32(b, bits == 8 ? 1 : 2); // BI_RLE8, BI_RLE4
    PutLE32(b, std::uint32_t(runs.size()));
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, 4); // colours used
    PutLE32(b, 0);
    b.append(QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\x00\x00\x00\x00", 16)); // BGRX
    return b.append(runs);
}

struct RleCase {
    const char* name;
    int bits, w, h;
    QByteArray runs;
    // Top row first: R, G, B, K for the palette, W for a skipped pixel.
    std::vector<const char*> rows;
};

void PrintTo(const RleCase& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray Bytes(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (const int v : bytes)
        b.append(char(v));
    return b;
}

std::uint32_t Word(char letter)
{
    switch (letter) {
    case 'R': return kR;
    case 'G': return kG;
    case 'B': return kB;
    case 'K': return kK;
    default: return kW;
    }
}

// The escapes: 00 00 end of line, 00 01 end of picture, 00 02 dx dy delta,
// 00 n (n >= 3) n literal pixels padded to a 16-bit word.
const RleCase kCases[] = {
    // The first row of the file is the bottom row of the picture.
    {"Rle8RunsBottomUp",
     8,
     4,
     2,
     Bytes({0x04, 0x00, 0x00, 0x00, 0x02, 0x01, 0x02, 0x02, 0x00, 0x01}),
     {"GGBB", "RRRR"}},
    // Three literal bytes take a padding byte; the run after it is read
    // from the next word.
    {"Rle8OddLiteralIsPadded",
     8,
     5,
     1,
     Bytes({0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x02, 0x00, 0x00, 0x01}),
     {"GBKRR"}},
    {"Rle8EvenLiteralIsNotPadded",
     8,
     6,
     1,
     Bytes({0x00, 0x04, 0x03, 0x02, 0x01, 0x00, 0x02, 0x03, 0x00, 0x01}),
     {"KBGRKK"}},
    // A delta moves right and up (in the picture) without setting pixels.
    {"Rle8Delta",
     8,
     4,
     3,
     Bytes({0x01, 0x00, 0x00, 0x02, 0x02, 0x01, 0x01, 0x01, 0x00, 0x00, 0x04, 0x02, 0x00, 0x01}),
     {"BBBB", "WWWG", "RWWW"}},
    // An end of line and an end of picture before the last pixel skip the
    // rest.
    {"Rle8EndsEarly", 8, 3, 3, Bytes({0x01, 0x00, 0x00, 0x00, 0x02, 0x03, 0x00, 0x01}), {"WWW", "KKW", "RWW"}},
    // A run past the end of its row is cut there.
    {"Rle8RunPastTheRowIsCut", 8, 2, 2, Bytes({0x03, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x01}), {"BW", "GG"}},
    // An RLE4 run alternates its byte's two nibbles, high first.
    {"Rle4RunAlternatesNibbles", 4, 5, 1, Bytes({0x05, 0x12, 0x00, 0x01}), {"GBGBG"}},
    // Literal pixels two a byte: five take three bytes, which take a
    // padding byte; three take two, which do not.
    {"Rle4OddByteLiteralIsPadded",
     4,
     6,
     1,
     Bytes({0x00, 0x05, 0x01, 0x23, 0x10, 0x00, 0x01, 0x30, 0x00, 0x01}),
     {"RGBKGK"}},
    {"Rle4EvenByteLiteralIsNotPadded",
     4,
     5,
     1,
     Bytes({0x00, 0x03, 0x12, 0x30, 0x02, 0x33, 0x00, 0x01}),
     {"GBKKK"}},
    {"Rle4SixLiteralPixelsArePadded",
     4,
     7,
     1,
     Bytes({0x00, 0x06, 0x01, 0x23, 0x21, 0x00, 0x01, 0x00, 0x00, 0x01}),
     {"RGBKBGR"}},
    {"Rle4DeltaAndEndOfLineBottomUp",
     4,
     4,
     3,
     Bytes({0x02, 0x30, 0x00, 0x02, 0x01, 0x01, 0x01, 0x10, 0x00, 0x00, 0x03, 0x22, 0x00, 0x01}),
     {"BBBW", "WWWG", "KRWW"}},
};

class RunLengthBmpPixels : public testing::TestWithParam<RleCase> {};

TEST_P(RunLengthBmpPixels, AreExactlyTheExpectedOnes)
{
    const RleCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("rle.bmp"));
    {
        QFile f(path);
        const QByteArray bytes = RunLengthBmp(c.bits, c.w, c.h, c.runs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    std::vector<std::vector<std::uint32_t>> handed;
    const QImage img =
        tk::LoadPicture(
            path, [](int, int) {},
            [&](int, const std::uint32_t* row, int width) { handed.emplace_back(row, row + width); })
            .image();
    ASSERT_EQ(img.width(), c.w);
    ASSERT_EQ(img.height(), c.h);
    ASSERT_EQ(int(c.rows.size()), c.h);
    for (int y = 0; y < c.h; ++y) {
        ASSERT_EQ(int(std::string(c.rows[std::size_t(y)]).size()), c.w) << "the table's row " << y;
        for (int x = 0; x < c.w; ++x)
            EXPECT_EQ(testsupport::WordAt(img, x, y), Word(c.rows[std::size_t(y)][x])) << x << "," << y;
    }
    // The rows handed on while opening are the picture's, top first.
    ASSERT_EQ(int(handed.size()), c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x)
            EXPECT_EQ(handed[std::size_t(y)][std::size_t(x)], testsupport::WordAt(img, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Files, RunLengthBmpPixels, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<RleCase>& i) { return std::string(i.param.name); });

} // namespace
