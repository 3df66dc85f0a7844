#include "toolkit/limits.h"
#include "toolkit/loadpicture.h"

#include "fixtures.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <cstdlib>
#include <functional>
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
    return bytes.left(qsizetype(bytes.size() * keep));
}

QByteArray ProgressiveJpeg(const QImage& img)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setProgressiveScanWrite(true);
    return w.write(img) ? bytes : QByteArray();
}

::testing::AssertionResult Near(tk::Color actual, tk::Color expected, int tolerance)
{
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return ::testing::AssertionFailure()
                   << std::hex << "0x" << actual << " is not within " << std::dec << tolerance << " of 0x"
                   << std::hex << expected;
    }
    return ::testing::AssertionSuccess();
}

std::vector<QRgb> GifPalette()
{
    return {qRgb(255, 0, 0), qRgb(0, 0, 255), qRgb(0, 255, 0), qRgb(255, 255, 255)};
}

QByteArray NoisyGif()
{
    fixtures::GifFrame f = fixtures::FlatGifFrame(100, 60, 0);
    for (std::size_t i = 0; i < f.indices.size(); ++i)
        f.indices[i] = std::uint8_t((i * 7 + i / 13) % 3);
    return fixtures::MakeGif(100, 60, GifPalette(), {f});
}

// Writes the file a case needs into `dir` and returns the path to open.
using Maker = std::function<QString(const QTemporaryDir& dir)>;

Maker Bytes(QString name, std::function<QByteArray()> bytes)
{
    return [name, bytes](const QTemporaryDir& dir) { return fixtures::WriteFile(dir, name, bytes()); };
}

} // namespace

// --- files that are refused --------------------------------------------

struct BadFile {
    const char* label;
    Maker make;
    Reason reason;
    enum class Needs { Anyone, NonRoot } needs = Needs::Anyone;
};

void PrintTo(const BadFile& c, std::ostream* os) { *os << c.label; }

class BadFiles : public ::testing::TestWithParam<BadFile> {};

// Root reads every file, so under root a permission case loads in a child
// that has become the unprivileged user "nobody". Its exit status says what
// happened: 10 + the reason, 1 loaded, 2 no message naming the file, 3 no
// switch of user.
int ReasonAsNobody(const QString& path, const QTemporaryDir& dir)
{
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                          QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        try {
            LoadPicture(path);
            _exit(1);
        } catch (const PictureLoadError& e) {
            const QString quoted = QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
            _exit(e.message().contains(quoted) ? 10 + int(e.reason()) : 2);
        }
    }
    int status = 0;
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
        EXPECT_EQ(e.path(), path);
        const QString quoted = QStringLiteral("\u201C%1\u201D").arg(QFileInfo(path).fileName());
        EXPECT_TRUE(e.message().contains(quoted)) << e.message().toStdString();
        EXPECT_EQ(e.message().toStdString(), std::string(e.what()));
    }
}

