// SPDX-License-Identifier: MIT
// The loader's own readers of picture headers and file structure, on byte
// arrays: what size each format declares, and whether a file reaches the end
// its format declares.
#include "loader/internal/completeness.h"
#include "loader/internal/pictureheaders.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <functional>
#include <optional>

using tk::load::ByteSource;
using tk::load::Kind;
using tk::load::Sides;

namespace {

// Takes the bytes by value because QBuffer wants a pointer to a non-const array and doesn't copy
// it; the parameter lives as long as the buffer does.
std::optional<Sides> Declared(Kind kind, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    return tk::load::DeclaredSides(kind, buf);
}

tk::load::Ending EndingOf(Kind kind, QByteArray bytes)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    // Only the ending is kept from the result, since that is what the table below compares.
    return tk::load::CheckStructure(kind, buf).ending;
}

// One flat colour is enough where only the header or the file structure counts, and it keeps the
// encoded file small.
QByteArray Encoded(int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    return fixtures::Encode(img, format);
}

} // namespace

// One row of the table. `bytes` is a function so that the file is built when its test runs, not
// while the table is initialised before main.
struct HeaderCase {
    const char* label;
    Kind kind;
    std::function<QByteArray()> bytes;
    std::optional<Sides> sides; // nothing: the header is not there
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HeaderCase. Failures then show the label instead of a dump of the object.
void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << c.label;
}

// Shares its name with the loader's function, which is why that one is called with its full
// namespace in the helper above.
class DeclaredSides : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DeclaredSides, AreReadFromTheHeader)
{
    const HeaderCase& c = GetParam();
    const std::optional<Sides> got = Declared(c.kind, c.bytes());
    // ASSERT, so that the test stops here on a mismatch; otherwise the dereference of `c.sides`
    // below could reach an empty optional.
    ASSERT_EQ(got.has_value(), c.sides.has_value());
    if (got) {
        EXPECT_EQ(*got, *c.sides) << got->width << " x " << got->height;
    }
}

