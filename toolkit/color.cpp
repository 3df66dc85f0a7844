// SPDX-License-Identifier: MIT
#include "toolkit/color.h"

#include <QApplication>
#include <QPalette>

namespace tk {

namespace {
// Turns system colour codes into palette colours with red in the low byte, reading the
// application's palette at each call.
Color FromQColor(const QColor& q)
{
    return Color(q.red()) | (Color(q.green()) << 8) | (Color(q.blue()) << 16);
}
} // namespace

Color ResolveColor(Color c)
{
    // Only a top byte of exactly 0x80 marks a code: 0xFF123456 simply becomes 0x123456.
    if ((c & 0xFF000000u) != 0x80000000u)
        return c & 0xFFFFFFu;
    const QPalette pal = QApplication::palette();
    switch (c) {
    case kSysWindowBackground: return FromQColor(pal.color(QPalette::Base));
    case kSysWindowText: return FromQColor(pal.color(QPalette::Text));
    case kSysButtonFace: return FromQColor(pal.color(QPalette::Button));
    case kSysButtonText: return FromQColor(pal.color(QPalette::ButtonText));
    // Unlisted codes get the window colour.
    default: return FromQColor(pal.color(QPalette::Window));
    }
}

} // namespace tk
