// SPDX-License-Identifier: MIT
#pragma once
// The four panels of the mask technique as the window sets them up: the
// source reads like the loaded-file panel, the outputs have the technique's
// own colours. For the tests of the mask builder.

#include "maskbuild/modbitmap.h"
#include "toolkit/color.h"
#include "toolkit/gdi.h"
#include "toolkit/panel.h"
#include "toolkit/picture.h"

#include <QImage>

#include <memory>

namespace masktest {

struct MaskPanels {
    const std::unique_ptr<tk::Panel> source_ = tk::NewPanel(tk::kSysWindowBackground, tk::kSysWindowText);
    const std::unique_ptr<tk::Panel> mask_ = tk::NewPanel(tk::kWhite, tk::kBlack);
    const std::unique_ptr<tk::Panel> inverse_ = tk::NewPanel(tk::kWhite, tk::kBlack);
    const std::unique_ptr<tk::Panel> image_ = tk::NewPanel(tk::kBlack, tk::kBlack);
    tk::Panel& source = *source_;
    tk::Panel& mask = *mask_;
    tk::Panel& inverse = *inverse_;
    tk::Panel& image = *image_;

    MaskPanels()
    {
        source.SetAutoSize(true);
        mask.SetAutoSize(true);
        image.SetAutoSize(true);
        inverse.SetAutoSize(false);
    }

    void Load(const QImage& img) { source.SetPicture(tk::StdPicture(img)); }
    // MakeMask with the default key, white.
    void Run() { ModBitmap::MakeMask(source, tk::kWhite, mask, inverse, image); }
};

} // namespace masktest
