// SPDX-License-Identifier: MIT
#pragma once
// The mask builder's results made row by row while the picture is still
// being read: the key test, the mask, the inverse and the key counts cost
// one pass over rows that have just been decoded, beside the decoding, and
// none after it. Nothing of any panel changes until MakeMask.

#include "maskbuild/keycounts.h"
#include "toolkit/color.h"
#include "toolkit/picture.h"

#include <QImage>

#include <cstdint>

namespace tk {
class Panel;
}

namespace ModBitmap {

class MaskRows {
public:
    // For a picture to be keyed on `key` into `mask` and `inverse`, whose
    // colours are taken as they are now.
    MaskRows(tk::Color key, const tk::Panel& mask, const tk::Panel& inverse);

    // For the loader: the picture's sides, then each of its rows.
    void Sides(int width, int height);
    void Row(int y, const std::uint32_t* row, int width);

    // What ModBitmap::MakeMask(source, key, mask, inverse, image) does, bit
    // for bit. The rows made so far stand in for reading the source when
    // they are the whole of it: every row of a picture of the source's size
    // has come, the key and the two panels' colours are the ones they were
    // made with. Otherwise, and when memory ran short for them, the plain
    // builder runs. The rows are let go either way.
    void MakeMask(tk::Panel& source, tk::Color key, tk::Panel& mask, tk::Panel& inverse, tk::Panel& image);
    // CountKeyPixels(source, key), from the rows on the same terms.
    KeyCounts CountKeyPixels(const tk::Panel& source, tk::Color key) const;

private:
    struct Colours {
        tk::Color key;
        std::uint32_t maskKey, maskOther;       // stored words
        std::uint32_t inverseKey, inverseOther; // stored words
        bool operator==(const Colours&) const = default;
    };
    static Colours ColoursOf(tk::Color key, const tk::Panel& mask, const tk::Panel& inverse);
    // With the usual colours the inverse is not made from the rows.
    bool InverseIsNotOfMask() const;
    // Every row of a picture of the source's size has come.
    bool Whole(const tk::Panel& source) const;
    // `panel` takes a raster made by the key test on `source`.
    void PutBackKeyed(const tk::Panel& source, tk::Color key, tk::Panel& panel, const tk::StdPicture& raster);

    Colours colours_;
    int width_ = 0, height_ = 0;
    int rows_ = 0;      // rows 0 .. rows_ - 1 have come, in order
    bool lost_ = false; // a row out of order or of another width, or no memory
    QImage mask_, inverse_;
    std::int64_t key_ = 0, nearKey_ = 0;
};

} // namespace ModBitmap
