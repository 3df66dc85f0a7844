// SPDX-License-Identifier: MIT
// Sharing tiles between pictures kept over time: what is told from how
// tiles were made leaves tiles still to be worked out unread, and reading
// pixels stops at the first tile that differs; checked against the pixels
// themselves.

#include "support/panels.h"
#include "toolkit/gdi.h"
#include "toolkit/picturebox.h"
#include "toolkit/picturetiles.h"
#include "toolkit/tilecopy.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

using namespace tk;
using testsupport::MakeImage;

namespace {

// 10 x 8 tiles of 128, every pixel its own; a transfer over all of it is
// large enough to wait until it is read.
constexpr int kW = 1280, kH = 1024;

QImage Picture()
{
    return MakeImage(kW, kH,
                     [](int x, int y) { return Color(std::uint32_t(x * 0x0101 + y * 0x010000) & 0xFFFFFFu); });
}

std::unique_ptr<PictureBox> PanelOf(const QImage& img)
{
    auto p = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
    p->SetAutoSize(true);
    p->SetAutoRedraw(true);
    p->SetPicture(StdPicture(img));
    return p;
}

// The picture of `from` moved by (dx, dy) onto a cleared white panel, as
// a drop rebuilds a panel: kept as how to make it until it is read. The
// cleared tiles are the same in every such panel.
StdPicture Moved(const PictureBox& from, int dx, int dy)
{
    auto p = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
    p->SetAutoRedraw(true);
    p->SetWidth(kW);
    p->SetHeight(kH);
    p->Cls();
    BitBlt(p->hDC(), dx, dy, kW, kH, from.hDC(), 0, 0, SRCCOPY);
    const StdPicture moved = TilesOnly(p->Image());
    return moved;
}

} // namespace

TEST(TileSharing, TellsTilesApartFromHowTheyWereMadeWithoutReadingThem)
{
    const QImage picture = Picture();
    auto source = PanelOf(picture);
    auto copy = PanelOf(picture.copy()); // the same pixels in other tiles
    const StdPicture a = Moved(*source, 16, 8);
    ASSERT_FALSE(WorkedOut(a)) << "the transfer was worked out at once: nothing to test";
    const StdPicture alike = Moved(*source, 16, 8);
    const StdPicture sameElsewhere = Moved(*copy, 16, 8);
    const StdPicture other = Moved(*source, 17, 8);

    TileSharing sharing;
    std::size_t different = 0;
    // Made alike from the same tiles: the same, unread.
    sharing.Share(alike, a, different, TileCompare::HowMade);
    EXPECT_EQ(different, 0u);
    // From other tiles of the same pixels: different, as far as is known
    // without reading, and still unread.
    different = 0;
    sharing.Share(sameElsewhere, a, different, TileCompare::HowMade);
    EXPECT_EQ(different, std::size_t(TileCount(a)));
    EXPECT_FALSE(WorkedOut(a));
    EXPECT_FALSE(WorkedOut(sameElsewhere));
    EXPECT_FALSE(WorkedOut(alike));

    // Read, the moved one differs, told by the first tiles read.
    EXPECT_FALSE(sharing.SamePixels(other, a));
    EXPECT_FALSE(WorkedOut(other)) << "every tile was read to find the first difference";
    // And the same pixels are the same, every tile read.
    EXPECT_TRUE(sharing.SamePixels(sameElsewhere, a));
    EXPECT_TRUE(testsupport::SameImage(sameElsewhere.image(), a.image()));
    EXPECT_FALSE(testsupport::SameImage(other.image(), a.image()));
    // Reading pixels shares every tile that agrees.
    different = 0;
    const StdPicture shared = sharing.Share(sameElsewhere, a, different, TileCompare::Pixels);
    EXPECT_EQ(different, 0u);
    EXPECT_TRUE(testsupport::SameImage(shared.image(), a.image()));
}
