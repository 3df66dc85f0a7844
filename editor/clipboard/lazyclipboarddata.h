// SPDX-License-Identifier: MIT
#pragma once
// The view on the clipboard. "Kopieren" only takes the pictures (shared
// tiles, so that later edits leave what was copied as it was); the PNG
// with alpha is made on a thread of its own from then on, and the opaque
// image is put together on the first request for it (or by that thread
// on its way); each is kept for the next request.

#include "editor/clipboard/backgroundpng.h"
#include "editor/clipboard/viewalpha.h"
#include "toolkit/picture.h"

#include <QMimeData>
#include <QString>

#include <functional>

class LazyClipboardData : public QMimeData {
    Q_OBJECT
public:
    // Told a text to show while a request waits for the PNG longer than a
    // moment, then an empty one once it is served.
    using WaitNotice = std::function<void(const QString&)>;

    LazyClipboardData(tk::StdPicture view, ViewAlphaSources alpha, WaitNotice notice = {});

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
    WaitNotice notice_;
    mutable BackgroundPng png_;
};
