// SPDX-License-Identifier: MIT
// Block transfers through device handles: panels and memory devices with
// monochrome bitmaps, checked against a plain per-pixel model.

#include "failingnew.h"
#include "support/panels.h"
#include "support/rastermodel.h"
#include "toolkit/gdi.h"
#include "toolkit/internal/tiledimage.h"
#include "toolkit/limits.h"
#include "toolkit/picturebox.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace tk;
using testsupport::kEveryRop;
using testsupport::ColorAt;
using testsupport::Kept;
using testsupport::MakeImage;
using testsupport::WordAt;
using testsupport::kBlue;
using testsupport::kGreen;
using testsupport::kRed;

namespace {

// A panel sized to and showing `img`.
std::unique_ptr<PictureBox> PanelOf(const QImage& img, Color back = kWhite, Color fore = kBlack)
{
    auto p = std::make_unique<PictureBox>(nullptr, back, fore);
    p->SetAutoSize(true);
    p->SetPicture(StdPicture(img));
    return p;
}

// A memory device holding a w x h monochrome bitmap, released on scope exit.
struct MonoDevice {
    // The device, the bitmap selected into it, and in old the bitmap the device held before, which
    // must go back before the release.
    HDC dc = 0;
    HBITMAP bmp = 0;
    HGDIOBJ old = 0;
    int w = 0, h = 0;

    // rows: one string per row of '0'/'1'; an empty list gives all zeros.
    MonoDevice(int w_, int h_, const std::vector<std::string>& rows = {}) : w(w_), h(h_)
    {
        // Rows are padded to 16 bits, as CreateBitmap reads them: 10 pixels take 2 bytes, 17 or 20
        // take 4.
        const int stride = (w + 15) / 16 * 2;
        // Starts all zero, so that only a '1' needs writing. The leftmost pixel is the top bit of
        // its byte: a '1' at x = 10 sets 0x80 >> 2 = 0x20 in the row's byte 1.
        std::vector<std::uint8_t> bits(std::size_t(stride * h), 0);
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < int(rows[std::size_t(y)].size()); ++x)
                if (rows[std::size_t(y)][std::size_t(x)] == '1')
                    bits[std::size_t(y * stride + x / 8)] |= std::uint8_t(0x80u >> (x % 8));
        dc = CreateCompatibleDC(0);
        bmp = CreateBitmap(w, h, 1, 1, bits.data());
        old = SelectObject(dc, bmp);
    }
    // The order matters: DeleteObject refuses a bitmap that is still selected, so the old one is
    // put back first. The device goes last.
    ~MonoDevice()
    {
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    // A copy would hold the same handles and release them a second time.
    MonoDevice(const MonoDevice&) = delete;
    MonoDevice& operator=(const MonoDevice&) = delete;

    // Reads the bits from the bitmap itself while it stays selected, without going through BitBlt.
    // Expectations can so be written as the same '0'/'1' strings the constructor takes.
    std::string Row(int y) const
    {
        std::string s;
        for (int x = 0; x < w; ++x)
            s += char('0' + MonoPixel(bmp, x, y));
        return s;
    }
};

// Row after row, the order of Model::px, so that the two vectors compare directly.
std::vector<Color> PanelPixels(const PictureBox& p)
{
    const QImage img = Kept(p);
    std::vector<Color> v;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            v.push_back(ColorAt(img, x, y));
    return v;
}

// Needs the raw word, because a tk::Color has no fourth byte. An XOR or a NOT done on whole words
// would turn 0xFF there into 0, which a comparison of colours cannot show.
bool AllOpaque(const PictureBox& p)
{
    const QImage img = Kept(p);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((WordAt(img, x, y) >> 24) != 0xFFu)
                return false;
    return true;
}

// ---- the per-pixel model ----------------------------------------------------

// A device as the model sees it: colours (0x00BBGGRR) or bits (0/1).
struct Model {
    // Decides what px holds: bits when true, colours when false. ModelBlt converts only when the
    // two devices differ in it.
    bool mono = false;
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;
    // Used only where a block goes between a monochrome and a colour device. ModelOfPanel and
    // ModelOfMono replace these defaults with the device's current colours.
    Color back = kWhite, text = kBlack;
    std::uint32_t At(int x, int y) const { return px[std::size_t(y * w + x)]; }
    std::uint32_t& At(int x, int y) { return px[std::size_t(y * w + x)]; }
};

// What BitBlt should leave in `dst`; returns whether any pixel is in the
// block. `src` may be `dst` itself: the source is read before any write.
bool ModelBlt(Model& dst, long long x, long long y, long long w, long long h, const Model& srcIn, long long sx,
              long long sy, std::uint32_t rop)
{
    // The copy keeps the source as it was when srcIn is dst: with overlapping blocks, a pixel
    // written early would otherwise be read again as source.
    const Model src = srcIn;
    bool any = false;
    // Walks the destination's pixels and asks for each whether the block covers it, so a block of
    // INT_MAX by INT_MAX costs no more than the device has pixels.
    for (int Y = 0; Y < dst.h; ++Y) {
        for (int X = 0; X < dst.w; ++X) {
            // Computed in long long because the tests pass the ends of the int range: with x =
            // INT_MIN, column 0 is already i = 2147483648. A zero or negative w or h lets no pixel
            // through the test below, and the result is false.
            const long long i = X - x, j = Y - y;
            if (i < 0 || j < 0 || i >= w || j >= h)
                continue;
            const long long qx = sx + i, qy = sy + j;
            if (qx < 0 || qy < 0 || qx >= src.w || qy >= src.h)
                continue;
            // The conversion comes before the operation. Into monochrome, a source pixel equal to
            // the source's own background gives 1 and any other 0; into colour, 1 becomes the
            // destination's background and 0 its text colour. Devices of one kind pass the value
            // as it is.
            std::uint32_t s = src.At(int(qx), int(qy));
            if (dst.mono && !src.mono)
                s = s == src.back ? 1u : 0u;
            else if (!dst.mono && src.mono)
                s = s ? dst.back : dst.text;
            // Keeps NOT within the device's range: ~1 becomes 0 on a bitmap, and ~0xABCDEF becomes
            // 0x543210 on a panel, where the upper byte must stay clear to equal a Color.
            const std::uint32_t mask = dst.mono ? 1u : 0xFFFFFFu;
            std::uint32_t& d = dst.At(X, Y);
            // Each pixel meets the same rop, so an unknown code leaves at the first covered pixel,
            // before anything is written.
            switch (rop) {
            case SRCCOPY: d = s; break;
            case SRCAND: d = d & s; break;
            case SRCINVERT: d = d ^ s; break;
            case NOTSRCCOPY: d = ~s & mask; break;
            default: return false;
            }
            any = true;
        }
    }
    return any;
}

// The colours come from the device, not from the panel's properties, since SetBkColor and
// SetTextColor change what a transfer uses. Take the model again after either call.
Model ModelOfPanel(const PictureBox& p)
{
    Model m;
    m.w = p.Width();
    m.h = p.Height();
    m.px = PanelPixels(p);
    m.back = GetBkColor(p.hDC());
    m.text = GetTextColor(p.hDC());
    return m;
}

// The bits are read one by one through MonoPixel. The device's colours are kept too, although
// ModelBlt has no use for them while this side is monochrome.
Model ModelOfMono(const MonoDevice& d)
{
    Model m;
    m.mono = true;
    m.w = d.w;
    m.h = d.h;
    for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x)
            m.px.push_back(std::uint32_t(MonoPixel(d.bmp, x, y)));
    m.back = GetBkColor(d.dc);
    m.text = GetTextColor(d.dc);
    return m;
}

