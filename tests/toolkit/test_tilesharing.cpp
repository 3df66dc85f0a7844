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
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>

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

namespace {

// A mask of black and white and an image black wherever the mask is white,
// as keying makes them, drawn from `rng`.
struct Keyed {
    QImage mask, image;
};

Keyed RandomKeyed(std::mt19937& rng)
{
    Keyed k{QImage(kW, kH, QImage::Format_RGB32), QImage(kW, kH, QImage::Format_RGB32)};
    for (int y = 0; y < kH; ++y) {
        auto* m = reinterpret_cast<std::uint32_t*>(k.mask.scanLine(y));
        auto* i = reinterpret_cast<std::uint32_t*>(k.image.scanLine(y));
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t r = rng();
            const bool opaque = (r & 3) != 0;
            m[x] = opaque ? 0xFF000000u : 0xFFFFFFFFu;
            i[x] = opaque ? 0xFF000000u | (r >> 8) : 0xFF000000u;
        }
    }
    return k;
}

// One raster operation over r of panel `to` from panel `from` at the same
// place, done on the model too: SRCCOPY, SRCAND or SRCINVERT.
void Apply(PictureBox& to, QImage& model, const PictureBox& from, const QImage& fromModel, const QRect& r,
           std::uint32_t rop)
{
    BitBlt(to.hDC(), r.x(), r.y(), r.width(), r.height(), from.hDC(), r.x(), r.y(), rop);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(model.scanLine(y));
        const auto* f = reinterpret_cast<const std::uint32_t*>(fromModel.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            d[x] = rop == SRCCOPY ? f[x] : rop == SRCAND ? d[x] & f[x] : (d[x] ^ f[x]) | 0xFF000000u;
    }
}

// The tiles of 128 that r meets, as a set of indices.
void AddTiles(std::set<int>& tiles, const QRect& r)
{
    const int cols = (kW + 127) / 128;
    for (int y = r.top() / 128; y <= r.bottom() / 128; ++y)
        for (int x = r.left() / 128; x <= r.right() / 128; ++x)
            tiles.insert(y * cols + x);
}

} // namespace

// A composite drawn whole at every lift and drawn again at every drop onto
// the lift's, as the window keeps Picture1Copy, with a piece's hole and
// drop changing the mask and image between: sharing each state with the
// one before keeps exactly the pixels of a plain model, and takes the older
// tile wherever the piece left the pixels alone, known from how the tiles
// were made or, for the few made otherwise, read.
TEST(TileSharing, ACompositeDrawnAgainSharesAllButThePiecesTiles)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        Keyed k = RandomKeyed(rng);
        const Keyed other = RandomKeyed(rng);
        auto mask = PanelOf(k.mask.copy()), image = PanelOf(k.image.copy());
        auto otherMask = PanelOf(other.mask), otherImage = PanelOf(other.image);
        QImage whiteModel(kW, kH, QImage::Format_RGB32), blackModel(kW, kH, QImage::Format_RGB32);
        whiteModel.fill(0xFFFFFFFFu);
        blackModel.fill(0xFF000000u);
        auto white = PanelOf(whiteModel), black = PanelOf(blackModel);
        const QRect whole(0, 0, kW, kH);
        StdPicture kept;
        std::set<int> lastChanged;
        for (int round = 0; round < 6; ++round) {
            auto place = [&] {
                const int w = 40 + int(rng() % 200), h = 40 + int(rng() % 150);
                return QRect(int(rng() % unsigned(kW - w)), int(rng() % unsigned(kH - h)), w, h);
            };
            const QRect hole = place(), laid = place();
            // The lift: a hole in mask and image (white and black), the
            // composite drawn whole on white, and a view sharing its tiles.
            Apply(*mask, k.mask, *white, whiteModel, hole, SRCCOPY);
            Apply(*image, k.image, *black, blackModel, hole, SRCCOPY);
            auto composite = std::make_unique<PictureBox>(nullptr, kWhite, kBlack);
            composite->SetAutoRedraw(true);
            composite->SetWidth(kW);
            composite->SetHeight(kH);
            composite->Cls();
            QImage model = whiteModel.copy();
            Apply(*composite, model, *mask, k.mask, whole, SRCAND);
            Apply(*composite, model, *image, k.image, whole, SRCINVERT);
            const StdPicture view = TilesOnly(composite->Image()); // held, as Picture1 holds them
            // The drop: the piece laid into mask and image, and the
            // composite drawn again onto the lift's.
            Apply(*mask, k.mask, *otherMask, other.mask, laid, SRCAND);
            Apply(*image, k.image, *otherMask, other.mask, laid, SRCAND);
            Apply(*image, k.image, *otherImage, other.image, laid, SRCINVERT);
            Apply(*composite, model, *mask, k.mask, whole, SRCAND);
            Apply(*composite, model, *image, k.image, whole, SRCINVERT);
            const StdPicture now = TilesOnly(composite->Image());
            std::set<int> changed;
            AddTiles(changed, hole);
            AddTiles(changed, laid);
            if (!kept.IsEmpty()) {
                TileSharing sharing;
                std::size_t different = 0;
                const StdPicture shared = sharing.Share(now, kept, different, TileCompare::HowMade);
                // The tiles of this piece and the last may be told apart;
                // no other.
                std::set<int> allowed = changed;
                allowed.insert(lastChanged.begin(), lastChanged.end());
                EXPECT_LE(different, allowed.size()) << "round " << round;
                EXPECT_TRUE(testsupport::SameImage(shared.image(), model)) << "round " << round;
                kept = TilesOnly(shared);
            } else {
                kept = now;
            }
            lastChanged = changed;
        }
    }
}
