// SPDX-License-Identifier: MIT
// The pixels of the PNG encoding benchmark, for encoders that are not ours:
// the scene picture of W × H with its white discs as alpha 0, as straight
// R, G, B, A bytes, row after row; with "grainy", the grainy scene.
// Usage: scenepixels W H FILE [grainy]

#include "pictures.h"
#include "toolkit/keyalpha.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "grainy") == 0)) {
        std::fprintf(stderr, "usage: scenepixels W H FILE [grainy]\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    const QImage image = tk::WithWhiteAsAlpha(argc == 5 ? bench::GrainyPicture(w, h) : bench::ScenePicture(w, h));
    QFile out(QString::fromLocal8Bit(argv[3]));
    if (image.isNull() || !out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "scenepixels: cannot make %s\n", argv[3]);
        return 1;
    }
    std::vector<char> row(std::size_t(w) * 4);
    for (int y = 0; y < h; ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            row[std::size_t(x) * 4] = char(qRed(p[x]));
            row[std::size_t(x) * 4 + 1] = char(qGreen(p[x]));
            row[std::size_t(x) * 4 + 2] = char(qBlue(p[x]));
            row[std::size_t(x) * 4 + 3] = char(qAlpha(p[x]));
        }
        if (out.write(row.data(), qint64(row.size())) != qint64(row.size())) {
            std::fprintf(stderr, "scenepixels: cannot write %s\n", argv[3]);
            return 1;
        }
    }
    return 0;
}