// Cuts are placed to end inside a field. PngCutInIhdr keeps 18 bytes: 8 of signature, 4 of chunk
// length and 4 of chunk type, which leaves only 2 of the 4 bytes of the width.
const std::vector<HeaderCase> kHeaderCases = {
    {"Png", Kind::Png, [] { return fixtures::PngHeaderOnly(300, 200); }, Sides{300, 200}},
    // Sides past the int range stay as declared, not negative.
    {"PngHugeWidth", Kind::Png, [] { return fixtures::PngHeaderOnly(0x80000001u, 1); }, Sides{0x80000001ll, 1}},
    {"PngCutInIhdr", Kind::Png, [] { return fixtures::PngHeaderOnly(300, 200).left(18); }, std::nullopt},
    {"PngWrongSignature", Kind::Png,
     [] { return QByteArray("\x89PNX\r\n\x1A\n").append(fixtures::PngHeaderOnly(1, 1).mid(8)); }, std::nullopt},
    {"PngFirstChunkNotIhdr", Kind::Png,
     [] {
         QByteArray b("\x89PNG\r\n\x1A\n", 8);
         // 13 bytes is also the length of IHDR's data, so only the chunk type tells the reader
         // that this is not the header.
         fixtures::PutPngChunk(b, "tEXt", QByteArray(13, 'a'));
         return b;
     },
     std::nullopt},

    {"Bmp", Kind::Bmp, [] { return fixtures::BmpHeaderOnly(640, 480); }, Sides{640, 480}},
    {"BmpTopDown", Kind::Bmp, [] { return fixtures::BmpHeaderOnly(10, -40000); }, Sides{10, 40000}},
    {"BmpNegativeWidth", Kind::Bmp, [] { return fixtures::BmpHeaderOnly(-5, 5); }, std::nullopt},
    {"BmpOs2Core", Kind::Bmp,
     [] {
         // The file header takes 14 bytes and the core header 12, so the pixels would start at 26,
         // which is both the file size and the data offset written here.
         QByteArray b("BM", 2);
         fixtures::PutLE32(b, 26);
         fixtures::PutLE32(b, 0);
         fixtures::PutLE32(b, 26);
         fixtures::PutLE32(b, 12);
         // The core header holds its sides as 16-bit numbers, where the longer headers use 32
         // bits. Reading 32 bits here would mix the height into the width.
         fixtures::PutLE16(b, 70);
         fixtures::PutLE16(b, 50);
         fixtures::PutLE16(b, 1);
         fixtures::PutLE16(b, 24);
         return b;
     },
     Sides{70, 50}},
    {"BmpInfoTooShort", Kind::Bmp, [] { return fixtures::BmpHeaderOnly(4, 4).replace(14, 1, "\x20", 1); },
     std::nullopt},
    {"BmpCut", Kind::Bmp, [] { return fixtures::BmpHeaderOnly(4, 4).left(30); }, std::nullopt},

    // Qt allocates the screen, whatever the frame.
    {"GifScreen", Kind::Gif, [] { return fixtures::GifFrameHeaderOnly(9000, 8000, 10, 10); }, Sides{9000, 8000}},
    {"GifZeroScreenTakesFrame", Kind::Gif, [] { return fixtures::GifFrameHeaderOnly(0, 0, 30, 20); },
     Sides{30, 20}},
    {"GifZeroScreenAfterExtension", Kind::Gif,
     [] {
         // A screen of 0 x 0 gives no size, so the reader has to pass over the extension and take
         // 12 x 7 from the frame's own descriptor.
         fixtures::GifFrame f = fixtures::FlatGifFrame(12, 7, 0);
         QByteArray b = fixtures::MakeGif(0, 0, {qRgb(0, 0, 0)}, {f}); // has a graphic control extension
         return b;
     },
     Sides{12, 7}},
    {"NotGif", Kind::Gif, [] { return QByteArray("GIX89a\0\0\0\0\0\0\0", 13); }, std::nullopt},

    {"IcoDib", Kind::Ico, [] { return fixtures::IconFile(1, fixtures::IconDib(48, 40)); }, Sides{48, 40}},
    {"CurDibTopDown", Kind::Ico, [] { return fixtures::IconFile(2, fixtures::IconDib(20, -30)); }, Sides{20, 30}},
    {"IcoPng", Kind::Ico, [] { return fixtures::IconFile(1, fixtures::PngHeaderOnly(700, 500)); },
     Sides{700, 500}},
    {"IcoWrongType", Kind::Ico,
     [] { return fixtures::IconFile(1, fixtures::IconDib(8, 8)).replace(2, 1, "\x03", 1); }, std::nullopt},
    {"IcoOffsetPastEnd", Kind::Ico, [] { return fixtures::IconFile(1, fixtures::IconDib(8, 8)).left(30); },
     std::nullopt},

    {"TiffLittle", Kind::Tiff, [] { return fixtures::TiffHeaderOnly(100000, 3); }, Sides{100000, 3}},
    {"TiffBigShort", Kind::Tiff,
     [] {
         // "MM" marks big-endian numbers. The length is given because the zero byte would
         // otherwise end the string.
         QByteArray b("MM\0\x2A", 4);
         // The directory starts at offset 8, right behind this header, and holds two entries.
         fixtures::PutBE32(b, 8);
         fixtures::PutBE16(b, 2);
         // Tags 256 and 257 are the picture's width and length.
         for (const auto& [tag, v] : {std::pair{256, 321}, std::pair{257, 123}}) {
             fixtures::PutBE16(b, std::uint16_t(tag));
             fixtures::PutBE16(b, 3); // SHORT
             fixtures::PutBE32(b, 1);
             // A SHORT fills the first two bytes of the four-byte value field, and the zero after
             // it is padding. Read as one 32-bit number, 321 would come out as 321 x 65536 =
             // 21037056.
             fixtures::PutBE16(b, std::uint16_t(v));
             fixtures::PutBE16(b, 0);
         }
         // An offset of 0 says that no further directory follows.
         fixtures::PutBE32(b, 0);
         return b;
     },
     Sides{321, 123}},
    {"TiffWithoutLength", Kind::Tiff, [] { return fixtures::TiffHeaderOnly(5, 5).left(8 + 2 + 12); },
     std::nullopt},

    {"WebpCanvas", Kind::WebP, [] { return fixtures::WebpCanvas(16000, 9000); }, Sides{16000, 9000}},
    {"WebpLossless", Kind::WebP,
     [] { return fixtures::Encode(QImage(33, 17, QImage::Format_RGB32), "webp", 100); }, Sides{33, 17}},
    {"WebpLossy", Kind::WebP, [] { return fixtures::Encode(QImage(40, 24, QImage::Format_RGB32), "webp", 50); },
     Sides{40, 24}},

    {"PpmWithComments", Kind::Pnm, [] { return QByteArray("P6 # made by hand\n# another\n 12\t# w\n34\n255\n"); },
     Sides{12, 34}},
    {"PbmHuge", Kind::Pnm, [] { return fixtures::PnmHeaderOnly("P4", 5000000000ull, 2); }, Sides{5000000000ll, 2}},
    {"PnmNoHeight", Kind::Pnm, [] { return QByteArray("P5\n12 "); }, std::nullopt},
    {"PnmWrongMagic", Kind::Pnm, [] { return QByteArray("P7\n12 34\n"); }, std::nullopt},
    // Saturates far past any side instead of wrapping around.
    {"PnmSaturates", Kind::Pnm, [] { return QByteArray("P5 99999999999999999999999 1 255\n"); },
     Sides{std::int64_t(1) << 40, 1}},

    {"Xpm", Kind::Xpm, [] { return fixtures::XpmHeaderOnly(40000, 2); }, Sides{40000, 2}},
    {"XpmWithoutBrace", Kind::Xpm, [] { return QByteArray("/* XPM */\n\"4 4 1 1\""); }, std::nullopt},

    {"Xbm", Kind::Xbm, [] { return fixtures::XbmHeaderOnly(32767, 2048); }, Sides{32767, 2048}},
    {"XbmExtraSpaces", Kind::Xbm, [] { return QByteArray("#define  a_height\t7\n  #define a_width 9\n"); },
     Sides{9, 7}},
    {"XbmWithoutHeight", Kind::Xbm, [] { return QByteArray("#define a_width 9\n"); }, std::nullopt},

    {"Jpeg", Kind::Jpeg, [] { return Encoded(40, 8, "jpeg"); }, Sides{40, 8}},
    {"JpegAfterExif", Kind::Jpeg, [] { return fixtures::WithExifOrientation(Encoded(40, 8, "jpeg"), 6); },
     Sides{40, 8}},
    {"JpegJunkBeforeFrame", Kind::Jpeg,
     [] { return QByteArray("\xFF\xD8\x00\x00\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08", 13); }, std::nullopt},
};

