// SPDX-License-Identifier: MIT
#include "pictures.h"

#include "toolkit/color.h"

#include <QDir>
#include <QFileInfo>

#include <cstdint>

namespace bench {

QImage ScenePicture(int w, int h)
{
    // RGB32 stores each pixel as one 32-bit word, which lets both painters write a row through a
    // uint32 pointer.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        // Each 96-pixel tile has its disc centred at 48, 48: y = 100 gives 4 - 48 = -44, beyond
        // the radius of 30.
        const int dy = y % 96 - 48;
        for (int x = 0; x < w; ++x) {
            const int dx = x % 96 - 48;
            if (dx * dx + dy * dy < 30 * 30) {
                row[x] = tk::ToStored(tk::kWhite);
                continue;
            }
            const std::uint32_t grain = std::uint32_t((x * 7) ^ (y * 13)) & 15u;
            // Red stays within 16 to 230 (16 + 199 + 15), so it neither reaches white's 255 nor
            // carries into green's bits.
            const std::uint32_t r = 16 + std::uint32_t(x) * 200u / std::uint32_t(w) + grain;
            const std::uint32_t g = 16 + std::uint32_t(y) * 200u / std::uint32_t(h);
            const std::uint32_t b = 16 + std::uint32_t(x + y) * 100u / std::uint32_t(w + h) + grain;
            row[x] = tk::ToStored(r | (g << 8) | (b << 16));
        }
    }
    return img;
}

QImage GrainyPicture(int w, int h)
{
    QImage img = ScenePicture(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
        // Seeding by row makes every run give the same picture; y + 1 keeps row 0 from a zero
        // state, which the shifts below could never leave.
        std::uint32_t state = 0x9E3779B9u * std::uint32_t(y + 1);
        for (int x = 0; x < w; ++x) {
            if (row[x] == tk::ToStored(tk::kWhite))
                continue; // the discs stay white, and so transparent
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[x] ^= state & 0x000F0F0Fu;
        }
    }
    return img;
}

QString ScenePng(const QString& dir, int w, int h)
{
    // The size in the name keeps pictures apart, and an existing file is returned without being
    // opened.
    const QString path = QDir(dir).filePath(QStringLiteral("scene-%1x%2.png").arg(w).arg(h));
    if (QFileInfo::exists(path))
        return path;
    return ScenePicture(w, h).save(path, "PNG") ? path : QString();
}

} // namespace bench
