// SPDX-License-Identifier: MIT
#pragma once
// Finding the near-white pixels of a panel one after another, in reading
// order, so the loupe can step from one to the next.

#include <QPoint>

#include <optional>

namespace tk {
class Panel;
}

enum class SearchDirection { Forward, Backward };

// The first near-white pixel after `from` (before it, backward), wrapping
// round the panel's end; `from` itself comes last. Nothing when the panel
// holds none.
std::optional<QPoint> FindNearWhite(const tk::Panel& panel, QPoint from, SearchDirection direction);