// The labels become test names, so each must be unique within the table and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(PictureHeaders, DeclaredSides, ::testing::ValuesIn(kHeaderCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- completeness ------------------------------------------------------------

using tk::load::Ending;

// Like HeaderCase, but for the end of the file: the bytes are again built only when the test runs,
// and `ending` is the verdict expected of the structure check.
struct EndCase {
    const char* label;
    Kind kind;
    std::function<QByteArray()> bytes;
    Ending ending;
};
void PrintTo(const EndCase& c, std::ostream* os)
{
    *os << c.label;
}

class Structure : public ::testing::TestWithParam<EndCase> {};

TEST_P(Structure, IsFollowedToItsEnd)
{
    // Compared as int so that a mismatch is printed as two plain numbers.
    EXPECT_EQ(int(EndingOf(GetParam().kind, GetParam().bytes())), int(GetParam().ending));
}

// A GIF of one 4 x 4 frame whose LZW data makes `pixels` pixels (8-bit
// codes of literal indices, cleared often enough to stay 8 bits).
QByteArray GifMaking(int pixels)
{
    // 16 pixels, all of index 0, so the whole file holds 16 literal codes for the lines below to
    // replace.
    fixtures::GifFrame f = fixtures::FlatGifFrame(4, 4, 0);
    QByteArray full = fixtures::MakeGif(4, 4, {qRgb(0, 0, 0)}, {f});
    // The data sub-block is: size, clear, 16 codes, end. Drop codes from the
    // end and shrink the block to match.
    const qsizetype block = full.size() - 1 /*trailer*/ - 1 /*terminator*/ - (1 + 16 + 1) - 1;
    // `block` is the index of the sub-block's size byte. Counted from the end, 1 trailer, 1
    // terminator, 18 bytes of codes and the size byte make 21 bytes to drop; the headers before
    // them stay.
    QByteArray out = full.left(block);
    // The size counts the clear and end codes too: 18 for 16 pixels, 15 for 13. It has to match
    // what follows, or the file would fail for its sub-block and not for its missing pixels.
    out.append(char(1 + pixels + 1));
    // 128 is the clear code and 129 the end code. The 16 literals after a clear add at most 15
    // table entries, 130 to 144, well below 256, so each code stays 8 bits wide and fills exactly
    // one byte.
    out.append(char(128));
    out.append(QByteArray(pixels, '\0'));
    out.append(char(129));
    // A sub-block of size 0 ends the frame's data, and 0x3B is the trailer that ends the file.
    out.append(char(0));
    out.append(char(0x3B));
    // With 16 pixels, chopping 6 bytes off this takes the trailer, the terminator, the end code
    // and three literals: the size byte promises 18 bytes and 14 are left.
    return out;
}

