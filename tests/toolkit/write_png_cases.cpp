// SPDX-License-Identifier: MIT
// Writes the PNG encoder's test pictures into a folder for readers that are
// not ours: NAME.png, NAME.rgba (the straight R, G, B, A bytes it must read
// back as) and one line of cases.txt, "NAME WIDTH HEIGHT MODE", for each.
// Usage: write_png_cases FOLDER

#include "pngcases.h"
#include "toolkit/pngencoder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

using pngcases::Kind;

const char* PillowMode(Kind kind)
{
    switch (kind) {
    case Kind::Rgba:
    case Kind::Premultiplied: return "RGBA";
    case Kind::Rgb: return "RGB";
    case Kind::Grey: return "L";
    case Kind::Mono:
    case Kind::MonoWhiteFirst: return "P";
    }
    return "?";
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_png_cases FOLDER\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    struct Size {
        int w, h;
    };
    // Odd widths, the sides of bytes and tiles, a row wider than 4096, and
    // one picture deflated on many threads.
    const Size sizes[] = {{1, 1}, {9, 5}, {65, 63}, {257, 2}, {4097, 3}, {1031, 1033}};
    QByteArray list;
    std::uint32_t seed = 100;
    for (const Size s : sizes)
        for (const Kind kind : pngcases::kKinds)
            for (const int bands : {1, 5, 0}) {
                const QImage picture = pngcases::Picture(kind, s.w, s.h, ++seed);
                const QString name =
                    QStringLiteral("%1x%2-%3-%4").arg(s.w).arg(s.h).arg(pngcases::Name(kind)).arg(bands);
                const std::vector<std::uint8_t> rgba = pngcases::Rgba(picture);
                if (!Write(dir.filePath(name + ".png"), tk::EncodePng(picture, tk::PngBands{bands})) ||
                    !Write(dir.filePath(name + ".rgba"),
                           QByteArray(reinterpret_cast<const char*>(rgba.data()), qsizetype(rgba.size())))) {
                    std::fprintf(stderr, "cannot write into %s\n", argv[1]);
                    return 1;
                }
                list += QStringLiteral("%1 %2 %3 %4\n").arg(name).arg(s.w).arg(s.h).arg(PillowMode(kind)).toUtf8();
            }
    return Write(dir.filePath(QStringLiteral("cases.txt")), list) ? 0 : 1;
}
