// SPDX-License-Identifier: MIT
// "Öffnen": the dialog, loading, the mask and the composite, and what a
// failed or cancelled open leaves alone.
#include "editor/form1.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using testsupport::ColorAt;
using testsupport::Hex;
using testsupport::SameImage;
using testsupport::Kept;
using testsupport::MakeImage;
using tk::Color;
using tk::kBlack;
using tk::kWhite;
using gesturetest::Snapshot;
using gesturetest::Take;
using gesturetest::Unchanged;

namespace {

// 23 x 17 with transparent white areas, a near-white that must stay opaque,
// and black.
QImage PictureWithWhite()
{
    return MakeImage(23, 17, [](int x, int y) {
        if ((x / 4 + y / 3) % 3 == 0)
            return kWhite;
        if (x == 22)
            return Color(0xFFFFFE);
        if (y == 16)
            return kBlack;
        return Color(0x102030 + x * 0x000500 + y * 0x0B0000);
    });
}

QImage PictureWithoutWhite(int w = 31, int h = 19)
{
    return MakeImage(w, h, [](int x, int y) { return Color(0x3366AA ^ (x * 0x010101) ^ (y << 12)) & 0xFEFFFF; });
}

struct DialogSeen {
    bool cancelError = false;
    QString title, fileName, filter;
    int filterIndex = 0, flags = 0;
    QStringList qtFilters;
};

struct Message {
    tk::MsgIcon icon;
    QString title, text;
};

class OpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        tk::SetMsgSink([this](tk::MsgIcon icon, const QString& title, const QString& text) {
            messages_.push_back({icon, title, text});
        });
        // Opening after a lift sets a changed picture aside on purpose.
        testsupport::AnswerQuestions(tk::MsgAnswer::Discard);
    }
    void TearDown() override
    {
        tk::CommonDialog::SetResponder({});
        tk::SetMsgSink({});
        testsupport::FailOnQuestions();
    }

    QString Save(const QString& name, const QImage& img, const char* format = nullptr)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(img.save(path, format)) << path.toStdString();
        return path;
    }
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // "Öffnen" with the dialog answered by `answer` (nullopt: Cancel);
    // `afterChoice` runs once the answer is chosen, before the load.
    void OpenThroughMenu(std::optional<QString> answer, std::function<void()> afterChoice = {})
    {
        tk::CommonDialog::SetResponder([this, answer, afterChoice](const tk::CommonDialog& d) {
            DialogSeen s;
            s.cancelError = d.CancelError;
            s.title = d.DialogTitle;
            s.fileName = d.FileName;
            s.filter = d.Filter;
            s.filterIndex = d.FilterIndex;
            s.flags = d.Flags;
            s.qtFilters = d.QtNameFilters();
            seen_.push_back(s);
            if (afterChoice)
                afterChoice();
            return answer;
        });
        w_.MenuItem(0)->trigger();
    }

    void Move(float x, float y, int held = 0) { emit tk::PictureBox::Of(w_.Picture1)->MouseMove(held, 0, x, y); }
    void Press(float x, float y) { emit tk::PictureBox::Of(w_.Picture1)->MouseDown(tk::kLeftButton, 0, x, y); }
    void Release(float x, float y) { emit tk::PictureBox::Of(w_.Picture1)->MouseUp(tk::kLeftButton, 0, x, y); }
    void Mark(float x1, float y1, float x2, float y2)
    {
        Move(x1, y1);
        Press(x1, y1);
        Move(x2, y2, tk::kLeftButton);
        Release(x2, y2);
    }
    // Marks, then grabs inside and drags by (dx, dy): the selection floats.
    void MarkAndDrag(float x1, float y1, float x2, float y2, float dx, float dy)
    {
        Mark(x1, y1, x2, y2);
        const float gx = (x1 + x2) / 2, gy = (y1 + y2) / 2;
        Move(gx, gy);
        Press(gx, gy);
        Move(gx + dx, gy + dy, tk::kLeftButton);
        Release(gx + dx, gy + dy);
    }

    QTemporaryDir dir_;
    Form1 w_;
    std::vector<DialogSeen> seen_;
    std::vector<Message> messages_;
};

