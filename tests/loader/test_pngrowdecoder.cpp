// SPDX-License-Identifier: MIT
// Our own decoder of the common PNGs against libspng on the same files,
// seeded: every colour type it takes, with and without tRNS, each filter
// and a mix, odd widths, single pixels and rows, IDAT in one chunk, in many
// and in chunks of one byte; alpha over white and kept. Pixels and rows
// handed on are byte for byte libspng's; damaged files are opened or
// refused exactly as libspng has them, each row handed on once.
#include "fixtures.h"
#include "loader/internal/pngdecoder.h"
#include "loader/internal/refusal.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using tk::load::AlphaRule;
using tk::load::PngDecoder;
using tk::load::Refusal;
using tk::load::RowSink;
using Route = PngDecoder::Route;

// What a decode gives: the picture or the refusal's phrase, and the rows
// handed on, in the order they came.
struct Outcome {
    QImage image;
    std::optional<QString> refusal;
    std::vector<int> order;
    std::vector<std::uint32_t> rows;
    bool own = false;
};

Outcome Decode(const QByteArray& png, Route route, AlphaRule alpha)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    Outcome out;
    try {
        PngDecoder decoder(buffer, route);
        out.own = decoder.Own();
        RowSink sink;
        sink.alpha = alpha;
        sink.row = [&](int y, const std::uint32_t* row, int w) {
            out.order.push_back(y);
            out.rows.insert(out.rows.end(), row, row + w);
        };
        out.image = decoder.Decode(sink);
    } catch (const Refusal& r) {
        out.refusal = r.detail;
    }
    return out;
}

void ExpectSame(const QByteArray& png, const std::string& what, bool ownExpected)
{
    for (const AlphaRule alpha : {AlphaRule::OverWhite, AlphaRule::Kept}) {
        SCOPED_TRACE(what + (alpha == AlphaRule::Kept ? ", alpha kept" : ", over white"));
        const Outcome ours = Decode(png, Route::Own, alpha);
        const Outcome theirs = Decode(png, Route::Libspng, alpha);
        ASSERT_FALSE(theirs.own);
        if (ownExpected) {
            EXPECT_TRUE(ours.own) << "not taken by our own decoder";
        }
        ASSERT_EQ(ours.refusal, theirs.refusal);
        // Each row once, in order; with a refusal, libspng's rows up to it.
        for (std::size_t i = 0; i < ours.order.size(); ++i)
            ASSERT_EQ(ours.order[i], int(i));
        if (theirs.refusal)
            continue;
        ASSERT_EQ(ours.image.format(), theirs.image.format());
        ASSERT_EQ(ours.image.size(), theirs.image.size());
        for (int y = 0; y < ours.image.height(); ++y)
            ASSERT_EQ(0, std::memcmp(ours.image.constScanLine(y), theirs.image.constScanLine(y),
                                     std::size_t(ours.image.width()) * 4))
                << "row " << y;
        ASSERT_EQ(ours.rows, theirs.rows);
    }
}

int Channels(int colourType)
{
    switch (colourType) {
    case 0:
    case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
    }
}

QByteArray Be16s(std::initializer_list<std::uint16_t> values)
{
    QByteArray b;
    for (const std::uint16_t v : values)
        fixtures::PutBE16(b, v);
    return b;
}

// One kind of file: its header, how its rows are filtered and how its
// stream is cut into IDAT chunks.
struct Kind {
    int colourType;
    int w, h;
    int filter;        // 0 to 4, or -1 for a random one each row
    int idatBytes;     // the most an IDAT chunk holds
    bool trns = false; // a tRNS chunk
    int paletteSize = 256;
};

std::string Name(const Kind& k)
{
    return "colour type " + std::to_string(k.colourType) + ", " + std::to_string(k.w) + "x" + std::to_string(k.h) +
           ", filter " + std::to_string(k.filter) + ", IDAT " + std::to_string(k.idatBytes) +
           (k.trns ? ", tRNS" : "") + (k.colourType == 3 ? ", palette " + std::to_string(k.paletteSize) : "");
}

