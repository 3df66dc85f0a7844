// SPDX-License-Identifier: MIT
#pragma once
// How "Einfügen" takes a picture from the clipboard.

#include "toolkit/keyalpha.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

struct ClipboardPicture {
    QImage picture; // null when there is none, or when the piece holds it
    QString why;    // a phrase saying why not ("the clipboard holds no picture")
    // The picture split as tk::KeyedFromAlpha splits it, made from its rows
    // while it was decoded; null where it was not.
    tk::KeyedPicture piece;
};

// The format to fetch of those `offered`: PNG first, since it may carry
// alpha; then any other picture type that `readable` lists (as
// QImageReader::supportedMimeTypes gives them); empty for none.
QString ChooseClipboardFormat(const QStringList& offered, const QList<QByteArray>& readable);

// Reads the clipboard's picture: the PNG if one is offered (it may carry
// alpha), else another picture format the loader reads. The picture is
// fetched once; its size is checked from its header against the pixel
// budget before it is decoded, and it is decoded once, by the loader
// (loader/loadpicture.h) with its alpha kept: a short or damaged picture
// is refused by the same rules as a file.
ClipboardPicture ReadClipboardPicture();

// What DecodeClipboardPicture raises when told to stop.
struct DecodeCancelled {};

// The same decode for bytes already fetched, offered as `mimeType`. Where
// `cancel` is given and set meanwhile, the decode stops part way and raises
// DecodeCancelled.
ClipboardPicture DecodeClipboardPicture(const QByteArray& bytes,
                                        const QString& mimeType = QStringLiteral("image/png"),
                                        const std::atomic<bool>* cancel = nullptr);
// The same for a paste that needs only the piece: its image is made in the
// decoded picture's memory, which is then no longer `picture`'s (null);
// where no piece could be made from the rows, `picture` holds the picture.
ClipboardPicture DecodeClipboardPiece(const QByteArray& bytes, const QString& mimeType,
                                      const std::atomic<bool>* cancel = nullptr);
