// SPDX-License-Identifier: MIT
// The reference for opening from outside: a bare process that decodes a
// picture with Qt's reader and ends, the least any Qt program that shows
// the picture must do.
// Usage: qtdecode PICTURE

#include <QImageReader>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qtdecode PICTURE\n");
        return 2;
    }
    QImageReader::setAllocationLimit(0);
    QImageReader reader(QString::fromLocal8Bit(argv[1]));
    return reader.read().isNull() ? 1 : 0;
}
