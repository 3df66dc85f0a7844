// SPDX-License-Identifier: MIT
// "Exportieren ▸ Als Symbol (ICO)…": the sizes asked for, the name
// proposed, the icon written entry by entry as the picture's reductions
// keyed again (the same bytes as `velumbra --export icon`), made on a
// thread of its own under the export's progress with the bytes the window
// made itself before, and cancels, failed writes and the window closing
// meanwhile that leave nothing behind.
#include "app/exportcommand.h"
#include "editor/file/exportprogress.h"
#include "editor/file/saveexport.h"
#include "editor/iconexport/iconsizesdialog.h"
#include "editor/mask/edgeswindow.h"
#include "editor/mask/maskmenu.h"
#include "editor/mask/tolerancewindow.h"
#include "gesturedriver.h"
#include "loader/iconfile.h"
#include "loader/loadpicture.h"
#include "maskbuild/iconimages.h"
#include "maskbuild/keyedrasters.h"
#include "support/panels.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"
#include "toolkit/safewrite.h"
#include "toolkit/saveicon.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

using namespace gesturetest;

namespace {

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class IconExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_.Start(Session::Tool::Off));
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
    }
    void TearDown() override
    {
        ExportProgress::SetDelay(-1);
        tk::SetWriteFault({});
        IconSizesDialog::SetResponder({});
        tk::CommonDialog::SetResponder({});
        tk::SetMsgSink({});
        testsupport::FailOnQuestions();
    }

    // Runs the item with the sizes answered `sides` and the file dialog `path`.
    void Run(std::optional<std::vector<int>> sides, std::optional<QString> path)
    {
        IconSizesDialog::SetResponder([this, sides](const std::vector<int>& checked) {
            offered_.push_back(checked);
            return sides;
        });
        tk::CommonDialog::SetResponder([this, path](const tk::CommonDialog& d) {
            proposed_.push_back(d.FileName);
            titles_.push_back(d.DialogTitle);
            return path;
        });
        QAction* a = s_.w.findChild<QAction*>(QStringLiteral("mnuExportIcon"));
        ASSERT_NE(a, nullptr);
        a->trigger();
    }

    QString In(const QString& name) const { return s_.dir.filePath(name); }

    // Runs `f` on the progress window once it shows, from within the export.
    void WhenTheProgressShows(std::function<void(QProgressDialog&)> f)
    {
        auto* poll = new QTimer(&s_.w);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, f] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible()) {
                    ++shown_;
                    poll->stop();
                    f(*d);
                    return;
                }
        });
        poll->start(0);
    }

    static bool NoProgressWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(top) && top->isVisible())
                return false;
        return true;
    }

    int shown_ = 0;

    Session s_;
    std::vector<QString> messages_, proposed_, titles_;
    std::vector<std::vector<int>> offered_;
};

TEST_F(IconExportTest, IsTheLastItemOfTheExportMenu)
{
    QMenu* menu = s_.w.findChild<QMenu*>(QStringLiteral("mnuExport"));
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.back()->text(), QString::fromUtf8("Als &Symbol (ICO)\u2026"));
    EXPECT_EQ(items.back()->objectName(), QStringLiteral("mnuExportIcon"));
}