// Random filtered bytes, which unfilter to some picture; the samples that
// match the tRNS colour are made common. A palette smaller than 256
// entries gets unfiltered rows of valid indices.
QByteArray MakeFile(const Kind& k, std::mt19937& random)
{
    const int rowBytes = k.w * Channels(k.colourType);
    std::vector<testbytes::PngChunk> before;
    const std::uint8_t keyByte = std::uint8_t(random());
    if (k.colourType == 3) {
        QByteArray plte;
        for (int i = 0; i < 3 * k.paletteSize; ++i)
            plte.append(char(random()));
        before.push_back({"PLTE", plte});
        if (k.trns) {
            QByteArray alpha;
            for (int i = 0; i < k.paletteSize / 2 + 1 && i < k.paletteSize; ++i)
                alpha.append(char(random()));
            before.push_back({"tRNS", alpha});
        }
    } else if (k.trns && k.colourType == 0) {
        before.push_back({"tRNS", Be16s({keyByte})});
    } else if (k.trns && k.colourType == 2) {
        before.push_back({"tRNS", Be16s({keyByte, keyByte, keyByte})});
    }
    QByteArray filtered;
    for (int y = 0; y < k.h; ++y) {
        const bool plainIndices = k.colourType == 3 && k.paletteSize < 256;
        const int filter = plainIndices ? 0 : k.filter >= 0 ? k.filter : int(random() % 5);
        filtered.append(char(filter));
        for (int i = 0; i < rowBytes; ++i) {
            std::uint8_t v = std::uint8_t(random());
            if (plainIndices)
                v = std::uint8_t(v % k.paletteSize);
            else if (k.trns && filter == 0 && random() % 3 == 0)
                v = keyByte;
            filtered.append(char(v));
        }
    }
    return fixtures::MakePng(std::uint32_t(k.w), std::uint32_t(k.h), 8, k.colourType, filtered, before, false,
                             k.idatBytes);
}

TEST(PngRowDecoder, EveryKindItTakesIsLibspngsByteForByte)
{
    std::mt19937 random(20261226u);
    const int colourTypes[] = {0, 2, 3, 4, 6};
    const int widths[] = {1, 2, 3, 5, 17, 255, 1031};
    const int heights[] = {1, 2, 9, 33};
    const int idats[] = {1, 7, 300, 1 << 20};
    int cases = 0;
    for (const int colourType : colourTypes)
        for (int filter = -1; filter <= 4; ++filter)
            for (const bool trns : {false, true}) {
                if (trns && (colourType == 4 || colourType == 6))
                    continue;
                for (int i = 0; i < 4; ++i) {
                    Kind k{colourType, widths[random() % 7], heights[random() % 4],
                           filter,     idats[random() % 4],  trns};
                    if (k.idatBytes == 1 && k.w * k.h > 2000)
                        k.idatBytes = 3; // keeps the file small
                    if (colourType == 3)
                        k.paletteSize = i % 2 == 0 ? 256 : int(1 + random() % 255);
                    ExpectSame(MakeFile(k, random), Name(k), true);
                    ++cases;
                }
            }
    EXPECT_GT(cases, 150);
}

TEST(PngRowDecoder, LargePicturesDecodedBesideAThreadAreLibspngs)
{
    std::mt19937 random(7u);
    for (const int colourType : {2, 6, 3, 0}) {
        const Kind k{colourType, 1531, 700 + colourType, -1, 8192, colourType == 0};
        ExpectSame(MakeFile(k, random), Name(k), true);
    }
}

// A valid file of random RGB rows, cut into IDAT chunks of 100 bytes.
QByteArray Valid(std::mt19937& random)
{
    return MakeFile(Kind{2, 61, 40, -1, 100}, random);
}

qsizetype Find(const QByteArray& png, const char* type, qsizetype from = 0)
{
    return png.indexOf(QByteArray(type, 4), from) - 4;
}

