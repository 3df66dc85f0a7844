// SPDX-License-Identifier: MIT
// Files kept in the source tree, opened as "Öffnen" opens them: the inputs
// that once broke the open (tests/regress/) must be refused with a message
// or open cleanly, and the fuzz seeds (tests/fuzz/corpus/), valid pictures
// of every allowed format, must open with the masks' invariants.
#include "editor/form1.h"
#include "toolkit/msgbox.h"

#include "support/panels.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cctype>
#include <cstdint>
#include <exception>
#include <string>

namespace {

QStringList FilesIn(const char* folder)
{
    const QDir dir(QStringLiteral(VELUMBRA_SOURCE_DIR "/") + QLatin1String(folder));
    QStringList paths;
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        paths << dir.filePath(name);
    return paths;
}

std::string TestName(const testing::TestParamInfo<QString>& info)
{
    std::string name = QFileInfo(info.param).fileName().toStdString();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

class OpenKeptFile : public testing::TestWithParam<QString> {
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
            w_.OpenFile(GetParam());
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the open raised: " << e.what();
            return false;
        }
        return true;
    }

    QString Name() const { return QFileInfo(GetParam()).fileName(); }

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

TEST_P(SeedPicture, Opens)
{
    ASSERT_TRUE(Open());
    ExpectOpened();
}

INSTANTIATE_TEST_SUITE_P(Regress, RegressionFile, testing::ValuesIn(FilesIn("tests/regress")), TestName);
INSTANTIATE_TEST_SUITE_P(Corpus, SeedPicture, testing::ValuesIn(FilesIn("tests/fuzz/corpus")), TestName);

TEST(KeptFiles, EveryAllowedFormatHasASeed)
{
    EXPECT_FALSE(FilesIn("tests/regress").isEmpty());
    QStringList suffixes;
    for (const QString& path : FilesIn("tests/fuzz/corpus"))
        suffixes << QFileInfo(path).suffix();
    for (const char* format :
         {"bmp", "cur", "gif", "ico", "jpg", "png", "pbm", "pgm", "ppm", "xbm", "xpm", "tif", "webp"})
        EXPECT_TRUE(suffixes.contains(QLatin1String(format))) << format;
}

} // namespace
