#pragma once
// A picture as panels hand it around: opaque RGB32 pixels, shared. Copies
// cost nothing, and nothing ever writes to a picture's pixels.

#include "toolkit/tiledimage.h"

#include <QImage>

#include <cstdint>
#include <memory>

namespace tk {

class StdPicture {
public:
    StdPicture() = default;
    // Any format is accepted; alpha is dropped (callers composite first).
    explicit StdPicture(QImage image);
    // A snapshot of a panel's kept image.
    explicit StdPicture(TiledImage tiles);

    // 0 when no picture is set; otherwise one value per picture made.
    std::int64_t Handle() const { return data_ ? data_->handle : 0; }
    bool IsEmpty() const { return !data_; }
    int Width() const { return data_ ? data_->tiles.Width() : 0; }
    int Height() const { return data_ ? data_->tiles.Height() : 0; }
    // The pixels as one image, put together on first use.
    const QImage& image() const;
    const TiledImage& Tiles() const;

private:
    struct Data {
        TiledImage tiles;
        mutable QImage flat;
        std::int64_t handle = 0;
    };
    std::shared_ptr<const Data> data_;
};

} // namespace tk