// The cases separate a file that stops too soon from one whose bytes make no sense. In
// JpegSegmentPastEnd the segment declares 0x1000 = 4096 bytes and the file stops right after that
// length. PngLeftToLibspng loses its last 12 bytes and still counts as complete, because this
// check leaves PNGs alone.
const std::vector<EndCase> kEndCases = {
    {"Jpeg", Kind::Jpeg, [] { return Encoded(16, 16, "jpeg"); }, Ending::Complete},
    {"JpegWithoutEoi", Kind::Jpeg, [] { return Encoded(16, 16, "jpeg").chopped(2); }, Ending::LacksEndMarker},
    {"JpegOnlySoi", Kind::Jpeg, [] { return QByteArray("\xFF\xD8", 2); }, Ending::EndsEarly},
    {"JpegSegmentPastEnd", Kind::Jpeg, [] { return QByteArray("\xFF\xD8\xFF\xE0\x10\x00", 6); },
     Ending::EndsEarly},
    // Zeros where a marker should be: a decoder skips them with a warning.
    {"JpegJunkBetweenSegments", Kind::Jpeg,
     [] { return QByteArray("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\x00\x00\x00", 11); }, Ending::Corrupt},
    // Scan data of an 8 x 8 frame far longer than any coding of it needs.
    {"JpegScanFarPastItsFrame", Kind::Jpeg,
     [] {
         // A baseline frame of 8 x 8 with one component. Its segment length is 11: 8 fixed bytes
         // and 3 for the component.
         QByteArray b("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 15);
         b.append("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
         // 0x55 is never mistaken for the start of a marker, so these 200 KiB are all scan data,
         // for a frame of just 64 samples. The end marker is in place, so only the amount of data
         // is wrong.
         return b.append(QByteArray(200 * 1024, '\x55')).append("\xFF\xD9", 2);
     },
     Ending::Corrupt},
    // The first of three scans, then the end marker: two colours are missing.
    {"JpegEndsAfterFirstScan", Kind::Jpeg,
     [] {
         QByteArray b("\xFF\xD8", 2);
         // This frame declares three components, with the ids 1, 2 and 3.
         b.append("\xFF\xC0\x00\x11\x08\x00\x08\x00\x08\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 19);
         // The scan names component 1 alone, so components 2 and 3 still need scans of their own.
         b.append("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
         b.append("\x12\x34", 2);
         // A proper end marker: looking for it alone would call this file complete, so the check
         // must also keep track of which components have been scanned.
         b.append("\xFF\xD9", 2);
         return b;
     },
     Ending::EndsEarly},
    {"Gif", Kind::Gif, [] { return fixtures::GifFrameHeaderOnly(4, 4, 0, 0); }, Ending::Complete},
    {"GifWhole", Kind::Gif, [] { return GifMaking(16); }, Ending::Complete},
    {"GifWithoutTrailer", Kind::Gif, [] { return GifMaking(16).chopped(1); }, Ending::Complete},
    {"GifJunkAfterFrame", Kind::Gif, [] { return GifMaking(16).chopped(1).append('x'); }, Ending::Complete},
    {"GifCutInSubBlock", Kind::Gif, [] { return GifMaking(16).chopped(6); }, Ending::EndsEarly},
    // Whole sub-blocks, but the codes end three pixels early.
    {"GifLzwShortOfPixels", Kind::Gif, [] { return GifMaking(13); }, Ending::EndsEarly},
    {"Bmp", Kind::Bmp, [] { return Encoded(5, 3, "bmp"); }, Ending::Complete},
    {"BmpShortOfPixels", Kind::Bmp, [] { return Encoded(5, 3, "bmp").chopped(1); }, Ending::EndsEarly},
    // 2^31 rows of 4 bytes: the product is not formed.
    {"BmpRowsTimesHeightHuge", Kind::Bmp, [] { return fixtures::BmpHeaderOnly(1, 0x7FFFFFFF); },
     Ending::EndsEarly},
    {"Xbm", Kind::Xbm, [] { return fixtures::XbmHeaderOnly(8, 1); }, Ending::Complete},
    {"XbmUnclosedButWhole", Kind::Xbm,
     [] { return QByteArray("#define a_width 8\n#define a_height 1\nstatic char a_bits[] = { 0x00,"); },
     Ending::Complete},
    {"XbmShortOfValues", Kind::Xbm,
     [] {
         // 16 pixels take 2 bytes a row, so 2 rows need 4 values, and only 3 are there. The
         // closing brace doesn't make up for the missing one.
         return QByteArray(
             "#define a_width 16\n#define a_height 2\nstatic char a_bits[] = { 0x00, 0xff, 0x0f };\n");
     },
     Ending::EndsEarly},
    {"XbmX10Words", Kind::Xbm,
     [] {
         // The array is of short, so each value holds 16 pixels and 2 values fill both rows. In a
         // char array the same picture would need 4.
         return QByteArray(
             "#define a_width 16\n#define a_height 2\nstatic short a_bits[] = { 0x0000, 0xffff };\n");
     },
     Ending::Complete},
    {"PngLeftToLibspng", Kind::Png, [] { return fixtures::PngHeaderOnly(2, 2).chopped(12); }, Ending::Complete},
};

// The same naming as for the header cases: labels must be unique within this table, but may repeat
// those of the other one, as the two suites have different fixtures.
INSTANTIATE_TEST_SUITE_P(PictureHeaders, Structure, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.label); });

// --- the byte reader ---------------------------------------------------------

TEST(ByteSource, ReadsNumbersSkipsAndStopsAtTheEnd)
{
    // Nine bytes, with the length given because of the zero among them. The reads below use them
    // up in order: 4 for the big-endian number, 2 for the little-endian one.
    QByteArray bytes("\x12\x34\x56\x78\xAB\xCD\x00\xFF\x01", 9);
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    ByteSource in(buf);
    EXPECT_EQ(in.BE32(), 0x12345678u);
    EXPECT_EQ(in.LE16(), 0xCDABu);
    // Passes over the 00 and the FF itself, so the reader stands at 6 + 2 = 8.
    EXPECT_TRUE(in.SkipPastFF());
    EXPECT_EQ(in.Offset(), 8);
    // One byte is left, so a skip of two fails. It must not use that byte up, as the next read
    // still expects it.
    EXPECT_FALSE(in.Skip(2));
    EXPECT_EQ(in.Get(), 0x01);
    // The end is told as -1, a value no byte can have, so a real 0xFF is not taken for it.
    EXPECT_EQ(in.Get(), -1);
    EXPECT_FALSE(in.BE16());
}

// A skip past the buffer seeks; a skip past the file fails.
TEST(ByteSource, LongSkipsSeek)
{
    QByteArray bytes(200 * 1024, '\0');
    // The only byte that isn't zero, so reading it shows that a skip landed exactly there and not
    // one byte off.
    bytes[150 * 1024] = '\x42';
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    ByteSource in(buf);
    EXPECT_EQ(in.Get(), 0);
    // One byte has been read already, hence the minus one: 1 + (150 x 1024 - 1) is the offset of
    // the marked byte.
    EXPECT_TRUE(in.Skip(150 * 1024 - 1));
    EXPECT_EQ(in.Get(), 0x42);
    // Past the marked byte 50 x 1024 - 1 = 51199 bytes are left, fewer than the 61440 asked for.
    EXPECT_FALSE(in.Skip(60 * 1024));
    // There is no FF anywhere in the data, so the search has to give up at the end of the file
    // instead of looping.
    EXPECT_FALSE(in.SkipPastFF());
}