const char* RopName(std::uint32_t rop)
{
    switch (rop) {
    case SRCCOPY: return "SRCCOPY";
    case SRCAND: return "SRCAND";
    case SRCINVERT: return "SRCINVERT";
    case NOTSRCCOPY: return "NOTSRCCOPY";
    }
    return "?";
}

// Pixel (x, y) of a numbered test picture: distinct in every pixel.
Color Ramp(int x, int y)
{
    // x steps by 0x11 and y by 0x1100, so (1, 1) is 0x103141. Values repeat only once x passes
    // 255, far beyond the small pictures here, so a pixel taken from the wrong place shows.
    return Color(0x102030 + x * 0x000011 + y * 0x001100);
}

} // namespace

// ---- the four operations ----------------------------------------------------

TEST(BitBlt, FourOperationsAtTheirCodesOnColourBits)
{
    struct Case {
        std::uint32_t code;
        Color dst, src, expected;
    };
    // The codes stand as numbers, so the test holds their values too and not just the names. Byte
    // by byte, 0x123456 AND 0xABCDEF is 0x02, 0x04, 0x46, and the XOR is 0xB9, 0xF9, 0xB9. NOT
    // ignores the destination, so its two rows share one.
    const std::vector<Case> cases = {
        {0x00CC0020, 0x123456, 0xABCDEF, 0xABCDEF}, {0x008800C6, 0x123456, 0xABCDEF, 0x020446},
        {0x008800C6, 0xFFFFFF, 0x00FF00, 0x00FF00}, {0x00660046, 0x123456, 0xABCDEF, 0xB9F9B9},
        {0x00660046, 0xFFFFFF, 0xFFFFFF, 0x000000}, {0x00330008, 0x123456, 0xABCDEF, 0x543210},
        {0x00330008, 0x123456, 0x000000, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        auto dst = PanelOf(MakeImage(3, 2, [&](int, int) { return c.dst; }));
        auto src = PanelOf(MakeImage(3, 2, [&](int, int) { return c.src; }));
        EXPECT_TRUE(BitBlt(dst->hDC(), 0, 0, 3, 2, src->hDC(), 0, 0, c.code)) << std::hex << c.code;
        for (Color v : PanelPixels(*dst))
            EXPECT_EQ(v, c.expected) << std::hex << "code " << c.code << " dst " << c.dst << " src " << c.src;
        // The colours above say nothing of the fourth byte, which XOR and NOT are the likeliest to
        // clear.
        EXPECT_TRUE(AllOpaque(*dst)) << std::hex << c.code;
    }
}

// The compositing the editor rests on: AND with a mask, then XOR with the
// cut-out image, is transparent where the mask is white and stamps the image
// where it is black.
TEST(BitBlt, MaskThenImageCompositesTransparently)
{
    // White marks the transparent pixels, here every third diagonal. Ramp gives no white at this
    // size, so no pixel of the picture proper is lost to the mask.
    auto picture = [](int x, int y) { return (x + y) % 3 == 0 ? kWhite : Ramp(x, y); };
    auto mask = PanelOf(MakeImage(9, 7, [&](int x, int y) { return picture(x, y) == kWhite ? kWhite : kBlack; }));
    // Black under the transparent pixels, because XOR with 0 changes nothing. Left white, they
    // would invert the background there.
    auto image =
        PanelOf(MakeImage(9, 7, [&](int x, int y) { return picture(x, y) == kWhite ? kBlack : picture(x, y); }));
    auto back = [](int x, int y) { return Color(0x5A0000 + x * 0x0101 + y * 0x10); };
    auto dst = PanelOf(MakeImage(12, 10, back));

    // AND has to come first. Under a black mask pixel it leaves 0, and 0 XOR p is p; under a white
    // one it keeps b, and b XOR 0 is b. The other way round, the mask would wipe out the image
    // just stamped.
    BitBlt(dst->hDC(), 2, 1, 9, 7, mask->hDC(), 0, 0, SRCAND);
    BitBlt(dst->hDC(), 2, 1, 9, 7, image->hDC(), 0, 0, SRCINVERT);

    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inBlock = x >= 2 && x < 11 && y >= 1 && y < 8;
            // The block starts at (2, 1), so target (2, 1) shows picture (0, 0), which is white
            // and leaves the background, while (3, 1) shows picture (1, 0), which is 0x102041.
            const Color want = inBlock && picture(x - 2, y - 1) != kWhite ? picture(x - 2, y - 1) : back(x, y);
            ASSERT_EQ(testsupport::PanelColor(*dst, x, y), want) << x << "," << y;
        }
}

// ---- clipping ---------------------------------------------------------------

