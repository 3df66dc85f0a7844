// SPDX-License-Identifier: MIT
#pragma once
// The view on the clipboard, made when a client asks for it. "Kopieren"
// only takes the pictures (shared tiles, so that later edits leave what
// was copied as it was); the opaque image and the PNG with alpha are put
// together on the first request for each and kept for the next.

#include "editor/clipboard/viewalpha.h"
#include "toolkit/picture.h"

#include <QByteArray>
#include <QMimeData>

class LazyClipboardData : public QMimeData {
    Q_OBJECT
public:
    LazyClipboardData(tk::StdPicture view, ViewAlphaSources alpha);

    // The formats a QMimeData given the image and then the PNG offers, in
    // that order: application/x-qt-image and image/png. The platform adds
    // the image formats Qt writes (BMP and the rest) from the first.
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    // The opaque view as a QImage for application/x-qt-image (whatever type
    // is asked, as QMimeData hands back what it was given), the PNG with
    // alpha for image/png, nothing for any other format, nor when memory
    // runs short.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    const QByteArray& Png() const;

    tk::StdPicture view_;
    ViewAlphaSources alpha_;
    mutable QByteArray png_;
};
