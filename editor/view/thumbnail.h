// SPDX-License-Identifier: MIT
#pragma once
// The thumbnail: the working picture scaled to fit, its proportions kept.

#include <cstdint>

struct PanelSet;

class Thumbnail {
public:
    explicit Thumbnail(const PanelSet& panels) : p_(panels) {}

    // Repaints PicIcon from Picture1's background picture.
    void PaintIcon();

private:
    const PanelSet& p_;
    // The picture the thumbnail last showed, and the thumbnail's own image
    // right after: painting the same again would change no pixel.
    std::int64_t iconSource_ = 0;
    std::int64_t iconImage_ = 0;
};
