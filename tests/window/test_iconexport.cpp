// SPDX-License-Identifier: MIT
// "Exportieren ▸ Als Symbol (ICO)…": the sizes asked for, the name
// proposed, the icon written entry by entry as the picture's reductions
// keyed again (the same bytes as `velumbra --export icon`), and cancels
// and failed writes that leave nothing behind.
#include "app/exportcommand.h"
#include "editor/iconexport/iconsizesdialog.h"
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

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <optional>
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
