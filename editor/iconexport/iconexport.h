// SPDX-License-Identifier: MIT
#pragma once
// "Exportieren ▸ Als Symbol (ICO)…": the working picture as an icon, as a
// drop would leave it, with the sides chosen in "Velumbra - Symbol". Each
// entry is the picture reduced to its side and keyed again, holding the
// mask as its AND mask and the cut-out image as its XOR image.

#include "maskbuild/keyrule.h"
#include "toolkit/commondialog.h"

#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QWidget;
struct PanelSet;
struct SelectionState;

class IconExport {
public:
    // `picturePath` gives the open picture's file, empty when there is none.
    IconExport(QWidget& window, const PanelSet& panels, const SelectionState& selection,
               std::function<QString()> picturePath);

    // Adds the item at the end of the export menu.
    void AddTo(QMenu* exportMenu);
    // The rule the entries are keyed by after their reduction; white
    // exactly until told otherwise.
    void SetKeyRule(const ModBitmap::KeyRule& rule) { rule_ = rule; }

    // The sizes dialog, then the file dialog, then the icon made and written
    // on a thread of its own under the export's progress: true once the icon
    // is written. A cancel, a failed write or the window closing meanwhile
    // changes nothing and leaves no file.
    bool Export();

private:
    bool Write(const QString& path, const std::vector<int>& sides);

    QWidget& window_;
    const PanelSet& panels_;
    const SelectionState& selection_;
    std::function<QString()> picturePath_;
    ModBitmap::KeyRule rule_;
    // Offered ticked the next time: what was chosen last.
    std::vector<int> sides_;
    tk::CommonDialog dialog_;
};
