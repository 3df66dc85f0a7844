// SPDX-License-Identifier: MIT
#pragma once
// A picture as panels hand it around: opaque RGB32 pixels, shared. Copies
// cost nothing, and nothing ever writes to a picture's pixels.

#include <QImage>

#include <cstdint>
#include <memory>

namespace tk {

class TiledImage;

class StdPicture {
public:
    StdPicture() = default;
    // Any format is accepted; alpha is dropped (callers composite first).
    explicit StdPicture(QImage image);
    // A snapshot of a panel's kept image (inside the toolkit).
    explicit StdPicture(TiledImage tiles);

    // 0 when no picture is set; otherwise one value per picture made.
    std::int64_t Handle() const;
    bool IsEmpty() const { return !data_; }
    int Width() const;
    int Height() const;
    // The pixels as one image, put together on first use.
    const QImage& image() const;
    // The same for work that needs them once: the image image() keeps when
    // it has made it, else one put together now and not kept, so that the
    // memory goes when the caller lets it go. Null when memory runs short.
    QImage ImageUnkept() const;
    // The pixels as the toolkit stores them (inside the toolkit).
    const TiledImage& Tiles() const;

private:
    struct Data;
    std::shared_ptr<const Data> data_;
};

} // namespace tk
