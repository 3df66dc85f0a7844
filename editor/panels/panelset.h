// SPDX-License-Identifier: MIT
#pragma once
// The window's panels by their names. The window owns them; each part is
// handed this set and works on the panels its job needs.

class QFrame;
namespace tk {
class Panel;
}

struct PanelSet {
    tk::Panel* Picture1 = nullptr;
    tk::Panel* Picture2 = nullptr;
    tk::Panel* Picture1Copy = nullptr;
    tk::Panel* PicImage = nullptr;
    tk::Panel* PicMask = nullptr;
    tk::Panel* PicScaleImage = nullptr;
    tk::Panel* PicScaleMask = nullptr;
    tk::Panel* PicDatei = nullptr;
    tk::Panel* PicDummy = nullptr;
    QFrame* Picture3 = nullptr;
    tk::Panel* PicIcon = nullptr;
};
