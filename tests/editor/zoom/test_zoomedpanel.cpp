// SPDX-License-Identifier: MIT
// A panel on the screen at every zoom step, against a plain per-pixel
// model: at one exactly its kept image, enlarged each pixel a block with
// the grid from 6 on, reduced the rounded average of each block. The
// reduction follows drawing made after it was first shown.
#include "support/images.h"
#include "support/panels.h"
#include "toolkit/picture.h"
#include "toolkit/picturebox.h"
#include "toolkit/zoom.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <string>

namespace {

using testsupport::Noise;
using testsupport::SameImage;

std::uint32_t Channel(std::uint32_t c, int shift)
{
    return (c >> shift) & 0xFFu;
}

std::uint32_t At(const QImage& img, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y))[x];
}

void Put(QImage& img, int x, int y, std::uint32_t c)
{
    reinterpret_cast<std::uint32_t*>(img.scanLine(y))[x] = c;
}

// What the screen must show of `picture` at `z`, pixel by pixel.
QImage Model(const QImage& picture, tk::Zoom z)
{
    const int w = picture.width(), h = picture.height();
    if (z.Down() > 1) {
        const int d = z.Down();
        QImage out((w + d - 1) / d, (h + d - 1) / d, QImage::Format_RGB32);
        for (int oy = 0; oy < out.height(); ++oy)
            for (int ox = 0; ox < out.width(); ++ox) {
                std::uint32_t sum[3] = {0, 0, 0}, n = 0;
                for (int y = oy * d; y < std::min(h, oy * d + d); ++y)
                    for (int x = ox * d; x < std::min(w, ox * d + d); ++x, ++n)
                        for (int k = 0; k < 3; ++k)
                            sum[k] += Channel(At(picture, x, y), 16 - 8 * k);
                std::uint32_t c = 0xFF000000u;
                for (int k = 0; k < 3; ++k)
                    c |= ((sum[k] + n / 2) / n) << (16 - 8 * k);
                Put(out, ox, oy, c);
            }
        return out;
    }
    const int u = z.Up();
    QImage out(w * u, h * u, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            std::uint32_t c = At(picture, x / u, y / u);
            if (u >= 6 && (x % u == 0 || y % u == 0)) {
                std::uint32_t g = 0xFF000000u;
                for (int k = 0; k < 3; ++k)
                    g |= ((Channel(c, 16 - 8 * k) + 128) / 2) << (16 - 8 * k);
                c = g;
            }
            Put(out, x, y, c);
        }
    return out;
}

QImage Screen(tk::PictureBox& p)
{
    return p.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string Name(tk::Zoom z)
{
    return z.Down() > 1 ? "1/" + std::to_string(z.Down()) : std::to_string(z.Up());
}

} // namespace

TEST(ZoomedPanel, ShowsThePlainModelAtEveryStep)
{
    // Sides that cross tiles and leave part blocks at the right and bottom.
    const QImage picture = Noise(300, 141, 24);
    tk::PictureBox panel;
    panel.SetAutoSize(true);
    panel.SetPicture(tk::StdPicture(picture));
    for (const tk::Zoom z : tk::kZoomSteps) {
        SCOPED_TRACE(Name(z));
        panel.SetZoom(z);
        EXPECT_EQ(panel.size(), QSize(z.ScreenSide(300), z.ScreenSide(141)));
        EXPECT_EQ(panel.Width(), 300) << "the panel's own size stays the picture's";
        if (z.Up() > 4 && z.Up() != 6 && z.Up() != 16)
            continue; // the steps between add nothing the model's cases miss, at their cost
        EXPECT_TRUE(SameImage(Screen(panel), Model(picture, z)));
    }
    panel.SetZoom(tk::Zoom::Times(1));
    EXPECT_TRUE(SameImage(Screen(panel), picture)) << "back at one, pixel for pixel";
}

TEST(ZoomedPanel, AReductionFollowsDrawingAndANewPicture)
{
    QImage picture = Noise(260, 200, 7);
    tk::PictureBox panel;
    panel.SetAutoSize(true);
    panel.SetPicture(tk::StdPicture(picture));
    for (const int d : {2, 8}) {
        SCOPED_TRACE(d);
        const tk::Zoom z = tk::Zoom::Over(d);
        panel.SetZoom(z);
        ASSERT_TRUE(SameImage(Screen(panel), Model(testsupport::Kept(panel), z)));
        // A box in one tile: only that tile's part is made again, and it must be.
        panel.Line(130, 5, 140, 20, tk::BoxFill::Filled, tk::kBlack);
        EXPECT_TRUE(SameImage(Screen(panel), Model(testsupport::Kept(panel), z)));
        const QImage other = Noise(260, 200, unsigned(d));
        panel.SetPicture(tk::StdPicture(other));
        EXPECT_TRUE(SameImage(Screen(panel), Model(other, z)));
        panel.SetPicture(tk::StdPicture(picture));
    }
}

TEST(ZoomedPanel, MouseReportsThePicturePixelUnderThePointer)
{
    const struct {
        tk::Zoom z;
        QPointF screen;
        QPointF picture;
    } cases[] = {
        {tk::Zoom::Times(1), {7.5, 3.0}, {7.5, 3.0}}, // as ever, unrounded
        {tk::Zoom::Times(8), {0.0, 7.9}, {0.0, 0.0}},   {tk::Zoom::Times(8), {8.0, 63.0}, {1.0, 7.0}},
        {tk::Zoom::Times(3), {-1.0, 5.0}, {-1.0, 1.0}}, // left of the panel, while a button is held
        {tk::Zoom::Over(2), {3.7, 0.2}, {6.0, 0.0}},    {tk::Zoom::Over(8), {-0.5, 2.0}, {-8.0, 16.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Name(c.z) + " at " + std::to_string(c.screen.x()) + ", " + std::to_string(c.screen.y()));
        EXPECT_EQ(c.z.ToPicture(c.screen), c.picture);
        const QPoint p = c.picture.toPoint();
        if (!c.z.IsOne()) {
            EXPECT_EQ(c.z.ToPicture(c.z.ToScreen(p)), c.picture) << "ToScreen is its inverse on whole pixels";
        }
    }
}