TEST_F(OpenTest, GoodPictureBecomesTheCompositeOnWhite)
{
    const QImage pic = PictureWithWhite();
    const QString path = Save(QStringLiteral("sprite.bmp"), pic);
    OpenThroughMenu(path);
    ASSERT_TRUE(messages_.empty()) << messages_[0].text.toStdString();

    EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra - sprite.bmp"));
    for (tk::Panel* p : {w_.PicDatei, w_.Picture1, w_.Picture1Copy, w_.PicImage, w_.PicMask, w_.Picture2}) {
        EXPECT_EQ(p->Width(), 23) << p->Name().toStdString();
        EXPECT_EQ(p->Height(), 17) << p->Name().toStdString();
    }
    EXPECT_TRUE(SameImage(Kept(*w_.PicDatei), pic));

    const QImage image = Kept(*w_.PicImage), mask = Kept(*w_.PicMask);
    const QImage composite =
        MakeImage(23, 17, [&](int x, int y) { return (kWhite & ColorAt(mask, x, y)) ^ ColorAt(image, x, y); });
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            const bool white = ColorAt(pic, x, y) == kWhite;
            ASSERT_EQ(ColorAt(mask, x, y), white ? kWhite : kBlack) << x << "," << y;
            ASSERT_EQ(ColorAt(image, x, y), white ? kBlack : ColorAt(pic, x, y)) << x << "," << y;
        }
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), composite));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), pic));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), pic));
    EXPECT_TRUE(SameImage(w_.Picture1->Picture().image(), pic));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture2), pic));

    // The bracket is closed again and the inverse panel is cleared.
    for (tk::Panel* p : {w_.PicDatei, w_.Picture1, w_.Picture2, w_.Picture1Copy, w_.PicImage, w_.PicMask,
                         w_.PicScaleImage, w_.PicScaleMask, w_.PicDummy})
        EXPECT_FALSE(p->AutoRedraw()) << p->Name().toStdString();
}

TEST_F(OpenTest, DialogIsAskedWithItsFixedSettings)
{
    const QString first = Save(QStringLiteral("one.png"), PictureWithWhite());
    const QString second = Save(QStringLiteral("two.png"), PictureWithoutWhite());
    OpenThroughMenu(first);
    OpenThroughMenu(second);
    ASSERT_EQ(seen_.size(), 2u);
    for (const DialogSeen& s : seen_) {
        EXPECT_TRUE(s.cancelError);
        EXPECT_EQ(s.title, QStringLiteral("Velumbra - Open"));
        EXPECT_EQ(s.filter, QStringLiteral("Icon Files (*.*)|*.*"));
        EXPECT_EQ(s.filterIndex, 1);
        EXPECT_EQ(s.flags, 4100);
        // Cleared before each showing, also after an earlier open.
        EXPECT_EQ(s.fileName, QString());
    }
    EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra - two.png"));
    EXPECT_TRUE(messages_.empty());
}

// "*.*" must not hide files whose names have no dot.
TEST_F(OpenTest, NameFilterMatchesNamesWithoutADot)
{
    const QString plain = Save(QStringLiteral("README"), PictureWithWhite(), "PNG");
    Save(QStringLiteral("photo.png"), PictureWithWhite());
    OpenThroughMenu(plain);
    ASSERT_EQ(seen_.size(), 1u);
    ASSERT_EQ(seen_[0].qtFilters.size(), 1);
    const QString filter = seen_[0].qtFilters[0];
    EXPECT_TRUE(filter.startsWith(QStringLiteral("Icon Files"))) << filter.toStdString();
    // The patterns are what the last parenthesised group of the filter holds.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\(([^()]*)\\)\\s*$")).match(filter);
    ASSERT_TRUE(m.hasMatch()) << filter.toStdString();
    const QStringList patterns = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList listed = QDir(dir_.path()).entryList(patterns, QDir::Files);
    EXPECT_TRUE(listed.contains(QStringLiteral("README"))) << filter.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("photo.png"))) << filter.toStdString();
    // And a name without a dot opens like any other.
    EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra - README"));
}

