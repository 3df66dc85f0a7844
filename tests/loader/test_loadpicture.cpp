// SPDX-License-Identifier: MIT
#include "loader/loadpicture.h"
#include "toolkit/filename.h"
#include "toolkit/limits.h"

#include "fixtures.h"
#include "support/images.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using tk::LoadPicture;
using tk::PictureLoadError;
using Reason = PictureLoadError::Reason;
using testsupport::ColorAt;
using testsupport::WordAt;

namespace {

// Noise does not compress, so a cut lands inside the pixel data.
QImage Noise(int w, int h)
{
    // The fixed seed makes the picture the same on every run and every call of the same size, so a
    // cut at a given fraction lands on the same byte each time.
    QRandomGenerator rng(7);
    return testsupport::MakeImage(w, h, [&](int, int) { return tk::Color(rng.generate() & 0xFFFFFF); });
}

// Left half `left`, right half `right` (0x00BBGGRR).
QImage Halves(int w, int h, tk::Color left, tk::Color right)
{
    return testsupport::MakeImage(w, h, [=](int x, int) { return x < w / 2 ? left : right; });
}

QByteArray Cut(const QByteArray& bytes, double keep)
{
    // The length is rounded down, so a `keep` below 1 drops at least one byte of a file that is
    // not empty.
    return bytes.left(qsizetype(bytes.size() * keep));
}

QByteArray ProgressiveJpeg(const QImage& img)
{
    // Returns no bytes when the writer fails. GoodFiles then skips its case, while CutFiles treats
    // an empty file as a failure.
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setProgressiveScanWrite(true);
    return w.write(img) ? bytes : QByteArray();
}

::testing::AssertionResult Near(tk::Color actual, tk::Color expected, int tolerance)
{
    // The three channels are compared one by one. Comparing whole words would weigh them
    // differently: one step of blue, in the top byte, would count as 65536 and one step of red as
    // 1.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "0x" << actual << " is not within " << std::dec
                                                 << tolerance << " of 0x" << std::hex << expected;
    }
    return ::testing::AssertionSuccess();
}

std::vector<QRgb> GifPalette()
{
    // Tests use these by index: 0 red, 1 blue, 2 green, 3 white. Reordering them changes the
    // colours the GIF cases expect.
    return {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 255, 255)};
}

QByteArray NoisyGif()
{
    // The index pattern shifts by one every 13 pixels, so rows do not repeat and the compressed
    // data stays long enough for a cut to fall inside it. The values stay in 0 to 2, within the
    // palette.
    fixtures::GifFrame f = fixtures::FlatGifFrame(100, 60, 0);
    for (std::size_t i = 0; i < f.indices.size(); ++i)
        f.indices[i] = std::uint8_t((i * 7 + i / 13) % 3);
    return fixtures::MakeGif(100, 60, GifPalette(), {f});
}

// Writes the file a case needs into `dir` and returns the path to open.
using Maker = std::function<QString(const QTemporaryDir& dir)>;

Maker Bytes(QString name, std::function<QByteArray()> bytes)
{
    // The bytes are made when a test runs the maker, not when the tables are built, so no picture
    // is encoded during static initialisation. `name` and `bytes` are captured by value because
    // the maker outlives this call.
    return [name, bytes](const QTemporaryDir& dir) { return fixtures::WriteFile(dir, name, bytes()); };
}

} // namespace

// --- files that are refused --------------------------------------------

struct BadFile {
    const char* label;
    Maker make;
    Reason reason;
    // NonRoot marks a case that depends on file permissions, which do not hold root back. Under
    // root the test body sends it through ReasonAsNobody instead of loading it directly.
    enum class Needs { Anyone, NonRoot } needs = Needs::Anyone;
};

void PrintTo(const BadFile& c, std::ostream* os)
{
    *os << c.label;
}

class BadFiles : public ::testing::TestWithParam<BadFile> {};

// Root reads every file, so under root a permission case loads in a child
// that has become the unprivileged user "nobody". Its exit status says what
// happened: 10 + the reason, 1 loaded, 2 no message naming the file, 3 no
// switch of user.
int ReasonAsNobody(const QString& path, const QTemporaryDir& dir)
{
    // The temporary directory is open to its owner alone. Search permission for group and others
    // lets the child reach the file, so that what stops it is the mode of the file and not that of
    // the directory.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const pid_t child = fork();
    if (child == 0) {
        // The group is changed first: once the user id has been given up, the process no longer
        // has the right to change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        // The child leaves by _exit on every path below. Returning, or calling exit, would run the
        // parent's clean-up a second time, among it the removal of the temporary directory the
        // parent still uses.
        try {
            LoadPicture(path);
            _exit(1);
        } catch (const PictureLoadError& e) {
            const QString quoted = QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
            // Adding 10 keeps the reasons apart from the codes 1 to 3. The caller compares with 10
            // plus the expected reason, so a child that loaded the file or could not switch user
            // fails the test.
            _exit(e.message().contains(quoted) ? 10 + int(e.reason()) : 2);
        }
    }
    int status = 0;
    // A failed fork, a failed wait or a child killed by a signal gives -1, which no sum of 10 and
    // a reason equals.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST_P(BadFiles, AreRefusedWithReasonAndFileName)
{
    const BadFile& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = c.make(dir);
    // An empty path is how a maker reports that it could not create its file; these cases do not
    // allow for that.
    ASSERT_FALSE(path.isEmpty());
    if (c.needs == BadFile::Needs::NonRoot && geteuid() == 0) {
        EXPECT_EQ(ReasonAsNobody(path, dir), 10 + int(c.reason));
        return;
    }
    try {
        LoadPicture(path);
        FAIL() << "loaded " << path.toStdString();
    } catch (const PictureLoadError& e) {
        EXPECT_EQ(int(e.reason()), int(c.reason)) << e.message().toStdString();
        // The error carries the path as it was passed in, while the message quotes just the file
        // name.
        EXPECT_EQ(e.path(), path);
        const QString quoted = QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
        EXPECT_TRUE(e.message().contains(quoted)) << e.message().toStdString();
        // what() must hold the message in UTF-8, so code that catches a plain std::exception sees
        // the same text.
        EXPECT_EQ(e.message().toStdString(), std::string(e.what()));
    }
}

// The size cases step over one limit at a time. 40000 x 10 is 400,000 pixels but has too long a
// side. 8192 x 8193 has allowed sides and 67,117,056 pixels, 8192 above the 67,108,864 of 8192 x
// 8192. The two header-only files at the limits are refused as Damaged, not TooLarge, which shows
// that the size check let them through.
const std::vector<BadFile> kBadFiles = {
    {"Empty", Bytes("empty.png", [] { return QByteArray(); }), Reason::NotAPicture},
    {"TextNamedPng", Bytes("notes.png", [] { return QByteArray("Buy milk.\nCall Anna.\n"); }),
     Reason::NotAPicture},
    {"UnknownBinary",
     Bytes("blob.dat", [] { return QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10).repeated(20); }),
     Reason::NotAPicture},

    {"PngCutInPixels", Bytes("cut.png", [] { return Cut(fixtures::Encode(Noise(64, 64), "png"), 0.6); }),
     Reason::Damaged},
    // Qt decodes these into a grey-filled picture without reporting failure.
    {"JpegCutInScan", Bytes("cut.jpg", [] { return Cut(fixtures::Encode(Noise(64, 64), "jpeg"), 0.7); }),
     Reason::Damaged},
    {"ProgressiveJpegCut", Bytes("prog.jpg", [] { return Cut(ProgressiveJpeg(Noise(64, 64)), 0.8); }),
     Reason::Damaged},
    // Qt's GIF, BMP and XBM readers return partial pictures for these.
    {"GifCutInPixels", Bytes("cut.gif", [] { return Cut(NoisyGif(), 0.6); }), Reason::Damaged},
    {"BmpCutInPixels", Bytes("cut.bmp", [] { return Cut(fixtures::Encode(Noise(64, 64), "bmp"), 0.6); }),
     Reason::Damaged},
    {"XbmCut",
     Bytes("cut.xbm",
           [] { return Cut(fixtures::Encode(Noise(64, 64).convertToFormat(QImage::Format_Mono), "xbm"), 0.7); }),
     Reason::Damaged},
    {"TiffCut", Bytes("cut.tif", [] { return Cut(fixtures::Encode(Noise(64, 64), "tiff"), 0.6); }),
     Reason::Damaged},
    {"WebpCut", Bytes("cut.webp", [] { return Cut(fixtures::Encode(Noise(64, 64), "webp"), 0.6); }),
     Reason::Damaged},

    {"Missing", [](const QTemporaryDir& dir) { return dir.filePath("absent.png"); }, Reason::Unreadable},
    {"Directory",
     [](const QTemporaryDir& dir) {
         // The directory carries a picture's suffix, so the refusal has to come from what the path
         // is and not from its name.
         QDir(dir.path()).mkdir("folder.png");
         return dir.filePath("folder.png");
     },
     Reason::Unreadable},
    {"NoReadPermission",
     [](const QTemporaryDir& dir) {
         const QString p = fixtures::WriteFile(dir, "locked.png", fixtures::Encode(Noise(4, 4), "png"));
         // Leaves the owner write permission alone, so opening the file for reading fails although
         // it exists and holds a whole PNG.
         QFile::setPermissions(p, QFileDevice::WriteOwner);
         return p;
     },
     Reason::Unreadable, BadFile::Needs::NonRoot},
    // An endless device must not be read.
    {"Device", [](const QTemporaryDir&) { return QStringLiteral("/dev/zero"); }, Reason::Unreadable},

    {"Icns", Bytes("icon.icns", [] { return fixtures::IcnsHeader(); }), Reason::Unsupported},
    {"IcnsNamedPng", Bytes("icon.png", [] { return fixtures::IcnsHeader(); }), Reason::Unsupported},
    {"Wbmp", Bytes("mono.wbmp", [] { return fixtures::Encode(Halves(8, 8, 0, tk::kWhite), "wbmp"); }),
     Reason::Unsupported},

    {"Bmp20000x20000", Bytes("huge.bmp", [] { return fixtures::BmpHeaderOnly(20000, 20000); }), Reason::TooLarge},
    {"Png20000x20000", Bytes("huge.png", [] { return fixtures::PngHeaderOnly(20000, 20000); }), Reason::TooLarge},
    {"Png40000x10", Bytes("wide.png", [] { return fixtures::PngHeaderOnly(40000, 10); }), Reason::TooLarge},
    {"Bmp40000x10", Bytes("wide.bmp", [] { return fixtures::BmpHeaderOnly(40000, 10); }), Reason::TooLarge},
    {"Bmp10x40000TopDown", Bytes("tall.bmp", [] { return fixtures::BmpHeaderOnly(10, -40000); }),
     Reason::TooLarge},
    {"Png32768x1", Bytes("side.png", [] { return fixtures::PngHeaderOnly(32768, 1); }), Reason::TooLarge},
    {"Png8192x8193", Bytes("count.png", [] { return fixtures::PngHeaderOnly(8192, 8193); }), Reason::TooLarge},
    {"PngWidthOver2To31", Bytes("neg.png", [] { return fixtures::PngHeaderOnly(0x80000001u, 1); }),
     Reason::TooLarge},
    // At the limits the size passes; these fail only for their missing pixels.
    {"Png32767x1HeaderOnly", Bytes("edge.png", [] { return fixtures::PngHeaderOnly(32767, 1); }), Reason::Damaged},
    {"Png8192x8192HeaderOnly", Bytes("full.png", [] { return fixtures::PngHeaderOnly(8192, 8192); }),
     Reason::Damaged},
};

