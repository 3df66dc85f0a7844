// SPDX-License-Identifier: MIT
#pragma once
// What the loupe adds under soft edges: the panels stay 1-bit, so the
// alpha and un-mixed colour an export gives a soft pixel are said in
// words.

#include "maskbuild/keyclasses.h"
#include "maskbuild/keyrule.h"

#include <QPoint>
#include <QString>

#include <cstdint>

struct PanelSet;
namespace tk {
class Panel;
}

class SoftProbe {
public:
    // "soft edge: alpha 96 and #3A5FCD in an export" at a point of the
    // picture's panels whose pixel of PicDatei is a soft edge pixel under
    // `rule`; empty anywhere else. The classes of the picture are made
    // once for each picture and rule.
    QString Lines(const PanelSet& panels, const ModBitmap::KeyRule& rule, const tk::Panel* panel, QPoint p);

private:
    ModBitmap::KeyClasses classes_;
    ModBitmap::KeyRule rule_;
    std::int64_t picture_ = 0; // the handle the classes were made of; 0: none
};