TEST(BitBlt, ClipsToBothDevices)
{
    struct Case {
        const char* name;
        int x, y, w, h, sx, sy;
        // What BitBlt must return: whether any pixel is left after clipping to both devices.
        // "negative x" keeps columns 0 and 1, taken from source columns 2 and 3. "all negative"
        // has x = -1 and sx = -2, so the source cuts more: columns 1 to 3 get source columns 0 to
        // 2. In "most negative positions" the block runs from INT_MIN for INT_MAX columns and ends
        // at column -2, still off the device.
        bool done;
    };
    // Destination 8 x 6, source 5 x 7.
    const std::vector<Case> cases = {
        {"inside", 1, 1, 3, 3, 1, 2, true},
        {"past right edge", 6, 0, 5, 2, 0, 0, true},
        {"past bottom edge", 0, 4, 2, 5, 0, 0, true},
        {"negative x", -2, 1, 4, 3, 0, 0, true},
        {"negative y", 1, -3, 2, 5, 0, 0, true},
        {"negative sx", 1, 1, 4, 2, -3, 0, true},
        {"negative sy", 1, 1, 2, 4, 0, -2, true},
        {"all negative", -1, -1, 5, 5, -2, -1, true},
        {"source right edge", 0, 0, 8, 6, 3, 0, true},
        {"source bottom edge", 0, 0, 8, 6, 0, 5, true},
        {"whole of both", -10, -10, 100, 100, -10, -10, true},
        {"left of destination", -5, 0, 5, 3, 0, 0, false},
        {"below destination", 0, 6, 3, 3, 0, 0, false},
        {"right of source", 0, 0, 3, 3, 5, 0, false},
        {"above source", 0, 0, 3, 3, 0, -3, false},
        {"zero width", 1, 1, 0, 3, 0, 0, false},
        {"negative height", 1, 1, 3, -2, 0, 0, false},
        {"huge size", 2, 3, INT_MAX, INT_MAX, 1, 1, true},
        {"huge positions", INT_MAX, INT_MAX, INT_MAX, INT_MAX, 0, 0, false},
        {"most negative positions", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN, false},
        {"negative far off, wide", INT_MIN, 0, INT_MAX, 3, 0, 0, false},
        {"huge source offset", 0, 0, 4, 4, INT_MAX, 0, false},
    };
    for (const Case& c : cases) {
        // The top byte is 0x80 here and 0x10 in the source, so no copied pixel can pass for an
        // untouched one.
        auto dst = PanelOf(MakeImage(8, 6, [](int x, int y) { return Color(0x800000 + x + y * 16); }));
        auto src = PanelOf(MakeImage(5, 7, Ramp));
        // Taken before the transfer; afterwards it would already hold the result it is meant to
        // foretell.
        Model want = ModelOfPanel(*dst);
        const bool changed = ModelBlt(want, c.x, c.y, c.w, c.h, ModelOfPanel(*src), c.sx, c.sy, SRCCOPY);
        EXPECT_EQ(changed, c.done) << c.name; // the table itself is checked by the model
        EXPECT_EQ(BitBlt(dst->hDC(), c.x, c.y, c.w, c.h, src->hDC(), c.sx, c.sy, SRCCOPY), c.done) << c.name;
        EXPECT_EQ(PanelPixels(*dst), want.px) << c.name;
    }
}

// With AutoRedraw off the screen waits for Refresh: the dirty area is the
// clipped block, not the requested one.
TEST(BitBlt, MarksOnlyTheClippedBlockDirty)
{
    auto dst = PanelOf(MakeImage(8, 6, Ramp));
    auto src = PanelOf(MakeImage(8, 6, Ramp));
    // Empties the pending area, so that what is read after the transfer comes from that transfer
    // alone.
    dst->Refresh();
    ASSERT_TRUE(dst->PendingRect().isEmpty());
    // Ten columns from x = 5 meet the edge at 8 and leave 3; four rows from y = -2 leave rows 0
    // and 1. That gives the rectangle at (5, 0), 3 wide and 2 high.
    BitBlt(dst->hDC(), 5, -2, 10, 4, src->hDC(), 0, 0, SRCINVERT);
    EXPECT_EQ(dst->PendingRect(), QRect(5, 0, 3, 2));
}

// A block that clips to nothing leaves the kept image shared with the
// picture; a real one writes the kept image only, never the picture or an
// earlier snapshot.
TEST(BitBlt, WritesOnlyTheKeptImage)
{
    const QImage original = MakeImage(6, 4, Ramp);
    auto dst = PanelOf(original);
    auto src = PanelOf(MakeImage(6, 4, [](int, int) { return kBlack; }));
    const StdPicture picture = dst->Picture();
    // Equal addresses mean that the two images share one buffer. This has to hold at the start, or
    // the same check after the empty transfer would prove nothing.
    ASSERT_EQ(Kept(*dst).constBits(), picture.image().constBits());

    // x = 6 is one past the last column. Finding that out must not ask for writable pixels,
    // because QImage makes its own copy of a shared buffer when it does.
    EXPECT_FALSE(BitBlt(dst->hDC(), 6, 0, 2, 2, src->hDC(), 0, 0, SRCCOPY));
    EXPECT_EQ(Kept(*dst).constBits(), picture.image().constBits());

    // A snapshot taken between the two transfers: the write below has to part from it as well as
    // from the picture.
    const StdPicture before = dst->Image();
    EXPECT_TRUE(BitBlt(dst->hDC(), 0, 0, 2, 2, src->hDC(), 0, 0, SRCCOPY));
    EXPECT_EQ(testsupport::PanelColor(*dst, 1, 1), kBlack);
    // Four holders of the old pixels are looked at: the picture taken at the start, the snapshot,
    // the picture the panel gives now and the image the test made. Each must still show Ramp(1,
    // 1), 0x103141, where the kept image is black.
    EXPECT_EQ(ColorAt(picture.image(), 1, 1), Ramp(1, 1));
    EXPECT_EQ(ColorAt(before.image(), 1, 1), Ramp(1, 1));
    EXPECT_EQ(ColorAt(dst->Picture().image(), 1, 1), Ramp(1, 1));
    EXPECT_EQ(ColorAt(original, 1, 1), Ramp(1, 1));
}

// ---- monochrome conversions -------------------------------------------------

