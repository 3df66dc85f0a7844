// SPDX-License-Identifier: MIT
#include "editor/clipboard/viewalpha.h"

#include "editor/mask/softexport.h"
#include "editor/panels/panelset.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include "toolkit/color.h"
#include "toolkit/keyalpha.h"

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
    for (int y = 0; y < view.height(); ++y) {
        const auto* v = reinterpret_cast<const std::uint32_t*>(view.constScanLine(y));
        const auto* m = reinterpret_cast<const std::uint32_t*>(mask.constScanLine(y));
        const auto* i = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            if ((((back & m[x]) ^ i[x]) & kRgbBits) != (v[x] & kRgbBits))
                return false;
    }
    return true;
}

} // namespace

QImage ViewWithAlpha(const QImage& view, const PanelSet& p, const ModBitmap::KeyRule& rule)
{
    // The whole picture is white where it is transparent. The selection
    // shows the view's background there, which is white only in a light
    // palette: its own mask says where it is transparent.
    const QImage mask = p.PicScaleMask->Image().image();
    const QImage image = p.PicScaleImage->Image().image();
    const std::uint32_t back = tk::ToStored(tk::ResolveColor(p.Picture2->BackColor()));
    if (IsSelectionOver(view, mask, image, back))
        return tk::WithMaskAsAlpha(view, mask);
    if (rule.Held() != ModBitmap::KeyRule()) {
        // The whole picture drawn on white through its own mask.
        const QImage pictureMask = p.PicMask->Image().image();
        const QImage pictureImage = p.PicImage->Image().image();
        if (IsSelectionOver(view, pictureMask, pictureImage, kRgbBits | tk::kOpaque))
            return WithSoftEdges(tk::WithMaskAsAlpha(view, pictureMask), pictureImage, p.PicDatei->Picture(),
                                 rule);
    }
    return tk::WithWhiteAsAlpha(view);
}
