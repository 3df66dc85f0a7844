// SPDX-License-Identifier: MIT
#include "editor/clipboard/lazyclipboarddata.h"

#include <QCoreApplication>

#include <chrono>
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

QString BmpFormat()
{
    return QStringLiteral("image/bmp");
}

// A request that waits longer than this says so.
constexpr std::chrono::milliseconds kQuietWait{100};

} // namespace

LazyClipboardData::LazyClipboardData(tk::StdPicture view, ViewAlphaSources alpha, WaitNotice notice)
    : LazyClipboardData(std::make_shared<SharedView>(view), view, std::move(alpha), std::move(notice))
{
}

LazyClipboardData::LazyClipboardData(std::shared_ptr<SharedView> shared, tk::StdPicture view,
                                     ViewAlphaSources alpha, WaitNotice notice)
    : view_(std::move(view)), notice_(std::move(notice)),
      png_(shared, std::move(alpha), BackgroundPng::Encoding::PngWithAlpha),
      bmp_(std::move(shared), {}, BackgroundPng::Encoding::OpaqueBmp)
{
}

QStringList LazyClipboardData::formats() const
{
    return {PngFormat(), BmpFormat()};
}

bool LazyClipboardData::hasFormat(const QString& mimeType) const
{
    return mimeType == PngFormat() || mimeType == BmpFormat();
}

QVariant LazyClipboardData::retrieveData(const QString& mimeType, QMetaType) const
{
    // A client asks from inside the event loop, where nothing may raise:
    // short of memory, it gets nothing, and the window goes on.
    try {
        if (mimeType == ImageFormat())
            return QVariant(view_.image());
        if (mimeType == PngFormat())
            return QVariant(Served(png_));
        if (mimeType == BmpFormat())
            return QVariant(Served(bmp_));
    } catch (const std::bad_alloc&) {
    }
    return QVariant();
}

const QByteArray& LazyClipboardData::Served(BackgroundPng& made) const
{
    // The window cannot answer anything else while a client waits here (X
    // requests are served on the interface thread), so a wait longer than
    // a moment is told in the status bar.
    if (made.Ready() || made.WaitFor(kQuietWait) || !notice_)
        return made.Bytes();
    notice_(
        QCoreApplication::translate("LazyClipboardData", "Making the copied picture for another program\u2026"));
    const QByteArray& bytes = made.Bytes();
    notice_(QString());
    return bytes;
}
