// SPDX-License-Identifier: MIT
#pragma once
// Helpers shared by the tests: small pictures, pixel reads, panel pixels.

#include "toolkit/color.h"
#include "toolkit/msgbox.h"
#include "toolkit/picturebox.h"

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Readable failure output for strings.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace testsupport {

// Pure colours, 0x00BBGGRR.
inline constexpr tk::Color kRed = 0x0000FF;
inline constexpr tk::Color kGreen = 0x00FF00;
inline constexpr tk::Color kBlue = 0xFF0000;

// A w x h RGB32 image filled by f(x, y) -> 0x00BBGGRR.
QImage MakeImage(int w, int h, const std::function<tk::Color(int, int)>& f);

// The colour (0x00BBGGRR) of pixel (x, y) of an RGB32 image.
tk::Color ColorAt(const QImage& img, int x, int y);
// The raw stored word, fourth byte included.
std::uint32_t WordAt(const QImage& img, int x, int y);

// "0xBBGGRR", for failure messages.
std::string Hex(tk::Color c);

// Equal size and equal colour at every pixel; on failure, how many pixels
// differ and the first of them.
testing::AssertionResult SameImage(const QImage& actual, const QImage& expected);

// Questions (tk::AskBox) fail the test and are answered Cancel: every test
// program starts so, and a test that answers questions puts this back.
void FailOnQuestions();
// Answers every question with `answer` and counts them in `*asked`.
void AnswerQuestions(tk::MsgAnswer answer, int* asked = nullptr);

// The panel's kept image.
inline QImage Kept(const tk::PictureBox& p)
{
    return p.Image().image();
}
inline tk::Color PanelColor(const tk::PictureBox& p, int x, int y)
{
    return ColorAt(Kept(p), x, y);
}

// Records the regions of the paint events a widget receives.
class PaintSpy : public QObject {
public:
    std::vector<QRegion> regions;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
    QRegion All() const
    {
        QRegion r;
        for (const QRegion& x : regions)
            r |= x;
        return r;
    }
};

} // namespace testsupport