TEST(BitBlt, ColourToMonoMarksTheSourceBackground)
{
    // G green, R red, W white, B blue.
    const std::string row = "GRGGWBRG";
    auto colourOf = [&](int x) {
        return row[std::size_t(x)] == 'G'   ? kGreen
               : row[std::size_t(x)] == 'R' ? kRed
               : row[std::size_t(x)] == 'W' ? kWhite
                                            : kBlue;
    };
    struct Case {
        const char* name;
        std::optional<Color> bk; // SetBkColor on the source; none: the panel's BackColor (green)
        // Offsets such as 3, 7 and 11 put the block across byte boundaries of the bitmap, where
        // bits have to be shifted and joined with their neighbours.
        int dx;
        std::uint32_t rop;
        // With green as the background, GRGGWBRG turns into 10110001. XOR at offset 9 meets
        // 01010101 there and leaves 11100100, with the bits on either side as before. With white
        // as the key only pixel 4 matches, giving 00001000, which NOT turns into 11110111.
        std::string before, after; // the 20-bit destination row
    };
    const std::vector<Case> cases = {
        {"panel BackColor, aligned", std::nullopt, 0, SRCCOPY, "00000000000000000000", "10110001000000000000"},
        {"panel BackColor, offset 3", std::nullopt, 3, SRCCOPY, "11111111111111111111", "11110110001111111111"},
        {"SetBkColor red, offset 11", kRed, 11, SRCCOPY, "00000000000000000000", "00000000000010000100"},
        {"white key, offset 7, NOT", kWhite, 7, NOTSRCCOPY, "00000000000000000000", "00000001111011100000"},
        {"offset 5, AND", std::nullopt, 5, SRCAND, "11111111111111111111", "11111101100011111111"},
        {"offset 9, XOR", std::nullopt, 9, SRCINVERT, "10101010101010101010", "10101010111100100010"},
    };
    for (const Case& c : cases) {
        auto src = PanelOf(MakeImage(8, 1, [&](int x, int) { return colourOf(x); }), kGreen, kBlack);
        if (c.bk)
            SetBkColor(src->hDC(), *c.bk);
        // Both rows start alike and the block goes to row 1 only, so row 0 shows any write to the
        // wrong row.
        MonoDevice mono(20, 2, {c.before, c.before});
        EXPECT_TRUE(BitBlt(mono.dc, c.dx, 1, 8, 1, src->hDC(), 0, 0, c.rop)) << c.name;
        EXPECT_EQ(mono.Row(0), c.before) << c.name;
        EXPECT_EQ(mono.Row(1), c.after) << c.name;
    }
}

TEST(BitBlt, MonoToColourUsesTheDestinationColours)
{
    const Color back = 0x3366CC, fore = 0x0A0B0C;
    struct Case {
        const char* name;
        std::optional<Color> bk, text; // SetBkColor/SetTextColor on the panel
        std::uint32_t rop;
        Color dst;
        // The bit picks a colour first and the operation is applied after. For AND, a 1 becomes
        // 0x3366CC and leaves 0x3060C0 on 0xF0F0F0. For NOT, the white background comes out black,
        // so one and zero look swapped.
        Color one, zero; // what 1 and 0 leave
    };
    const std::vector<Case> cases = {
        {"panel colours", std::nullopt, std::nullopt, SRCCOPY, 0x777777, back, fore},
        {"device colours", kRed, kBlue, SRCCOPY, 0x777777, kRed, kBlue},
        {"AND", std::nullopt, std::nullopt, SRCAND, 0xF0F0F0, back & 0xF0F0F0, fore & 0xF0F0F0},
        {"XOR", std::nullopt, std::nullopt, SRCINVERT, 0xF0F0F0, back ^ 0xF0F0F0, fore ^ 0xF0F0F0},
        {"NOT", kWhite, kBlack, NOTSRCCOPY, 0x777777, kBlack, kWhite},
    };
    for (const Case& c : cases) {
        auto dst = PanelOf(MakeImage(12, 2, [&](int, int) { return c.dst; }), back, fore);
        if (c.bk)
            SetBkColor(dst->hDC(), *c.bk);
        if (c.text)
            SetTextColor(dst->hDC(), *c.text);
        const std::string bits = "1101000110";
        MonoDevice mono(10, 1, {bits});
        // From source bit 3 (not byte-aligned) into x = 2.
        EXPECT_TRUE(BitBlt(dst->hDC(), 2, 1, 7, 1, mono.dc, 3, 0, c.rop)) << c.name;
        // Column x shows source bit x + 1: column 2 reads bit 3, a '1', and column 3 reads bit 4,
        // a '0'. Columns 0, 1 and 9 to 11, and the whole of row 0, must keep the fill.
        for (int x = 0; x < 12; ++x) {
            EXPECT_EQ(testsupport::PanelColor(*dst, x, 0), c.dst) << c.name << " row 0 at " << x;
            Color want = c.dst;
            if (x >= 2 && x < 9)
                want = bits[std::size_t(x - 2 + 3)] == '1' ? c.one : c.zero;
            EXPECT_EQ(testsupport::PanelColor(*dst, x, 1), want) << c.name << " at " << x;
        }
        EXPECT_TRUE(AllOpaque(*dst)) << c.name;
    }
}

// A panel's device follows the panel's colours.
TEST(BitBlt, PanelDeviceTakesBackAndForeColor)
{
    PictureBox p(nullptr, 0x112233, 0x445566);
    EXPECT_EQ(GetBkColor(p.hDC()), Color(0x112233));
    EXPECT_EQ(GetTextColor(p.hDC()), Color(0x445566));
    // The handle is not made anew: the device has to give the changed colours when asked again.
    p.SetBackColor(kGreen);
    p.SetForeColor(kBlue);
    EXPECT_EQ(GetBkColor(p.hDC()), kGreen);
    EXPECT_EQ(GetTextColor(p.hDC()), kBlue);
    // The setter gives back the colour it replaces, here the green that came from the panel.
    EXPECT_EQ(SetBkColor(p.hDC(), kRed), kGreen);
    EXPECT_EQ(GetBkColor(p.hDC()), kRed);
}

