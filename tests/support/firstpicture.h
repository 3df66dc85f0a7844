// SPDX-License-Identifier: MIT
#pragma once
// For test and fuzz programs: the first picture read on the main thread.

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

namespace testsupport {

// A test process whose first picture Qt decoded on a worker thread ends
// with LeakSanitizer's tracer crashing on the main thread's table of
// thread-local storage (a fault of the tracer's, the same test every time).
// The program reads its first picture on the main thread; the tests do
// too: a small one of each kind Qt writes.
inline void ReadAPictureHere()
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        QBuffer bytes;
        bytes.open(QIODevice::ReadWrite);
        if (!picture.save(&bytes, format.constData()))
            continue;
        bytes.seek(0);
        QImageReader(&bytes, format).read();
    }
}

} // namespace testsupport
