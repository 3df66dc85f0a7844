// SPDX-License-Identifier: MIT
// `velumbra --export` against the shared export of the same picture: for
// each kind and each rule, the file the command line writes (keyed and
// encoded while the picture decodes, where the rule allows) holds the very
// bytes of ExportImage saved as the window saves it; a picture that fails
// half way through its rows leaves no file and stops none of the others.
// Icons likewise, their sides reduced while the picture decodes.

#include "app/exportcommand.h"
#include "loader/loadpicture.h"
#include "maskbuild/exportimages.h"
#include "maskbuild/iconimages.h"
#include "maskbuild/keyrule.h"
#include "toolkit/saveicon.h"
#include "toolkit/savepicture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using ModBitmap::Edges;
using ModBitmap::ExportKind;
using ModBitmap::KeyRule;
using ModBitmap::Reach;

// Key colours, colours a few steps from them, and any other colour, in
// runs so that bands hold both flat and busy rows.
QImage Seeded(int w, int h, std::uint32_t seed)
{
    std::mt19937 random(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        QRgb run = 0xFFFFFFFFu;
        for (int x = 0; x < w; ++x) {
            if (random() % 16 == 0) {
                const int step = int(random() % 24);
                switch (random() % 5) {
                case 0: run = qRgb(255 - step, 255 - step, 255); break;
                case 1: run = qRgb(255 - step, step, 255); break;
                case 2: run = qRgb(step, step / 2, step); break;
                case 3: run = 0xFFFFFFFFu; break;
                default: run = 0xFF000000u | random();
                }
            }
            row[x] = run;
        }
    }
    return image;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

KeyRule Rule(tk::Color key, int tolerance, Reach reach, Edges edges)
{
    KeyRule r;
    r.key = key;
    r.tolerance = tolerance;
    r.reach = reach;
    r.edges = edges;
    return r;
}

struct RuleCase {
    const char* name;
    KeyRule rule;
};
const RuleCase kRules[] = {
    {"defaults", KeyRule()},
    {"magenta", Rule(ModBitmap::kMagenta, 12, Reach::Everywhere, Edges::Keep)},
    {"black to key", Rule(tk::kBlack, 6, Reach::Everywhere, Edges::ToKey)},
    {"near white soft", Rule(tk::kWhite, 4, Reach::Everywhere, Edges::Soft)},
    {"from the border", Rule(tk::kWhite, 8, Reach::FromBorder, Edges::Keep)},
};

struct KindCase {
    ExportTarget target;
    ExportKind kind;
};
constexpr KindCase kKinds[] = {{ExportTarget::Transparent, ExportKind::Transparent},
                               {ExportTarget::Mask, ExportKind::Mask},
                               {ExportTarget::CutOut, ExportKind::CutOut}};

class ExportCommand : public testing::Test {
protected:
    QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Runs the export of `files` into the folder "out"; its status.
    int Run(ExportTarget target, const KeyRule& rule, const QStringList& files)
    {
        ExportRequest request;
        request.target = target;
        request.rule = rule;
        if (target == ExportTarget::Icon)
            request.sides = kSides;
        for (const QString& f : files)
            request.files.append(QFile::encodeName(Path(f.toLatin1().constData())));
        request.outputDir = QFile::encodeName(Path("out"));
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int status = RunExport(request, out, err);
        lines_ = Read(out);
        errors_ = Read(err);
        return status;
    }

    // What the window's export writes of `input` under `rule`.
    QByteArray Shared(const char* input, const KeyRule& rule, ExportKind kind)
    {
        const ModBitmap::Exported e = ModBitmap::ExportImage(tk::LoadPicture(Path(input)), rule, kind);
        tk::SavePicture(e.image, Path("shared.png"), "png");
        counts_ = e.counts;
        return FileBytes(Path("shared.png"));
    }

    // What the window's icon export writes of `input` under `rule`.
    QByteArray SharedIcon(const char* input, const KeyRule& rule)
    {
        const tk::StdPicture read = tk::LoadPicture(Path(input));
        tk::SaveIcon(ModBitmap::MakeIconRasters(read, rule, kSides), Path("shared.ico"));
        counts_ = ModBitmap::ExportImage(read, rule, ExportKind::Mask).counts;
        return FileBytes(Path("shared.ico"));
    }

    static inline const std::vector<int> kSides = {16, 24, 32, 48, 64, 256};

    static std::string Read(std::FILE* f)
    {
        std::string s;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;)
            s += char(c);
        std::fclose(f);
        return s;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("out")));
    }

    QTemporaryDir dir_;
    std::string lines_, errors_;
    ModBitmap::ClassCounts counts_;
};

