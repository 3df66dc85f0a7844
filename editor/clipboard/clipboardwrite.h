// SPDX-License-Identifier: MIT
#pragma once
// How "Kopieren" hands the view to the clipboard. Tests replace the write
// to make the clipboard refuse; the program never does.

#include "editor/clipboard/lazyclipboarddata.h"
#include "editor/clipboard/viewalpha.h"
#include "toolkit/picture.h"

#include <QImage>

#include <functional>

// Puts the image on the clipboard; false when the clipboard did not take
// it. May raise, as any toolkit call may.
using ClipboardWrite = std::function<bool(const QImage&)>;

// Replaces the write; an empty one restores the system clipboard's.
void SetClipboardWrite(ClipboardWrite write);

// Puts the view on the clipboard through the write in force; false when
// the clipboard did not take it. The system's clipboard gets it lazily:
// the opaque image and, as PNG, the view with the alpha `alpha` makes,
// the PNG begun at once on a thread of its own, the image made when a
// client first asks. `notice` is told when a client waits for the PNG.
bool WriteClipboard(const tk::StdPicture& view, const ViewAlphaSources& alpha,
                    LazyClipboardData::WaitNotice notice = {});
