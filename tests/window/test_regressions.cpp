// SPDX-License-Identifier: MIT
// Files kept in the source tree, opened as "Öffnen" opens them: the inputs
// that once broke the open (tests/regress/) must be refused with a message
// or open cleanly, and the fuzz seeds (tests/fuzz/corpus/), valid pictures
// of every allowed format, must open with the masks' invariants and show
// the pixels an independent decode of the file gives.
#include "editor/form1.h"
#include "toolkit/msgbox.h"

#include "support/panels.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace {

QStringList FilesIn(const char* folder)
{
    const QDir dir(QStringLiteral(VELUMBRA_SOURCE_DIR "/") + QLatin1String(folder));
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

// A file of the source tree, printed by its name alone: the tree's own
// folder differs from checkout to checkout.
struct KeptFile {
    QString path;
};

void PrintTo(const KeptFile& f, std::ostream* os)
{
    *os << QFileInfo(f.path).fileName().toStdString();
}

std::vector<KeptFile> KeptFilesIn(const char* folder)
{
    std::vector<KeptFile> files;
    for (const QString& path : FilesIn(folder))
        files.push_back({path});
    return files;
}

std::string TestName(const testing::TestParamInfo<KeptFile>& info)
{
    std::string name = QFileInfo(info.param.path).fileName().toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The file as Qt's own reader gives it, oriented, with its alpha over
// white (in 16 bits for 16-bit samples), as opaque RGB32.
QImage QtDecode(const QImage& read)
{
    if (read.isNull() || !read.hasAlphaChannel())
        return read.convertToFormat(QImage::Format_RGB32);
    const bool deep = read.depth() == 64;
    const QImage straight = read.convertToFormat(deep ? QImage::Format_RGBA64 : QImage::Format_ARGB32);
    QImage out(straight.size(), QImage::Format_RGB32);
    for (int y = 0; y < straight.height(); ++y) {
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (deep) {
            const auto* in = reinterpret_cast<const QRgba64*>(straight.constScanLine(y));
            for (int x = 0; x < straight.width(); ++x) {
                const std::uint64_t a = in[x].alpha();
                const auto over = [a](std::uint64_t c) {
                    const std::uint64_t v = (c * a + 65535 * (65535 - a) + 32767) / 65535;
                    return int((v * 255 + 32767) / 65535);
                };
                o[x] = qRgb(over(in[x].red()), over(in[x].green()), over(in[x].blue()));
            }
            continue;
        }
        const auto* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            const int a = qAlpha(in[x]);
            const auto over = [a](int c) { return (c * a + 255 * (255 - a) + 127) / 255; };
            o[x] = qRgb(over(qRed(in[x])), over(qGreen(in[x])), over(qBlue(in[x])));
        }
    }
    return out;
}

QImage QtDecode(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return QtDecode(reader.read());
}

// `img` with pixels [fromX, toX) of row `y` white (to the row's end when
// toX is -1).
QImage WhiteAt(QImage img, int y, int fromX = 0, int toX = -1)
{
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    std::fill(row + fromX, row + (toX < 0 ? img.width() : toX), qRgb(255, 255, 255));
    return img;
}

// Sample values of `maxval` scaled to 8 bits, rounded.
QImage Scaled(int w, int h, int maxval, const std::vector<int>& rgb)
{
    QImage img(w, h, QImage::Format_RGB32);
    const auto at = [&](std::size_t i) { return (rgb[i] * 255 + maxval / 2) / maxval; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = 3 * std::size_t(y * w + x);
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = qRgb(at(i), at(i + 1), at(i + 2));
        }
    return img;
}

// Each channel cut to its top five bits and widened back by repeating them.
QImage FiveBitChannels(QImage img)
{
    const auto widen = [](int v) { return ((v >> 3) << 3) | (v >> 5); };
    for (int y = 0; y < img.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            row[x] = qRgb(widen(qRed(row[x])), widen(qGreen(row[x])), widen(qBlue(row[x])));
    }
    return img;
}

// What the loaded-file panel must show. Qt's reader is the reference, but
// for the seeds it reads otherwise, the picture as the file holds it:
QImage ExpectedPicture(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Qt leaves the pixels that no run sets black; they are transparent.
    // The 8-bit seed's delta skips its sixth row from the top and the first
    // three pixels of the fifth; the 4-bit seed's early ends of line skip
    // the last six pixels of rows 3, 6 and 9 from the top, and its early
    // end of the picture the two top rows.
    if (name == QLatin1String("bmp-rle8.bmp"))
        return WhiteAt(WhiteAt(QtDecode(path), 5), 4, 0, 3);
    if (name == QLatin1String("bmp-rle4.bmp")) {
        QImage img = QtDecode(path);
        for (const int y : {0, 1})
            img = WhiteAt(img, y);
        for (const int y : {3, 6, 9})
            img = WhiteAt(img, y, 14);
        return img;
    }
    // Samples scale to 8 bits rounded; Qt truncates.
    if (name == QLatin1String("ppm-maxval-100.ppm"))
        return Scaled(3, 2, 100, {0, 50, 100, 100, 0, 16, 1, 2, 3, 99, 98, 97, 0, 0, 0, 100, 100, 100});
    if (name == QLatin1String("pgm-16bit.pgm"))
        return Scaled(2, 2, 1000, {0, 0, 0, 500, 500, 500, 1000, 1000, 1000, 512, 512, 512});
    // No pixel has the colour its tRNS chunk names, so none is transparent;
    // Qt makes the whole picture nearly so.
    if (name == QLatin1String("png-rgb16-trns.png")) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QImage();
        QByteArray bytes = f.readAll();
        const qsizetype at = bytes.indexOf("tRNS") - 4;
        const int length = (std::uint8_t(bytes[at]) << 24) | (std::uint8_t(bytes[at + 1]) << 16) |
                           (std::uint8_t(bytes[at + 2]) << 8) | std::uint8_t(bytes[at + 3]);
        return QtDecode(QImage::fromData(bytes.remove(at, 12 + length)));
    }
    // Qt reads no TGA of these kinds: each seed holds the picture of a PNG
    // seed, the 16-bit one with its channels cut to five bits and widened.
    if (name.startsWith(QLatin1String("tga-"))) {
        const QString dir = QFileInfo(path).path() + u'/';
        if (name.contains(QLatin1String("alpha")))
            return QtDecode(dir + QStringLiteral("png-alpha.png"));
        if (name.contains(QLatin1String("grey")))
            return QtDecode(dir + QStringLiteral("png-gray.png"));
        if (name.contains(QLatin1String("mapped")))
            return QtDecode(dir + QStringLiteral("png-indexed.png"));
        QImage rgb = QtDecode(dir + QStringLiteral("png-rgb.png"));
        if (name.contains(QLatin1String("16")))
            rgb = FiveBitChannels(rgb);
        return rgb;
    }
    return QtDecode(path);
}