TEST(BitBlt, MonoToMonoAtBitOffsets)
{
    // 21 bits, so that the last byte in use is only partly filled and a transfer of the full width
    // ends inside it.
    MonoDevice src(21, 1, {"110100111010011101101"});
    struct Case {
        int dx, sx, w;
        std::uint32_t rop;
        std::string after; // the 24-bit destination, all 1 before
    };
    // Source bits 5 to 13 are 011101001; the second case puts them at bits 3 to 11. The third ends
    // on the destination's last bit, 13 + 11 = 24. In the last, 11010011 XOR ones gives 00101100
    // from bit 9 on.
    const std::vector<Case> cases = {
        {0, 0, 21, SRCCOPY, "110100111010011101101111"},     {3, 5, 9, SRCCOPY, "111011101001111111111111"},
        {13, 2, 11, NOTSRCCOPY, "111111111111110110001011"}, {6, 1, 4, SRCAND, "111111101011111111111111"},
        {9, 0, 8, SRCINVERT, "111111111001011001111111"},
    };
    for (const Case& c : cases) {
        // All ones, so that a stray 0 written beside the block shows.
        MonoDevice dst(24, 1, {std::string(24, '1')});
        EXPECT_TRUE(BitBlt(dst.dc, c.dx, 0, c.w, 1, src.dc, c.sx, 0, c.rop)) << c.dx << " " << c.sx;
        EXPECT_EQ(dst.Row(0), c.after) << "dx " << c.dx << " sx " << c.sx << " " << RopName(c.rop);
    }
}

// ---- bitmaps and handles ----------------------------------------------------

TEST(CreateBitmap, RowsPaddedTo16BitsMostSignificantBitFirst)
{
    // 17 pixels: 4 bytes a row, the last two padding.
    const std::uint8_t bits[] = {0x80, 0x00, 0x80, 0xFF, //
                                 0x01, 0x40, 0x7F, 0xFF};
    // In row 0 the bytes 0x80 0x00 0x80 set pixels 0 and 16. In row 1, 0x01 and 0x40 set pixels 7
    // and 9, and 0x7F leaves pixel 16 at 0. The ones after pixel 16 are padding and must not reach
    // a pixel or the next row.
    const HBITMAP b = CreateBitmap(17, 2, 1, 1, bits);
    ASSERT_NE(b, 0u);
    std::string rows[2];
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 17; ++x)
            rows[y] += char('0' + MonoPixel(b, x, y));
    EXPECT_EQ(rows[0], "10000000000000001");
    EXPECT_EQ(rows[1], "00000001010000000");
    // MonoPixel tells "no such pixel" by -1, which no bit can be. A deleted bitmap answers the
    // same, as the last check on b shows.
    EXPECT_EQ(MonoPixel(b, 17, 0), -1);
    EXPECT_EQ(MonoPixel(b, 0, -1), -1);
    EXPECT_TRUE(DeleteObject(b));
    EXPECT_EQ(MonoPixel(b, 0, 0), -1);

    // Without bits the bitmap starts all zero. Nine columns take in a second byte of each row.
    const HBITMAP blank = CreateBitmap(9, 3, 1, 1, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_EQ(MonoPixel(blank, x, y), 0);
    DeleteObject(blank);
}

TEST(CreateBitmap, OnlyMonochromeOfPositiveSize)
{
    struct Case {
        int w, h;
        unsigned planes, bpp;
    };
    for (const Case& c : std::vector<Case>{{0, 4, 1, 1},
                                           {4, 0, 1, 1},
                                           {-1, 4, 1, 1},
                                           {4, 4, 2, 1},
                                           {4, 4, 1, 24},
                                           {4, 4, 1, 32},
                                           {INT_MAX, INT_MAX, 1, 1},
                                           {kMaxSide + 1, 1, 1, 1},
                                           {8193, 8192, 1, 1}}) { // the last three: past the panel limits
        // Read anew for each case, so that a refusal must also leave no bitmap registered.
        // Counting against a fixed number would tie the test to whatever else is alive.
        const int live = LiveBitmaps();
        EXPECT_EQ(CreateBitmap(c.w, c.h, c.planes, c.bpp, nullptr), 0u)
            << c.w << "x" << c.h << " " << c.planes << "/" << c.bpp;
        EXPECT_EQ(LiveBitmaps(), live);
    }
}

