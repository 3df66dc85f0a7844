// SPDX-License-Identifier: MIT
// A long export shows its progress with "Abbrechen"; a cancel, or the
// window closing meanwhile, writes nothing and changes nothing.
#include "editor/file/exportprogress.h"
#include "gesturedriver.h"
#include "support/questions.h"
#include "toolkit/commondialog.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

using namespace gesturetest;

namespace {

// Looks at an export from within. A test arms a poll with WhenTheProgressShows, then calls Run,
// which triggers the action. The poll fires while the export is still working, and the checks
// after Run see what the finished or stopped export has left.
class ExportProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The session starts before the message sink is set, so messages_ holds only what comes
        // after the picture is open. A fatal failure here makes GoogleTest skip the test body.
        ASSERT_TRUE(s_.Start());
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
        tk::SetAskSink([](tk::MsgButtons, const QString&, const QString&) { return tk::MsgAnswer::Yes; });
        // The progress window at the first look, not after half a second.
        ExportProgress::SetDelay(0);
    }
    void TearDown() override
    {
        ExportProgress::SetDelay(-1);
        tk::CommonDialog::SetResponder({});
        // The sink holds this fixture's address, so it must be taken out before messages_ is
        // destroyed.
        tk::SetMsgSink({});
        testsupport::FailOnQuestions();
    }

    // Runs `f` on the progress window once it shows, from within the export.
    void WhenTheProgressShows(std::function<void(QProgressDialog&)> f)
    {
        // The timer belongs to the window and fires at each turn of an event loop. If no progress
        // window shows, it goes on polling and shown_ stays 0, which a check for 1 catches.
        auto* poll = new QTimer(&s_.w);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, f] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible()) {
                    ++shown_;
                    // Stopped before f is called, because f may run events of its own and a live
                    // timer could then call it a second time.
                    poll->stop();
                    f(*d);
                    return;
                }
        });
        poll->start(0);
    }

    void Run(const char* action, const QString& path)
    {
        tk::CommonDialog::SetResponder([path](const tk::CommonDialog&) { return std::optional(path); });
        QAction* a = s_.w.findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        // trigger() returns only when the directly connected slots have run, so the poll must be
        // armed before it.
        a->trigger();
    }

    static bool NoProgressWindow()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QProgressDialog*>(top) && top->isVisible())
                return false;
        return true;
    }

    Session s_;
    std::vector<QString> messages_;
    int shown_ = 0;
};

TEST_F(ExportProgressTest, ACancelLeavesNoFileAndNothingChanged)
{
    for (const char* action : {"mnuExportTransparent", "mnuSaveAs"}) {
        SCOPED_TRACE(action);
        const QString path = s_.dir.filePath(QStringLiteral("cancelled.png"));
        const Snapshot before = Take(s_.w);
        const QString title = s_.w.windowTitle();
        shown_ = 0;
        WhenTheProgressShows([](QProgressDialog& d) {
            // An ASSERT inside the lambda leaves only the lambda: without a button the export
            // would go on uncancelled and the checks below would fail too.
            const auto* button = d.findChild<QPushButton*>();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), QCoreApplication::translate("ExportProgress", "Cancel"));
            d.cancel();
        });
        Run(action, path);
        EXPECT_EQ(shown_, 1);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(Unchanged(s_.w, before));
        EXPECT_EQ(s_.w.windowTitle(), title) << "a cancelled save names no file";
        EXPECT_TRUE(messages_.empty()) << "a cancel is the user's own choice and needs no message";
        EXPECT_TRUE(NoProgressWindow());
        // Override cursors are stacked, so a null here means that whatever the export put on has
        // been taken off again, on the cancelled path too.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The window closed while the picture is made or encoded: the work stops
// as at a cancel, and no file is left.
TEST_F(ExportProgressTest, TheWindowClosingStopsTheWork)
{
    for (const char* action : {"mnuExportTransparent", "mnuSaveAs"}) {
        SCOPED_TRACE(action);
        // The first round closed the window; the second needs it visible again to close it once
        // more.
        if (!s_.w.isVisible())
            s_.w.show();
        const QString path = s_.dir.filePath(QStringLiteral("closed.png"));
        shown_ = 0;
        WhenTheProgressShows([this](QProgressDialog&) { s_.w.close(); });
        Run(action, path);
        EXPECT_EQ(shown_, 1);
        EXPECT_FALSE(s_.w.isVisible());
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_TRUE(messages_.empty());
        EXPECT_TRUE(NoProgressWindow());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// A file already there stays as it was.
TEST_F(ExportProgressTest, ACancelOverAnOlderFileKeepsIt)
{
    const QString path = s_.dir.filePath(QStringLiteral("older.png"));
    QFile older(path);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.write("an older file");
    older.close();
    WhenTheProgressShows([](QProgressDialog& d) { d.cancel(); });
    Run("mnuExportTransparent", path);
    // Opened afresh by name, so another file put in the older one's place would be noticed.
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("an older file"));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(ExportProgressTest, AnExportNotCancelledIsWrittenAndTheProgressGoes)
{
    const QString path = s_.dir.filePath(QStringLiteral("written.png"));
    // A maximum of 0 would make QProgressDialog show only a busy bar. The callback does not
    // cancel, so the export runs to its end.
    WhenTheProgressShows([](QProgressDialog& d) { EXPECT_GT(d.maximum(), 0) << "the bar knows the bands"; });
    Run("mnuExportTransparent", path);
    EXPECT_EQ(shown_, 1);
    const QImage read = QImageReader(path).read();
    EXPECT_EQ(read.size(), QSize(s_.w.Picture1->ScaleWidth(), s_.w.Picture1->ScaleHeight()));
    EXPECT_TRUE(NoProgressWindow());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages_.empty());
}

} // namespace
