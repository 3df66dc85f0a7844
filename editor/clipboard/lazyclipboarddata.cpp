// SPDX-License-Identifier: MIT
#include "editor/clipboard/lazyclipboarddata.h"

#include "toolkit/pngencoder.h"

#include <new>
#include <utility>

namespace {

QString ImageFormat()
{
    return QStringLiteral("application/x-qt-image");
}

QString PngFormat()
{
    return QStringLiteral("image/png");
}

} // namespace

LazyClipboardData::LazyClipboardData(tk::StdPicture view, ViewAlphaSources alpha)
    : view_(std::move(view)), alpha_(std::move(alpha))
{
}

QStringList LazyClipboardData::formats() const
{
    return {ImageFormat(), PngFormat()};
}

bool LazyClipboardData::hasFormat(const QString& mimeType) const
{
    return mimeType == ImageFormat() || mimeType == PngFormat();
}

QVariant LazyClipboardData::retrieveData(const QString& mimeType, QMetaType) const
{
    // A client asks from inside the event loop, where nothing may raise:
    // short of memory, it gets nothing, and the window goes on.
    try {
        if (mimeType == ImageFormat())
            return QVariant(view_.image());
        if (mimeType == PngFormat())
            return QVariant(Png());
    } catch (const std::bad_alloc&) {
    }
    return QVariant();
}

const QByteArray& LazyClipboardData::Png() const
{
    if (png_.isEmpty()) {
        // The program's own encoder, on every thread; empty when there was
        // no memory for the picture with alpha.
        png_ = tk::EncodePng(ViewWithAlpha(view_.image(), alpha_));
    }
    return png_;
}
