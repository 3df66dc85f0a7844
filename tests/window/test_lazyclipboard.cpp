// SPDX-License-Identifier: MIT
// The clipboard's data is made when a client asks: the formats and bytes
// are those of the view handed over whole, and an edit after "Kopieren"
// does not change what was copied.
#include "editor/clipboard/clipboardread.h"
#include "editor/clipboard/viewalpha.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/pngencoder.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;

namespace {

struct State {
    const char* name;
    std::vector<Step> steps; // on a freshly opened 40 x 30 picture with the mark tool
};

const std::vector<State> kStates = {
    {"whole picture in the view", {Down(10, 8), To(22, 18), Up(), To(35, 25), Down(35, 25), Up()}},
    {"a marked selection in the view", {Down(10, 8), To(22, 18), Up()}},
    {"a floating selection", {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()}},
    {"during a drag", {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15)}},
};

// What the clipboard offered when the view went out whole: the image, then
// the PNG with alpha, in a plain QMimeData.
struct Eager {
    QStringList formats;
    QImage image;
    QByteArray png;
};

Eager EagerData(const Form1& w)
{
    const QImage view = Kept(*w.Picture2);
    QMimeData data;
    data.setImageData(view);
    data.setData(QStringLiteral("image/png"), tk::EncodePng(ViewWithAlpha(view, w)));
    return {data.formats(), qvariant_cast<QImage>(data.imageData()), data.data(QStringLiteral("image/png"))};
}

void ExpectServes(const QMimeData& data, const Eager& want)
{
    EXPECT_EQ(data.formats(), want.formats);
    for (const QString& f : want.formats)
        EXPECT_TRUE(data.hasFormat(f)) << f.toStdString();
    EXPECT_FALSE(data.hasFormat(QStringLiteral("text/plain")));
    EXPECT_TRUE(data.hasImage());
    const QImage image = qvariant_cast<QImage>(data.imageData());
    EXPECT_EQ(image.format(), want.image.format());
    EXPECT_TRUE(image == want.image);
    EXPECT_EQ(data.data(QStringLiteral("image/png")), want.png);
    // Asked again, the same bytes (kept, not made anew).
    EXPECT_EQ(data.data(QStringLiteral("image/png")), want.png);
    // As a plain QMimeData, a QImage asked for as bytes gives nothing, and
    // other formats are the platform's to make from the image.
    EXPECT_TRUE(data.data(QStringLiteral("application/x-qt-image")).isEmpty());
    EXPECT_TRUE(data.data(QStringLiteral("image/bmp")).isEmpty());
}

TEST(LazyClipboard, ServesTheFormatsAndBytesOfTheWholeView)
{
    for (const State& state : kStates) {
        SCOPED_TRACE(state.name);
        Session s;
        ASSERT_TRUE(s.Start());
        Play(s.d, state.steps);
        const Eager want = EagerData(s.w);
        ASSERT_FALSE(want.png.isEmpty());
        s.Menu(2);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ExpectServes(*data, want);
    }
}

// The snapshot shares the panels' tiles; a later edit writes fresh ones,
// and the clipboard still holds the view as it was copied.
TEST(LazyClipboard, AnEditAfterTheCopyLeavesWhatWasCopied)
{
    const struct {
        const char* name;
        std::vector<Step> before; // then "Kopieren", then `after`
        std::vector<Step> after;
    } cases[] = {
        {"a marked selection, then moved",
         {Down(10, 8), To(22, 18), Up()},
         {To(12, 10), Down(12, 10), To(25, 20), Up()}},
        {"a floating selection, then moved on",
         {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()},
         {To(14, 12), Down(14, 12), To(30, 24), Up()}},
        {"a marked selection, then moved and dropped",
         {Down(10, 8), To(22, 18), Up()},
         {To(12, 10), Down(12, 10), To(25, 20), Up(), To(38, 28), Down(38, 28), Up()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.Start());
        Play(s.d, c.before);
        const Eager want = EagerData(s.w);
        const QImage pictureBefore = Kept(*s.w.Picture1);
        s.Menu(2);
        Play(s.d, c.after);
        // The edit rewrote the picture or the view (the view may show the
        // same piece where it moved).
        EXPECT_TRUE(!(Kept(*s.w.Picture2) == want.image) || !(Kept(*s.w.Picture1) == pictureBefore));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ExpectServes(*data, want);
        // "Einfügen" reads the copy as it was copied.
        const ClipboardPicture pasted = ReadClipboardPicture();
        ASSERT_FALSE(pasted.picture.isNull()) << pasted.why.toStdString();
        EXPECT_TRUE(pasted.picture.convertToFormat(QImage::Format_ARGB32) ==
                    DecodeClipboardPicture(want.png).picture.convertToFormat(QImage::Format_ARGB32));
    }
}

} // namespace
