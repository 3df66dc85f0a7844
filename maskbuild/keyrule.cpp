// SPDX-License-Identifier: MIT
#include "maskbuild/keyrule.h"

#include <QCoreApplication>

#include <algorithm>

namespace ModBitmap {

// Brings a key rule into range and puts it into words for the user. Held returns a clamped copy
// and leaves the rule itself unchanged; IsExactKey and StatusText work from that copy, so a
// tolerance of 300 is judged and shown as 255. KeyName masks the colour itself, as its callers may
// pass an unheld key.
KeyRule KeyRule::Held() const
{
    KeyRule r = *this;
    r.key &= 0x00FFFFFFu;
    r.tolerance = std::clamp(r.tolerance, 0, 255);
    r.edgeDistance = std::clamp(r.edgeDistance, 0, 255);
    return r;
}

bool KeyRule::IsExactKey() const
{
    const KeyRule r = Held();
    // ToKey with an edge distance of 0 still passes: at tolerance 0 there is then no edge band to
    // turn into key.
    return r.tolerance == 0 && r.reach == Reach::Everywhere && (r.edges != Edges::ToKey || r.edgeDistance == 0);
}

QString KeyName(tk::Color key)
{
    switch (key & 0x00FFFFFFu) {
    case tk::kWhite: return QCoreApplication::translate("KeyRule", "Weiß");
    case kMagenta: return QCoreApplication::translate("KeyRule", "Magenta");
    case tk::kBlack: return QCoreApplication::translate("KeyRule", "Schwarz");
    default: break;
    }
    // Written as people write colours, red first.
    const tk::Color c = key & 0x00FFFFFFu;
    // Red is the low byte of the colour, so 0x0080FF becomes "#FF8000".
    return QStringLiteral("#%1%2%3")
        .arg(c & 0xFFu, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFFu, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFFu, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString StatusText(const KeyRule& rule)
{
    const KeyRule r = rule.Held();
    QString text =
        QCoreApplication::translate("KeyRule", "Schlüssel: %1 ±%2").arg(KeyName(r.key)).arg(r.tolerance);
    if (r.reach == Reach::FromBorder)
        text += QCoreApplication::translate("KeyRule", ", nur vom Rand her");
    if (r.edges == Edges::ToKey)
        text += QCoreApplication::translate("KeyRule", ", Ränder zur Schlüsselfarbe");
    else if (r.edges == Edges::Soft)
        text += QCoreApplication::translate("KeyRule", ", Ränder weich");
    return text;
}

} // namespace ModBitmap