TEST_F(IconExportTest, WritesTheChosenSizesAsTheCommandLineDoes)
{
    Run(std::vector<int>{16, 48, 256}, In(QStringLiteral("sprite")));
    ASSERT_TRUE(messages_.empty()) << messages_.front().toStdString();
    ASSERT_EQ(proposed_.size(), 1u);
    EXPECT_EQ(proposed_[0], In(QStringLiteral("picture.ico")));
    EXPECT_EQ(titles_[0], QStringLiteral("Velumbra - Export"));
    const QString written = In(QStringLiteral("sprite.ico"));
    ASSERT_TRUE(QFile::exists(written));

    // Entry by entry: the opened picture reduced, then keyed again.
    const tk::StdPicture read = tk::LoadPicture(In(QStringLiteral("picture.png")));
    const std::vector<tk::IconRasters> want =
        ModBitmap::MakeIconRasters(read, ModBitmap::KeyRule(), {16, 48, 256});
    const std::vector<tk::IconEntry> got = tk::ReadIconEntries(written);
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(testsupport::SameImage(got[i].andMask, want[i].mask));
        // The XOR image's colours, alpha aside.
        QImage opaque = got[i].image.copy();
        for (int y = 0; y < opaque.height(); ++y)
            for (int x = 0; x < opaque.width(); ++x)
                opaque.setPixel(x, y, opaque.pixel(x, y) | 0xFF000000u);
        EXPECT_TRUE(testsupport::SameImage(opaque.convertToFormat(QImage::Format_RGB32), want[i].image));
    }

    // `velumbra --export icon` of the same file writes the same bytes.
    ExportRequest request;
    request.target = ExportTarget::Icon;
    request.sides = {16, 48, 256};
    request.files = {QFile::encodeName(In(QStringLiteral("picture.png")))};
    request.output = QFile::encodeName(In(QStringLiteral("command.ico")));
    std::FILE* out = std::tmpfile();
    EXPECT_EQ(RunExport(request, out, out), 0);
    std::fclose(out);
    EXPECT_EQ(FileBytes(In(QStringLiteral("command.ico"))), FileBytes(written));

    // Opened again, the icon's largest entry gives back its mask and its
    // image in the panels.
    s_.w.OpenFile(written);
    ASSERT_TRUE(messages_.empty()) << messages_.front().toStdString();
    EXPECT_TRUE(testsupport::SameImage(testsupport::Kept(*s_.w.PicMask), want[2].mask));
    EXPECT_TRUE(testsupport::SameImage(testsupport::Kept(*s_.w.PicImage), want[2].image));

    // The next export offers what was chosen.
    Run(std::nullopt, std::nullopt);
    ASSERT_EQ(offered_.size(), 2u);
    EXPECT_EQ(offered_[0], (std::vector<int>{16, 24, 32, 48, 64, 256}));
    EXPECT_EQ(offered_[1], (std::vector<int>{16, 48, 256}));
}

TEST_F(IconExportTest, ACancelOrAFailedWriteLeavesNothing)
{
    Run(std::nullopt, In(QStringLiteral("never.ico")));
    EXPECT_TRUE(proposed_.empty()); // no file dialog after a cancelled size dialog
    Run(std::vector<int>{32}, std::nullopt);
    Run(std::vector<int>{32}, In(QStringLiteral("no/such/folder/x.ico")));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains(QLatin1String("x.ico"))) << messages_[0].toStdString();
    EXPECT_EQ(QDir(s_.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("picture.png")});
}

// The icon is made on a thread of its own, with the bytes the window made
// on its interface thread before: the dropped rasters reduced, keyed by
// the rule in force and encoded. Seeded pictures, rules, sides, with and
// without a marked piece, with and without the progress shown.
TEST_F(IconExportTest, TheWorkersIconIsTheOneMadeInPlace)
{
    const char* keys[] = {"mnuKeyWhite", "mnuKeyMagenta", "mnuKeyBlack"};
    const tk::Color keyColours[] = {tk::kWhite, ModBitmap::kMagenta, tk::kBlack};
    const QRgb palette[] = {0xFFFFFFFF, 0xFFFF00FF, 0xFF000000, 0xFFFEFEFE, 0xFFFB02FD, 0xFF030303, 0xFFC83214};
    for (int seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng{unsigned(seed)};
        const int w = 1 + int(rng() % 300), h = 1 + int(rng() % 300);
        QImage picture(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < w; ++x)
                row[x] =
                    rng() % 4 == 0 ? (0xFF000000u | std::uint32_t(rng())) : palette[rng() % std::size(palette)];
        }
        ASSERT_TRUE(OpenPicture(s_.w, s_.dir, picture));
        const std::size_t key = rng() % std::size(keys);
        s_.w.findChild<QAction*>(QString::fromLatin1(keys[key]))->trigger();
        ModBitmap::KeyRule rule;
        rule.key = keyColours[key];
        rule.tolerance = int(rng() % 8);
        rule.edges = rng() % 2 ? ModBitmap::Edges::Soft : ModBitmap::Edges::Keep;
        s_.w.Mask().Tolerance()->Number()->setValue(rule.tolerance);
        s_.w.Mask().EdgesTool()->Choice(rule.edges)->setChecked(true);
        if (seed % 3 == 0)
            s_.Menu(3); // "Alles Markieren": the piece is stamped where it is
        std::vector<int> sides;
        for (const int side : ModBitmap::kIconSides)
            if (rng() % 2)
                sides.push_back(side);
        if (sides.empty())
            sides.push_back(ModBitmap::kIconSides[rng() % std::size(ModBitmap::kIconSides)]);
        ExportProgress::SetDelay(seed % 2 ? 0 : -1);

        const DroppedRasters dropped = AsDropped(s_.w, s_.w.State());
        const QByteArray want =
            tk::EncodeIcon(ModBitmap::MakeIconRasters(dropped.image, dropped.mask, rule, sides));
        const QString path = In(QStringLiteral("seeded%1.ico").arg(seed));
        Run(sides, path);
        ASSERT_TRUE(messages_.empty()) << messages_.front().toStdString();
        EXPECT_EQ(FileBytes(path), want);
        EXPECT_TRUE(NoProgressWindow());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// Cancelled while the progress shows, or the window closed meanwhile: the
// work stops, no file is written (one already there stays), nothing in
// the window changes, and nothing is said.
TEST_F(IconExportTest, ACancelOrTheWindowClosingStopsTheWork)
{
    enum class End { Cancel, Close };
    for (const End end : {End::Cancel, End::Close}) {
        for (const bool older : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (end == End::Cancel ? "cancel" : "close") << (older ? ", older" : ""));
            ExportProgress::SetDelay(0);
            const QString path = In(older ? QStringLiteral("older.ico") : QStringLiteral("new.ico"));
            if (older) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("an older file");
            }
            tk::SetAskSink([](tk::MsgButtons, const QString&, const QString&) { return tk::MsgAnswer::Yes; });
            if (!s_.w.isVisible())
                s_.w.show();
            const Snapshot before = Take(s_.w);
            shown_ = 0;
            WhenTheProgressShows([this, end](QProgressDialog& d) {
                const auto* button = d.findChild<QPushButton*>();
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), QCoreApplication::translate("ExportProgress", "Cancel"));
                if (end == End::Cancel)
                    d.cancel();
                else
                    s_.w.close();
            });
            Run(std::vector<int>{16, 32, 256}, path);
            tk::SetAskSink({});
            EXPECT_EQ(shown_, 1);
            EXPECT_EQ(FileBytes(path), older ? QByteArray("an older file") : QByteArray());
            EXPECT_EQ(QFile::exists(path), older);
            if (end == End::Cancel)
                EXPECT_TRUE(Unchanged(s_.w, before));
            else
                EXPECT_FALSE(s_.w.isVisible());
            EXPECT_TRUE(messages_.empty()) << messages_.front().toStdString();
            EXPECT_TRUE(NoProgressWindow());
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            QFile::remove(path);
        }
    }
    // The window opens again and exports as before.
    s_.w.show();
    ExportProgress::SetDelay(-1);
    Run(std::vector<int>{16}, In(QStringLiteral("again.ico")));
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(tk::ReadIconEntries(In(QStringLiteral("again.ico"))).size(), 1u);
}

