// SPDX-License-Identifier: MIT
// A long open: the busy pointer while it reads, the progress window, and a
// cancel that leaves the window as it was.
#include "editor/file/openprogress.h"
#include "editor/form1.h"
#include "gesturedriver.h"
#include "support/images.h"
#include "support/questions.h"
#include "toolkit/msgbox.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>
#include <vector>

using gesturetest::Snapshot;
using gesturetest::Take;
using gesturetest::Unchanged;
using testsupport::MakeImage;

namespace {

// Tall enough that reading hands on many rows, so that the progress
// window comes up while rows are still to come.
QImage Tall(tk::Color base)
{
    return MakeImage(64, 3000,
                     [=](int x, int y) { return (x + y) % 7 == 0 ? tk::kWhite : tk::Color(base + y % 200); });
}

class OpenProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
        testsupport::AnswerQuestions(tk::MsgAnswer::Discard);
        // The progress window at the first look, not after half a second.
        OpenProgress::SetDelay(0);
    }
    void TearDown() override
    {
        OpenProgress::SetDelay(-1);
        tk::SetMsgSink({});
        testsupport::FailOnQuestions();
    }
    QString Save(const QString& name, const QImage& img)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }
    // Runs `f` on the progress window once it shows, from within the open.
    void WhenTheProgressShows(std::function<void(QProgressDialog&)> f)
    {
        auto* poll = new QTimer(&w_);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, f] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QProgressDialog*>(top); d && d->isVisible()) {
                    shown_ = true;
                    cursor_ = QApplication::overrideCursor()
                                  ? std::optional(QApplication::overrideCursor()->shape())
                                  : std::nullopt;
                    poll->stop();
                    f(*d);
                    return;
                }
        });
        poll->start(0);
    }

    QTemporaryDir dir_;
    Form1 w_;
    std::vector<QString> messages_;
    bool shown_ = false;
    std::optional<Qt::CursorShape> cursor_;
};

TEST_F(OpenProgressTest, CancelLeavesTheWindowAsItWas)
{
    w_.OpenFile(Save(QStringLiteral("first.png"), Tall(0x203040)));
    w_.MenuItem(3)->trigger(); // a selection, so that the state has something to lose
    const Snapshot before = Take(w_);
    const bool keptBefore = w_.PicDatei->AutoRedraw();

    WhenTheProgressShows([](QProgressDialog& d) { d.cancel(); });
    w_.OpenFile(Save(QStringLiteral("second.png"), Tall(0x405060)));

    EXPECT_TRUE(shown_);
    EXPECT_TRUE(Unchanged(w_, before));
    EXPECT_EQ(w_.PicDatei->AutoRedraw(), keptBefore);
    EXPECT_TRUE(messages_.empty()) << "a cancel is the user's own choice and needs no message";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer stays after the open";
}

TEST_F(OpenProgressTest, AnOpenShowsTheBusyPointerAndTheProgressThenThePicture)
{
    const QImage picture = Tall(0x102030);
    WhenTheProgressShows([](QProgressDialog& d) { EXPECT_GT(d.maximum(), 0) << "the bar knows the rows"; });
    w_.OpenFile(Save(QStringLiteral("tall.png"), picture));

    EXPECT_TRUE(shown_);
    ASSERT_TRUE(cursor_.has_value());
    EXPECT_EQ(*cursor_, Qt::WaitCursor);
    EXPECT_EQ(w_.windowTitle(), QStringLiteral("Velumbra - tall.png"));
    EXPECT_EQ(w_.Picture1->Width(), picture.width());
    EXPECT_EQ(w_.Picture1->Height(), picture.height());
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(top) && top->isVisible()) << "the progress window stays";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(messages_.empty());
}

// A refused file: the busy pointer goes before the message, which names
// the file as ever.
TEST_F(OpenProgressTest, ARefusedFileEndsTheBusyPointerBeforeItsMessage)
{
    std::optional<Qt::CursorShape> during;
    tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString& text) {
        messages_.push_back(text);
        during =
            QApplication::overrideCursor() ? std::optional(QApplication::overrideCursor()->shape()) : std::nullopt;
    });
    const QString path = dir_.filePath(QStringLiteral("empty.png"));
    QFile(path).open(QIODevice::WriteOnly);
    w_.OpenFile(path);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].contains(QStringLiteral("empty.png")));
    EXPECT_FALSE(during.has_value()) << "the message showed under the busy pointer";
}

} // namespace
