// SPDX-License-Identifier: MIT
#pragma once
// The last command replayed with one thing changed, on copies of the
// pictures: nothing of the panels changes. The replay runs the recorded
// rows with plain per-pixel loops of its own.

#include "editor/stepbystep/steprow.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

enum class WhatIf { None, XorBeforeAnd, MaskInverted, XorWithPicture, OrInsteadOfAnd, Key254 };

struct WhatIfResult {
    int panel = -1;  // the panel compared
    QImage replayed; // what it would hold
    QImage real;     // what it holds
    std::int64_t differing = 0;
    QString explanation; // one line
};

// The switch's caption.
QString WhatIfCaption(WhatIf w);
// Replays `rows` from `base` with `change`; the panel compared is Picture1
// when the command wrote it, else the last row's destination.
WhatIfResult ReplayWhatIf(const PanelShots& base, const std::vector<StepRow>& rows, WhatIf change);

// The whole picture as one image of its own (RGB32).
QImage Flatten(const tk::StdPicture& picture);
