// SPDX-License-Identifier: MIT
#pragma once
// How "Kopieren" hands the view to the clipboard. Tests replace the write
// to make the clipboard refuse; the program never does.

#include <QImage>

#include <functional>

// Puts the image on the clipboard; false when the clipboard did not take
// it. May raise, as any toolkit call may.
using ClipboardWrite = std::function<bool(const QImage&)>;

// Replaces the write; an empty one restores the system clipboard's.
void SetClipboardWrite(ClipboardWrite write);

// Puts the image on the clipboard through the write in force; false when
// the clipboard did not take it. The system's clipboard also gets
// `withAlpha` as PNG (the image with its white pixels transparent when
// none is given).
bool WriteClipboard(const QImage& image, const QImage& withAlpha = QImage());
