// SPDX-License-Identifier: MIT
// The clipboard's data is made in the background and served when a client
// asks: the image, the PNG with alpha, and the opaque BMP with the bytes
// Qt's own writer makes of the view, offered as the only two picture types
// (every other one Qt would make on the interface thread); an edit after
// "Kopieren" does not change what was copied.
#include "editor/clipboard/backgroundpng.h"
#include "editor/clipboard/clipboardread.h"
#include "editor/clipboard/sharedview.h"
#include "editor/clipboard/viewalpha.h"
#include "gesturedriver.h"
#include "support/panels.h"
#include "toolkit/panel.h"
#include "toolkit/pngencoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QStatusBar>

#include <string>
#include <vector>

using namespace gesturetest;
using testsupport::Kept;

namespace {

struct State {
    const char* name;
    std::vector<Step> steps; // on a freshly opened picture with the mark tool
    int width = 40, height = 30;
};

const std::vector<State> kStates = {
    {"whole picture in the view", {Down(10, 8), To(22, 18), Up(), To(35, 25), Down(35, 25), Up()}},
    {"a marked selection in the view", {Down(10, 8), To(22, 18), Up()}},
    {"a floating selection", {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15), Up()}},
    {"during a drag", {Down(10, 8), To(22, 18), Up(), To(12, 10), Down(12, 10), To(20, 15)}},
    // Large enough for the rows to be shared out over the threads.
    {"a large picture whole in the view",
     {Down(10, 8), To(22, 18), Up(), To(1000, 900), Down(1000, 900), Up()},
     1100,
     1000},
    {"a large marked selection", {Down(3, 2), To(1090, 995), Up()}, 1100, 1000},
};

// What the clipboard served when the view went out whole: the image and
// the PNG with alpha in a plain QMimeData, and the BMP the platform made
// of its image with Qt's writer.
struct Eager {
    QImage image;
    QByteArray png;
    QByteArray bmp;
};

QByteArray QtBmp(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "BMP").write(image);
    return buffer.data();
}

Eager EagerData(const Form1& w)
{
    const QImage view = Kept(*w.Picture2);
    QMimeData data;
    data.setImageData(view);
    data.setData(QStringLiteral("image/png"), tk::EncodePng(ViewWithAlpha(view, w)));
    const QImage image = qvariant_cast<QImage>(data.imageData());
    return {image, data.data(QStringLiteral("image/png")), QtBmp(image)};
}

void ExpectServes(const QMimeData& data, const Eager& want)
{
    // Only the two made in the background are listed, so that the platform
    // offers no picture type of its own making.
    EXPECT_EQ(data.formats(), (QStringList{QStringLiteral("image/png"), QStringLiteral("image/bmp")}));
    for (const char* f : {"image/png", "image/bmp"})
        EXPECT_TRUE(data.hasFormat(QString::fromLatin1(f))) << f;
    // Nor does it say it has an image, from which the platform would make
    // any picture type asked for; the image is handed over all the same.
    for (const char* f : {"text/plain", "image/jpeg", "image/ppm", "application/x-qt-image"})
        EXPECT_FALSE(data.hasFormat(QString::fromLatin1(f))) << f;
    EXPECT_FALSE(data.hasImage());
    const QImage image = qvariant_cast<QImage>(data.imageData());
    EXPECT_EQ(image.format(), want.image.format());
    EXPECT_TRUE(image == want.image);
    EXPECT_EQ(data.data(QStringLiteral("image/png")), want.png);
    // Asked again, the same bytes (kept, not made anew).
    EXPECT_EQ(data.data(QStringLiteral("image/png")), want.png);
    // The BMP is byte for byte Qt's, every pixel opaque.
    EXPECT_EQ(data.data(QStringLiteral("image/bmp")), want.bmp);
    // As a plain QMimeData, a QImage asked for as bytes gives nothing, and
    // a format not on offer gives nothing either.
    EXPECT_TRUE(data.data(QStringLiteral("application/x-qt-image")).isEmpty());
    EXPECT_TRUE(data.data(QStringLiteral("image/jpeg")).isEmpty());
}

