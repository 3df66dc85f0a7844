// SPDX-License-Identifier: MIT
#include "maskbuild/maskrows.h"

#include "maskbuild/modbitmap.h"
#include "maskbuild/toldputback.h"
#include "toolkit/errors.h"
#include "toolkit/gdi.h"
#include "toolkit/heap.h"
#include "toolkit/panel.h"
#include "toolkit/transferlog.h"

#include <cstdlib>
#include <new>

namespace ModBitmap {

using namespace tk;

namespace {

// The key test of the colour-to-mono transfer and the two expansions of its
// bits, in one pass; branch-free, so that the compiler can widen it. Stored
// words carry the colour in their low 24 bits.
template <bool kInverse>
void KeyRow(const std::uint32_t* in, std::uint32_t* mask, std::uint32_t* inverse, int n, std::uint32_t key,
            std::uint32_t maskKey, std::uint32_t maskOther, std::uint32_t inverseKey, std::uint32_t inverseOther,
            std::int64_t& exact, std::int64_t& near)
{
    const std::uint32_t maskDiff = maskKey ^ maskOther, inverseDiff = inverseKey ^ inverseOther;
    std::uint32_t e = 0, m = 0;
    for (int x = 0; x < n; ++x) {
        const std::uint32_t c = in[x] & 0x00FFFFFFu;
        const std::uint32_t isKey = c == key;
        const std::uint32_t all = 0u - isKey;
        mask[x] = maskOther ^ (maskDiff & all);
        if constexpr (kInverse)
            inverse[x] = inverseOther ^ (inverseDiff & all);
        e += isKey;
        m += ((c ^ key) & 0x00F0F0F0u) == 0;
    }
    exact += e;
    near += std::int64_t(m) - e;
}

// The colours of a NOTSRCCOPY transfer's result: the complement in the
// colour bits, opaque.
constexpr std::uint32_t Not(std::uint32_t stored)
{
    return ~stored | kOpaque;
}

} // namespace

MaskRows::Colours MaskRows::ColoursOf(Color key, const Panel& mask, const Panel& inverse)
{
    // The mask's expansion writes its device's background colour where the
    // bitmap has a 1 (the key) and its text colour elsewhere; the inverse's
    // bitmap is the mask's NOT, so its background goes off the key.
    return Colours{key, ToStored(GetBkColor(mask.hDC())), ToStored(GetTextColor(mask.hDC())),
                   ToStored(GetTextColor(inverse.hDC())), ToStored(GetBkColor(inverse.hDC()))};
}

MaskRows::MaskRows(Color key, const Panel& mask, const Panel& inverse) : colours_(ColoursOf(key, mask, inverse))
{
}

void MaskRows::Sides(int width, int height)
{
    if (width_ != 0 || width <= 0 || height <= 0) {
        lost_ = true;
        return;
    }
    width_ = width;
    height_ = height;
    mask_ = AllocatePictureImage(width, height, QImage::Format_RGB32);
    if (!InverseIsNotOfMask())
        inverse_ = AllocatePictureImage(width, height, QImage::Format_RGB32);
    lost_ = mask_.isNull() || (!InverseIsNotOfMask() && inverse_.isNull());
}

void MaskRows::Row(int y, const std::uint32_t* row, int width)
{
    if (lost_)
        return;
    if (y != rows_ || width != width_ || y >= height_) {
        lost_ = true;
        return;
    }
    // The images are this object's alone: writing through bits() copies
    // nothing.
    auto* mask = reinterpret_cast<std::uint32_t*>(mask_.bits()) + std::size_t(y) * std::size_t(width_);
    const Colours& c = colours_;
    const std::uint32_t key = ToStored(c.key) & 0x00FFFFFFu;
    if (InverseIsNotOfMask()) {
        KeyRow<false>(row, mask, nullptr, width, key, c.maskKey, c.maskOther, 0, 0, key_, nearKey_);
    } else {
        auto* inverse = reinterpret_cast<std::uint32_t*>(inverse_.bits()) + std::size_t(y) * std::size_t(width_);
        KeyRow<true>(row, mask, inverse, width, key, c.maskKey, c.maskOther, c.inverseKey, c.inverseOther, key_,
                     nearKey_);
    }
    ++rows_;
}

bool MaskRows::InverseIsNotOfMask() const
{
    return colours_.inverseKey == Not(colours_.maskKey) && colours_.inverseOther == Not(colours_.maskOther);
}

bool MaskRows::Whole(const Panel& source) const
{
    return !lost_ && height_ > 0 && rows_ == height_ && source.Width() == width_ && source.Height() == height_;
}

void MaskRows::MakeMask(Panel& source, Color key, Panel& mask, Panel& inverse, Panel& image)
{
    if (!Whole(source) || mask_.isNull() || (inverse_.isNull() && !InverseIsNotOfMask()) ||
        ColoursOf(key, mask, inverse) != colours_) {
        mask_ = QImage();
        inverse_ = QImage();
        ModBitmap::MakeMask(source, key, mask, inverse, image);
        return;
    }
    const StdPicture maskPicture(std::move(mask_));
    const StdPicture inversePicture(std::move(inverse_));
    mask_ = QImage();
    inverse_ = QImage();
    try {
        // As the plain builder leaves them: the source's background is the
        // key, mask and inverse hold their rasters and no picture, and the
        // image is the source ANDed with the inverse.
        SetBkColor(source.hDC(), key);
        PutBackKeyed(source, key, mask, maskPicture);
        if (inversePicture.IsEmpty()) {
            // With the usual colours the inverse is the mask's NOT, pixel
            // for pixel: a transfer, which the tiles make only where read.
            PreparePanel(source, inverse);
            BitBlt(inverse.hDC(), 0, 0, width_, height_, mask.hDC(), 0, 0, NOTSRCCOPY);
        } else {
            PutBackKeyed(source, key, inverse, inversePicture);
        }
        PreparePanel(source, image);
        BitBlt(image.hDC(), 0, 0, width_, height_, source.hDC(), 0, 0, SRCCOPY);
        BitBlt(image.hDC(), 0, 0, width_, height_, inverse.hDC(), 0, 0, SRCAND);
    } catch (const ToolkitError&) {
        // As far as it got, like the plain builder.
    } catch (const std::bad_alloc&) {
    }
}

void MaskRows::PutBackKeyed(const Panel& source, Color key, Panel& panel, const StdPicture& raster)
{
    // Told as the key test it stands for, so that a watcher sees where the
    // mask came from.
    PutBackTold(panel, raster, TransferKind::KeyMask, source, SRCCOPY, key);
}

KeyCounts MaskRows::CountKeyPixels(const Panel& source, Color key) const
{
    if (!Whole(source) || key != colours_.key)
        return ModBitmap::CountKeyPixels(source, key);
    KeyCounts counts;
    counts.pixels = std::int64_t(width_) * height_;
    counts.key = key_;
    counts.nearKey = nearKey_;
    return counts;
}

} // namespace ModBitmap