TEST_F(OpenTest, CancelChangesNothing)
{
    OpenThroughMenu(Save(QStringLiteral("first.bmp"), PictureWithWhite()));
    w_.MenuItem(3)->trigger(); // a selection, so that the state has something to lose
    ASSERT_EQ(w_.State().Marked, -1);
    const Snapshot before = Take(w_);

    OpenThroughMenu(std::nullopt);
    EXPECT_EQ(seen_.size(), 2u);
    EXPECT_TRUE(Unchanged(w_, before));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(OpenTest, CancelOnAFreshWindowChangesNothing)
{
    const Snapshot before = Take(w_);
    OpenThroughMenu(std::nullopt);
    EXPECT_TRUE(Unchanged(w_, before));
    EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra"));
    EXPECT_TRUE(messages_.empty());
}

// The composite panel keeps the overlap of its old content when it is
// resized; the new picture's white areas must not show the old picture.
TEST_F(OpenTest, SecondOpenShowsNoRemnantsOfTheFirst)
{
    OpenThroughMenu(Save(QStringLiteral("big.bmp"), PictureWithoutWhite(60, 50)));
    const QImage small = PictureWithWhite();
    OpenThroughMenu(Save(QStringLiteral("small.bmp"), small));
    ASSERT_TRUE(messages_.empty());
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), small));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), small));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture2), small));
    EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra - small.bmp"));

    // And growing again: new area beyond the old picture is white too.
    const QImage large = MakeImage(70, 40, [](int x, int y) { return (x + y) % 5 ? kWhite : Color(0x0080FF); });
    OpenThroughMenu(Save(QStringLiteral("large.png"), large));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), large));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), large));
}

TEST_F(OpenTest, PictureWithoutWhiteShowsUnchangedWithAnAllBlackMask)
{
    const QImage pic = PictureWithoutWhite();
    OpenThroughMenu(Save(QStringLiteral("opaque.png"), pic));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), pic));
    EXPECT_TRUE(SameImage(Kept(*w_.PicImage), pic));
    const QImage mask = Kept(*w_.PicMask);
    ASSERT_EQ(mask.size(), pic.size());
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            ASSERT_EQ(ColorAt(mask, x, y), kBlack) << x << "," << y;
}

// --- Files that are not pictures ------------------------------------------

quint32 Crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void PutBE32(QByteArray& b, quint32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.append(char((v >> s) & 0xFF));
}

void PutLE(QByteArray& b, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

void PngChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    PutBE32(out, quint32(data.size()));
    QByteArray typed(type, 4);
    typed += data;
    out += typed;
    PutBE32(out, Crc32(typed));
}

// A well-formed PNG header declaring w x h, with no pixel data.
QByteArray PngHeader(quint32 w, quint32 h)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    PutBE32(ihdr, w);
    PutBE32(ihdr, h);
    ihdr.append(char(8)); // bit depth
    ihdr.append(char(2)); // truecolour
    ihdr.append(3, '\0');
    PngChunk(out, "IHDR", ihdr);
    PngChunk(out, "IEND", QByteArray());
    return out;
}

// A complete 24-bit BMP, pixel data included.
QByteArray Bmp(int w, int h)
{
    const quint32 rowBytes = quint32((w * 3 + 3) / 4 * 4);
    const quint32 dataBytes = rowBytes * quint32(h);
    QByteArray out("BM", 2);
    PutLE(out, 54 + dataBytes, 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, quint32(w), 4);
    PutLE(out, quint32(h), 4);
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, dataBytes, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    out.append(qsizetype(dataBytes), '\x40');
    return out;
}

QByteArray Encoded(const QImage& img, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format, quality));
    return bytes;
}