INSTANTIATE_TEST_SUITE_P(LoadPicture, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// --- files that open ---------------------------------------------------

struct GoodFile {
    const char* label;
    QString name;
    // Gives no bytes where Qt has no writer for the format; the test is then skipped rather than
    // failed.
    std::function<QByteArray()> bytes;
    int width, height;
    tk::Color left, right; // colours of the left and right halves
    // The largest difference allowed in each channel: 0 where the format keeps colours exactly, 8
    // or 12 for the lossy ones.
    int tolerance;
};

void PrintTo(const GoodFile& c, std::ostream* os)
{
    *os << c.label;
}

class GoodFiles : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodFiles, OpenWithTheirSizeAndColours)
{
    const GoodFile& c = GetParam();
    QTemporaryDir dir;
    const QByteArray bytes = c.bytes();
    // Writers such as the TIFF and WebP ones are plugins that an installation may lack, and
    // without one there is no file to load.
    if (bytes.isEmpty())
        GTEST_SKIP() << "Qt cannot write " << c.label << " here";
    const QString path = fixtures::WriteFile(dir, c.name, bytes);

    const tk::StdPicture pic = LoadPicture(path);
    ASSERT_EQ(pic.Width(), c.width);
    ASSERT_EQ(pic.Height(), c.height);
    ASSERT_EQ(pic.image().format(), QImage::Format_RGB32);
    // The samples lie in the middle of each half, at a quarter and three quarters of the width.
    // Lossy formats blend colours near the seam, so a sample there would be off by more than the
    // tolerance.
    const int y = c.height / 2;
    EXPECT_TRUE(Near(ColorAt(pic.image(), c.width / 4, y), c.left, c.tolerance));
    EXPECT_TRUE(Near(ColorAt(pic.image(), c.width * 3 / 4, y), c.right, c.tolerance));
    // The last pixel's top byte must be set too. ColorAt compares colours without it, so this is a
    // separate check.
    EXPECT_EQ(WordAt(pic.image(), c.width - 1, c.height - 1) & tk::kOpaque, tk::kOpaque);
}

// Colours are 0x00BBGGRR, so red is the low byte: 0x0000FF is red, 0xFF0000 blue, and 0x00FFFF red
// with green, yellow.
constexpr tk::Color kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF, kGrey = 0x606060;

QByteArray Save(const QImage& img, const char* format, int quality = -1)
{
    return fixtures::Encode(img, format, quality);
}

const std::vector<GoodFile> kGoodFiles = {
    {"Bmp", "a.bmp", [] { return Save(Halves(24, 12, kRed, kBlue), "bmp"); }, 24, 12, kRed, kBlue, 0},
    {"Png", "a.png", [] { return Save(Halves(24, 12, kRed, kYellow), "png"); }, 24, 12, kRed, kYellow, 0},
    {"Jpeg", "a.jpg", [] { return Save(Halves(32, 16, kRed, kBlue), "jpeg", 95); }, 32, 16, kRed, kBlue, 8},
    {"ProgressiveJpeg", "p.jpg", [] { return ProgressiveJpeg(Halves(32, 16, kYellow, kBlue)); }, 32, 16, kYellow,
     kBlue, 12},
    {"Gif", "a.gif",
     [] {
         fixtures::GifFrame f = fixtures::FlatGifFrame(20, 10, 0);
         // The frame starts out as all index 0, red. Columns 10 to 19 of the 20 are set to index
         // 1, blue, which gives the same halves as the other cases.
         for (int y = 0; y < 10; ++y)
             for (int x = 10; x < 20; ++x)
                 f.indices[std::size_t(y * 20 + x)] = 1;
         return fixtures::MakeGif(20, 10, GifPalette(), {f});
     },
     20, 10, kRed, kBlue, 0},
    {"Ppm", "a.ppm", [] { return Save(Halves(24, 12, kRed, kBlue), "ppm"); }, 24, 12, kRed, kBlue, 0},
    {"PlainPpm", "plain.ppm",
     [] { return QByteArray("P3\n4 2\n255\n255 0 0 255 0 0 0 0 255 0 0 255\n255 0 0 255 0 0 0 0 255 0 0 255\n"); },
     4, 2, kRed, kBlue, 0},
    {"Pgm", "a.pgm",
     [] { return Save(Halves(24, 12, kGrey, tk::kWhite).convertToFormat(QImage::Format_Grayscale8), "pgm"); }, 24,
     12, kGrey, tk::kWhite, 0},
    {"Pbm", "a.pbm",
     [] { return Save(Halves(24, 12, tk::kBlack, tk::kWhite).convertToFormat(QImage::Format_Mono), "pbm"); }, 24,
     12, tk::kBlack, tk::kWhite, 0},
    {"Xbm", "a.xbm",
     [] { return Save(Halves(24, 12, tk::kBlack, tk::kWhite).convertToFormat(QImage::Format_Mono), "xbm"); }, 24,
     12, tk::kBlack, tk::kWhite, 0},
    {"Xpm", "a.xpm", [] { return Save(Halves(24, 12, kRed, kBlue), "xpm"); }, 24, 12, kRed, kBlue, 0},
    {"Tiff", "a.tif", [] { return Save(Halves(24, 12, kRed, kBlue), "tiff"); }, 24, 12, kRed, kBlue, 0},
    {"WebpLossy", "a.webp", [] { return Save(Halves(32, 16, kRed, kBlue), "webp", 90); }, 32, 16, kRed, kBlue, 12},
    {"WebpLossless", "b.webp", [] { return Save(Halves(32, 16, kRed, kBlue), "webp", 100); }, 32, 16, kRed, kBlue,
     0},
    {"Ico", "a.ico", [] { return Save(Halves(16, 16, kRed, kBlue), "ico"); }, 16, 16, kRed, kBlue, 0},
    {"Cur", "a.cur", [] { return Save(Halves(16, 16, kRed, kBlue), "cur"); }, 16, 16, kRed, kBlue, 0},
    // The contents decide, not the name.
    {"BmpNamedPng", "really-a-bmp.png", [] { return Save(Halves(24, 12, kRed, kBlue), "bmp"); }, 24, 12, kRed,
     kBlue, 0},
    {"JpegWithoutSuffix", "photo", [] { return Save(Halves(32, 16, kRed, kBlue), "jpeg", 95); }, 32, 16, kRed,
     kBlue, 8},
    {"NonAsciiName", QStringLiteral("Bild \u00E4\u00F6 \u201Cx\u201D.png"),
     [] { return Save(Halves(24, 12, kRed, kBlue), "png"); }, 24, 12, kRed, kBlue, 0},
    // A side exactly at the limit opens.
    {"Png32767x1", "line.png", [] { return Save(Halves(32767, 1, kRed, kBlue), "png"); }, 32767, 1, kRed, kBlue,
     0},
};

