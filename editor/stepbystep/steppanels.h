// SPDX-License-Identifier: MIT
#pragma once
// The window's panels in the order the step-by-step part numbers them, with
// the names the learner reads in the docs.

#include "editor/stepbystep/steprow.h"

#include <QString>

#include <vector>

struct PanelSet;
class QWidget;
namespace tk {
class Panel;
}

class StepPanels {
public:
    explicit StepPanels(const PanelSet& panels);

    int Count() const { return int(panels_.size()); }
    tk::Panel* At(int i) const { return panels_[std::size_t(i)]; }
    // -1 when `w` is none of them.
    int IndexOf(const QWidget* w) const;
    static QString Name(int i);

    // Every panel as it is now.
    PanelShots Take() const;
    // Every panel put back as `shots` holds it; false when memory ran out
    // on the way.
    bool PutBack(const PanelShots& shots) const;

private:
    std::vector<tk::Panel*> panels_;
};