QImage Noise(int w, int h)
{
    return MakeImage(w, h, [](int x, int y) { return Color((x * 2654435761u) ^ (y * 40503u)) & 0xFFFFFF; });
}

// An Apple icon container holding one 128 x 128 PNG.
QByteArray Icns()
{
    const QByteArray png = Encoded(Noise(128, 128), "PNG");
    QByteArray out("icns", 4);
    PutBE32(out, quint32(8 + 8 + png.size()));
    out.append("ic07", 4);
    PutBE32(out, quint32(8 + png.size()));
    out += png;
    return out;
}

struct BadFile {
    const char* name;
    // Makes the file in the folder and returns its path.
    std::function<QString(const QString& dir)> make;
    // What the message must say besides the file's name.
    const char* why;
    bool needsNonRoot = false;
    // Run after the dialog has chosen the path and before the load: the
    // file changes under the choice.
    std::function<void(const QString& path)> afterChoice = {};
};

void PrintTo(const BadFile& b, std::ostream* os)
{
    *os << b.name;
}

QString WriteIn(const QString& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir).filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

class BadFiles : public OpenTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFiles, OneMessageNamingTheFileAndNothingChanges)
{
    const BadFile& b = GetParam();
    OpenThroughMenu(Save(QStringLiteral("good.bmp"), PictureWithWhite()));
    w_.MenuItem(3)->trigger(); // a selection, so that the state has something to lose
    ASSERT_EQ(w_.State().Marked, -1);
    ASSERT_TRUE(messages_.empty());
    const Snapshot before = Take(w_);
    // Whether each panel keeps its drawing is part of what must not change:
    // the file's panel keeps it only while a load is under way.
    const std::vector<tk::Panel*> panels = {w_.Picture1,     w_.Picture2, w_.Picture1Copy,
                                            w_.PicImage,     w_.PicMask,  w_.PicScaleImage,
                                            w_.PicScaleMask, w_.PicDatei, w_.PicDummy};
    const auto kept = [&] {
        std::vector<bool> on;
        for (const tk::Panel* p : panels)
            on.push_back(p->AutoRedraw());
        return on;
    };
    const std::vector<bool> keptBefore = kept();

    const QString path = b.make(dir_.path());
    if (b.needsNonRoot && geteuid() == 0) {
        // Root reads every file: open it in a child that has become the
        // unprivileged user "nobody", and let its exit status report.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                               QFileDevice::ExeOther);
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            OpenThroughMenu(path);
            const bool named = messages_.size() == 1 && messages_[0].text.contains(QFileInfo(path).fileName()) &&
                               messages_[0].text.contains(QLatin1String(b.why));
            _exit(!named ? 1 : !Unchanged(w_, before) ? 2 : kept() != keptBefore ? 2 : 0);
        }
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no single message naming the file, 2: something changed, "
                                             "3: could not become nobody";
        return;
    }
    OpenThroughMenu(path, b.afterChoice ? std::function<void()>([&] { b.afterChoice(path); }) : nullptr);

    ASSERT_EQ(messages_.size(), 1u);
    const QString fileName = QFileInfo(path).fileName();
    EXPECT_TRUE(messages_[0].text.contains(fileName))
        << messages_[0].text.toStdString() << " does not name " << fileName.toStdString();
    EXPECT_TRUE(messages_[0].text.contains(QLatin1String(b.why)))
        << messages_[0].text.toStdString() << " does not say " << b.why;
    EXPECT_TRUE(Unchanged(w_, before));
    EXPECT_EQ(kept(), keptBefore);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A good picture in the folder, as the dialog would list it.
