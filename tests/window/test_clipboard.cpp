// SPDX-License-Identifier: MIT
// "Kopieren" when the clipboard refuses the view: the working picture,
// the panels and the selection stay as they were, and the user is told.
#include "editor/clipboard/clipboardwrite.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/errors.h"
#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPalette>

#include <functional>
#include <new>
#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;

namespace {

struct Refusal {
    const char* name;
    ClipboardWrite write;
    const char* why; // what the message must say
};

struct State {
    const char* name;
    std::vector<Step> steps; // on a freshly opened 40 x 30 picture with the mark tool
};

class Copy : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetClipboardWrite({});
        tk::SetMsgSink({});
    }

    // Opens the picture, then listens for messages.
    testing::AssertionResult Start(Session& s)
    {
        testing::AssertionResult started = s.Start();
        tk::SetMsgSink([this](tk::MsgIcon, const QString&, const QString& text) { messages_.push_back(text); });
        return started;
    }

    std::vector<QString> messages_;
};

const std::vector<State> kStates = {
    // The mark tool chosen leaves the view empty; a press outside a marking
    // drops it and shows the whole picture.
    {"whole picture in the view", {Down(10, 8), To(22, 18), Up(), To(35, 25), Down(35, 25), Up()}},
    {"a marked selection in the view", {Down(10, 8), To(22, 18), Up()}},
    {"a floating selection", {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()}},
    {"during a drag", {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15)}},
};

// The view shows neither the picture nor a piece.
const std::vector<State> kEmptyViews = {
    {"after Markieren", {}},
    {"during a marking", {Down(5, 4), To(15, 12)}},
    {"after a marking that marked nothing", {Down(5, 4), Up()}},
};

TEST_F(Copy, ARefusingClipboardChangesNothingAndSaysSo)
{
    const std::vector<Refusal> refusals = {
        {"declines", [](const QImage&) { return false; }, "the clipboard did not take the picture"},
        {"raises a toolkit error",
         [](const QImage&) -> bool { throw tk::ToolkitError("the clipboard is locked"); },
         "the clipboard is locked"},
        {"runs out of memory", [](const QImage&) -> bool { throw std::bad_alloc(); }, "not enough memory"},
    };
    for (const State& state : kStates) {
        for (const Refusal& refusal : refusals) {
            SCOPED_TRACE(std::string(state.name) + ", the clipboard " + refusal.name);
            Session s;
            ASSERT_TRUE(Start(s));
            Play(s.d, state.steps);
            const Snapshot before = Take(s.w);
            messages_.clear();

            SetClipboardWrite(refusal.write);
            s.Menu(2);
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_TRUE(messages_[0].contains(QStringLiteral("clipboard"))) << messages_[0].toStdString();
            EXPECT_TRUE(messages_[0].contains(QLatin1String(refusal.why))) << messages_[0].toStdString();
            EXPECT_TRUE(Unchanged(s.w, before));

            // The session goes on: the gesture ends as it would have, and
            // a later copy that is taken puts the view on the clipboard.
            for (const Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton})
                if (s.d.Held() & b)
                    s.d.Release(b);
            SetClipboardWrite({});
            messages_.clear();
            s.Menu(2);
            EXPECT_TRUE(messages_.empty());
            EXPECT_TRUE(SameImage(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                                  Kept(*s.w.Picture2)));
        }
    }
}

TEST_F(Copy, AClipboardThatTakesItGetsTheViewAndNoMessage)
{
    for (const State& state : kStates) {
        SCOPED_TRACE(state.name);
        Session s;
        ASSERT_TRUE(Start(s));
        Play(s.d, state.steps);
        messages_.clear();
        std::vector<QImage> written;
        SetClipboardWrite([&](const QImage& image) {
            written.push_back(image);
            return true;
        });
        s.Menu(2);
        EXPECT_TRUE(messages_.empty());
        ASSERT_EQ(written.size(), 1u);
        EXPECT_TRUE(SameImage(written[0], Kept(*s.w.Picture2)));
    }
}