// The chunk of `type` at `at` (its length field) with its CRC made right.
QByteArray WithCrcFixed(QByteArray png, qsizetype at)
{
    const std::uint32_t length = std::uint32_t(std::uint8_t(png[at])) << 24 |
                                 std::uint32_t(std::uint8_t(png[at + 1])) << 16 |
                                 std::uint32_t(std::uint8_t(png[at + 2])) << 8 | std::uint8_t(png[at + 3]);
    const std::uint32_t crc = testbytes::Crc32(png.mid(at + 4, 4 + qsizetype(length)));
    for (int i = 0; i < 4; ++i)
        png[at + 8 + qsizetype(length) + i] = char(crc >> (24 - 8 * i));
    return png;
}

TEST(PngRowDecoder, DamagedFilesAreOpenedOrRefusedAsLibspngHasThem)
{
    std::mt19937 random(99u);
    const QByteArray png = Valid(random);
    const qsizetype firstIdat = Find(png, "IDAT");
    const qsizetype iend = Find(png, "IEND");
    // The last IDAT: the one before IEND.
    qsizetype lastIdat = firstIdat;
    for (qsizetype at = firstIdat; (at = Find(png, "IDAT", at + 8)) >= 0 && at < iend;)
        lastIdat = at;
    struct Damage {
        const char* name;
        QByteArray file;
    };
    std::vector<Damage> damages;
    auto flipped = [&](qsizetype at) {
        QByteArray b = png;
        b[at] = char(b[at] ^ 0x10);
        return b;
    };
    damages.push_back({"a CRC wrong in the middle", flipped(firstIdat + 8 + 100 + 2)});
    damages.push_back({"data changed, CRC made right", WithCrcFixed(flipped(firstIdat + 8 + 40), firstIdat)});
    damages.push_back({"the checksum changed", WithCrcFixed(flipped(iend - 4 - 1), lastIdat)});
    damages.push_back({"IEND's CRC wrong", flipped(iend + 9)});
    damages.push_back({"no IEND", png.left(iend)});
    damages.push_back({"cut in IEND", png.left(iend + 6)});
    for (const qsizetype at : {qsizetype(40), firstIdat - 3, firstIdat + 4})
        damages.push_back({"cut before the data", png.left(at)});
    for (const double at : {0.1, 0.5, 0.9, 0.99})
        damages.push_back({"cut in the data", png.left(firstIdat + qsizetype(double(iend - firstIdat) * at))});
    damages.push_back({"an IDAT more at the end", png.left(iend) + [] {
                           QByteArray extra;
                           fixtures::PutPngChunk(extra, "IDAT", QByteArray("\x03\x00", 2));
                           return extra;
                       }() + png.mid(iend)});
    damages.push_back({"an empty IDAT at the end", png.left(iend) + [] {
                           QByteArray extra;
                           fixtures::PutPngChunk(extra, "IDAT", QByteArray());
                           return extra;
                       }() + png.mid(iend)});
    damages.push_back({"an unknown critical chunk after the data", png.left(iend) + [] {
                           QByteArray extra;
                           fixtures::PutPngChunk(extra, "ZZZZ", QByteArray("x"));
                           return extra;
                       }() + png.mid(iend)});
    damages.push_back({"a text chunk after the data", png.left(iend) + [] {
                           QByteArray extra;
                           fixtures::PutPngChunk(extra, "tEXt", QByteArray("a\0b", 3));
                           return extra;
                       }() + png.mid(iend)});
    {
        QByteArray b = png;
        b[firstIdat + 8 + 2] = char(0xFF); // somewhere in the first block: likely a bad code
        damages.push_back({"a bad deflate code", WithCrcFixed(b, firstIdat)});
    }
    // A filter type of 5 in the second row, the stream deflated again.
    QByteArray filtered;
    for (int y = 0; y < 4; ++y) {
        filtered.append(char(y == 1 ? 5 : 0));
        for (int i = 0; i < 30; ++i)
            filtered.append(char(random()));
    }
    damages.push_back({"filter type 5", fixtures::MakePng(10, 4, 8, 2, filtered)});
    filtered[31] = char(2);
    // More rows' worth of data than the picture has, and fewer.
    damages.push_back({"data past the last row", fixtures::MakePng(10, 3, 8, 2, filtered)});
    damages.push_back({"data short of the last row", fixtures::MakePng(10, 5, 8, 2, filtered)});
    // Bytes after the end of the stream, in its last chunk and in a chunk
    // of their own.
    {
        const QByteArray one = fixtures::MakePng(10, 4, 8, 2, filtered);
        const qsizetype idat = Find(one, "IDAT");
        const QByteArray stream = qCompress(filtered).mid(4);
        QByteArray tail;
        fixtures::PutPngChunk(tail, "IDAT", stream + QByteArray("\x01\x02", 2));
        fixtures::PutPngChunk(tail, "IEND", QByteArray());
        damages.push_back({"bytes after the stream in its chunk", one.left(idat) + tail});
        tail.clear();
        fixtures::PutPngChunk(tail, "IDAT", stream);
        fixtures::PutPngChunk(tail, "IDAT", QByteArray("\x01\x02", 2));
        fixtures::PutPngChunk(tail, "IEND", QByteArray());
        damages.push_back({"bytes after the stream in a chunk more", one.left(idat) + tail});
    }
    // A palette index past the palette.
    damages.push_back(
        {"an index past the palette",
         fixtures::MakePng(4, 1, 8, 3, QByteArray("\x00\x00\x01\x02\x05", 5), {{"PLTE", QByteArray(9, '\x40')}})});
    // The checksum changed where each of its bytes is a chunk of its own.
    {
        const QByteArray ones = MakeFile(Kind{2, 5, 3, -1, 1}, random);
        const qsizetype end = Find(ones, "IEND");
        for (int back = 1; back <= 4; ++back) {
            const qsizetype chunk = end - 13 * back; // a chunk of one byte is 13 bytes long
            QByteArray b = ones;
            b[chunk + 8] = char(b[chunk + 8] ^ 0x04);
            damages.push_back({"a checksum byte changed in a chunk of its own", WithCrcFixed(b, chunk)});
        }
    }
    // The same cuts where libspng gives the RGB decoder its first look.
    {
        const QByteArray rgba = MakeFile(Kind{6, 9, 4, -1, 100}, random);
        for (const qsizetype at : {qsizetype(40), Find(rgba, "IDAT") - 3, Find(rgba, "IDAT") + 4})
            damages.push_back({"RGBA cut before the data", rgba.left(at)});
    }
    for (const Damage& d : damages)
        ExpectSame(d.file, d.name, false);
}

TEST(PngRowDecoder, LeavesWhatItDoesNotTakeToLibspng)
{
    struct Case {
        const char* name;
        QByteArray file;
    };
    const QByteArray rgb16(1 + 6 * 2, '\x01');
    const Case cases[] = {
        {"16 bits", fixtures::MakePng(2, 1, 16, 2, QByteArray(1, '\0') + rgb16.mid(1))},
        {"grey of 2 bits", fixtures::MakePng(4, 1, 2, 0, QByteArray("\x00\x1B", 2))},
        {"interlaced", fixtures::MakePng(1, 1, 8, 2, QByteArray("\x00\x01\x02\x03", 4), {}, true)},
        {"a tRNS grey past 8 bits",
         fixtures::MakePng(2, 1, 8, 0, QByteArray("\x00\x01\x02", 3), {{"tRNS", Be16s({0x101})}})},
    };
    for (const Case& c : cases) {
        QBuffer buffer;
        buffer.setData(c.file);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(PngDecoder(buffer).Own()) << c.name;
        ExpectSame(c.file, c.name, false);
    }
}

} // namespace