QString GoodIn(const QString& dir, const QString& name)
{
    return WriteIn(dir, name, Encoded(Noise(8, 8), "PNG"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFiles,
    ::testing::Values(
        BadFile{"EmptyFile",
                [](const QString& d) { return WriteIn(d, QStringLiteral("empty.png"), QByteArray()); },
                "is empty"},
        BadFile{"TruncatedPng",
                [](const QString& d) {
                    const QByteArray png = Encoded(Noise(40, 40), "PNG");
                    return WriteIn(d, QStringLiteral("cut.png"), png.left(png.size() / 2));
                },
                "damaged"},
        BadFile{"TruncatedJpeg",
                [](const QString& d) {
                    const QByteArray jpg = Encoded(Noise(64, 64), "JPEG", 90);
                    return WriteIn(d, QStringLiteral("cut.jpg"), jpg.left(jpg.size() * 2 / 5));
                },
                "damaged"},
        BadFile{"TextNamedPng",
                [](const QString& d) {
                    return WriteIn(d, QStringLiteral("notes.png"), "These are notes, not a picture.\n");
                },
                "does not hold a picture"},
        BadFile{"Directory",
                [](const QString& d) {
                    QDir(d).mkdir(QStringLiteral("folder.png"));
                    return QDir(d).filePath(QStringLiteral("folder.png"));
                },
                "folder"},
        BadFile{"Unreadable",
                [](const QString& d) {
                    const QString path = WriteIn(d, QStringLiteral("locked.png"), Encoded(Noise(8, 8), "PNG"));
                    QFile::setPermissions(path, QFileDevice::Permissions());
                    return path;
                },
                "cannot be read", true},
        BadFile{"IcnsContainer", [](const QString& d) { return WriteIn(d, QStringLiteral("apple.icns"), Icns()); },
                "not supported"},
        BadFile{"Declares20000x20000",
                [](const QString& d) { return WriteIn(d, QStringLiteral("huge.png"), PngHeader(20000, 20000)); },
                "20000 x 20000"},
        BadFile{"Declares40000x10",
                [](const QString& d) { return WriteIn(d, QStringLiteral("wide.bmp"), Bmp(40000, 10)); },
                "40000 x 10"},
        // Chosen in the dialog, then changed before the load.
        BadFile{"VanishesAfterChoice", [](const QString& d) { return GoodIn(d, QStringLiteral("gone.png")); },
                "does not exist", false, [](const QString& path) { QFile::remove(path); }},
        BadFile{"FolderVanishesAfterChoice",
                [](const QString& d) {
                    QDir(d).mkdir(QStringLiteral("sub"));
                    return GoodIn(QDir(d).filePath(QStringLiteral("sub")), QStringLiteral("inside.png"));
                },
                "does not exist", false,
                [](const QString& path) { QDir(QFileInfo(path).path()).removeRecursively(); }},
        BadFile{"BecomesAFolderAfterChoice",
                [](const QString& d) { return GoodIn(d, QStringLiteral("turned.png")); }, "folder", false,
                [](const QString& path) {
                    QFile::remove(path);
                    QDir().mkdir(path);
                }},
        BadFile{"EmptiedAfterChoice", [](const QString& d) { return GoodIn(d, QStringLiteral("emptied.png")); },
                "is empty", false, [](const QString& path) { QFile(path).resize(0); }},
        BadFile{"CutAfterChoice", [](const QString& d) { return GoodIn(d, QStringLiteral("shortened.png")); },
                "damaged", false, [](const QString& path) { QFile(path).resize(40); }}),
    [](const ::testing::TestParamInfo<BadFile>& i) { return std::string(i.param.name); });

// --- The selection across an open ------------------------------------------

struct CarryCase {
    const char* name;
    bool floating; // dragged once, so that it floats
};

void PrintTo(const CarryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SelectionAcrossOpen : public OpenTest, public ::testing::WithParamInterface<CarryCase> {
protected:
    // Marks (and for a floating case lifts and drags) a piece of one
    // picture, then opens another; returns the other.
    QImage CarryIntoNextPicture()
    {
        OpenThroughMenu(Save(QStringLiteral("a.bmp"), PictureWithWhite()));
        w_.MenuItem(1)->trigger();
        if (GetParam().floating)
            MarkAndDrag(2, 2, 12, 10, 3, 2);
        else
            Mark(2, 2, 12, 10);
        QImage next = PictureWithoutWhite();
        OpenThroughMenu(Save(QStringLiteral("b.bmp"), next));
        return next;
    }
};

TEST_P(SelectionAcrossOpen, OpenLeavesToolSelectionAndCornersAlone)
{
    OpenThroughMenu(Save(QStringLiteral("a.bmp"), PictureWithWhite()));
    w_.MenuItem(1)->trigger();
    if (GetParam().floating)
        MarkAndDrag(2, 2, 12, 10, 3, 2);
    else
        Mark(2, 2, 12, 10);
    const SelectionState before = w_.State();
    ASSERT_EQ(before.X1, GetParam().floating ? 5 : 2) << "the mouse marking went wrong";
    ASSERT_EQ(before.Tool, 1);
    ASSERT_EQ(before.FrameShown, 1);
    ASSERT_EQ(before.Lifted != 0, GetParam().floating);
    ASSERT_EQ(before.Marked != 0, !GetParam().floating);

    OpenThroughMenu(Save(QStringLiteral("b.bmp"), PictureWithoutWhite()));

    const SelectionState& after = w_.State();
    EXPECT_EQ(after.Tool, before.Tool);
    // Marked or floating before, the piece floats over the new picture: it
    // belongs to nothing in it.
    EXPECT_EQ(after.Marked, 0);
    EXPECT_EQ(after.Lifted, -1);
    EXPECT_EQ(after.Dragging, before.Dragging);
    EXPECT_EQ(after.FrameShown, before.FrameShown);
    EXPECT_EQ(after.X1, before.X1);
    EXPECT_EQ(after.Y1, before.Y1);
    EXPECT_EQ(after.X2, before.X2);
    EXPECT_EQ(after.Y2, before.Y2);
}

// The new picture with the carried piece over it, opaque only where its
// mask is black.
QImage WithPiece(const QImage& picture, const QImage& pieceImage, const QImage& pieceMask, QPoint at)
{
    return MakeImage(picture.width(), picture.height(), [&](int x, int y) {
        const int i = x - at.x(), j = y - at.y();
        const bool inPiece = i >= 0 && j >= 0 && i < pieceMask.width() && j < pieceMask.height() &&
                             ColorAt(pieceMask, i, j) == kBlack;
        return inPiece ? ColorAt(pieceImage, i, j) : ColorAt(picture, x, y);
    });
}

// A later drop stamps the floating panels into the new picture and a grab
// drags them over it: Picture1 shows them there from the open on, with the
// frame, and neither the thumbnail nor the background picture has the frame.
TEST_P(SelectionAcrossOpen, CarriedSelectionShowsOverTheNewPicture)
{
    const QImage next = CarryIntoNextPicture();
    ASSERT_TRUE(messages_.empty());

    const SelectionState& s = w_.State();
    const QImage shown = WithPiece(next, Kept(*w_.PicScaleImage), Kept(*w_.PicScaleMask), {s.X1, s.Y1});
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), gesturetest::WithFrame(shown, s.X1, s.Y1, s.X2, s.Y2)));
    EXPECT_TRUE(SameImage(w_.Picture1->Picture().image(), shown));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture2), shown));
    // The composite holds the new picture alone until the drop.
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), next));
}