class OpenKeptFile : public testing::TestWithParam<KeptFile> {
protected:
    void SetUp() override
    {
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_ << text; });
    }
    void TearDown() override { tk::SetMsgSink({}); }

    // Opens the parameter's file; false (with a failure) if the open raised.
    bool Open()
    {
        try {
            w_.OpenFile(GetParam().path);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the open raised: " << e.what();
            return false;
        }
        return true;
    }

    QString Name() const { return QFileInfo(GetParam().path).fileName(); }

    // Picture1 is the composite of the file, and the mask and image keep
    // their invariants: the mask is black and white only, and the image is
    // black wherever the mask is white.
    void ExpectOpened()
    {
        EXPECT_TRUE(messages_.isEmpty()) << messages_.join(u'\n').toStdString();
        EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra - ") + Name());
        const int pw = w_.PicDatei->Width(), ph = w_.PicDatei->Height();
        ASSERT_GT(pw, 0);
        ASSERT_GT(ph, 0);
        EXPECT_EQ(QSize(w_.Picture1->Width(), w_.Picture1->Height()), QSize(pw, ph));
        const QImage mask = testsupport::Kept(*w_.PicMask).convertToFormat(QImage::Format_RGB32);
        const QImage image = testsupport::Kept(*w_.PicImage).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(mask.size(), QSize(pw, ph));
        ASSERT_EQ(image.size(), QSize(pw, ph));
        int offending = 0;
        for (int y = 0; y < ph; ++y) {
            const auto* m = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
            const auto* i = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < pw; ++x) {
                const std::uint32_t mc = m[x] & 0xFFFFFF, ic = i[x] & 0xFFFFFF;
                if ((mc != 0 && mc != 0xFFFFFF) || (mc == 0xFFFFFF && ic != 0))
                    ++offending;
            }
        }
        EXPECT_EQ(offending, 0) << "pixels where the mask or the image breaks its invariant";
    }

    Form1 w_;
    QStringList messages_;
};

using RegressionFile = OpenKeptFile;
using SeedPicture = OpenKeptFile;

TEST_P(RegressionFile, IsRefusedWithAMessageOrOpens)
{
    ASSERT_TRUE(Open());
    if (messages_.isEmpty()) {
        ExpectOpened();
        return;
    }
    ASSERT_EQ(messages_.size(), 1) << messages_.join(u'\n').toStdString();
    EXPECT_TRUE(
        messages_.front().startsWith(QStringLiteral("Cannot open \u201C") + Name() + QStringLiteral("\u201D: ")))
        << messages_.front().toStdString();
    EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra"));
}

// The loaded-file panel shows the file's pixels, and the working picture,
// the cut-out over white, the same: white is the transparent colour.
TEST_P(SeedPicture, Opens)
{
    ASSERT_TRUE(Open());
    ExpectOpened();
    const QImage expected = ExpectedPicture(GetParam().path);
    ASSERT_FALSE(expected.isNull()) << "Qt cannot read " << Name().toStdString();
    EXPECT_TRUE(testsupport::SameImage(testsupport::Kept(*w_.PicDatei), expected)) << "PicDatei";
    EXPECT_TRUE(testsupport::SameImage(testsupport::Kept(*w_.Picture1), expected)) << "Picture1";
}

INSTANTIATE_TEST_SUITE_P(Regress, RegressionFile, testing::ValuesIn(KeptFilesIn("tests/regress")), TestName);
INSTANTIATE_TEST_SUITE_P(Corpus, SeedPicture, testing::ValuesIn(KeptFilesIn("tests/fuzz/corpus")), TestName);

TEST(KeptFiles, EveryAllowedFormatHasASeed)
{
    EXPECT_FALSE(FilesIn("tests/regress").isEmpty());
    QStringList suffixes;
    for (const QString& path : FilesIn("tests/fuzz/corpus"))
        suffixes << QFileInfo(path).suffix();
    for (const char* format :
         {"bmp", "cur", "gif", "ico", "jpg", "png", "pbm", "pgm", "ppm", "xbm", "xpm", "tif", "webp", "tga"})
        EXPECT_TRUE(suffixes.contains(QLatin1String(format))) << format;
}

} // namespace
