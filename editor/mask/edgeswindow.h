// SPDX-License-Identifier: MIT
#pragma once
// "Velumbra - Ränder": how far from the key a pixel still counts as edge,
// and what becomes of edge pixels: left alone, made key, or made soft for
// export.

#include "maskbuild/keyrule.h"

#include <QWidget>

#include <array>

class QRadioButton;
class QSpinBox;

class EdgesWindow : public QWidget {
    Q_OBJECT
public:
    explicit EdgesWindow(QWidget& window);

    // The rule in force, without telling EdgesChanged.
    void ShowRule(const ModBitmap::KeyRule& rule);

    QSpinBox* Distance() const { return distance_; }
    QRadioButton* Choice(ModBitmap::Edges e) const { return choices_[std::size_t(e)]; }

signals:
    void EdgesChanged(ModBitmap::Edges edges, int distance);

private:
    void Tell();

    QSpinBox* distance_ = nullptr;
    std::array<QRadioButton*, 3> choices_{}; // in the order of ModBitmap::Edges
};