INSTANTIATE_TEST_SUITE_P(LoadPicture, GoodFiles, ::testing::ValuesIn(kGoodFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// --- alpha over white --------------------------------------------------

struct AlphaFile {
    const char* label;
    const char* format;
    // The source is converted to this before it is written. RGBA64 makes Qt write a PNG of 16 bits
    // a channel, which takes another path through a decoder than 8 bits do.
    QImage::Format sourceFormat;
    // -1 leaves the choice to the writer. WebP needs 100, which Qt writes as lossless; below that
    // the exact comparisons of the test would not hold.
    int quality;
};

void PrintTo(const AlphaFile& c, std::ostream* os)
{
    *os << c.label;
}

class AlphaFiles : public ::testing::TestWithParam<AlphaFile> {};

TEST_P(AlphaFiles, AreCompositedOverWhite)
{
    const AlphaFile& c = GetParam();
    // Row 0: transparent black, transparent red, half black, half red,
    // opaque 0xFEFFFF, opaque white, opaque black.
    QImage src(7, 1, QImage::Format_ARGB32);
    // Transparent red must come out as white, so the colour under alpha 0 must not leak through.
    // The pixel with blue 254 is nearly white and must not be rounded to it.
    const QRgb row[7] = {qRgba(0, 0, 0, 0),     qRgba(255, 0, 0, 0),       qRgba(0, 0, 0, 128),
                         qRgba(255, 0, 0, 128), qRgba(255, 255, 254, 255), qRgba(255, 255, 255, 255),
                         qRgba(0, 0, 0, 255)};
    for (int x = 0; x < 7; ++x)
        src.setPixel(x, 0, row[x]);
    QTemporaryDir dir;
    const QString path =
        fixtures::WriteFile(dir, QStringLiteral("alpha.%1").arg(c.format),
                            fixtures::Encode(src.convertToFormat(c.sourceFormat), c.format, c.quality));

    const QImage img = LoadPicture(path).image();
    ASSERT_EQ(img.size(), QSize(7, 1));
    EXPECT_EQ(WordAt(img, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(WordAt(img, 1, 0), 0xFFFFFFFFu);
    // Alpha 128 leaves 127 / 255 of the white ground: 255 * 127 / 255 = 127, or 0x7F. With red on
    // top that channel gets 128 + 127 = 255 and the others stay 127, giving 0x7F7FFF. The
    // tolerance of 1 allows for either way of rounding.
    EXPECT_TRUE(Near(ColorAt(img, 2, 0), 0x7F7F7F, 1));
    EXPECT_TRUE(Near(ColorAt(img, 3, 0), 0x7F7FFF, 1)); // red over white, 0x00BBGGRR
    EXPECT_EQ(ColorAt(img, 4, 0), tk::Color(0xFEFFFF));
    EXPECT_EQ(ColorAt(img, 5, 0), tk::kWhite);
    EXPECT_EQ(ColorAt(img, 6, 0), tk::kBlack);
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(WordAt(img, x, 0) & tk::kOpaque, tk::kOpaque) << x;
}

INSTANTIATE_TEST_SUITE_P(LoadPicture, AlphaFiles,
                         ::testing::Values(AlphaFile{"Png", "png", QImage::Format_ARGB32, -1},
                                           AlphaFile{"Png16Bit", "png", QImage::Format_RGBA64, -1},
                                           AlphaFile{"Tiff", "tiff", QImage::Format_ARGB32, -1},
                                           AlphaFile{"WebpLossless", "webp", QImage::Format_ARGB32, 100},
                                           AlphaFile{"Ico", "ico", QImage::Format_ARGB32, -1}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(LoadPicture, GifTransparentIndexBecomesWhite)
{
    fixtures::GifFrame f = fixtures::FlatGifFrame(6, 4, 0);
    // One pixel takes the transparent index. Without transparency it would show as the palette's
    // green, and its neighbour, still index 0, shows that the rest of the frame is unaffected.
    f.indices[0] = 2;
    f.transparentIndex = 2; // green, but never shown
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, "t.gif", fixtures::MakeGif(6, 4, GifPalette(), {f}));

    const QImage img = LoadPicture(path).image();
    EXPECT_EQ(WordAt(img, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(ColorAt(img, 1, 0), kRed);
}

// --- animation and orientation -----------------------------------------

TEST(LoadPicture, AnimatedGifGivesItsFirstFrame)
{
    const fixtures::GifFrame red = fixtures::FlatGifFrame(20, 10, 0);
    const fixtures::GifFrame blue = fixtures::FlatGifFrame(20, 10, 1);
    QTemporaryDir dir;
    const QString path =
        fixtures::WriteFile(dir, "anim.gif", fixtures::MakeGif(20, 10, GifPalette(), {red, blue}));
    {
        // The reader lives in its own block, so it has let go of the file before LoadPicture opens
        // it.
        QImageReader reader(path);
        ASSERT_EQ(reader.imageCount(), 2); // the fixture really is animated
    }

    const QImage img = LoadPicture(path).image();
    ASSERT_EQ(img.size(), QSize(20, 10));
    EXPECT_EQ(ColorAt(img, 0, 0), kRed);
    // The second frame is blue over the full area, so either corner would show it if the frames
    // were mixed or the last one taken.
    EXPECT_EQ(ColorAt(img, 19, 9), kRed);
}

struct Orientation {
    std::uint16_t tag;
    // The size after turning: the quarter turns, tags 6 and 8, swap 32 x 16 into 16 x 32.
    QSize size;
    tk::Color topLeft, bottomRight;
};

TEST(LoadPicture, JpegOrientationTagIsApplied)
{
    // 32 x 16, red left half, blue right half.
    const QByteArray jpeg = fixtures::Encode(Halves(32, 16, kRed, kBlue), "jpeg", 95);
    // Tag 6 traced: the red left half becomes the top, so (2, 2) is red and (13, 29), the sample
    // near the far corner, is blue. Tag 8 turns the other way and swaps the two, so a turn in the
    // wrong direction fails though the size is right.
    const std::vector<Orientation> cases = {
        {1, QSize(32, 16), kRed, kBlue}, // upright already
        {6, QSize(16, 32), kRed, kBlue}, // turned a quarter clockwise: the left half goes on top
        {8, QSize(16, 32), kBlue, kRed}, // a quarter anticlockwise: the left half goes below
        {3, QSize(32, 16), kBlue, kRed}, // half a turn
    };
    QTemporaryDir dir;
    for (const Orientation& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString path = fixtures::WriteFile(dir, QStringLiteral("o%1.jpg").arg(c.tag),
                                                 fixtures::WithExifOrientation(jpeg, c.tag));
        const QImage img = LoadPicture(path).image();
        ASSERT_EQ(img.size(), c.size);
        EXPECT_TRUE(Near(ColorAt(img, 2, 2), c.topLeft, 8));
        EXPECT_TRUE(Near(ColorAt(img, img.width() - 3, img.height() - 3), c.bottomRight, 8));
    }
}

// --- limits ----------------------------------------------------------------

// Between 32 Mi and 64 Mi pixels a picture needs more than Qt's default
// allocation limit of 128 MB.
TEST(LoadPicture, PictureAboveQtsDefaultAllocationLimitOpens)
{
    // 36,000,000 pixels of 4 bytes are 144,000,000 bytes, about 137 MB: above Qt's 128 MB, yet
    // below the loader's own limit of 8192 x 8192 pixels.
    QImage big(6000, 6000, QImage::Format_RGB32);
    big.fill(QColor(0x20, 0x40, 0x60));
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, "big.png", fixtures::Encode(big, "png"));
    // Frees the 144 MB source before the loader needs as much again.
    big = QImage();
    // The limit is one setting for the whole process, and earlier tests or loads may have changed
    // it. Putting Qt's default back makes this load start from the case it is about, whatever ran
    // before.
    QImageReader::setAllocationLimit(128);

    const tk::StdPicture pic = LoadPicture(path);
    EXPECT_EQ(pic.Width(), 6000);
    // The fill is red 0x20, green 0x40, blue 0x60, which reads 0x604020 with blue in the high
    // byte.
    EXPECT_EQ(ColorAt(pic.image(), 5999, 5999), tk::Color(0x604020));
}

// --- the bundled sample ----------------------------------------------------

TEST(LoadPicture, SampleSceneHoldsWhatItsReadmeSays)
{
    // VELUMBRA_SOURCE_DIR has to be defined by the build as a string literal, since the compiler
    // joins it to the rest of the path.
    const QString path = QStringLiteral(VELUMBRA_SOURCE_DIR "/samples/scene.png");
    const QImage img = LoadPicture(path).image();
    ASSERT_EQ(img.size(), QSize(160, 120));
    EXPECT_EQ(ColorAt(img, 80, 10), tk::kWhite);           // sky
    EXPECT_EQ(ColorAt(img, 29, 61), tk::Color(0xFEFEFE));  // near-white pane stays
    EXPECT_EQ(ColorAt(img, 53, 61), tk::Color(0xFEFFFF));  // RGB FF FF FE
    EXPECT_EQ(ColorAt(img, 135, 100), tk::kWhite);         // transparent hole in the hill
    EXPECT_EQ(ColorAt(img, 10, 5), tk::kWhite);            // transparent strip in the sky
    EXPECT_EQ(ColorAt(img, 103, 80), tk::kBlack);          // trunk
    EXPECT_EQ(ColorAt(img, 10, 110), tk::Color(0x239D3A)); // hill

    // The file really holds alpha 0 there, and not white colour bytes.
    QImage raw(path);
    // Read by Qt directly, without the loader's compositing, so the white seen above at these two
    // places is known to come from transparency. Editing the sample must keep both pixels clear.
    EXPECT_EQ(qAlpha(raw.pixel(135, 100)), 0);
    EXPECT_EQ(qAlpha(raw.pixel(10, 5)), 0);
}

// --- every cut-short file is refused -----------------------------------

struct CutFormat {
    const char* label;
    std::function<QByteArray()> bytes;
    // Bytes at the end after the last pixel: a closing marker (PNG's IEND,
    // JPEG's EOI, GIF's trailer, " };\n" of a text format), without which
    // the picture is still whole.
    int closing = 0;
};
void PrintTo(const CutFormat& c, std::ostream* os)
{
    *os << c.label;
}

class CutFiles : public ::testing::TestWithParam<CutFormat> {};

// Cuts at 40 points spread over the file, plus the last few bytes one by one.
TEST_P(CutFiles, NoPrefixOpens)
{
    // `full` loses its closing bytes part way through: the first two loads need them, and the cuts
    // afterwards are measured from the last byte that the picture cannot do without.
    QByteArray full = GetParam().bytes();
    ASSERT_FALSE(full.isEmpty());
    QTemporaryDir dir;
    // The names have no suffix, so the format has to be found from the contents. If the whole file
    // did not open, refusing its prefixes would prove nothing.
    ASSERT_NO_THROW(LoadPicture(fixtures::WriteFile(dir, "full", full)));
    // Without its closing the picture is still whole; cut only before it.
    ASSERT_NO_THROW(LoadPicture(fixtures::WriteFile(dir, "unclosed", full.chopped(GetParam().closing))));
    full.chop(GetParam().closing);
    std::vector<qsizetype> cuts;
    // For 4000 bytes this gives lengths 100, 200 and so on up to 3900. In a short file some
    // lengths may repeat, or meet those of the next loop, which costs no more than a second load.
    for (int i = 1; i < 40; ++i)
        cuts.push_back(full.size() * i / 40);
    // Lengths from four bytes short to one byte short, where a decoder is likeliest to accept a
    // file that is almost complete. The lower bound of 1 keeps a tiny file from giving a zero or
    // negative length.
    for (qsizetype n = std::max<qsizetype>(1, full.size() - 4); n < full.size(); ++n)
        cuts.push_back(n);
    for (const qsizetype n : cuts) {
        const QString path = fixtures::WriteFile(dir, QStringLiteral("cut%1").arg(n), full.left(n));
        EXPECT_THROW(LoadPicture(path), PictureLoadError) << "cut to " << n << " of " << full.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    LoadPicture, CutFiles,
    ::testing::Values(
        CutFormat{"Bmp", [] { return Save(Noise(40, 30), "bmp"); }},
        CutFormat{"Png", [] { return Save(Noise(40, 30), "png"); }, 12},
        CutFormat{"PngFlat", [] { return Save(Halves(200, 150, kRed, kBlue), "png"); }, 12},
        CutFormat{"Jpeg", [] { return Save(Noise(40, 30), "jpeg"); }, 2},
        CutFormat{"ProgressiveJpeg", [] { return ProgressiveJpeg(Noise(40, 30)); }, 2},
        CutFormat{"Gif", [] { return NoisyGif(); }, 1},
        CutFormat{"Ppm", [] { return Save(Noise(40, 30), "ppm"); }},
        CutFormat{"Pgm", [] { return Save(Noise(40, 30).convertToFormat(QImage::Format_Grayscale8), "pgm"); }},
        CutFormat{"Pbm", [] { return Save(Noise(40, 30).convertToFormat(QImage::Format_Mono), "pbm"); }},
        CutFormat{"Xbm", [] { return Save(Noise(40, 30).convertToFormat(QImage::Format_Mono), "xbm"); }, 3},
        CutFormat{"Xpm", [] { return Save(Halves(40, 30, kRed, kBlue), "xpm"); }, 3},
        CutFormat{"Tiff", [] { return Save(Noise(40, 30), "tiff"); }},
        CutFormat{"Webp", [] { return Save(Noise(40, 30), "webp"); }},
        CutFormat{"Ico", [] { return Save(Noise(32, 32), "ico"); }}),
    [](const auto& info) { return std::string(info.param.label); });

// --- hostile files ---------------------------------------------------------
//
// Each made here, a few bytes to a few KB (big sizes only declared, or
// sparse), with what must happen: it opens with these pixels, or it is
// refused with this reason and a message that says why.

namespace {

using fixtures::MakePng;

// Expected pixels: (x, y) -> 0xFFRRGGBB.
struct Pixel {
    int x, y;
    // Red is the high colour byte here, unlike in tk::Color, whose low byte is red. The test
    // compares these with WordAt and not with ColorAt.
    std::uint32_t word;
};

struct Outcome {
    // Opens: the size and some pixels; refused: the reason and a phrase of
    // the message.
    QSize size;
    std::vector<Pixel> pixels;
    // Decides which half of the test runs: no value means the file must open with `size` and
    // `pixels`, a value means it must be refused with that reason and `why` in the message.
    std::optional<Reason> reason;
    const char* why = "";

    static Outcome Opens(QSize size, std::vector<Pixel> pixels)
    {
        // Fills the members by position, as Refused does below, so both depend on the order in
        // which they are declared.
        return {size, std::move(pixels), std::nullopt, ""};
    }
    static Outcome Refused(Reason reason, const char* why) { return {QSize(), {}, reason, why}; }
};

struct Hostile {
    const char* label;
    Maker make;
    Outcome outcome;
};
void PrintTo(const Hostile& c, std::ostream* os)
{
    *os << c.label;
}

QByteArray Be16s(std::initializer_list<std::uint16_t> values)
{
    // PNG stores 16-bit samples and tRNS values high byte first, so 0x1234 becomes the bytes 12
    // 34.
    QByteArray b;
    for (const std::uint16_t v : values)
        fixtures::PutBE16(b, v);
    return b;
}

// Rows of filter type 0 (None) from `bytes(x, y)` for `rowBytes` bytes each.
QByteArray Rows(int rowBytes, int rows, const std::function<std::uint8_t(int, int)>& bytes)
{
    QByteArray out;
    for (int y = 0; y < rows; ++y) {
        // A PNG row starts with its filter byte, so the result has rowBytes + 1 bytes a row: 9
        // bytes by 2 rows give 20.
        out.append('\0');
        for (int i = 0; i < rowBytes; ++i)
            out.append(char(bytes(i, y)));
    }
    return out;
}

// 2 x 1, 16-bit RGB: the first pixel is the tRNS colour, the second differs
// from it only in its low bytes. Qt's reader scrambles these values.
QByteArray Png16WithTrnsColour()
{
    // The comparison with the tRNS colour has to be made on all 16 bits. Reduced to 8 bits first,
    // both pixels would be 12 56 9A and both would turn white; the second must stay opaque and
    // open as 0xFF12569A.
    const QByteArray px = Be16s({0x1234, 0x5678, 0x9ABC, 0x1235, 0x5679, 0x9ABD});
    return MakePng(2, 1, 16, 2, QByteArray(1, '\0') + px, {{"tRNS", Be16s({0x1234, 0x5678, 0x9ABC})}});
}

// 4 x 1 palette picture, 2 bits: entries opaque red, clear green, half blue,
// opaque white.
QByteArray PalettePngWithTrns()
{
    // The data byte 0x1B is 00 01 10 11 in bits, so the four pixels use entries 0 to 3 in order.
    // tRNS covers three entries, and the fourth is opaque by default. Blue at alpha 0x80 over
    // white gives 0xFF7F7FFF.
    const QByteArray plte("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    return MakePng(4, 1, 2, 3, QByteArray("\x00\x1B", 2),
                   {{"PLTE", plte}, {"tRNS", QByteArray("\xFF\x00\x80", 3)}});
}

// 4 x 1 grey, 2 bits, levels 0 1 2 3, level 2 transparent.
QByteArray Grey2PngWithTrns()
{
    // Two-bit levels are spread by a factor of 85: 1 becomes 0x55 and 3 becomes 0xFF. Level 2
    // would be 0xAA, but the tRNS value, given in the same 2-bit range, makes it clear, so it
    // opens white.
    return MakePng(4, 1, 2, 0, QByteArray("\x00\x1B", 2), {{"tRNS", Be16s({2})}});
}

// Adam7, 8-bit RGB, 9 x 9: pixel (x, y) = (x * 20, y * 20, 100).
QByteArray InterlacedPng()
{
    // Both tables hold x, then y, for the seven passes. In the expected pixels (0, 0) and (8, 8)
    // belong to the first pass, while (3, 5) and (7, 1) lie on odd rows and so belong to the last.
    static constexpr int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    QByteArray data;
    for (int p = 0; p < 7; ++p)
        for (int y = kStart[p][1]; y < 9; y += kStep[p][1]) {
            // Each row of each pass has its own filter byte. With 9 columns the first pass has two
            // pixels in a row, x = 0 and 8, and the second just one, x = 4, so the row lengths
            // differ between passes.
            data.append('\0');
            for (int x = kStart[p][0]; x < 9; x += kStep[p][0])
                data.append(char(x * 20)).append(char(y * 20)).append(char(100));
        }
    return MakePng(9, 9, 8, 2, data, {}, true);
}

QByteArray FlatPng(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                   const std::vector<testbytes::PngChunk>& before = {})
{
    // Three bytes a pixel; the position of a byte in its row, modulo 3, picks the channel.
    // `before` hands extra chunks on to MakePng.
    return MakePng(std::uint32_t(w), std::uint32_t(h), 8, 2,
                   Rows(w * 3, h, [=](int i, int) { return i % 3 == 0   ? r
                                                           : i % 3 == 1 ? g
                                                                        : b; }), before);
}

// The byte at `at` changed: a CRC or a checksum no longer matches.
QByteArray Flipped(QByteArray b, qsizetype at)
{
    // `b` is a copy, so the caller's bytes stay whole. Flipping one bit is sure to change the
    // value, where storing a fixed byte might not.
    b[at] = char(b[at] ^ 0x01);
    return b;
}

qsizetype IndexOfChunk(const QByteArray& png, const char* type)
{
    // A chunk starts with its length, four bytes before its type, and the result points there,
    // ready for inserting or cutting. The first match of the four letters is taken, so the type
    // must be in the file: a search that finds nothing would give -5.
    return png.indexOf(QByteArray(type, 4)) - 4;
}

// An 8-bit RLE BMP of `w` x `h` with a palette of red, green, blue, black.
QByteArray Rle8(int w, int h, const QByteArray& runs)
{
    QByteArray b("BM", 2);
    // The file header, the info header and a palette of four entries of 4 bytes come first, so the
    // runs start at byte 70.
    const std::uint32_t offset = 14 + 40 + 16;
    fixtures::PutLE32(b, offset + std::uint32_t(runs.size()));
    fixtures::PutLE32(b, 0);
    fixtures::PutLE32(b, offset);
    fixtures::PutLE32(b, 40);
    fixtures::PutLE32(b, std::uint32_t(w));
    fixtures::PutLE32(b, std::uint32_t(h));
    fixtures::PutLE16(b, 1);
    fixtures::PutLE16(b, 8);
    fixtures::PutLE32(b, 1);
    // Both size fields state the length of `runs` as given, so runs that stop early agree with the
    // header, and it is their contents that decide whether the file is refused.
    fixtures::PutLE32(b, std::uint32_t(runs.size()));
    fixtures::PutLE32(b, 0);
    fixtures::PutLE32(b, 0);
    fixtures::PutLE32(b, 4);
    fixtures::PutLE32(b, 0);
    b.append(QByteArray("\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00\x00\x00\x00\x00", 16)); // BGRX
    return b.append(runs);
}

// A file of `bytes`, then grown to `size` bytes without writing them (a
// sparse file where the file system allows); empty when it cannot grow.
Maker Sparse(QString name, std::function<QByteArray()> bytes, qint64 size, QByteArray tail = QByteArray())
{
    // Captured by value, since the maker runs long after this function has returned.
    return [=](const QTemporaryDir& dir) {
        const QString path = fixtures::WriteFile(dir, name, bytes());
        QFile f(path);
        // `tail` ends up as the last bytes of a file of exactly `size` bytes, with a hole that
        // reads as zeros in front of it. Any failed step gives an empty path, and the test skips
        // the case instead of failing on a file system that cannot hold such a file.
        if (!f.open(QIODevice::ReadWrite) || !f.resize(size - tail.size()) || !f.seek(size - tail.size()) ||
            f.write(tail) != tail.size())
            return QString();
        return path;
    };
}

QByteArray JpegOf(const QImage& img, bool progressive = false)
{
    return progressive ? ProgressiveJpeg(img) : fixtures::Encode(img, "jpeg", 90);
}

// A JPEG frame header of w x h and a scan header, and nothing more.
QByteArray JpegHeadersOnly(int w, int h)
{
    QByteArray b("\xFF\xD8", 2);
    b.append("\xFF\xC0\x00\x0B\x08", 5);
    // A JPEG frame header has the height before the width, both high byte first.
    fixtures::PutBE16(b, std::uint16_t(h));
    fixtures::PutBE16(b, std::uint16_t(w));
    b.append("\x01\x01\x11\x00", 4);
    b.append("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
    return b;
}

// The first scan of a progressive JPEG, then its end marker: a picture of
// DC values only, which the decoder shows without a word.
QByteArray ProgressiveFirstScanOnly()
{
    const QByteArray full = ProgressiveJpeg(Noise(32, 32));
    // Looks for the start-of-scan marker. The second search begins two bytes later so that it does
    // not find the same marker again.
    const qsizetype first = full.indexOf("\xFF\xDA");
    const qsizetype second = full.indexOf("\xFF\xDA", first + 2);
    // Up to the second scan's segments (its tables may come first).
    qsizetype cut = second;
    // Inside scan data an 0xFF is followed by 0 when it is a plain data byte, or by 0xD0 to 0xD7
    // for a restart marker. The first 0xFF followed by anything else ends the scan. The casts to
    // unsigned matter because char may be signed, which would make 0xD0 negative. Reading at + 1
    // stays in bounds as `at` stops before `second`.
    for (qsizetype at = first + 2; at < second; ++at)
        if (full[at] == char(0xFF) && full[at + 1] != 0 &&
            (std::uint8_t(full[at + 1]) < 0xD0 || std::uint8_t(full[at + 1]) > 0xD7)) {
            cut = at;
            break;
        }
    // The end marker is put back, so the file looks closed and the absence of the later scans is
    // the one thing wrong with it.
    return full.left(cut) + QByteArray("\xFF\xD9", 2);
}

// The one symbolic link of a loop of two.
QString SymlinkLoop(const QTemporaryDir& dir)
{
    const QString a = dir.filePath("a.png"), b = dir.filePath("b.png");
    // A link may be made before its target exists, so the first call succeeds although b.png is
    // not there yet. The second closes the loop.
    if (::symlink(b.toLocal8Bit().constData(), a.toLocal8Bit().constData()) != 0 ||
        ::symlink(a.toLocal8Bit().constData(), b.toLocal8Bit().constData()) != 0)
        return QString();
    return a;
}

QString NameTooLong(const QTemporaryDir& dir)
{
    // 304 characters, above the 255 that common file systems allow in a name. Nothing is created:
    // the path itself is the test, and it is not empty, so the case is not skipped.
    return dir.filePath(QString(300, QLatin1Char('n')) + QStringLiteral(".png"));
}

QString Fifo(const QTemporaryDir& dir)
{
    const QString p = dir.filePath("pipe.png");
    // Opening a pipe for reading normally waits for a writer, and none comes here, so a loader
    // that opened it like a file would hang the test rather than fail it.
    return ::mkfifo(p.toLocal8Bit().constData(), 0600) == 0 ? p : QString();
}

// A file whose name is the bytes "bild-", 0xFF, 0xFE, ".png": not UTF-8.
QString NotUtf8Name(const QTemporaryDir& dir)
{
    // The path is put together in bytes and opened with fopen, because a QString made the usual
    // way cannot carry bytes that are not UTF-8. FileNameFromNative then gives the form that
    // LoadPicture takes.
    const QByteArray native = QFile::encodeName(dir.path()) + QByteArray("/bild-\xFF\xFE.png");
    const QByteArray png = FlatPng(3, 2, 10, 20, 30);
    FILE* f = std::fopen(native.constData(), "wb");
    if (!f)
        return QString();
    // The file is closed before the result is used, so its bytes are written out. A file system
    // that refuses the name makes fopen fail, and the case is skipped.
    const bool ok = std::fwrite(png.constData(), 1, std::size_t(png.size()), f) == std::size_t(png.size());
    std::fclose(f);
    return ok ? tk::FileNameFromNative(native) : QString();
}

constexpr std::uint32_t kWhiteWord = 0xFFFFFFFFu;

const std::vector<Hostile> kHostile = {
    // --- PNG: exact for every bit depth and colour type --------------------
    {"Png16BitRgbWithTrnsColour", Bytes("t16.png", Png16WithTrnsColour),
     Outcome::Opens({2, 1}, {{0, 0, kWhiteWord}, {1, 0, 0xFF12569Au}})},
    {"PngPaletteWithTrns", Bytes("pal.png", PalettePngWithTrns),
     Outcome::Opens({4, 1}, {{0, 0, 0xFFFF0000u}, {1, 0, kWhiteWord}, {2, 0, 0xFF7F7FFFu}, {3, 0, kWhiteWord}})},
    {"PngGrey2BitWithTrns", Bytes("g2.png", Grey2PngWithTrns),
     Outcome::Opens({4, 1}, {{0, 0, 0xFF000000u}, {1, 0, 0xFF555555u}, {2, 0, kWhiteWord}, {3, 0, kWhiteWord}})},
    {"PngInterlaced", Bytes("adam7.png", InterlacedPng),
     Outcome::Opens({9, 9}, {{0, 0, 0xFF000064u}, {8, 8, 0xFFA0A064u}, {3, 5, 0xFF3C6464u}, {7, 1, 0xFF8C1464u}})},
    {"PngWithoutIend", Bytes("noiend.png", [] { return FlatPng(3, 2, 1, 2, 3).chopped(12); }),
     Outcome::Opens({3, 2}, {{2, 1, 0xFF010203u}})},
    {"PngWithHalfAnIend", Bytes("halfiend.png", [] { return FlatPng(3, 2, 1, 2, 3).chopped(5); }),
     Outcome::Opens({3, 2}, {{2, 1, 0xFF010203u}})},
    // Thousands of compressed text chunks are skipped, never inflated.
    {"PngThousandsOfZtxt",
     Bytes("ztxt.png",
           [] {
               // qCompress puts a 4-byte length in front of its zlib stream, and mid(4) drops it.
               // Inflated, the 3000 chunks would come to 12 MB of text for a picture of 16 pixels.
               QByteArray z = QByteArray("k\0\0", 3) + qCompress(QByteArray(4000, 'z')).mid(4);
               QByteArray png = FlatPng(4, 4, 9, 8, 7);
               const qsizetype at = IndexOfChunk(png, "IDAT");
               QByteArray chunks;
               for (int i = 0; i < 3000; ++i)
                   fixtures::PutPngChunk(chunks, "zTXt", z);
               return png.insert(at, chunks);
           }),
     Outcome::Opens({4, 4}, {{3, 3, 0xFF090807u}})},
    // A text chunk of 400 MB, declared and sparse, is skipped by seeking.
    {"PngWith400MbTextChunk",
     [](const QTemporaryDir& dir) {
         const QByteArray png = FlatPng(4, 4, 9, 8, 7);
         const qsizetype at = IndexOfChunk(png, "IDAT");
         QByteArray head = png.left(at);
         constexpr std::uint32_t kText = 400u << 20;
         fixtures::PutBE32(head, kText);
         head.append("tEXt", 4);
         // The size adds up the head, the declared 400 MB of text, 4 bytes for its CRC and the
         // rest of the PNG, which is written as the tail. If the sum were off, the reader would
         // not find IDAT where the text chunk ends. The text and its CRC are left as zeros of the
         // hole.
         return Sparse(
             "bigtext.png", [=] { return head; }, head.size() + kText + 4 + (png.size() - at), png.mid(at))(dir);
     },
     Outcome::Opens({4, 4}, {{0, 0, 0xFF090807u}})},
    {"PngIdatCrcWrong",
     Bytes("crc.png",
           [] {
               const QByteArray p = FlatPng(3, 2, 1, 2, 3);
               // One byte before the IEND chunk is the last byte of the CRC in front of it, so the
               // compressed data itself is still whole.
               return Flipped(p, IndexOfChunk(p, "IEND") - 1);
           }),
     Outcome::Refused(Reason::Damaged, "damaged")},
    {"PngTrnsCrcWrong",
     Bytes("trnscrc.png",
           [] {
               const QByteArray p = Grey2PngWithTrns();
               return Flipped(p, IndexOfChunk(p, "IDAT") - 1);
           }),
     Outcome::Refused(Reason::Damaged, "damaged")},
    {"PngZlibChecksumWrong",
     Bytes("adler.png",
           [] {
               QByteArray filtered = Rows(9, 2, [](int i, int y) { return std::uint8_t(i + y); });
               QByteArray zlib = qCompress(filtered).mid(4);
               // The last four bytes of a zlib stream are its Adler-32 checksum. The change is
               // made before PutPngChunk wraps the data, so the chunk's CRC matches and the fault
               // shows up only when the stream is inflated to its end.
               zlib[zlib.size() - 1] = char(zlib[zlib.size() - 1] ^ 0x10);
               QByteArray b("\x89PNG\r\n\x1A\n", 8);
               QByteArray ihdr;
               fixtures::PutBE32(ihdr, 3);
               fixtures::PutBE32(ihdr, 2);
               ihdr.append("\x08\x02\x00\x00\x00", 5);
               fixtures::PutPngChunk(b, "IHDR", ihdr);
               fixtures::PutPngChunk(b, "IDAT", zlib);
               fixtures::PutPngChunk(b, "IEND", QByteArray());
               return b;
           }),
     Outcome::Refused(Reason::Damaged, "damaged")},
    {"PngCutInLastCrc", Bytes("cutcrc.png", [] { return FlatPng(3, 2, 1, 2, 3).chopped(14); }),
     Outcome::Refused(Reason::Damaged, "ends early")},
    {"PngUnknownCriticalChunk",
     Bytes("crit.png",
           [] {
               QByteArray p = FlatPng(3, 2, 1, 2, 3);
               QByteArray c;
               // A capital first letter marks a PNG chunk as critical, and a decoder that does not
               // know such a chunk must not skip it. Text chunks start with a small letter and may
               // be skipped.
               fixtures::PutPngChunk(c, "CRIT", "x");
               return p.insert(IndexOfChunk(p, "IDAT"), c);
           }),
     Outcome::Refused(Reason::Damaged, "damaged")},
    // Sides within the budget, 2 GB of IDAT declared, zeros: refused at once.
    {"SparsePngOf2Gb",
     Sparse(
         "sparse.png",
         [] {
             // 8000 x 8000 is 64,000,000 pixels, within the limit, so the size is not what refuses
             // it. The file is 64 bytes longer than the declared data, leaving room for what
             // stands around it, so its length does not give it away; the zeros, which are no zlib
             // stream, do.
             QByteArray p = fixtures::PngHeaderOnly(8000, 8000);
             p.truncate(IndexOfChunk(p, "IDAT"));
             fixtures::PutBE32(p, 0x7FFFFFF0u);
             return p.append("IDAT", 4);
         },
         qint64(0x7FFFFFF0) + 64),
     Outcome::Refused(Reason::Damaged, "damaged")},

    // --- JPEG ----------------------------------------------------------------
    {"JpegWithoutEoi", Bytes("noeoi.jpg", [] { return JpegOf(Halves(32, 16, kRed, kBlue)).chopped(2); }),
     Outcome::Opens({32, 16}, {})},
    {"ProgressiveJpegWithoutEoi",
     Bytes("pnoeoi.jpg", [] { return JpegOf(Halves(32, 16, kRed, kBlue), true).chopped(2); }),
     Outcome::Opens({32, 16}, {})},
    {"JpegWithHalfAnEoi", Bytes("halfeoi.jpg", [] { return JpegOf(Halves(32, 16, kRed, kBlue)).chopped(1); }),
     Outcome::Opens({32, 16}, {})},
    // Scan data cut short but closed with an end marker: Qt shows grey.
    {"JpegCutScanWithEoi",
     Bytes("cuteoi.jpg",
           [] {
               const QByteArray j = JpegOf(Noise(64, 64));
               return j.left(j.size() * 2 / 3) + QByteArray("\xFF\xD9", 2);
           }),
     Outcome::Refused(Reason::Damaged, "damaged")},
    {"JpegCutScanWithoutEoi",
     Bytes("cut.jpg",
           [] {
               const QByteArray j = JpegOf(Noise(64, 64));
               return j.left(j.size() * 2 / 3);
           }),
     Outcome::Refused(Reason::Damaged, "damaged")},
    {"JpegCorruptScan",
     Bytes("corrupt.jpg",
           [] {
               QByteArray j = JpegOf(Noise(64, 64));
               const qsizetype scan = j.indexOf("\xFF\xDA");
               // Starting 40 bytes past the marker leaves the scan header whole, so 100 false
               // markers fall in the coded data and the decoder has to notice them there.
               for (qsizetype at = scan + 40; at < scan + 240; at += 2)
                   j[at] = char(0xFF), j[at + 1] = char(0xD3); // restart markers where none belong
               return j;
           }),
     Outcome::Refused(Reason::Damaged, "damaged")},
    {"ProgressiveJpegFirstScanOnly", Bytes("dc.jpg", ProgressiveFirstScanOnly),
     Outcome::Refused(Reason::Damaged, "ends early")},
    // A sparse 60 GB file that starts like a JPEG: refused from its start.
    {"Sparse60GbJpegStart",
     Sparse(
         "sparse.jpg",
         [] { return QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20); },
         qint64(60) << 30),
     Outcome::Refused(Reason::Damaged, "damaged")},
    // ... and one with a frame and a scan whose data runs into the hole.
    {"Sparse60GbJpegScan",
     Sparse(
         "sparsescan.jpg", [] { return JpegHeadersOnly(8192, 8192); }, qint64(60) << 30),
     Outcome::Refused(Reason::Damaged, "never written")},
    {"SparseXbm",
     Sparse(
         "sparse.xbm",
         [] { return QByteArray("#define s_width 8192\n#define s_height 8192\nstatic char s_bits[] = {\n"); },
         qint64(60) << 30),
     Outcome::Refused(Reason::Damaged, "its XBM data holds bytes that are no text")},
    {"SparseXpm",
     Sparse(
         "sparse.xpm",
         [] { return QByteArray("/* XPM */\nstatic char *p[] = {\n\"8192 8192 1 1\",\n\"a c #102030\",\n"); },
         qint64(60) << 30),
     Outcome::Refused(Reason::Damaged, "no text")},

    // --- GIF -----------------------------------------------------------------
    {"GifWithoutTrailer",
     Bytes("notrailer.gif",
           [] {
               fixtures::GifFrame f = fixtures::FlatGifFrame(6, 4, 1);
               return fixtures::MakeGif(6, 4, GifPalette(), {f}).chopped(1);
           }),
     Outcome::Opens({6, 4}, {{0, 0, 0xFF0000FFu}, {5, 3, 0xFF0000FFu}})},
    {"GifLzwShortOfPixels",
     Bytes("short.gif",
           [] {
               QByteArray g = fixtures::GifFrameHeaderOnly(4, 4, 4, 4); // one pixel of 16
               return g;
           }),
     Outcome::Refused(Reason::Damaged, "first image")},

    // --- BMP -----------------------------------------------------------------
    // Runs that end rows and the picture early: those pixels are skipped,
    // transparent, white, the same on every open.
    {"BmpRle8EndingEarly",
     Bytes("rle.bmp",
           [] { return Rle8(4, 3, QByteArray("\x02\x00\x00\x00\x04\x01\x00\x00\x01\x02\x00\x01", 12)); }),
     Outcome::Opens({4, 3}, {{0, 2, 0xFFFF0000u},
                             {1, 2, 0xFFFF0000u},
                             {2, 2, kWhiteWord},
                             {3, 2, kWhiteWord},
                             {3, 1, 0xFF00FF00u},
                             {0, 0, 0xFF0000FFu},
                             {1, 0, kWhiteWord},
                             {3, 0, kWhiteWord}})},
    {"BmpRle8CutWithoutEnd", Bytes("rlecut.bmp", [] { return Rle8(4, 3, QByteArray("\x04\x00\x00\x00\x04", 5)); }),
     Outcome::Refused(Reason::Damaged, "ends early")},
    {"BmpRle8ColourPastPalette", Bytes("rlepal.bmp", [] { return Rle8(4, 1, QByteArray("\x04\x09\x00\x01", 4)); }),
     Outcome::Refused(Reason::Damaged, "palette")},

    // --- XBM, PNM ------------------------------------------------------------
    {"XbmShortOfData",
     Bytes("short.xbm",
           [] {
               // 16 pixels need 2 bytes a row, so 4 rows need 8 values; the message must say how
               // many of them were found.
               return QByteArray(
                   "#define s_width 16\n#define s_height 4\nstatic char s_bits[] = {\n 0xff, 0x00, 0x0f };\n");
           }),
     Outcome::Refused(Reason::Damaged, "3 of the 8 values")},
    {"XbmWithoutClosing",
     Bytes("open.xbm",
           [] {
               // In XBM the lowest bit is the leftmost pixel and a set bit is black. 0x01
               // therefore blackens (0, 0), and 0x80 in the second row blackens (7, 1). Both
               // values are there, so the missing brace does no harm.
               return QByteArray(
                   "#define o_width 8\n#define o_height 2\nstatic char o_bits[] = {\n 0x01, 0x80,\n");
           }),
     Outcome::Opens({8, 2}, {{0, 0, 0xFF000000u}, {1, 0, kWhiteWord}, {7, 1, 0xFF000000u}})},
    {"PpmSampleAboveMaxval",
     Bytes("max.ppm", [] { return QByteArray("P6 2 1 100\n") + QByteArray("\x10\x20\x30\x64\x65\x00", 6); }),
     Outcome::Refused(Reason::Damaged, "above its maximum value 100")},
    {"PlainPgmSampleAboveMaxval", Bytes("max.pgm", [] { return QByteArray("P2 2 1 15\n3 16\n"); }),
     Outcome::Refused(Reason::Damaged, "above its maximum value 15")},
    {"PpmMaxval100Scaled",
     Bytes("scale.ppm", [] { return QByteArray("P6 2 1 100\n") + QByteArray("\x00\x32\x64\x19\x4B\x01", 6); }),
     Outcome::Opens({2, 1}, {{0, 0, 0xFF0080FFu}, {1, 0, 0xFF40BF03u}})},
    {"Pgm16Bit", Bytes("wide.pgm", [] { return QByteArray("P5 2 1 1000\n") + QByteArray("\x01\xF4\x03\xE8", 4); }),
     Outcome::Opens({2, 1}, {{0, 0, 0xFF808080u}, {1, 0, kWhiteWord}})},
    {"PlainPbmPackedBits",
     Bytes("packed.pbm", [] { return QByteArray("P1\n# bits need no spaces\n4 2\n0110\n1 0 0 1\n"); }),
     Outcome::Opens({4, 2}, {{0, 0, kWhiteWord}, {1, 0, 0xFF000000u}, {0, 1, 0xFF000000u}, {1, 1, kWhiteWord}})},
    {"PpmShortOfSamples", Bytes("short.ppm", [] { return QByteArray("P6 2 2 255\n") + QByteArray(9, '\x40'); }),
     Outcome::Refused(Reason::Damaged, "ends early")},

    // --- formats recognised but not read -------------------------------------
    {"Svg",
     Bytes("drawing.svg",
           [] {
               return QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" "
                                 "height=\"4\"/>\n");
           }),
     Outcome::Refused(Reason::Unsupported, "SVG pictures are not supported")},
    {"SvgNamedPng", Bytes("drawing.png", [] { return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>"); }),
     Outcome::Refused(Reason::Unsupported, "SVG pictures are not supported")},
    {"Pdf", Bytes("doc.pdf", [] { return QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n"); }),
     Outcome::Refused(Reason::Unsupported, "PDF pictures are not supported")},
    {"IcnsNamed", Bytes("apple.icns", [] { return fixtures::IcnsHeader(); }),
     Outcome::Refused(Reason::Unsupported, "ICNS pictures are not supported")},
    {"Heif",
     Bytes("photo.heic",
           [] {
               // The literal is split after \x18 because a hex escape takes in every hex digit
               // that follows, and the f of "ftyp" is one. The length of 24 is given since the
               // bytes hold zeros.
               QByteArray b("\0\0\0\x18"
                            "ftypheic\0\0\0\0mif1heic",
                            24);
               return b;
           }),
     Outcome::Refused(Reason::Unsupported, "HEIF pictures are not supported")},

    // --- what the system says ------------------------------------------------
    {"SymlinkLoop", SymlinkLoop, Outcome::Refused(Reason::Unreadable, "too many levels of symbolic links")},
    {"NameTooLong", NameTooLong, Outcome::Refused(Reason::Unreadable, "file name too long")},
    {"Fifo", Fifo, Outcome::Refused(Reason::Unreadable, "not a regular file")},
    {"NotUtf8Name", NotUtf8Name, Outcome::Opens({3, 2}, {{0, 0, 0xFF0A141Eu}})},
};

class HostileFiles : public ::testing::TestWithParam<Hostile> {};

} // namespace

TEST_P(HostileFiles, OpenExactlyOrAreRefusedWithTheTrueReason)
{
    const Hostile& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = c.make(dir);
    // The makers that need something special from the file system return an empty path when they
    // do not get it, which says nothing about the loader.
    if (path.isEmpty())
        GTEST_SKIP() << "this file system cannot hold " << c.label;
    if (!c.outcome.reason) {
        const tk::StdPicture pic = LoadPicture(path);
        // Fatal on a mismatch, because the pixels read next lie inside the expected size and might
        // fall outside another one.
        ASSERT_EQ(QSize(pic.Width(), pic.Height()), c.outcome.size);
        for (const Pixel& p : c.outcome.pixels)
            EXPECT_EQ(WordAt(pic.image(), p.x, p.y), p.word)
                << std::hex << "at " << std::dec << p.x << ", " << p.y;
        // The same file gives the same pixels every time.
        EXPECT_EQ(LoadPicture(path).image(), pic.image());
        return;
    }
    try {
        LoadPicture(path);
        FAIL() << "opened " << c.label;
    } catch (const PictureLoadError& e) {
        EXPECT_EQ(int(e.reason()), int(*c.outcome.reason)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String(c.outcome.why))) << e.message().toStdString();
        // The message shows the name in its display form, so the expected text goes through the
        // same function.
        const QString shown = tk::DisplayFileName(QFileInfo(path).fileName());
        EXPECT_TRUE(e.message().contains(QStringLiteral("\u201C%1\u201D").arg(shown)))
            << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(LoadPicture, HostileFiles, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.label); });

// A file that lacks only its closing marker gives the same pixels as the
// whole file.
TEST(LoadPicture, FilesWithoutTheirClosingMarkerMatchTheWholeFile)
{
    fixtures::GifFrame f = fixtures::FlatGifFrame(20, 10, 0);
    for (std::size_t i = 0; i < f.indices.size(); ++i)
        f.indices[i] = std::uint8_t(i % 3);
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"jpeg", JpegOf(Noise(40, 24))},
        {"progressive", JpegOf(Noise(40, 24), true)},
        {"png", fixtures::Encode(Noise(40, 24), "png")},
        {"gif", fixtures::MakeGif(20, 10, GifPalette(), {f})},
    };
    // The bytes after the last pixel: JPEG's end marker takes 2, PNG's IEND chunk 12 (length, type
    // and CRC of 4 each, with no data) and GIF's trailer 1. A new case needs an entry here under
    // the same name, or at() throws.
    const std::map<std::string, int> closing = {{"jpeg", 2}, {"progressive", 2}, {"png", 12}, {"gif", 1}};
    QTemporaryDir dir;
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        const QImage whole =
            LoadPicture(fixtures::WriteFile(dir, QString::fromLatin1(name) + "-whole", bytes)).image();
        const QImage open = LoadPicture(fixtures::WriteFile(dir, QString::fromLatin1(name) + "-open",
                                                            bytes.chopped(closing.at(name))))
                                .image();
        // Stricter than CutFiles, which asks only that the unclosed file opens: here the pixels
        // must be the same, so a last row filled in with grey would be noticed.
        EXPECT_EQ(open, whole);
    }
}

// The message shows a name that is not valid UTF-8 with replacement
// characters, and the file is found by its exact bytes.
TEST(LoadPicture, NameThatIsNotUtf8KeepsItsBytes)
{
    // No file is made; this is about the names alone. 0xFF never occurs in UTF-8, and 0xC3 opens a
    // two-byte sequence that "(" cannot finish, so each of the two shows as one replacement
    // character and "(" is kept.
    const QByteArray native("/tmp/x-\xFF\xC3(.png");
    const QString name = tk::FileNameFromNative(native);
    EXPECT_EQ(tk::NativeFileName(name), native);
    EXPECT_EQ(tk::DisplayFileName(name), QStringLiteral("/tmp/x-\uFFFD\uFFFD(.png"));
    // A valid name must come through as ordinary text, including a four-byte sequence, which takes
    // two UTF-16 units in a QString.
    const QByteArray valid("/tmp/Bild \xC3\xA4\xF0\x9F\x98\x80.png");
    EXPECT_EQ(tk::FileNameFromNative(valid), QString::fromUtf8(valid));
    EXPECT_EQ(tk::NativeFileName(tk::FileNameFromNative(valid)), valid);
}

// --- the rows as they are decoded ------------------------------------------

TEST(LoadPicture, RowsAreHandedOnOnceTopToBottomAsThePictureHasThem)
{
    QTemporaryDir dir;
    // At 17 pixels a row of 24-bit BMP data is 51 bytes and is padded to 52, so padding taken for
    // pixels would shift the rows. The unequal sides make a turned picture differ in shape: the
    // rotated JPEG must give 17 rows of 11.
    fixtures::GifFrame f = fixtures::FlatGifFrame(17, 11, 0);
    for (std::size_t i = 0; i < f.indices.size(); ++i)
        f.indices[i] = std::uint8_t(i % 3);
    const std::vector<std::pair<const char*, QByteArray>> files = {
        {"png", fixtures::Encode(Noise(17, 11), "png")},
        {"ppm", fixtures::Encode(Noise(17, 11), "ppm")},
        {"bmp", fixtures::Encode(Noise(17, 11), "bmp")},
        {"gif", fixtures::MakeGif(17, 11, GifPalette(), {f})},
        {"rle-bmp", Rle8(4, 3, QByteArray("\x02\x00\x00\x00\x04\x01\x00\x00\x01\x02\x00\x01", 12))},
        // Turned a quarter by its orientation tag: rows of the turned width
        // (found by the fuzz target).
        {"rotated-jpeg", fixtures::WithExifOrientation(fixtures::Encode(Noise(17, 11), "jpeg"), 6)},
    };
    for (const auto& [format, bytes] : files) {
        SCOPED_TRACE(format);
        const QString path = fixtures::WriteFile(dir, QStringLiteral("rows.%1").arg(format), bytes);
        std::vector<std::vector<std::uint32_t>> rows;
        const tk::StdPicture pic = tk::LoadPicture(path, [&](int y, const std::uint32_t* row, int width) {
            // The number of rows held so far is the next y expected, so a row that is repeated,
            // left out or out of order fails here. BMP stores its rows bottom up and must still
            // arrive top first.
            EXPECT_EQ(y, int(rows.size()));
            // Copied at once, so the comparison after the load does not depend on how long the
            // loader keeps the memory behind `row`.
            rows.emplace_back(row, row + width);
        });
        ASSERT_EQ(int(rows.size()), pic.Height());
        for (int y = 0; y < pic.Height(); ++y) {
            // Whole words are compared, the alpha byte included, so the rows handed on must
            // already be the finished, composited ones.
            const auto* line = reinterpret_cast<const std::uint32_t*>(pic.image().constScanLine(y));
            EXPECT_TRUE(std::equal(rows[std::size_t(y)].begin(), rows[std::size_t(y)].end(), line)) << "row " << y;
        }
    }
}

// Rewritten while it is read: refused, even though every byte read was
// a valid picture.
TEST(LoadPicture, FileRewrittenWhileBeingReadIsRefused)
{
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, "moving.png", FlatPng(8, 8, 1, 2, 3));
    try {
        tk::LoadPicture(path, [&](int y, const std::uint32_t*, int) {
            // Row 3 of 8 means that the load is under way and not yet finished. The four bytes go
            // behind the end of the PNG, so the picture data stays valid and the change to the
            // file is the one ground for refusal.
            if (y == 3) {
                // The QFile closes at the end of this block, so the longer file is in place before
                // the loader carries on.
                QFile f(path);
                f.open(QIODevice::ReadWrite);
                f.seek(f.size());
                f.write("more");
            }
        });
        FAIL() << "opened a file that changed";
    } catch (const PictureLoadError& e) {
        // The reason is Unreadable and not Damaged: nothing is wrong with the contents, but what
        // was read may not be one state of the file.
        EXPECT_EQ(int(e.reason()), int(Reason::Unreadable));
        EXPECT_TRUE(e.message().contains(QLatin1String("changed while it was being read")))
            << e.message().toStdString();
    }
}
