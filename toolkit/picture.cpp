#include "toolkit/picture.h"

#include <utility>

namespace tk {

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