const std::vector<BadFile> kBadFiles = {
    {"Empty", Bytes("empty.png", [] { return QByteArray(); }), Reason::NotAPicture},
    {"TextNamedPng", Bytes("notes.png", [] { return QByteArray("Buy milk.\nCall Anna.\n"); }), Reason::NotAPicture},
    {"UnknownBinary", Bytes("blob.dat", [] { return QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10).repeated(20); }),
     Reason::NotAPicture},

    {"PngCutInPixels", Bytes("cut.png", [] { return Cut(fixtures::Encode(Noise(64, 64), "png"), 0.6); }), Reason::Damaged},
    // Qt decodes these into a grey-filled picture without reporting failure.
    {"JpegCutInScan", Bytes("cut.jpg", [] { return Cut(fixtures::Encode(Noise(64, 64), "jpeg"), 0.7); }), Reason::Damaged},
    {"ProgressiveJpegCut", Bytes("prog.jpg", [] { return Cut(ProgressiveJpeg(Noise(64, 64)), 0.8); }), Reason::Damaged},
    // Qt's GIF, BMP and XBM readers return partial pictures for these.
    {"GifCutInPixels", Bytes("cut.gif", [] { return Cut(NoisyGif(), 0.6); }), Reason::Damaged},
    {"BmpCutInPixels", Bytes("cut.bmp", [] { return Cut(fixtures::Encode(Noise(64, 64), "bmp"), 0.6); }), Reason::Damaged},
    {"XbmCut", Bytes("cut.xbm", [] { return Cut(fixtures::Encode(Noise(64, 64).convertToFormat(QImage::Format_Mono), "xbm"), 0.7); }),
     Reason::Damaged},
    {"TiffCut", Bytes("cut.tif", [] { return Cut(fixtures::Encode(Noise(64, 64), "tiff"), 0.6); }), Reason::Damaged},
    {"WebpCut", Bytes("cut.webp", [] { return Cut(fixtures::Encode(Noise(64, 64), "webp"), 0.6); }), Reason::Damaged},

    {"Missing", [](const QTemporaryDir& dir) { return dir.filePath("absent.png"); }, Reason::Unreadable},
    {"Directory",
     [](const QTemporaryDir& dir) {
         QDir(dir.path()).mkdir("folder.png");
         return dir.filePath("folder.png");
     },
     Reason::Unreadable},
    {"NoReadPermission",
     [](const QTemporaryDir& dir) {
         const QString p = fixtures::WriteFile(dir, "locked.png", fixtures::Encode(Noise(4, 4), "png"));
         QFile::setPermissions(p, QFileDevice::WriteOwner);
         return p;
     },
     Reason::Unreadable, BadFile::Needs::NonRoot},
    // An endless device must not be read.
    {"Device", [](const QTemporaryDir&) { return QStringLiteral("/dev/zero"); }, Reason::Unreadable},

    {"Icns", Bytes("icon.icns", [] { return fixtures::IcnsHeader(); }), Reason::Unsupported},
    {"IcnsNamedPng", Bytes("icon.png", [] { return fixtures::IcnsHeader(); }), Reason::Unsupported},
    {"Wbmp", Bytes("mono.wbmp", [] { return fixtures::Encode(Halves(8, 8, 0, tk::kWhite), "wbmp"); }), Reason::Unsupported},

    {"Bmp20000x20000", Bytes("huge.bmp", [] { return fixtures::BmpHeaderOnly(20000, 20000); }), Reason::TooLarge},
    {"Png20000x20000", Bytes("huge.png", [] { return fixtures::PngHeaderOnly(20000, 20000); }), Reason::TooLarge},
    {"Png40000x10", Bytes("wide.png", [] { return fixtures::PngHeaderOnly(40000, 10); }), Reason::TooLarge},
    {"Bmp40000x10", Bytes("wide.bmp", [] { return fixtures::BmpHeaderOnly(40000, 10); }), Reason::TooLarge},
    {"Bmp10x40000TopDown", Bytes("tall.bmp", [] { return fixtures::BmpHeaderOnly(10, -40000); }), Reason::TooLarge},
    {"Png32768x1", Bytes("side.png", [] { return fixtures::PngHeaderOnly(32768, 1); }), Reason::TooLarge},
    {"Png8192x8193", Bytes("count.png", [] { return fixtures::PngHeaderOnly(8192, 8193); }), Reason::TooLarge},
    {"PngWidthOver2To31", Bytes("neg.png", [] { return fixtures::PngHeaderOnly(0x80000001u, 1); }), Reason::TooLarge},
    // At the limits the size passes; these fail only for their missing pixels.
    {"Png32767x1HeaderOnly", Bytes("edge.png", [] { return fixtures::PngHeaderOnly(32767, 1); }), Reason::Damaged},
    {"Png8192x8192HeaderOnly", Bytes("full.png", [] { return fixtures::PngHeaderOnly(8192, 8192); }), Reason::Damaged},
};

