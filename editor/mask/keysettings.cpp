// SPDX-License-Identifier: MIT
#include "editor/mask/keysettings.h"

#include <QSettings>

using ModBitmap::Edges;
using ModBitmap::KeyRule;
using ModBitmap::Reach;

namespace {

// Holds the key rule in memory and mirrors it in QSettings. The constructor loads it through Read;
// SetRule brings a new rule into range and, only when it differs from the one held, stores it,
// saves it through Write and emits Changed. Read puts a default in place of a value that is
// missing or does not parse.
const QString kKey = QStringLiteral("mask/key");
const QString kTolerance = QStringLiteral("mask/tolerance");
const QString kFromBorder = QStringLiteral("mask/fromBorder");
const QString kEdges = QStringLiteral("mask/edges");
const QString kEdgeDistance = QStringLiteral("mask/edgeDistance");

// Written by name, so that a settings file stays readable and a value
// from a later version falls back to the default.
const char* EdgesName(Edges e)
{
    switch (e) {
    case Edges::Keep: return "keep";
    case Edges::ToKey: return "key";
    case Edges::Soft: return "soft";
    }
    return "keep";
}

Edges EdgesFrom(const QString& name)
{
    // The words must match EdgesName exactly, case included; a missing value arrives as an empty
    // string and gives Keep.
    if (name == QLatin1String("key"))
        return Edges::ToKey;
    if (name == QLatin1String("soft"))
        return Edges::Soft;
    return Edges::Keep;
}

int IntOr(const QSettings& s, const QString& key, int fallback)
{
    bool ok = false;
    const int v = s.value(key, fallback).toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

KeySettings::KeySettings() : rule_(Read(QSettings()))
{
}

void KeySettings::SetRule(const KeyRule& rule)
{
    const KeyRule held = rule.Held();
    // Compared after Held, so an out-of-range value that comes down to the one in force is no
    // change.
    if (held == rule_)
        return;
    // Set before Changed goes out, so that a receiver asking Rule() gets the new rule.
    rule_ = held;
    QSettings settings;
    Write(settings, rule_);
    emit Changed();
}

KeyRule KeySettings::Read(const QSettings& s)
{
    const KeyRule defaults;
    KeyRule r;
    bool ok = false;
    const QString key = s.value(kKey).toString();
    const uint rgb = key.startsWith(QLatin1Char('#')) ? key.mid(1).toUInt(&ok, 16) : 0;
    // Seven characters are the # and six digits, so "#FFF" parses but is refused and the default
    // key stays. Red and blue then change places: "#FF8000" becomes 0x0080FF.
    if (ok && key.size() == 7)
        r.key = tk::Color(((rgb >> 16) & 0xFFu) | (rgb & 0xFF00u) | ((rgb & 0xFFu) << 16));
    r.tolerance = IntOr(s, kTolerance, defaults.tolerance);
    r.reach = s.value(kFromBorder, false).toBool() ? Reach::FromBorder : Reach::Everywhere;
    r.edges = EdgesFrom(s.value(kEdges).toString());
    r.edgeDistance = IntOr(s, kEdgeDistance, defaults.edgeDistance);
    // IntOr checks only that a number is there; its range is seen to here.
    return r.Held();
}

void KeySettings::Write(QSettings& s, const KeyRule& rule)
{
    // Held here too, since Write can be called without SetRule. A pure blue key, 0xFF0000, swaps
    // to 0x0000FF, and the zero fill keeps it at six digits: "#0000ff".
    const KeyRule r = rule.Held();
    // "#RRGGBB", red first, as people write colours.
    s.setValue(kKey,
               QStringLiteral("#%1").arg(((r.key & 0xFFu) << 16) | (r.key & 0xFF00u) | ((r.key >> 16) & 0xFFu), 6,
                                         16, QLatin1Char('0')));
    s.setValue(kTolerance, r.tolerance);
    s.setValue(kFromBorder, r.reach == Reach::FromBorder);
    s.setValue(kEdges, QString::fromLatin1(EdgesName(r.edges)));
    s.setValue(kEdgeDistance, r.edgeDistance);
}
