// SPDX-License-Identifier: MIT
// A panel tells its watchers what changed in its kept image, for every kind
// of change, with a rectangle that covers it, and nothing when nothing
// changed; and its pixels can be read run by run without copying it.
#include "support/images.h"
#include "toolkit/gdi.h"
#include "toolkit/picturebox.h"
#include "toolkit/pixelruns.h"

#include <gtest/gtest.h>

#include <QRegion>

#include <functional>
#include <string>
#include <vector>

using testsupport::MakeImage;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

constexpr Color kBlue = 0xC08020;

struct ChangeCase {
    const char* name;
    std::function<void(tk::PictureBox& p, tk::PictureBox& other)> change;
    QRect covered; // must lie inside what the panel reports; empty: nothing reported
};

QImage Pattern(int w, int h)
{
    return MakeImage(w, h, [](int x, int y) { return Color(x * 3 + y * 5) & 0xFF; });
}

TEST(PanelChanges, EveryKindOfChangeIsReportedWithTheRectangleItTouched)
{
    const std::vector<ChangeCase> cases = {
        {"a dot", [](tk::PictureBox& p, tk::PictureBox&) { p.Line(7, 9, 7, 9, tk::BoxFill::Filled, kBlue); },
         QRect(7, 9, 1, 1)},
        {"a box outline",
         [](tk::PictureBox& p, tk::PictureBox&) { p.Line(10, 10, 20, 15, tk::BoxFill::Outline, kBlue); },
         QRect(10, 10, 11, 6)},
        {"a block transfer",
         [](tk::PictureBox& p, tk::PictureBox& o) {
             tk::BitBlt(p.hDC(), 3, 4, 30, 20, o.hDC(), 0, 0, tk::SRCINVERT);
         },
         QRect(3, 4, 30, 20)},
        {"whole tiles shared by a copy",
         [](tk::PictureBox& p, tk::PictureBox& o) {
             tk::BitBlt(p.hDC(), 0, 0, 300, 200, o.hDC(), 0, 0, tk::SRCCOPY);
         },
         QRect(0, 0, 300, 200)},
        {"scaled painting",
         [](tk::PictureBox& p, tk::PictureBox& o) { p.PaintPicture(o.Image(), 40, 50, 20, 10, 0, 0, 40, 20); },
         QRect(40, 50, 20, 10)},
        {"a new picture",
         [](tk::PictureBox& p, tk::PictureBox&) { p.SetPicture(tk::StdPicture(Pattern(300, 200))); },
         QRect(0, 0, 300, 200)},
        {"a new size", [](tk::PictureBox& p, tk::PictureBox&) { p.SetWidth(320); }, QRect(0, 0, 320, 200)},
        // Without a picture over it, the background is what shows.
        {"a new background colour",
         [](tk::PictureBox& p, tk::PictureBox&) {
             p.SetPicture(tk::StdPicture());
             p.SetBackColor(kBlue);
         },
         QRect(0, 0, 300, 200)},
        {"nothing: a background colour under a picture",
         [](tk::PictureBox& p, tk::PictureBox&) { p.SetBackColor(kBlue); }, QRect()},
        {"drawing dropped",
         [](tk::PictureBox& p, tk::PictureBox&) {
             p.Line(1, 1, 5, 5, tk::BoxFill::Filled, kBlue);
             p.Cls();
         },
         QRect(1, 1, 5, 5)},
        {"nothing: a clear with nothing drawn", [](tk::PictureBox& p, tk::PictureBox&) { p.Cls(); }, QRect()},
        {"nothing: a box wholly outside",
         [](tk::PictureBox& p, tk::PictureBox&) { p.Line(400, 400, 410, 410, tk::BoxFill::Filled, kBlue); },
         QRect()},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        tk::PictureBox panel(nullptr, kWhite, kBlack);
        panel.SetAutoSize(true);
        panel.SetPicture(tk::StdPicture(MakeImage(300, 200, [](int, int) { return kWhite; })));
        tk::PictureBox other(nullptr, kWhite, kBlack);
        other.SetAutoSize(true);
        other.SetPicture(tk::StdPicture(Pattern(300, 200)));
        QRegion reported;
        int reports = 0;
        QObject::connect(&panel, &tk::PictureBox::Changed, [&](const QRect& r) {
            reported |= r;
            ++reports;
        });
        c.change(panel, other);
        if (c.covered.isEmpty()) {
            EXPECT_EQ(reports, 0);
            continue;
        }
        EXPECT_GT(reports, 0);
        EXPECT_TRUE((QRegion(c.covered) - reported).isEmpty())
            << "reported " << reported.boundingRect().x() << "," << reported.boundingRect().y() << " "
            << reported.boundingRect().width() << "x" << reported.boundingRect().height();
        EXPECT_TRUE(QRect(0, 0, panel.Width(), panel.Height()).contains(reported.boundingRect()));
    }
}

TEST(PixelRuns, EveryPixelOfABlockOnceInReadingOrderPerPart)
{
    const QImage picture = Pattern(300, 260); // three tile columns, three tile rows
    const tk::StdPicture p(picture);
    for (const QRect block :
         {QRect(0, 0, 300, 260), QRect(120, 100, 20, 60), QRect(290, 250, 40, 40), QRect(-5, -5, 3, 3)}) {
        for (const tk::Spread spread : {tk::Spread::CallingThread, tk::Spread::OverThreads}) {
            SCOPED_TRACE(std::to_string(block.x()) + "," + std::to_string(block.y()));
            const QRect inside = block & QRect(0, 0, 300, 260);
            const std::size_t parts = tk::RunParts(p, block);
            std::vector<std::vector<tk::PixelRun>> seen(parts);
            tk::ForEachRun(p, block, spread, [&](std::size_t part, const tk::PixelRun& run) {
                ASSERT_LT(part, parts);
                seen[part].push_back(run);
            });
            std::vector<int> count(std::size_t(300 * 260), 0);
            for (const auto& runs : seen) {
                for (std::size_t i = 0; i < runs.size(); ++i) {
                    const tk::PixelRun& r = runs[i];
                    if (i > 0) {
                        EXPECT_EQ(r.y, runs[i - 1].y + 1); // rows in order within a part
                    }
                    for (int k = 0; k < r.n; ++k) {
                        ++count[std::size_t(r.y * 300 + r.x + k)];
                        EXPECT_EQ(tk::FromStored(r.words[k]), testsupport::ColorAt(picture, r.x + k, r.y));
                    }
                }
            }
            for (int y = 0; y < 260; ++y)
                for (int x = 0; x < 300; ++x)
                    ASSERT_EQ(count[std::size_t(y * 300 + x)], inside.contains(x, y) ? 1 : 0) << x << "," << y;
        }
    }
    EXPECT_EQ(tk::RunParts(tk::StdPicture(), QRect(0, 0, 5, 5)), 0u);
}

} // namespace