INSTANTIATE_TEST_SUITE_P(LoadPicture, BadFiles, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// --- files that open ---------------------------------------------------

struct GoodFile {
    const char* label;
    QString name;
    std::function<QByteArray()> bytes;
    int width, height;
    tk::Color left, right; // colours of the left and right halves
    int tolerance;
};

void PrintTo(const GoodFile& c, std::ostream* os) { *os << c.label; }

class GoodFiles : public ::testing::TestWithParam<GoodFile> {};

TEST_P(GoodFiles, OpenWithTheirSizeAndColours)
{
    const GoodFile& c = GetParam();
    QTemporaryDir dir;
    const QByteArray bytes = c.bytes();
    if (bytes.isEmpty())
        GTEST_SKIP() << "Qt cannot write " << c.label << " here";
    const QString path = fixtures::WriteFile(dir, c.name, bytes);

    const tk::StdPicture pic = LoadPicture(path);
    ASSERT_EQ(pic.Width(), c.width);
    ASSERT_EQ(pic.Height(), c.height);
    ASSERT_EQ(pic.image().format(), QImage::Format_RGB32);
    const int y = c.height / 2;
    EXPECT_TRUE(Near(ColorAt(pic.image(), c.width / 4, y), c.left, c.tolerance));
    EXPECT_TRUE(Near(ColorAt(pic.image(), c.width * 3 / 4, y), c.right, c.tolerance));
    EXPECT_EQ(WordAt(pic.image(), c.width - 1, c.height - 1) & tk::kOpaque, tk::kOpaque);
}

constexpr tk::Color kRed = 0x0000FF, kBlue = 0xFF0000, kYellow = 0x00FFFF, kGrey = 0x606060;

QByteArray Save(const QImage& img, const char* format, int quality = -1)
{
    return fixtures::Encode(img, format, quality);
}

const std::vector<GoodFile> kGoodFiles = {
    {"Bmp", "a.bmp", [] { return Save(Halves(24, 12, kRed, kBlue), "bmp"); }, 24, 12, kRed, kBlue, 0},
    {"Png", "a.png", [] { return Save(Halves(24, 12, kRed, kYellow), "png"); }, 24, 12, kRed, kYellow, 0},
    {"Jpeg", "a.jpg", [] { return Save(Halves(32, 16, kRed, kBlue), "jpeg", 95); }, 32, 16, kRed, kBlue, 8},
    {"ProgressiveJpeg", "p.jpg", [] { return ProgressiveJpeg(Halves(32, 16, kYellow, kBlue)); }, 32, 16, kYellow, kBlue, 12},
    {"Gif", "a.gif",
     [] {
         fixtures::GifFrame f = fixtures::FlatGifFrame(20, 10, 0);
         for (int y = 0; y < 10; ++y)
             for (int x = 10; x < 20; ++x)
                 f.indices[std::size_t(y * 20 + x)] = 1;
         return fixtures::MakeGif(20, 10, GifPalette(), {f});
     },
     20, 10, kRed, kBlue, 0},
    {"Ppm", "a.ppm", [] { return Save(Halves(24, 12, kRed, kBlue), "ppm"); }, 24, 12, kRed, kBlue, 0},
    {"PlainPpm", "plain.ppm", [] { return QByteArray("P3\n4 2\n255\n255 0 0 255 0 0 0 0 255 0 0 255\n255 0 0 255 0 0 0 0 255 0 0 255\n"); },
     4, 2, kRed, kBlue, 0},
    {"Pgm", "a.pgm", [] { return Save(Halves(24, 12, kGrey, tk::kWhite).convertToFormat(QImage::Format_Grayscale8), "pgm"); },
     24, 12, kGrey, tk::kWhite, 0},
    {"Pbm", "a.pbm", [] { return Save(Halves(24, 12, tk::kBlack, tk::kWhite).convertToFormat(QImage::Format_Mono), "pbm"); },
     24, 12, tk::kBlack, tk::kWhite, 0},
    {"Xbm", "a.xbm", [] { return Save(Halves(24, 12, tk::kBlack, tk::kWhite).convertToFormat(QImage::Format_Mono), "xbm"); },
     24, 12, tk::kBlack, tk::kWhite, 0},
    {"Xpm", "a.xpm", [] { return Save(Halves(24, 12, kRed, kBlue), "xpm"); }, 24, 12, kRed, kBlue, 0},
    {"Tiff", "a.tif", [] { return Save(Halves(24, 12, kRed, kBlue), "tiff"); }, 24, 12, kRed, kBlue, 0},
    {"WebpLossy", "a.webp", [] { return Save(Halves(32, 16, kRed, kBlue), "webp", 90); }, 32, 16, kRed, kBlue, 12},
    {"WebpLossless", "b.webp", [] { return Save(Halves(32, 16, kRed, kBlue), "webp", 100); }, 32, 16, kRed, kBlue, 0},
    {"Ico", "a.ico", [] { return Save(Halves(16, 16, kRed, kBlue), "ico"); }, 16, 16, kRed, kBlue, 0},
    {"Cur", "a.cur", [] { return Save(Halves(16, 16, kRed, kBlue), "cur"); }, 16, 16, kRed, kBlue, 0},
    // The contents decide, not the name.
    {"BmpNamedPng", "really-a-bmp.png", [] { return Save(Halves(24, 12, kRed, kBlue), "bmp"); }, 24, 12, kRed, kBlue, 0},
    {"JpegWithoutSuffix", "photo", [] { return Save(Halves(32, 16, kRed, kBlue), "jpeg", 95); }, 32, 16, kRed, kBlue, 8},
    {"NonAsciiName", QStringLiteral("Bild \u00E4\u00F6 \u201Cx\u201D.png"), [] { return Save(Halves(24, 12, kRed, kBlue), "png"); },
     24, 12, kRed, kBlue, 0},
    // A side exactly at the limit opens.
    {"Png32767x1", "line.png", [] { return Save(Halves(32767, 1, kRed, kBlue), "png"); }, 32767, 1, kRed, kBlue, 0},
};

INSTANTIATE_TEST_SUITE_P(LoadPicture, GoodFiles, ::testing::ValuesIn(kGoodFiles),
                         [](const auto& info) { return std::string(info.param.label); });

// --- alpha over white --------------------------------------------------

struct AlphaFile {
    const char* label;
    const char* format;
    QImage::Format sourceFormat;
    int quality;
};

void PrintTo(const AlphaFile& c, std::ostream* os) { *os << c.label; }

class AlphaFiles : public ::testing::TestWithParam<AlphaFile> {};

TEST_P(AlphaFiles, AreCompositedOverWhite)
{
    const AlphaFile& c = GetParam();
    // Row 0: transparent black, transparent red, half black, half red,
    // opaque 0xFEFFFF, opaque white, opaque black.
    QImage src(7, 1, QImage::Format_ARGB32);
    const QRgb row[7] = {qRgba(0, 0, 0, 0),       qRgba(255, 0, 0, 0),       qRgba(0, 0, 0, 128),  qRgba(255, 0, 0, 128),
                         qRgba(255, 255, 254, 255), qRgba(255, 255, 255, 255), qRgba(0, 0, 0, 255)};
    for (int x = 0; x < 7; ++x)
        src.setPixel(x, 0, row[x]);
    QTemporaryDir dir;
    const QString path =
        fixtures::WriteFile(dir, QStringLiteral("alpha.%1").arg(c.format), fixtures::Encode(src.convertToFormat(c.sourceFormat), c.format, c.quality));

    const QImage img = LoadPicture(path).image();
    ASSERT_EQ(img.size(), QSize(7, 1));
    EXPECT_EQ(WordAt(img, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(WordAt(img, 1, 0), 0xFFFFFFFFu);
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
    const QString path = fixtures::WriteFile(dir, "anim.gif", fixtures::MakeGif(20, 10, GifPalette(), {red, blue}));
    {
        QImageReader reader(path);
        ASSERT_EQ(reader.imageCount(), 2); // the fixture really is animated
    }

    const QImage img = LoadPicture(path).image();
    ASSERT_EQ(img.size(), QSize(20, 10));
    EXPECT_EQ(ColorAt(img, 0, 0), kRed);
    EXPECT_EQ(ColorAt(img, 19, 9), kRed);
}

struct Orientation {
    std::uint16_t tag;
    QSize size;
    tk::Color topLeft, bottomRight;
};

TEST(LoadPicture, JpegOrientationTagIsApplied)
{
    // 32 x 16, red left half, blue right half.
    const QByteArray jpeg = fixtures::Encode(Halves(32, 16, kRed, kBlue), "jpeg", 95);
    const std::vector<Orientation> cases = {
        {1, QSize(32, 16), kRed, kBlue},  // upright already
        {6, QSize(16, 32), kRed, kBlue},  // turned a quarter clockwise: the left half goes on top
        {8, QSize(16, 32), kBlue, kRed},  // a quarter anticlockwise: the left half goes below
        {3, QSize(32, 16), kBlue, kRed},  // half a turn
    };
    QTemporaryDir dir;
    for (const Orientation& c : cases) {
        SCOPED_TRACE(c.tag);
        const QString path = fixtures::WriteFile(dir, QStringLiteral("o%1.jpg").arg(c.tag), fixtures::WithExifOrientation(jpeg, c.tag));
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
    QImage big(6000, 6000, QImage::Format_RGB32);
    big.fill(QColor(0x20, 0x40, 0x60));
    QTemporaryDir dir;
    const QString path = fixtures::WriteFile(dir, "big.png", fixtures::Encode(big, "png"));
    big = QImage();
    QImageReader::setAllocationLimit(128);

    const tk::StdPicture pic = LoadPicture(path);
    EXPECT_EQ(pic.Width(), 6000);
    EXPECT_EQ(ColorAt(pic.image(), 5999, 5999), tk::Color(0x604020));
}

// --- the bundled sample ----------------------------------------------------

TEST(LoadPicture, SampleSceneHoldsWhatItsReadmeSays)
{
    const QString path = QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../samples/scene.png"));
    const QImage img = LoadPicture(path).image();
    ASSERT_EQ(img.size(), QSize(160, 120));
    EXPECT_EQ(ColorAt(img, 80, 10), tk::kWhite);            // sky
    EXPECT_EQ(ColorAt(img, 29, 61), tk::Color(0xFEFEFE));    // near-white pane stays
    EXPECT_EQ(ColorAt(img, 53, 61), tk::Color(0xFEFFFF));    // RGB FF FF FE
    EXPECT_EQ(ColorAt(img, 135, 100), tk::kWhite);           // transparent hole in the hill
    EXPECT_EQ(ColorAt(img, 10, 5), tk::kWhite);              // transparent strip in the sky
    EXPECT_EQ(ColorAt(img, 103, 80), tk::kBlack);            // trunk
    EXPECT_EQ(ColorAt(img, 10, 110), tk::Color(0x239D3A));   // hill

    // The file really holds alpha 0 there, and not white colour bytes.
    QImage raw(path);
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
void PrintTo(const CutFormat& c, std::ostream* os) { *os << c.label; }

class CutFiles : public ::testing::TestWithParam<CutFormat> {};

// Cuts at 40 points spread over the file, plus the last few bytes one by one.
TEST_P(CutFiles, NoPrefixOpens)
{
    QByteArray full = GetParam().bytes();
    ASSERT_FALSE(full.isEmpty());
    QTemporaryDir dir;
    ASSERT_NO_THROW(LoadPicture(fixtures::WriteFile(dir, "full", full)));
    // Without its closing the picture is still whole; cut only before it.
    ASSERT_NO_THROW(LoadPicture(fixtures::WriteFile(dir, "unclosed", full.chopped(GetParam().closing))));
    full.chop(GetParam().closing);
    std::vector<qsizetype> cuts;
    for (int i = 1; i < 40; ++i)
        cuts.push_back(full.size() * i / 40);
    for (qsizetype n = std::max<qsizetype>(1, full.size() - 4); n < full.size(); ++n)
        cuts.push_back(n);
    for (const qsizetype n : cuts) {
        const QString path = fixtures::WriteFile(dir, QStringLiteral("cut%1").arg(n), full.left(n));
        EXPECT_THROW(LoadPicture(path), PictureLoadError) << "cut to " << n << " of " << full.size() << " bytes";
    }
}

INSTANTIATE_TEST_SUITE_P(
    LoadPicture, CutFiles,
    ::testing::Values(CutFormat{"Bmp", [] { return Save(Noise(40, 30), "bmp"); }},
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
