// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "editor/iconpicture.h"
#include "editor/windowicon.h"

#include <gtest/gtest.h>

#include <QPixmap>

namespace {

struct Probe {
    const char* what;
    double x, y; // on the icon's 32-unit grid
    QRgb colour;
};

// Points well inside each shape, so they hold at every size.
constexpr Probe kProbes[] = {
    {"mask disc", 7, 8, 0xFF000000},          {"red disc", 22, 20, 0xFFE04030},
    {"blue box", 14, 28, 0xFF3070D0},         {"white top right", 28, 4, 0xFFFFFFFF},
    {"white bottom left", 3, 28, 0xFFFFFFFF},
};

class IconPicture : public ::testing::TestWithParam<int> {};

TEST_P(IconPicture, ShowsTheSamePictureAtItsSize)
{
    const int size = GetParam();
    const QImage img = DrawIconPicture(size);
    ASSERT_EQ(img.size(), QSize(size, size));
    const double s = size / 32.0;
    for (const Probe& p : kProbes)
        EXPECT_EQ(img.pixel(int(p.x * s), int(p.y * s)), p.colour) << p.what << " at " << size;

    // The dotted frame: along its top edge black and white alternate, and
    // its right edge touches the picture's edge.
    int black = 0;
    int white = 0;
    const int top = int(11 * s + 0.5);
    for (int x = int(13 * s); x < int(30 * s); ++x) {
        const QRgb c = img.pixel(x, top);
        black += c == 0xFF000000;
        white += c == 0xFFFFFFFF;
    }
    EXPECT_GT(black, 0) << size;
    EXPECT_GT(white, 0) << size;
    int edge = 0;
    for (int y = int(12 * s); y < size; ++y)
        edge += img.pixel(size - 1, y) == 0xFF000000;
    EXPECT_GT(edge, 0) << size;
}

INSTANTIATE_TEST_SUITE_P(InstalledSizes, IconPicture, ::testing::Values(16, 32, 48, 64, 128, 256));

TEST(IconPicture, WindowIconIsThe32PixelPicture)
{
    const QImage window = VelumbraIcon().pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(window, DrawIconPicture(32).convertToFormat(QImage::Format_RGB32));
}

} // namespace
