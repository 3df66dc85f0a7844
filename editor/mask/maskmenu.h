// SPDX-License-Identifier: MIT
#pragma once
// "Maske": the key colour, the tolerance, the border rule and the edges the
// picture is read with, their tool windows, and the rule in the status bar.
// Every change reads the open picture again (PictureFile::Rekey).

#include "editor/file/picturefile.h"
#include "editor/mask/softprobe.h"
#include "maskbuild/keyrule.h"
#include "toolkit/color.h"

#include <QColor>
#include <QObject>

#include <array>
#include <functional>
#include <optional>

class EdgesWindow;
class KeyPicker;
namespace tk {
class Panel;
}
class KeySettings;
class QAction;
class QLabel;
class QMainWindow;
class ToleranceWindow;
struct PanelSet;

class MaskMenu : public QObject {
    Q_OBJECT
public:
    MaskMenu(QMainWindow& window, const PanelSet& panels, KeySettings& keys, PictureFile& file);
    ~MaskMenu() override;

    // The menu, before "&Hilfe" when that is already there, and the status
    // bar's line.
    void createMaskMenu();

    // "Andere Farbe…" asks this for a colour; nothing when cancelled. The
    // colour dialog unless replaced.
    using ColourAsk = std::function<std::optional<QColor>(QColor initial)>;
    void SetColourAsk(ColourAsk ask) { ask_ = std::move(ask); }

    // Made on first use.
    ToleranceWindow* Tolerance();
    EdgesWindow* EdgesTool();
    KeyPicker* Picker() const { return picker_; }
    // The rule in words, on the status bar (shown while the rule is not the
    // default one).
    QLabel* StatusLine() const { return status_; }

    // For the loupe: the soft alpha at a point of the picture's panels.
    QString LoupeLines(const tk::Panel* panel, QPoint p);

    // A picture was opened: the counts change.
    void PictureOpened() { ShowCounts(); }

private:
    void Apply(const ModBitmap::KeyRule& rule, RekeyPhase phase = RekeyPhase::Done);
    void SetKey(tk::Color key) { Apply(WithKey(key)); }
    ModBitmap::KeyRule WithKey(tk::Color key) const;
    void AskColour();
    // The menu's checks, the status bar and the tool windows as the rule in
    // force says.
    void ShowRule();
    // The status bar is there while the rule is not the default.
    void ShowStatusBar(bool shown);
    void ShowCounts();

    QMainWindow& window_;
    const PanelSet& panels_;
    KeySettings& keys_;
    PictureFile& file_;
    ColourAsk ask_;
    KeyPicker* picker_ = nullptr;
    ToleranceWindow* tolerance_ = nullptr;
    EdgesWindow* edges_ = nullptr;
    QLabel* status_ = nullptr;
    std::array<QAction*, 3> keyActions_{}; // Weiß, Magenta, Schwarz
    QAction* fromBorder_ = nullptr;
    SoftProbe probe_;
};
