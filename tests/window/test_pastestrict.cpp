// SPDX-License-Identifier: MIT
// "Einfügen" is as strict as "Öffnen": a short or damaged picture on the
// clipboard is refused for its true reason, and nothing changes.
#include "editor/clipboard/clipboardread.h"
#include "fixtures.h"
#include "gesturedriver.h"
#include "toolkit/msgbox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <ostream>
#include <vector>

using namespace gesturetest;

namespace {

// A picture with detail in every row, so that a cut anywhere loses pixels.
QImage Detailed(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 37 + y * 11) & 0xFF, (x * 5 + y * 29) & 0xFF, (x ^ y) * 7 & 0xFF);
    }
    return img;
}

QByteArray Encoded(const char* format)
{
    return fixtures::Encode(Detailed(64, 48), format);
}

// Qt writes no GIF: one of our own, every pixel its own palette index.
QByteArray DetailedGif()
{
    std::vector<QRgb> palette;
    for (int i = 0; i < 128; ++i)
        palette.push_back(qRgb(i * 2, 255 - i, (i * 37) & 0xFF));
    fixtures::GifFrame f = fixtures::FlatGifFrame(64, 48, 0);
    for (std::size_t i = 0; i < f.indices.size(); ++i)
        f.indices[i] = std::uint8_t((i * 7 + i / 64) % 128);
    return fixtures::MakeGif(64, 48, palette, {f});
}

struct Cut {
    const char* name;
    const char* mimeType;
    QByteArray (*whole)();
    const char* why; // in the message
};

void PrintTo(const Cut& c, std::ostream* os)
{
    *os << c.name;
}

class PasteStrict : public testing::TestWithParam<Cut> {
protected:
    void TearDown() override
    {
        tk::SetMsgSink({});
        QGuiApplication::clipboard()->clear();
    }
};

TEST_P(PasteStrict, ATruncatedPictureIsRefusedAndNothingChanges)
{
    const Cut& c = GetParam();
    const QByteArray whole = c.whole();
    ASSERT_GT(whole.size(), 100);
    // The whole picture pastes: the cut is what is refused.
    EXPECT_FALSE(DecodeClipboardPicture(whole, QString::fromLatin1(c.mimeType)).picture.isNull());
    const QByteArray cut = whole.left(whole.size() * 2 / 3);

    const ClipboardPicture read = DecodeClipboardPicture(cut, QString::fromLatin1(c.mimeType));
    EXPECT_TRUE(read.picture.isNull());
    EXPECT_TRUE(read.why.contains(QString::fromLatin1(c.why))) << read.why.toStdString();

    Session s;
    ASSERT_TRUE(s.Start());
    std::vector<QString> messages;
    tk::SetMsgSink([&](tk::MsgIcon, const QString&, const QString& text) { messages.push_back(text); });
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(c.mimeType), cut);
    QGuiApplication::clipboard()->setMimeData(data);
    const Snapshot before = Take(s.w);
    s.w.findChild<QAction*>(QStringLiteral("mnuPaste"))->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Cannot paste: the clipboard's picture")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QString::fromLatin1(c.why))) << messages[0].toStdString();
    EXPECT_TRUE(Unchanged(s.w, before));
    EXPECT_FALSE(s.w.IsChanged());
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PasteStrict,
    testing::Values(Cut{"Jpeg", "image/jpeg", [] { return Encoded("JPG"); }, "is damaged: its JPEG"},
                    Cut{"Png", "image/png", [] { return Encoded("PNG"); }, "is damaged: its PNG"},
                    Cut{"Gif", "image/gif", DetailedGif, "is damaged: its GIF"}),
    [](const testing::TestParamInfo<Cut>& info) { return std::string(info.param.name); });

} // namespace
