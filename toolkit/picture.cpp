// SPDX-License-Identifier: MIT
#include "toolkit/picture.h"

#include "toolkit/internal/tiledimage.h"

#include <utility>

namespace tk {

struct StdPicture::Data {
    TiledImage tiles;
    mutable QImage flat;
    std::int64_t handle = 0;
};

namespace {

std::int64_t NextHandle()
{
    static std::int64_t last = 0;
    return ++last;
}

} // namespace

StdPicture::StdPicture(QImage image)
{
    if (image.isNull())
        return;
    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    TiledImage tiles = TiledImage::Wrap(image);
    if (tiles.IsNull())
        return;
    data_ = std::make_shared<const Data>(Data{std::move(tiles), std::move(image), NextHandle()});
}

StdPicture::StdPicture(TiledImage tiles)
{
    if (tiles.IsNull())
        return;
    data_ = std::make_shared<const Data>(Data{std::move(tiles), QImage(), NextHandle()});
}

std::int64_t StdPicture::Handle() const
{
    return data_ ? data_->handle : 0;
}

int StdPicture::Width() const
{
    return data_ ? data_->tiles.Width() : 0;
}

int StdPicture::Height() const
{
    return data_ ? data_->tiles.Height() : 0;
}

const QImage& StdPicture::image() const
{
    static const QImage none;
    if (!data_)
        return none;
    if (data_->flat.isNull())
        data_->flat = data_->tiles.ToQImage();
    return data_->flat;
}

const TiledImage& StdPicture::Tiles() const
{
    static const TiledImage none;
    return data_ ? data_->tiles : none;
}

} // namespace tk
