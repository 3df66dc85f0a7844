// The write that hands an image to the clipboard, and the tests' way to
// replace it.
#include "editor/clipboardwrite.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <utility>

namespace {

// The clipboard took the data when it hands back what it was given; one
// that could not take it (another program kept the X selection, say)
// hands back something else, or nothing.
bool WriteSystemClipboard(const QImage& image)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new QMimeData; // the clipboard owns it from here on
    data->setImageData(image);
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

bool WriteClipboard(const QImage& image)
{
    const ClipboardWrite& write = TheClipboardWrite();
    return write ? write(image) : WriteSystemClipboard(image);
}
