// SPDX-License-Identifier: MIT
#include "editor/view/thumbnail.h"

#include "editor/panels/panelset.h"
#include "loader/loadpicture.h"
#include "toolkit/numbers.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <cstdint>

using namespace tk;

namespace {

// Clears the thumbnail before each repaint.
constexpr Color kThumbnailGrey = 0xE0E0E0;

} // namespace

void Thumbnail::PaintIcon()
{
    if (p_.Picture1->Picture().Handle() == 0) {
        p_.PicIcon->SetPicture(LoadPicture());
        return;
    }
    const StdPicture P = p_.Picture1->Picture();
    // A move of a selection asks twice, through the view's update and on
    // its own; a large picture's thousand samples are taken once.
    if (P.Handle() == iconSource_ && p_.PicIcon->Image().Handle() == iconImage_)
        return;
    const std::int32_t a = p_.PicIcon->ScaleWidth();
    const std::int32_t b = p_.PicIcon->ScaleHeight();
    const std::int32_t c = p_.Picture1->ScaleWidth();
    const std::int32_t d = p_.Picture1->ScaleHeight();
    p_.PicIcon->SetPicture(LoadPicture());
    p_.PicIcon->SetBackColor(kThumbnailGrey);
    // The source is a square with the picture's longer side, so the picture
    // keeps its proportions and is centred along its shorter side.
    // Sampled at pixel centres, a side that scales to half a thumbnail
    // pixel or less would get none at all: such a picture is drawn into one
    // column (or row) instead, so that the whole picture always shows.
    if (c < d) {
        const std::int32_t m = RoundToInt32((a - c / (double(d) / b)) / 2);
        if (2 * std::int64_t(a) * c <= d)
            p_.PicIcon->PaintPicture(P, m, 0, 1, b, 0, 0, c, d);
        else
            p_.PicIcon->PaintPicture(P, m, 0, a, b, 0, 0, d, d);
    } else if (c == d) {
        p_.PicIcon->PaintPicture(P, 0, 0, a, b, 0, 0, c, d);
    } else {
        const std::int32_t m = RoundToInt32((b - d / (double(c) / a)) / 2);
        if (2 * std::int64_t(b) * d <= c)
            p_.PicIcon->PaintPicture(P, 0, m, a, 1, 0, 0, c, d);
        else
            p_.PicIcon->PaintPicture(P, 0, m, a, b, 0, 0, c, c);
    }
    p_.PicIcon->Refresh();
    iconSource_ = P.Handle();
    iconImage_ = p_.PicIcon->Image().Handle();
}
