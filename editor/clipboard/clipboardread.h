// SPDX-License-Identifier: MIT
#pragma once
// How "Einfügen" takes a picture from the clipboard.

#include "toolkit/keyalpha.h"

#include <QImage>
#include <QString>

struct ClipboardPicture {
    QImage picture; // null when there is none
    QString why;    // a phrase saying why not ("the clipboard holds no picture")
    // The picture split as tk::KeyedFromAlpha splits it, made from its rows
    // while it was decoded; null where it was not.
    tk::KeyedPicture piece;
};

// Reads the clipboard's picture: the PNG if one is offered (it may carry
// alpha), else another picture format the loader reads. The picture is
// fetched once; its size is checked from its header against the pixel
// budget before it is decoded, and it is decoded once, by the loader
// (loader/loadpicture.h) with its alpha kept: a short or damaged picture
// is refused by the same rules as a file.
ClipboardPicture ReadClipboardPicture();

// The same decode for bytes already fetched, offered as `mimeType`.
ClipboardPicture DecodeClipboardPicture(const QByteArray& bytes,
                                        const QString& mimeType = QStringLiteral("image/png"));
