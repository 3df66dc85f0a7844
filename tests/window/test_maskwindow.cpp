// SPDX-License-Identifier: MIT
// The mask builder in the window: the panels the window gives it keep the
// mask technique's colours whatever the desktop's palette.
#include "editor/form1.h"
#include "maskbuild/modbitmap.h"
#include "support/panels.h"
#include "toolkit/panel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

using testsupport::ColorAt;
using testsupport::MakeImage;
using testsupport::PanelColor;
using tk::Color;
using tk::kBlack;
using tk::kWhite;

namespace {

class DarkPalette : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QApplication::palette();
        QPalette dark = saved_;
        dark.setColor(QPalette::Base, Qt::black);
        dark.setColor(QPalette::Text, Qt::white);
        QApplication::setPalette(dark);
    }
    void TearDown() override { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// The cut-out image is the picture ANDed with the inverse mask; if the
// inverse panel took the palette's colours, a dark desktop would turn the
// image white at key pixels and black everywhere else.
TEST_F(DarkPalette, WindowsInversePanelStaysWhiteOnBlack)
{
    Form1 w;
    EXPECT_EQ(w.PicDummy->BackColor(), kWhite);
    EXPECT_EQ(w.PicDummy->ForeColor(), kBlack);
    EXPECT_EQ(w.Picture2->BackColor(), kBlack); // the palette does reach the system-coloured panels

    const QImage src = MakeImage(6, 4, [](int x, int y) { return x == y ? kWhite : Color(0x3366CC + x); });
    w.PicDatei->SetPicture(tk::StdPicture(src));
    ModBitmap::MakeMask(*w.PicDatei, kWhite, *w.PicMask, *w.PicDummy, *w.PicImage);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool key = x == y;
            EXPECT_EQ(PanelColor(*w.PicImage, x, y), key ? kBlack : ColorAt(src, x, y)) << x << "," << y;
            EXPECT_EQ(PanelColor(*w.PicMask, x, y), key ? kWhite : kBlack) << x << "," << y;
            EXPECT_EQ(PanelColor(*w.PicDummy, x, y), key ? kBlack : kWhite) << x << "," << y;
        }
}

} // namespace