// A write that fails on the worker (the disk full) is told once,
// naming the file, and leaves the file that was there as it was.
TEST_F(IconExportTest, AFailedWriteOnTheWorkerKeepsTheOlderFile)
{
    ExportProgress::SetDelay(0);
    const QString path = In(QStringLiteral("full.ico"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an older file");
    }
    tk::SetAskSink([](tk::MsgButtons, const QString&, const QString&) { return tk::MsgAnswer::Yes; });
    tk::SetWriteFault([](const QString&, qint64) { return ENOSPC; });
    const Snapshot before = Take(s_.w);
    Run(std::vector<int>{32, 256}, path);
    tk::SetWriteFault({});
    tk::SetAskSink({});
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains(QLatin1String("full.ico"))) << messages_[0].toStdString();
    EXPECT_EQ(FileBytes(path), QByteArray("an older file"));
    EXPECT_TRUE(Unchanged(s_.w, before));
    EXPECT_EQ(QDir(s_.dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("full.ico"), QStringLiteral("picture.png")}));
    EXPECT_TRUE(NoProgressWindow());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The dialog itself: a box a side, ticked as offered; OK only with one
// ticked at least.
TEST(IconSizes, TheDialogOffersEverySideAndNeedsOne)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Velumbra - Symbol"));
        const QList<QCheckBox*> boxes = dialog->findChildren<QCheckBox*>();
        ASSERT_EQ(boxes.size(), 6);
        QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(boxes[1]->isChecked()); // 24 was offered ticked
        for (QCheckBox* b : boxes)
            b->setChecked(false);
        EXPECT_FALSE(ok->isEnabled());
        boxes[2]->setChecked(true);
        boxes[5]->setChecked(true);
        EXPECT_EQ(boxes[5]->text(), QString::fromUtf8("256 \u00D7 256"));
        EXPECT_TRUE(ok->isEnabled());
        ok->click();
    });
    const std::optional<std::vector<int>> got = IconSizesDialog::Ask(nullptr, {24});
    EXPECT_TRUE(seen);
    EXPECT_EQ(got, (std::optional<std::vector<int>>(std::vector<int>{32, 256})));
}

} // namespace
