// SPDX-License-Identifier: MIT
#pragma once
// How "Einfügen" takes a picture from the clipboard.

#include <QImage>
#include <QString>

struct ClipboardPicture {
    QImage picture; // null when there is none
    QString why;    // a phrase saying why not ("the clipboard holds no picture")
};

// Reads the clipboard's picture: the PNG if one is offered (it may carry
// alpha), else another picture format Qt reads. The picture is fetched
// once; its size is checked from its header against the pixel budget
// before it is decoded, and its data by the same rules as a file's
// (loader/loadpicture.h): a short or damaged picture is refused.
ClipboardPicture ReadClipboardPicture();

// The same decode for bytes already fetched, offered as `mimeType`.
ClipboardPicture DecodeClipboardPicture(const QByteArray& bytes,
                                        const QString& mimeType = QStringLiteral("image/png"));
