// SPDX-FileCopyrightText: 2026 The Velumbra developers
// SPDX-License-Identifier: MIT
#include "editor/iconpicture.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

// The picture is laid out on a 32-unit grid.
constexpr qreal kGrid = 32;

const QColor kSpriteBlue(0x30, 0x70, 0xD0);
const QColor kSpriteRed(0xE0, 0x40, 0x30);

} // namespace

QImage DrawIconPicture(int size)
{
    size = std::max(size, 1);
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    const qreal s = size / kGrid;
    const bool smooth = size > 32;
    p.setRenderHint(QPainter::Antialiasing, smooth);
    auto at = [s](qreal v) { return std::round(v * s); };
    auto box = [&](qreal x, qreal y, qreal w, qreal h) {
        return QRectF(at(x), at(y), at(x + w) - at(x), at(y + h) - at(y));
    };

    // The mask: a black disc on white.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(box(2, 2, 16, 16));
    // The sprite drawn through it, offset.
    p.setBrush(kSpriteBlue);
    p.drawRect(box(12, 16, 18, 14));
    p.setBrush(kSpriteRed);
    p.drawEllipse(box(14, 12, 16, 16));

    // The dotted selection frame reaches the right and bottom edges. Its
    // line is a whole number of pixels wide and sits on pixel boundaries,
    // so it stays crisp at every size.
    p.setBrush(Qt::NoBrush);
    const int left = int(at(12));
    const int top = int(at(11));
    if (!smooth) {
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(QRect(left, top, size - 1 - left, size - 1 - top));
    } else {
        const qreal w = std::max<qreal>(1, std::round(s));
        QPen pen(Qt::black, w, Qt::DotLine);
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        p.drawRect(QRectF(left + w / 2, top + w / 2, size - left - w, size - top - w));
    }
    return img;
}
