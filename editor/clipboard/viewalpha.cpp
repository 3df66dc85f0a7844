// SPDX-License-Identifier: MIT
#include "editor/clipboard/viewalpha.h"

#include "editor/mask/softexport.h"
#include "editor/panels/panelset.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include "toolkit/color.h"
#include "toolkit/keyalpha.h"
#include "toolkit/rowbands.h"

#include <atomic>

#include <cstdint>

namespace {

constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;

// The view is the selection drawn over the background `back` (stored
// form): AND with the mask, then XOR with the image, at every pixel.
bool IsSelectionOver(const QImage& view, const QImage& mask, const QImage& image, std::uint32_t back)
{
    if (view.size() != mask.size() || view.size() != image.size())
        return false;
    const int w = view.width();
    // One band that differs settles it: the others stop at their next row.
    std::atomic<bool> differs{false};
    tk::ForEachRowBand(view.height(), w, [&](int top, int end) {
        for (int y = top; y < end && !differs.load(std::memory_order_relaxed); ++y) {
            const auto* v = reinterpret_cast<const std::uint32_t*>(view.constScanLine(y));
            const auto* m = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
            const auto* i = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if ((((back & m[x]) ^ i[x]) & kRgbBits) != (v[x] & kRgbBits)) {
                    differs.store(true, std::memory_order_relaxed);
                    return;
                }
        }
    });
    return !differs.load();
}

} // namespace

ViewAlphaSources ViewAlphaSources::Take(const PanelSet& p, const ModBitmap::KeyRule& rule)
{
    ViewAlphaSources s;
    s.scaleMask = p.PicScaleMask->Image();
    s.scaleImage = p.PicScaleImage->Image();
    s.back = tk::ToStored(tk::ResolveColor(p.Picture2->BackColor()));
    s.rule = rule;
    // Held only where they are used: a copy keeps their tiles from being
    // given back as later edits replace them.
    if (rule.Held() != ModBitmap::KeyRule()) {
        s.pictureMask = p.PicMask->Image();
        s.pictureImage = p.PicImage->Image();
        s.source = p.PicDatei->Picture();
    }
    return s;
}

QImage ViewWithAlpha(const QImage& view, const ViewAlphaSources& s)
{
    // The whole picture is white where it is transparent. The selection
    // shows the view's background there, which is white only in a light
    // palette: its own mask says where it is transparent.
    // Each picture is put together for this once and let go after it: a
    // copy on the clipboard keeps only what it hands out.
    const QImage mask = s.scaleMask.ImageUnkept();
    if (IsSelectionOver(view, mask, s.scaleImage.ImageUnkept(), s.back))
        return tk::WithMaskAsAlpha(view, mask);
    if (s.rule.Held() != ModBitmap::KeyRule()) {
        // The whole picture drawn on white through its own mask.
        const QImage pictureMask = s.pictureMask.ImageUnkept();
        const QImage pictureImage = s.pictureImage.ImageUnkept();
        if (IsSelectionOver(view, pictureMask, pictureImage, kRgbBits | tk::kOpaque))
            return WithSoftEdges(tk::WithMaskAsAlpha(view, pictureMask), pictureImage, s.source, s.rule);
    }
    return tk::WithWhiteAsAlpha(view);
}

QImage ViewWithAlpha(const QImage& view, const PanelSet& p, const ModBitmap::KeyRule& rule)
{
    return ViewWithAlpha(view, ViewAlphaSources::Take(p, rule));
}