TEST(LazyClipboard, ServesTheFormatsAndBytesOfTheWholeView)
{
    for (const State& state : kStates) {
        SCOPED_TRACE(state.name);
        Session s(state.width, state.height);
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

// The PNG is made on a thread of its own from the copy on; these hold that
// work back so that what happens before it is done can be seen.
class LazyClipboardWork : public ::testing::Test {
protected:
    void TearDown() override
    {
        BackgroundPng::HoldWork(BackgroundPng::Hold::Off);
        QGuiApplication::clipboard()->clear();
        BackgroundPng::JoinStopped();
        EXPECT_EQ(BackgroundPng::Threads(), 0) << "every copy's thread is joined once the copy is gone";
    }
};

// A client that asks before the PNG (or the BMP) is made waits for it and
// gets the same bytes; a wait that long is told in the status bar, and
// taken back once the client has its bytes.
TEST_F(LazyClipboardWork, ARequestBeforeThePngIsMadeWaitsForTheSameBytes)
{
    for (const char* format : {"image/png", "image/bmp"}) {
        SCOPED_TRACE(format);
        Session s(1100, 1000);
        ASSERT_TRUE(s.Start());
        Play(s.d, {Down(5, 5), To(900, 800), Up()});
        const Eager want = EagerData(s.w);
        std::vector<QString> told;
        QStatusBar* bar = s.w.statusBar();
        // The work is let go once the wait has been told: the request cannot
        // have its bytes before then.
        QObject::connect(bar, &QStatusBar::messageChanged, bar, [&told](const QString& m) {
            told.push_back(m);
            if (!m.isEmpty())
                BackgroundPng::HoldWork(BackgroundPng::Hold::Off);
        });
        BackgroundPng::HoldWork(BackgroundPng::Hold::On);
        s.Menu(2);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        // The image needs no file, and is served while the files wait.
        EXPECT_TRUE(qvariant_cast<QImage>(data->imageData()) == want.image);
        EXPECT_EQ(data->data(QString::fromLatin1(format)),
                  QLatin1String(format) == QLatin1String("image/png") ? want.png : want.bmp);
        ASSERT_GE(told.size(), 2u);
        EXPECT_EQ(told[told.size() - 2],
                  QCoreApplication::translate("LazyClipboardData",
                                              "Making the copied picture for another program\u2026"));
        EXPECT_TRUE(told.back().isEmpty());
        ExpectServes(*data, want);
    }
}

// An edit, a second copy and the end of the window while the first copy's
// work is held or running: each copy serves what was copied, a copy that is
// replaced stops, and no thread is left behind.
TEST_F(LazyClipboardWork, AnEditANewCopyOrTheEndWhileTheWorkRuns)
{
    for (const BackgroundPng::Hold hold : {BackgroundPng::Hold::On, BackgroundPng::Hold::Off}) {
        SCOPED_TRACE(hold == BackgroundPng::Hold::On ? "held" : "running");
        {
            Session s(1100, 1000);
            ASSERT_TRUE(s.Start());
            Play(s.d, {Down(5, 5), To(900, 800), Up()});
            const Eager first = EagerData(s.w);
            BackgroundPng::HoldWork(hold);
            s.Menu(2);
            const QMimeData* firstData = QGuiApplication::clipboard()->mimeData();
            // An edit while the work waits: the copy is the view as copied.
            Play(s.d, {To(100, 100), Down(100, 100), To(300, 150), Up()});
            BackgroundPng::HoldWork(BackgroundPng::Hold::Off);
            ASSERT_EQ(QGuiApplication::clipboard()->mimeData(), firstData);
            ExpectServes(*firstData, first);

            // A second copy replaces the first while its work runs.
            Play(s.d, {To(1050, 950), Down(1050, 950), Up(), Down(20, 30), To(700, 600), Up()});
            const Eager second = EagerData(s.w);
            BackgroundPng::HoldWork(hold);
            s.Menu(2);
            const QMimeData* secondData = QGuiApplication::clipboard()->mimeData();
            ASSERT_NE(secondData, nullptr);
            s.Menu(2); // and a third at once, over the second's work
            BackgroundPng::HoldWork(BackgroundPng::Hold::Off);
            const QMimeData* third = QGuiApplication::clipboard()->mimeData();
            ASSERT_NE(third, nullptr);
            ExpectServes(*third, second);

            // The window goes while a fourth copy's work runs or waits.
            BackgroundPng::HoldWork(hold);
            s.Menu(2);
        }
        BackgroundPng::HoldWork(BackgroundPng::Hold::Off);
        // What was copied outlives the window, as the program's own end
        // would hand it on.
        const QMimeData* last = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(last->data(QStringLiteral("image/png")).isEmpty());
        QGuiApplication::clipboard()->clear();
        BackgroundPng::JoinStopped();
        EXPECT_EQ(BackgroundPng::Threads(), 0);
    }
}

// The PNG and the BMP of one copy put the view together once between
// them, and the image goes when both are done with it.
TEST(SharedView, IsPutTogetherOnceAndGoesAfterItsLastUser)
{
    Session s(300, 200);
    ASSERT_TRUE(s.Start());
    // The panel's tiles, which no image is kept of.
    SharedView shared(s.w.Picture2->Image());
    shared.Join();
    shared.Join();
    const QImage first = shared.Take();
    EXPECT_TRUE(first == Kept(*s.w.Picture2));
    EXPECT_EQ(shared.Take().cacheKey(), first.cacheKey()) << "the second user shares the first one's image";
    shared.Done();
    EXPECT_EQ(shared.Take().cacheKey(), first.cacheKey()) << "kept while a user is left";
    shared.Done();
    // Let go with the last user: the one still held here is the only one.
    EXPECT_TRUE(first.isDetached());
}

} // namespace