// "Kopieren" of an empty view says so and leaves the clipboard as it was:
// an empty transparent picture would replace what the user copied before.
TEST_F(Copy, AnEmptyViewCopiesNothingAndSaysSo)
{
    for (const State& state : kEmptyViews) {
        SCOPED_TRACE(state.name);
        Session s;
        ASSERT_TRUE(Start(s));
        s.Menu(1);
        Play(s.d, state.steps);
        QGuiApplication::clipboard()->setText(QStringLiteral("copied before"));
        const Snapshot before = Take(s.w);
        messages_.clear();
        int writes = 0;
        SetClipboardWrite([&](const QImage&) {
            ++writes;
            return true;
        });
        s.Menu(2);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0], QStringLiteral("There is nothing to copy: the view is empty."));
        EXPECT_EQ(writes, 0);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copied before"));
        EXPECT_TRUE(Unchanged(s.w, before));
    }
}

// The view goes out twice: as PNG with its white pixels transparent, and
// as the opaque picture exactly as the view shows it.
TEST_F(Copy, TheClipboardHoldsThePngWithAlphaAndTheOpaqueView)
{
    for (const State& state : kStates) {
        SCOPED_TRACE(state.name);
        Session s;
        ASSERT_TRUE(Start(s));
        Play(s.d, state.steps);
        s.Menu(2);
        const QImage view = Kept(*s.w.Picture2);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // The opaque view: the image in this program, the BMP for others.
        // The data does not say it has an image, from which the platform
        // would make every picture type Qt writes on the interface thread.
        EXPECT_FALSE(data->hasImage());
        EXPECT_TRUE(
            SameImage(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32), view));
        ASSERT_TRUE(data->hasFormat(QStringLiteral("image/bmp")));
        EXPECT_TRUE(SameImage(
            QImage::fromData(data->data(QStringLiteral("image/bmp")), "BMP").convertToFormat(QImage::Format_RGB32),
            view));

        ASSERT_TRUE(data->hasFormat(QStringLiteral("image/png")));
        const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG")
                               .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(png.size(), view.size());
        int clear = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const tk::Color c = testsupport::ColorAt(view, x, y);
                const QRgb want = c == tk::kWhite ? 0x00FFFFFFu : (0xFF000000u | (view.pixel(x, y) & 0xFFFFFFu));
                ASSERT_EQ(png.pixel(x, y), want) << x << "," << y;
                clear += c == tk::kWhite;
            }
        EXPECT_GT(clear, 0); // the pattern's white pixels are there to be cleared
    }
}

// Under a dark palette the view draws the selection over a dark background;
// the PNG is still transparent exactly where the selection is, and white
// there, while the opaque copy is the view as it shows.
TEST_F(Copy, UnderADarkPaletteTheSelectionsOwnMaskSaysWhatIsTransparent)
{
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Base, QColor(0x20, 0x24, 0x28));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    QApplication::setPalette(dark);
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool selection; // the view shows the selection over its background
    } cases[] = {
        {"a marked selection", {Down(10, 8), To(22, 18), Up()}, true},
        {"Alles Markieren", {}, true},
        {"a floating selection, the view showing the picture",
         {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(Start(s));
        Play(s.d, c.steps);
        if (c.steps.empty())
            s.Menu(3);
        s.Menu(2);
        const QImage view = Kept(*s.w.Picture2);
        const QImage mask = Kept(*s.w.PicScaleMask);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(
            SameImage(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_RGB32), view));
        const QImage png = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG")
                               .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(png.size(), view.size());
        int clear = 0, dark = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const bool transparent = c.selection ? testsupport::ColorAt(mask, x, y) == tk::kWhite
                                                     : testsupport::ColorAt(view, x, y) == tk::kWhite;
                const QRgb want = transparent ? 0x00FFFFFFu : (0xFF000000u | (view.pixel(x, y) & 0xFFFFFFu));
                ASSERT_EQ(png.pixel(x, y), want) << x << "," << y;
                clear += transparent;
                dark += transparent && testsupport::ColorAt(view, x, y) == tk::Color(0x282420);
            }
        EXPECT_GT(clear, 0);
        // Where the selection is transparent, the view shows its dark
        // background, which the PNG must not carry.
        if (c.selection) {
            EXPECT_EQ(dark, clear);
        }
    }
    QApplication::setPalette(saved);
}

} // namespace