TEST(Handles, SelectDeleteAndCountsBalance)
{
    // The counts are for the whole program, so the test compares differences from here and expects
    // to end where it began.
    const int devices = LiveMemoryDevices(), bitmaps = LiveBitmaps();
    const HDC a = CreateCompatibleDC(0);
    const HDC b = CreateCompatibleDC(a);
    const HBITMAP bmp = CreateBitmap(8, 8, 1, 1, nullptr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(LiveMemoryDevices(), devices + 2);
    EXPECT_EQ(LiveBitmaps(), bitmaps + 1);

    // A new device already holds a stock bitmap, so the first selection gives back something other
    // than 0. Keep it: putting it back is how bmp is let go below.
    const HGDIOBJ stock = SelectObject(a, bmp);
    EXPECT_NE(stock, 0u);
    EXPECT_EQ(SelectObject(b, bmp), 0u) << "one bitmap in two devices";
    EXPECT_FALSE(DeleteObject(bmp)) << "selected bitmaps are not deleted";
    // The selection returns what it replaces. From here bmp is in no device, and the same
    // DeleteObject that was refused above succeeds.
    EXPECT_EQ(SelectObject(a, stock), bmp);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(SelectObject(a, bmp), 0u) << "a deleted bitmap cannot be selected";

    // Deleting the device frees its bitmap for deletion.
    const HBITMAP other = CreateBitmap(4, 4, 1, 1, nullptr);
    // The stock handle is dropped on purpose: here it is the deletion of the device, not another
    // selection, that sets the bitmap free.
    SelectObject(b, other);
    EXPECT_TRUE(DeleteDC(b));
    EXPECT_TRUE(DeleteObject(other));
    EXPECT_TRUE(DeleteDC(a));
    EXPECT_FALSE(DeleteDC(a));
    EXPECT_EQ(LiveMemoryDevices(), devices);
    EXPECT_EQ(LiveBitmaps(), bitmaps);
}

// Calls on 0, on released handles and on handles of the wrong kind do
// nothing and say so.
TEST(Handles, NoneAndReleasedHaveNoEffect)
{
    auto panel = PanelOf(MakeImage(4, 4, Ramp));
    const std::vector<Color> before = PanelPixels(*panel);
    // All ones, so that a cleared bit shows in the check at the end.
    MonoDevice mono(4, 4, {"1111", "1111", "1111", "1111"});

    HDC deadDc = CreateCompatibleDC(0);
    DeleteDC(deadDc);
    // Declared outside the block, because the handle has to outlive the panel that it came from.
    HDC deadPanelDc = 0;
    {
        PictureBox gone;
        gone.SetWidth(4);
        gone.SetHeight(4);
        deadPanelDc = gone.hDC();
    }
    const HBITMAP deadBmp = CreateBitmap(4, 4, 1, 1, nullptr);
    DeleteObject(deadBmp);

    // Five ways to be wrong: no handle, released devices of both kinds, a live bitmap and a
    // released one passed as devices, and a number no call here gave out.
    const HDC invalid[] = {0, deadDc, deadPanelDc, HDC(mono.bmp), HDC(deadBmp), HDC(0xDEADBEEF)};
    for (HDC bad : invalid) {
        // Each bad handle stands once as source and once as destination against both kinds of
        // device, with each operation, so no pairing gets past the check on handles.
        for (std::uint32_t rop : kEveryRop) {
            EXPECT_FALSE(BitBlt(panel->hDC(), 0, 0, 4, 4, bad, 0, 0, rop)) << bad;
            EXPECT_FALSE(BitBlt(bad, 0, 0, 4, 4, panel->hDC(), 0, 0, rop)) << bad;
            EXPECT_FALSE(BitBlt(bad, 0, 0, 4, 4, mono.dc, 0, 0, rop)) << bad;
            EXPECT_FALSE(BitBlt(mono.dc, 0, 0, 4, 4, bad, 0, 0, rop)) << bad;
        }
        EXPECT_EQ(SetBkColor(bad, kRed), CLR_INVALID) << bad;
        EXPECT_EQ(SetTextColor(bad, kRed), CLR_INVALID) << bad;
        EXPECT_EQ(GetBkColor(bad), CLR_INVALID) << bad;
        EXPECT_EQ(GetTextColor(bad), CLR_INVALID) << bad;
        EXPECT_EQ(SelectObject(bad, mono.bmp), 0u) << bad;
        EXPECT_FALSE(DeleteDC(bad)) << bad;
        // 0 is a good argument to CreateCompatibleDC, unlike everywhere else in this loop, so
        // another bad number takes its place.
        EXPECT_EQ(CreateCompatibleDC(bad == 0 ? HDC(0xDEADBEEF) : bad), 0u) << bad;
    }
    EXPECT_EQ(SelectObject(mono.dc, 0), 0u);
    // The wrong kind the other way round: a device handle where an object is wanted.
    EXPECT_EQ(SelectObject(mono.dc, HGDIOBJ(mono.dc)), 0u);
    EXPECT_FALSE(DeleteObject(0));
    EXPECT_FALSE(DeleteObject(HGDIOBJ(panel->hDC())));
    // A panel owns its device: it is not the caller's to delete or fill.
    EXPECT_FALSE(DeleteDC(panel->hDC()));
    EXPECT_EQ(SelectObject(panel->hDC(), mono.bmp), 0u);

    // After all the refused calls, neither the panel nor the bitmap may have changed.
    EXPECT_EQ(PanelPixels(*panel), before);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(mono.Row(y), "1111");
    // The panel's device still works.
    EXPECT_TRUE(BitBlt(panel->hDC(), 0, 0, 1, 1, mono.dc, 0, 0, SRCCOPY));
}

// A panel with a zero side has no pixels to give or take.
// Every allocation a call makes is refused in turn, the registry's entry
// included: the call then gives 0 and leaves nothing behind, or gives a
// working handle; it never throws. Once memory is back it succeeds.
TEST(HandlesOutOfMemory, CreateBitmapGivesZeroOrABitmap)
{
    // Sets the first pixel, (0, 0), and the last, (15, 2): byte 5 is the second byte of row 2 and
    // 0x01 its rightmost bit. Both are checked on each bitmap that gets made.
    const std::uint8_t bits[2 * 3] = {0x80, 0, 0, 0, 0, 0x01}; // rows of 16 bits
    // Each lap refuses one allocation, a step later than the lap before. If the call makes three,
    // laps 0, 1 and 2 refuse one each, and lap 3 finds nothing to refuse and ends the loop.
    for (int after = 0;; ++after) {
        const int before = LiveBitmaps();
        HBITMAP b = 0;
        bool refused = false;
        {
            // Lives in a block of its own, so that the checks after it, which may allocate
            // themselves, run with memory back. The answer is copied out before the object goes.
            const testsupport::FailingAllocation failing(after);
            EXPECT_NO_THROW(b = CreateBitmap(16, 3, 1, 1, bits)) << "allocation " << after << " refused";
            refused = failing.Refused();
        }
        // 0 is allowed only when an allocation was refused, and then the count must be back where
        // it was: a half-made bitmap may not stay registered.
        if (b == 0) {
            EXPECT_TRUE(refused) << after;
            EXPECT_EQ(LiveBitmaps(), before) << after;
            // Stops the loop if the call never succeeds; without it, after would grow without end.
            ASSERT_LT(after, 100) << "never made";
            continue;
        }
        // Also reached when an allocation was refused but a handle came back. Such a handle has to
        // be a full bitmap, with its bits in place.
        EXPECT_EQ(MonoPixel(b, 0, 0), 1) << after;
        EXPECT_EQ(MonoPixel(b, 15, 2), 1) << after;
        EXPECT_EQ(MonoPixel(b, 1, 0), 0) << after;
        EXPECT_TRUE(DeleteObject(b));
        EXPECT_EQ(LiveBitmaps(), before);
        // Ends only on a lap without a refusal, for then every allocation of the call has had its
        // turn.
        if (!refused)
            break;
    }
}

TEST(HandlesOutOfMemory, CreateCompatibleDCGivesZeroOrADevice)
{
    // The same walk as for bitmaps: one more allocation is let through on each lap until none is
    // refused.
    for (int after = 0;; ++after) {
        const int before = LiveMemoryDevices();
        HDC dc = 0;
        bool refused = false;
        {
            const testsupport::FailingAllocation failing(after);
            EXPECT_NO_THROW(dc = CreateCompatibleDC(0)) << "allocation " << after << " refused";
            refused = failing.Refused();
        }
        // No device without a refusal, and nothing left in the count after one.
        if (dc == 0) {
            EXPECT_TRUE(refused) << after;
            EXPECT_EQ(LiveMemoryDevices(), before) << after;
            ASSERT_LT(after, 100) << "never made";
            continue;
        }
        // A working device: it takes a bitmap and gives back its stock one.
        const HBITMAP b = CreateBitmap(8, 8, 1, 1, nullptr);
        const HGDIOBJ stock = SelectObject(dc, b);
        EXPECT_NE(stock, 0u) << after;
        EXPECT_EQ(SelectObject(dc, stock), b) << after;
        EXPECT_TRUE(DeleteObject(b));
        EXPECT_TRUE(DeleteDC(dc));
        EXPECT_EQ(LiveMemoryDevices(), before);
        if (!refused)
            break;
    }
}

TEST(BitBlt, PanelWithZeroSideTakesPartInNothing)
{
    // Only the width is set; the height stays 0, as the last check confirms. Such a panel still
    // has a device handle, so the calls below fail for want of pixels and not for a bad handle.
    PictureBox flat;
    flat.SetWidth(5);
    auto full = PanelOf(MakeImage(5, 5, Ramp));
    const std::vector<Color> before = PanelPixels(*full);
    MonoDevice mono(5, 5);
    EXPECT_FALSE(BitBlt(flat.hDC(), 0, 0, 5, 5, full->hDC(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(full->hDC(), 0, 0, 5, 5, flat.hDC(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(mono.dc, 0, 0, 5, 5, flat.hDC(), 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(flat.hDC(), 0, 0, 5, 5, mono.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(PanelPixels(*full), before);
    // A refused transfer must not resize the panel to make room either.
    EXPECT_EQ(flat.Width(), 5);
    EXPECT_EQ(flat.Height(), 0);
}

TEST(BitBlt, UnknownRasterCodeDoesNothing)
{
    auto dst = PanelOf(MakeImage(4, 3, Ramp));
    auto src = PanelOf(MakeImage(4, 3, [](int, int) { return kBlack; }));
    MonoDevice mono(4, 3);
    const std::vector<Color> before = PanelPixels(*dst);
    // Clears the pending area, so that the check after the loop shows whether a refused code
    // marked anything dirty.
    dst->Refresh();
    // 0, SRCPAINT, BLACKNESS, WHITENESS, DSTINVERT, SRCCOPY with a stray bit,
    // and SRCCOPY's operation index without its encoding.
    for (std::uint32_t rop :
         {0x0u, 0x00EE0086u, 0x00000042u, 0x00FF0062u, 0x00550009u, 0x00CC0021u, 0x00CC0000u, 0xFFFFFFFFu}) {
        // Each code is tried for colour to colour, monochrome to colour and colour to monochrome,
        // since a conversion may not let through what a plain copy refuses.
        EXPECT_FALSE(BitBlt(dst->hDC(), 0, 0, 4, 3, src->hDC(), 0, 0, rop)) << std::hex << rop;
        EXPECT_FALSE(BitBlt(dst->hDC(), 0, 0, 4, 3, mono.dc, 0, 0, rop)) << std::hex << rop;
        EXPECT_FALSE(BitBlt(mono.dc, 0, 0, 4, 3, dst->hDC(), 0, 0, rop)) << std::hex << rop;
    }
    EXPECT_EQ(PanelPixels(*dst), before);
    EXPECT_TRUE(dst->PendingRect().isEmpty());
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(mono.Row(y), "0000");
}

// ---- differential test against the model ------------------------------------

// Random blocks, many partly off either device, between every pair of four
// devices (two panels, two monochrome bitmaps, a device with itself
// included), for all four operations. The whole destination is compared, so
// pixels outside the block must stay as they were.
//
// The larger sizes span several storage tiles, some panels of one size so
// that whole tiles can be shared, and blocks now and then start on tile
// boundaries.
struct RandomBlocksCase {
    const char* name;
    // Sizes of the two panels and the two bitmaps. All sides must be above 0, because the random
    // helpers below take remainders by them.
    QSize p1, p2, m1, m2;
    int rounds;
    bool mostlyWhole = false; // blocks of nearly a whole device, half the time
};

// Without this, GoogleTest prints a parameter as its raw bytes, pointer and padding included,
// which differ from run to run.
void PrintTo(const RandomBlocksCase& c, std::ostream* os)
{
    *os << c.name;
}

class RandomBlocks : public testing::TestWithParam<RandomBlocksCase> {};

TEST_P(RandomBlocks, MatchPerPixelModel)
{
    const RandomBlocksCase& c = GetParam();
    // A fixed seed, so that a failing round comes back on the next run. A draw added or taken away
    // anywhere below changes all blocks after it.
    std::mt19937 rng(0x5EEDu);
    // Few colours on purpose: a pixel then often equals the device's background, and blocks into
    // monochrome get both ones and zeros. With free random colours nearly every bit would be 0.
    const Color palette[] = {kWhite, kBlack, kRed, kGreen, kBlue, 0x808080, 0x123456};
    auto pick = [&] { return palette[rng() % std::size(palette)]; };
    auto randomImage = [&](int w, int h) { return MakeImage(w, h, [&](int, int) { return pick(); }); };
    auto randomRows = [&](int w, int h) {
        std::vector<std::string> rows(std::size_t(h), std::string(std::size_t(w), '0'));
        for (auto& r : rows)
            for (char& ch : r)
                ch = char('0' + (rng() & 1));
        return rows;
    };
    // Mostly near the device, sometimes at the ends of the int range or on
    // a tile boundary.
    constexpr int kSide = tk::kTileSide;
    // For n = 300 the usual result lies from -75 to 374, so blocks hang over either edge. The tile
    // case runs from one tile before the device to the last boundary within it. The casts come
    // before the subtraction, as unsigned values would wrap instead of going negative.
    auto coord = [&](int n) -> long long {
        switch (rng() % 32) {
        case 0: return INT_MIN;
        case 1: return INT_MAX;
        case 2:
        case 3: return (long long)(rng() % std::uint32_t(n / kSide + 2)) * kSide - kSide;
        default: return (long long)(rng() % std::uint32_t(n + n / 2)) - n / 4;
        }
    };
    // Usually 1 to n. Now and then INT_MAX, a whole number of tiles, or 0, -1 or -2, which must
    // leave the device alone.
    auto extent = [&](int n) -> long long {
        switch (rng() % 32) {
        case 0: return INT_MAX;
        case 1: return -(long long)(rng() % 3);
        case 2:
        case 3: return (long long)(1 + rng() % std::uint32_t(n / kSide + 1)) * kSide;
        default: return 1 + (long long)(rng() % std::uint32_t(n));
        }
    };

    int checked = 0, changed = 0;
    for (int round = 0; round < c.rounds; ++round) {
        auto p1 = PanelOf(randomImage(c.p1.width(), c.p1.height()), pick(), pick());
        auto p2 = PanelOf(randomImage(c.p2.width(), c.p2.height()), pick(), pick());
        MonoDevice m1(c.m1.width(), c.m1.height(), randomRows(c.m1.width(), c.m1.height()));
        MonoDevice m2(c.m2.width(), c.m2.height(), randomRows(c.m2.width(), c.m2.height()));
        // Each colour is set on about half the devices; the rest keep their defaults, which for a
        // panel are the colours it was made with.
        for (HDC dc : {p1->hDC(), p2->hDC(), m1.dc, m2.dc}) {
            if (rng() & 1)
                SetBkColor(dc, pick());
            if (rng() & 1)
                SetTextColor(dc, pick());
        }
        // Exactly one of panel and mono is set, and it tells the model function which way to read
        // the device.
        struct Dev {
            HDC dc;
            PictureBox* panel;
            MonoDevice* mono;
        };
        const Dev devs[] = {{p1->hDC(), p1.get(), nullptr},
                            {p2->hDC(), p2.get(), nullptr},
                            {m1.dc, nullptr, &m1},
                            {m2.dc, nullptr, &m2}};
        auto model = [&](const Dev& d) { return d.panel ? ModelOfPanel(*d.panel) : ModelOfMono(*d.mono); };

        // The 16 transfers of a round work on the same devices, so later ones start from what
        // earlier ones left, not just from fresh pictures.
        for (int k = 0; k < 16; ++k) {
            // Source and destination are drawn apart from each other, so about one transfer in
            // four is within a single device and may overlap itself.
            const Dev& dst = devs[rng() % 4];
            const Dev& src = devs[rng() % 4];
            const std::uint32_t rop = kEveryRop[rng() % 4];
            // Both states are read before BitBlt runs: when the source is the destination, it no
            // longer holds its old pixels afterwards.
            Model want = model(dst);
            const Model srcModel = model(src);
            long long x = coord(want.w), y = coord(want.h);
            long long w = extent(want.w), h = extent(want.h);
            long long sx = coord(srcModel.w), sy = coord(srcModel.h);
            if (c.mostlyWhole && rng() % 2 == 0) {
                // The offsets mostly fall between -32 and 63, and with the extent unbounded the
                // block reaches the far edges. On devices over a thousand pixels wide that leaves
                // nearly all of them covered.
                x = coord(64) - 16, y = coord(64) - 16, sx = coord(64) - 16, sy = coord(64) - 16;
                w = INT_MAX, h = INT_MAX;
            } else if (rng() % 4 == 0) {
                // Whole tiles onto whole tiles.
                auto tiles = [&](int n) { return (long long)(rng() % std::uint32_t(n / kSide + 1)) * kSide; };
                x = tiles(want.w), y = tiles(want.h), sx = tiles(srcModel.w), sy = tiles(srcModel.h);
                // One more than a number of tiles, or no bound at all: a block that starts on a
                // boundary then covers whole tiles and a strip one pixel wide in the next.
                w = rng() % 3 == 0 ? INT_MAX : 1 + tiles(want.w * 2),
                h = rng() % 3 == 0 ? INT_MAX : 1 + tiles(want.h * 2);
            }
            // Turns want into the expected result. It is built again from the real device at each
            // step, so a mismatch belongs to this one call and not to an earlier one.
            const bool any = ModelBlt(want, x, y, w, h, srcModel, sx, sy, rop);
            const bool did = BitBlt(dst.dc, int(x), int(y), int(w), int(h), src.dc, int(sx), int(sy), rop);
            const Model got = model(dst);
            ASSERT_EQ(did, any) << c.name << " round " << round << " " << RopName(rop) << " at " << x << "," << y
                                << " " << w << "x" << h << " from " << sx << "," << sy;
            ASSERT_EQ(got.px, want.px) << c.name << " round " << round << " " << RopName(rop)
                                       << (want.mono ? " mono" : " colour") << " <- "
                                       << (srcModel.mono ? "mono" : "colour")
                                       << (dst.dc == src.dc ? " (same device)" : "") << " at " << x << "," << y
                                       << " " << w << "x" << h << " from " << sx << "," << sy;
            // The model holds no fourth byte, so it is checked apart, and only for panels: a
            // bitmap has none.
            if (dst.panel) {
                ASSERT_TRUE(AllOpaque(*dst.panel)) << "round " << round;
            }
            // checked counts all transfers and changed those that reached a pixel; more than a
            // fifth must do so by the end.
            ++checked;
            changed += any;
        }
    }
    // The random blocks must mostly hit something, or the test says little.
    EXPECT_GT(changed, checked / 5);
}

// Rounds go down as sizes go up, to keep the time in bounds: 400 rounds give 6400 small transfers,
// 2 rounds give 32 large ones. Every device of the last case has at least 1.5 million pixels. The
// names become part of the test names, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RandomBlocks,
    testing::Values(RandomBlocksCase{"OneTile", {23, 17}, {31, 9}, {29, 13}, {40, 11}, 400},
                    RandomBlocksCase{"ManyTiles", {300, 140}, {260, 290}, {290, 130}, {270, 150}, 30},
                    RandomBlocksCase{"SameSizeTiles", {300, 270}, {300, 270}, {300, 270}, {131, 257}, 30},
                    // Blocks of a million pixels and more are spread over threads.
                    RandomBlocksCase{
                        "ManyThreads", {1500, 1000}, {1500, 1000}, {1400, 1100}, {1300, 1200}, 2, true}),
    [](const testing::TestParamInfo<RandomBlocksCase>& info) { return std::string(info.param.name); });