// A drop after the open erases the frame by drawing it once more; the open
// must have put it back, or that drawing leaves dotted pixels behind. The
// piece lands where Picture1 showed it.
TEST_P(SelectionAcrossOpen, LaterDropLeavesNoStrayFramePixels)
{
    const QImage next = CarryIntoNextPicture();
    ASSERT_TRUE(messages_.empty());

    const SelectionState carried = w_.State();
    const QImage landed =
        WithPiece(next, Kept(*w_.PicScaleImage), Kept(*w_.PicScaleMask), {carried.X1, carried.Y1});

    // A press outside the selection drops it and switches the tool off.
    Move(28, 17);
    ASSERT_NE(w_.Picture1->MousePointer(), tk::MousePointer::SizeAll);
    Press(28, 17);
    Release(28, 17);
    EXPECT_EQ(w_.State().Tool, 0);
    EXPECT_EQ(w_.State().Marked, 0);
    EXPECT_EQ(w_.State().Lifted, 0);
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), landed));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), landed));
}

// The carried piece came from the picture before, so it belongs to nothing
// in the new one: a press inside it drags it away without cutting a hole
// into the new picture, and the drop stamps it where it lands. Every pixel
// of the new picture outside the landed piece stays as it was.
TEST_P(SelectionAcrossOpen, DraggingTheCarriedPieceKeepsTheNewPicture)
{
    const QImage next = CarryIntoNextPicture();
    ASSERT_TRUE(messages_.empty());
    const QImage image = Kept(*w_.PicImage);
    const QImage mask = Kept(*w_.PicMask);
    const QImage pieceImage = Kept(*w_.PicScaleImage);
    const QImage pieceMask = Kept(*w_.PicScaleMask);
    const SelectionState carried = w_.State();

    const float gx = (carried.X1 + carried.X2) / 2.0f, gy = (carried.Y1 + carried.Y2) / 2.0f;
    Move(gx, gy);
    ASSERT_EQ(w_.Picture1->MousePointer(), tk::MousePointer::SizeAll);
    Press(gx, gy);
    EXPECT_TRUE(SameImage(Kept(*w_.PicImage), image)) << "the grab cut into the new picture's image";
    EXPECT_TRUE(SameImage(Kept(*w_.PicMask), mask)) << "the grab cut into the new picture's mask";
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), next));
    Move(gx + 9, gy + 4, tk::kLeftButton);
    Release(gx + 9, gy + 4);
    const QPoint at(carried.X1 + 9, carried.Y1 + 4);
    ASSERT_EQ(w_.State().X1, at.x());
    ASSERT_EQ(w_.State().Y1, at.y());
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), next)) << "the piece still floats";

    Move(1, 17);
    ASSERT_NE(w_.Picture1->MousePointer(), tk::MousePointer::SizeAll);
    Press(1, 17);
    Release(1, 17);
    const QImage landed = WithPiece(next, pieceImage, pieceMask, at);
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), landed));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), landed));
}

