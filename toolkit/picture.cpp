// SPDX-License-Identifier: MIT
#include "toolkit/picture.h"

#include "toolkit/internal/tiledimage.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace tk {

// The whole image is put together once, by whichever thread first asks: a
// copy on the clipboard makes its formats on a thread of its own while the
// window still shows the same picture.
struct StdPicture::Data {
    Data(TiledImage t, QImage f, std::int64_t h) : tiles(std::move(t)), flat(std::move(f)), handle(h)
    {
        made.store(!flat.isNull(), std::memory_order_relaxed);
    }

    TiledImage tiles;
    mutable QImage flat;
    std::int64_t handle = 0;
    mutable std::mutex making;
    mutable std::atomic<bool> made{false};
};

namespace {

std::int64_t NextHandle()
{
    static std::atomic<std::int64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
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
    data_ = std::make_shared<const Data>(std::move(tiles), std::move(image), NextHandle());
}

StdPicture::StdPicture(TiledImage tiles)
{
    if (tiles.IsNull())
        return;
    data_ = std::make_shared<const Data>(std::move(tiles), QImage(), NextHandle());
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
    if (data_->made.load(std::memory_order_acquire))
        return data_->flat;
    const std::lock_guard lock(data_->making);
    if (!data_->made.load(std::memory_order_relaxed)) {
        QImage flat = data_->tiles.ToQImage();
        if (flat.isNull())
            return none; // no memory for it now; a later call tries again
        data_->flat = std::move(flat);
        data_->made.store(true, std::memory_order_release);
    }
    return data_->flat;
}

QImage StdPicture::ImageUnkept() const
{
    if (!data_)
        return QImage();
    if (data_->made.load(std::memory_order_acquire))
        return data_->flat;
    return data_->tiles.ToQImage();
}

const TiledImage& StdPicture::Tiles() const
{
    static const TiledImage none;
    return data_ ? data_->tiles : none;
}

} // namespace tk
