// SPDX-License-Identifier: MIT
// Draws the sample picture scene.png: coloured shapes on white, with a few
// near-white pixels that must stay opaque and a few fully transparent ones.
// Usage: make_scene <output.png>

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;

void FillRect(QImage& img, int x0, int y0, int w, int h, QRgb argb)
{
    for (int y = y0; y < y0 + h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = x0; x < x0 + w; ++x)
            row[x] = argb;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_scene <output.png>\n");
        return 2;
    }

    QImage img(kWidth, kHeight, QImage::Format_ARGB32);
    img.fill(qRgba(255, 255, 255, 255));

    {
        // Hard edges: no blending with the white, so every shape pixel is
        // either its colour or the background.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);

        p.setBrush(QColor(0x4F, 0x86, 0xC6)); // blue disc
        p.drawEllipse(QRect(106, 8, 40, 40));

        p.setBrush(QColor(0x3A, 0x9D, 0x23)); // green hill
        p.drawRect(QRect(0, 86, 160, 34));

        p.setBrush(QColor(0xC0, 0x39, 0x2B)); // red house
        p.drawRect(QRect(20, 52, 44, 40));
        p.setBrush(QColor(0x7B, 0x3F, 0x00)); // brown roof
        p.drawPolygon(QPolygon({QPoint(14, 52), QPoint(42, 28), QPoint(70, 52)}));
        p.setBrush(QColor(0xF1, 0xC4, 0x0F)); // yellow door
        p.drawRect(QRect(36, 70, 12, 22));

        p.setBrush(QColor(0x00, 0x00, 0x00)); // black tree trunk
        p.drawRect(QRect(100, 66, 8, 24));
        p.setBrush(QColor(0x1E, 0x60, 0x1E)); // dark green crown
        p.drawEllipse(QRect(88, 44, 32, 28));
    }

    // A window pane of near-white: opaque, so it must not turn transparent.
    FillRect(img, 26, 58, 8, 8, qRgba(0xFE, 0xFE, 0xFE, 255));
    // Another pane, off white in blue only.
    FillRect(img, 50, 58, 8, 8, qRgba(0xFF, 0xFF, 0xFE, 255));
    // Fully transparent pixels: a hole in the hill and a strip in the sky.
    FillRect(img, 130, 96, 12, 8, qRgba(0, 0, 0, 0));
    FillRect(img, 4, 4, 24, 4, qRgba(0x12, 0x34, 0x56, 0));

    if (!img.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "make_scene: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