// Large enough to be deflated in many bands on many threads, one row wider
// than 4096, an odd small one, and one of another format than PNG.
TEST_F(ExportCommand, WritesTheSharedExportsBytesForEveryKindAndRule)
{
    ASSERT_TRUE(Seeded(1100, 1000, 7).save(Path("large.png")));
    ASSERT_TRUE(Seeded(4097, 1, 8).save(Path("row.png")));
    ASSERT_TRUE(Seeded(37, 23, 9).save(Path("small.png")));
    ASSERT_TRUE(Seeded(301, 203, 10).save(Path("other.ppm")));
    const char* suffix[] = {"-transparent.png", "-mask.png", "-cutout.png"};
    for (const RuleCase& r : kRules)
        for (const KindCase& k : kKinds)
            for (const char* input : {"large.png", "row.png", "small.png", "other.ppm"}) {
                SCOPED_TRACE(testing::Message() << r.name << ", kind " << int(k.kind) << ", " << input);
                ASSERT_EQ(Run(k.target, r.rule, {QString::fromLatin1(input)}), 0) << errors_;
                const QByteArray want = Shared(input, r.rule, k.kind);
                ASSERT_FALSE(want.isEmpty());
                const QString name = QFileInfo(QString::fromLatin1(input)).completeBaseName() +
                                     QString::fromLatin1(suffix[&k - kKinds]);
                EXPECT_EQ(FileBytes(QDir(Path("out")).filePath(name)), want);
                EXPECT_NE(lines_.find(std::to_string(counts_.key) + " transparent"), std::string::npos) << lines_;
            }
}

// An icon's sides are reduced while the picture decodes where the rule
// allows; the file is the one made from the whole picture.
TEST_F(ExportCommand, WritesTheSharedIconForEveryRule)
{
    ASSERT_TRUE(Seeded(1100, 1000, 17).save(Path("large.png")));
    ASSERT_TRUE(Seeded(4097, 3, 18).save(Path("row.png")));
    ASSERT_TRUE(Seeded(37, 23, 19).save(Path("small.ppm")));
    for (const RuleCase& r : kRules)
        for (const char* input : {"large.png", "row.png", "small.ppm"}) {
            SCOPED_TRACE(testing::Message() << r.name << ", " << input);
            ASSERT_EQ(Run(ExportTarget::Icon, r.rule, {QString::fromLatin1(input)}), 0) << errors_;
            const QByteArray want = SharedIcon(input, r.rule);
            ASSERT_FALSE(want.isEmpty());
            const QString name = QFileInfo(QString::fromLatin1(input)).completeBaseName() + QStringLiteral(".ico");
            EXPECT_EQ(FileBytes(QDir(Path("out")).filePath(name)), want);
            EXPECT_NE(lines_.find("16,24,32,48,64,256; "), std::string::npos) << lines_;
            EXPECT_NE(lines_.find(std::to_string(counts_.key) + " transparent"), std::string::npos) << lines_;
        }
}

// Damaged half way through its rows (cut short, or a byte of its data
// changed), a PNG is reported and leaves no output, while the good ones
// around it are written as ever.
TEST_F(ExportCommand, ABadPictureAmongGoodOnesFailsAlone)
{
    ASSERT_TRUE(Seeded(1100, 1000, 3).save(Path("good.png")));
    ASSERT_TRUE(Seeded(900, 700, 4).save(Path("fine.png")));
    const QByteArray good = FileBytes(Path("good.png"));
    QFile cut(Path("cut.png"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly) && cut.write(good.left(good.size() / 2)) > 0);
    cut.close();
    QByteArray changed = good;
    changed[changed.size() * 2 / 3] = char(changed[changed.size() * 2 / 3] ^ 0x5A);
    QFile bent(Path("bent.png"));
    ASSERT_TRUE(bent.open(QIODevice::WriteOnly) && bent.write(changed) > 0);
    bent.close();
    for (const KindCase& k : kKinds) {
        SCOPED_TRACE(int(k.kind));
        EXPECT_EQ(Run(k.target, KeyRule(), {"good.png", "cut.png", "fine.png", "bent.png"}), 1);
        EXPECT_NE(errors_.find("cut.png"), std::string::npos) << errors_;
        EXPECT_NE(errors_.find("bent.png"), std::string::npos) << errors_;
        const QStringList written = QDir(Path("out")).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(written.size(), 2) << written.join(QStringLiteral(" ")).toStdString();
        for (const char* input : {"good.png", "fine.png"}) {
            const QString name = QFileInfo(QString::fromLatin1(input)).completeBaseName();
            const QStringList mine = QDir(Path("out")).entryList({name + QStringLiteral("-*")}, QDir::Files);
            ASSERT_EQ(mine.size(), 1);
            EXPECT_EQ(FileBytes(QDir(Path("out")).filePath(mine[0])), Shared(input, KeyRule(), k.kind));
        }
        for (const QString& f : written)
            QFile::remove(QDir(Path("out")).filePath(f));
    }
    EXPECT_EQ(Run(ExportTarget::Icon, KeyRule(), {"good.png", "cut.png", "fine.png", "bent.png"}), 1);
    EXPECT_NE(errors_.find("cut.png"), std::string::npos) << errors_;
    EXPECT_NE(errors_.find("bent.png"), std::string::npos) << errors_;
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::Files, QDir::Name),
              QStringList({QStringLiteral("fine.ico"), QStringLiteral("good.ico")}));
    EXPECT_EQ(FileBytes(Path("out/good.ico")), SharedIcon("good.png", KeyRule()));
    EXPECT_EQ(FileBytes(Path("out/fine.ico")), SharedIcon("fine.png", KeyRule()));
}

} // namespace
