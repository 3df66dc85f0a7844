// SPDX-License-Identifier: MIT
#pragma once
// The view on the clipboard. "Kopieren" only takes the pictures (shared
// tiles, so that later edits leave what was copied as it was); the PNG
// with alpha and the opaque BMP are made on threads of their own from then
// on, and the opaque image is put together on the first request for it
// (or by those threads on their way); each is kept for the next request.
// Other programs are offered only the two files made in the background:
// for any other picture type Qt would make the file from the image on the
// interface thread as the request comes, and the window would stand still
// meanwhile.

#include "editor/clipboard/backgroundpng.h"
#include "editor/clipboard/viewalpha.h"
#include "toolkit/picture.h"

#include <QMimeData>
#include <QString>

#include <functional>
#include <memory>

class LazyClipboardData : public QMimeData {
    Q_OBJECT
public:
    // Told a text to show while a request waits for the PNG longer than a
    // moment, then an empty one once it is served.
    using WaitNotice = std::function<void(const QString&)>;

    LazyClipboardData(tk::StdPicture view, ViewAlphaSources alpha, WaitNotice notice = {});

    // image/png and image/bmp, in that order, and only those: the image
    // itself (application/x-qt-image) is neither listed nor had, though
    // imageData() hands it over in this program (QClipboard::image()).
    // Told that the data has an image, the platform makes any picture type
    // Qt writes from it on the interface thread when a client asks, listed
    // or not (X), or every picture type, the PNG among them (Wayland).
    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    // The opaque view as a QImage for application/x-qt-image (whatever type
    // is asked, as QMimeData hands back what it was given), the PNG with
    // alpha for image/png, the opaque BMP for image/bmp, nothing for any
    // other format, nor when memory runs short.
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    // Both files are made of one putting together of the view.
    LazyClipboardData(std::shared_ptr<SharedView> shared, tk::StdPicture view, ViewAlphaSources alpha,
                      WaitNotice notice);

    // The bytes `made` makes, waiting for them with a notice if need be.
    const QByteArray& Served(BackgroundPng& made) const;

    tk::StdPicture view_;
    WaitNotice notice_;
    mutable BackgroundPng png_;
    mutable BackgroundPng bmp_;
};
