/*
 * Builds RGB32 test pictures from a colour function and reads pixels back: MakeImage stores
 * through tk::ToStored, and ColorAt undoes it with tk::FromStored on the raw word that WordAt
 * gives.
 */
#include "testsupport.h"

namespace testsupport {

QImage MakeImage(int w, int h, const std::function<tk::Color(int, int)>& f)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = tk::ToStored(f(x, y));
    }
    return img;
}

std::uint32_t WordAt(const QImage& img, int x, int y)
{
    return reinterpret_cast<const std::uint32_t*>(img.constScanLine(y))[x];
}

tk::Color ColorAt(const QImage& img, int x, int y)
{
    return tk::FromStored(WordAt(img, x, y));
}

} // namespace testsupport
