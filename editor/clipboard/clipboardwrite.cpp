// SPDX-License-Identifier: MIT
// The write that hands an image to the clipboard, and the tests' way to
// replace it.
#include "editor/clipboard/clipboardwrite.h"

#include "toolkit/keyalpha.h"
#include "toolkit/pngencoder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <new>
#include <utility>

namespace {

// The view goes out two ways at once: as PNG with its white pixels
// transparent, for programs that understand alpha, and as the opaque
// picture in every other format Qt offers (BMP and the rest), exactly as
// the view shows it.
//
// The clipboard took the data when it hands back what it was given; one
// that could not take it (another program kept the X selection, say)
// hands back something else, or nothing.
bool WriteSystemClipboard(const QImage& image, const QImage& withAlpha)
{
    // The program's own encoder, on every thread; it raises bad_alloc.
    const QByteArray png = tk::EncodePng(withAlpha.isNull() ? tk::WithWhiteAsAlpha(image) : withAlpha);
    if (png.isEmpty())
        throw std::bad_alloc(); // WithWhiteAsAlpha found no memory for its picture
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData; // the clipboard owns it from here on
    data->setImageData(image);
    data->setData(QStringLiteral("image/png"), png);
    clipboard->setMimeData(data);
    return clipboard->mimeData() == data;
}

ClipboardWrite& TheClipboardWrite()
{
    static ClipboardWrite write;
    return write;
}

} // namespace

void SetClipboardWrite(ClipboardWrite write)
{
    TheClipboardWrite() = std::move(write);
}

bool WriteClipboard(const QImage& image, const QImage& withAlpha)
{
    const ClipboardWrite& write = TheClipboardWrite();
    return write ? write(image) : WriteSystemClipboard(image, withAlpha);
}
