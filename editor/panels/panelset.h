// SPDX-License-Identifier: MIT
#pragma once
// The window's panels by their names. The window owns them; each part is
// handed this set and works on the panels its job needs.

class QFrame;
namespace tk {
class PictureBox;
}

struct PanelSet {
    tk::PictureBox* Picture1 = nullptr;
    tk::PictureBox* Picture2 = nullptr;
    tk::PictureBox* Picture1Copy = nullptr;
    tk::PictureBox* PicImage = nullptr;
    tk::PictureBox* PicMask = nullptr;
    tk::PictureBox* PicScaleImage = nullptr;
    tk::PictureBox* PicScaleMask = nullptr;
    tk::PictureBox* PicDatei = nullptr;
    tk::PictureBox* PicDummy = nullptr;
    QFrame* Picture3 = nullptr;
    tk::PictureBox* PicIcon = nullptr;
};
