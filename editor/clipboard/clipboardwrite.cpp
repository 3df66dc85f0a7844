// SPDX-License-Identifier: MIT
// The write that hands an image to the clipboard, and the tests' way to
// replace it.
#include "editor/clipboard/clipboardwrite.h"

#include "editor/clipboard/lazyclipboarddata.h"

#include <QClipboard>
#include <QGuiApplication>

#include <utility>

namespace {

// The view goes out two ways: as PNG with its transparent pixels clear,
// for programs that understand alpha, and as the opaque picture in every
// other format Qt offers (BMP and the rest), exactly as the view shows it.
// Neither is made here: a 64 MP view takes seconds to encode, and a copy
// that nobody pastes need never be.
//
// The clipboard took the data when it hands back what it was given; one
// that could not take it (another program kept the X selection, say)
// hands back something else, or nothing.
bool WriteSystemClipboard(const tk::StdPicture& view, const ViewAlphaSources& alpha)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new LazyClipboardData(view, alpha); // the clipboard owns it from here on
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

bool WriteClipboard(const tk::StdPicture& view, const ViewAlphaSources& alpha)
{
    const ClipboardWrite& write = TheClipboardWrite();
    return write ? write(view.image()) : WriteSystemClipboard(view, alpha);
}
