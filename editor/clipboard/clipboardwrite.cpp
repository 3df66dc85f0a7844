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
// Neither is made here: a 64 MP view takes the better part of a second to
// encode, which is done on a thread of its own while the window goes on.
//
// The clipboard took the data when it hands back what it was given; one
// that could not take it (another program kept the X selection, say)
// hands back something else, or nothing.
bool WriteSystemClipboard(const tk::StdPicture& view, const ViewAlphaSources& alpha,
                          LazyClipboardData::WaitNotice notice)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    auto* data = new LazyClipboardData(view, alpha, std::move(notice)); // the clipboard owns it from here on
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

bool WriteClipboard(const tk::StdPicture& view, const ViewAlphaSources& alpha,
                    LazyClipboardData::WaitNotice notice)
{
    const ClipboardWrite& write = TheClipboardWrite();
    return write ? write(view.image()) : WriteSystemClipboard(view, alpha, std::move(notice));
}
