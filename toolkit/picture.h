#pragma once
// A picture as panels hand it around: an implicitly shared, opaque RGB32
// image. Copies cost nothing until someone writes.

#include <QImage>

#include <cstdint>

namespace tk {

class StdPicture {
public:
    StdPicture() = default;
    // Any format is accepted; alpha is dropped (callers composite first).
    explicit StdPicture(QImage image)
        : image_(image.format() == QImage::Format_RGB32 ? std::move(image)
                                                        : image.convertToFormat(QImage::Format_RGB32))
    {
    }

    // 0 when no picture is set.
    std::int64_t Handle() const { return image_.isNull() ? 0 : image_.cacheKey(); }
    bool IsEmpty() const { return image_.isNull(); }
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    const QImage& image() const { return image_; }

private:
    QImage image_;
};

} // namespace tk