// "Öffnen" reached by the keyboard while a marking is held: the open must
// not leave the rubber band's pixels behind for the later moves to invert.
TEST_F(OpenTest, OpenDuringAHeldMarkingLeavesNoStrayFrame)
{
    OpenThroughMenu(Save(QStringLiteral("a.bmp"), PictureWithWhite()));
    w_.MenuItem(1)->trigger();
    Move(5, 5);
    Press(5, 5);
    Move(20, 12, tk::kLeftButton);
    const QImage next = PictureWithoutWhite();
    OpenThroughMenu(Save(QStringLiteral("b.bmp"), next));
    ASSERT_TRUE(messages_.empty());
    // The rest of the held gesture, then a press elsewhere that drops.
    Move(26, 16, tk::kLeftButton);
    Release(26, 16);
    Move(29, 18);
    Press(29, 18);
    Release(29, 18);
    EXPECT_EQ(w_.State().Tool, 0);
    // The open ended the marking at (20, 12); that piece of the first
    // picture was carried over and has now been dropped.
    const QImage first = PictureWithWhite();
    const QRect piece(5, 5, 15, 7);
    const QImage pieceMask = MakeImage(15, 7, [&](int x, int y) {
        return ColorAt(first, piece.x() + x, piece.y() + y) == kWhite ? kWhite : kBlack;
    });
    const QImage landed = WithPiece(next, first.copy(piece), pieceMask, piece.topLeft());
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1), landed));
    EXPECT_TRUE(SameImage(Kept(*w_.Picture1Copy), landed));
}

INSTANTIATE_TEST_SUITE_P(States, SelectionAcrossOpen,
                         ::testing::Values(CarryCase{"Marked", false}, CarryCase{"Floating", true}),
                         [](const ::testing::TestParamInfo<CarryCase>& i) { return std::string(i.param.name); });

} // namespace
