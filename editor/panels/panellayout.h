// SPDX-License-Identifier: MIT
#pragma once
// Where the panels sit: as designed, or side by side in a grid sized to
// what they hold, inside an area that scrolls where panels reach past the
// window. The window starts at its designed size and may grow or shrink.
//
// Only places change: every panel keeps its size, contents and mouse
// handling whichever arrangement is chosen.

#include <QObject>
#include <QRect>
#include <QSize>

#include <vector>

class QLabel;
class QMainWindow;
class QScrollArea;
class QWidget;

class PanelLayout : public QObject {
    Q_OBJECT
public:
    enum class Arrangement { Designed, Grid };

    // Puts `client` (the panels' parent, designed size `designed`) into a
    // scrolling area that becomes the window's central widget.
    PanelLayout(QMainWindow& window, QWidget* client, QSize designed);

    // Learns the designed places of the labelled panels once they exist,
    // in the order the grid shows them.
    void Capture(const std::vector<std::pair<QWidget*, QLabel*>>& labelled);

    void SetArrangement(Arrangement a);
    Arrangement Current() const { return arrangement_; }
    // Zoomed panels no longer fit their designed places: while zoomed they
    // sit side by side whatever arrangement is chosen.
    void SetZoomed(bool zoomed);
    Arrangement Shown() const { return zoomed_ ? Arrangement::Grid : arrangement_; }
    // Lets the window shrink below its designed size, the panels then
    // scrolling; called once the window has taken its designed size.
    void AllowShrinking();

    QScrollArea* Area() const { return area_; }
    // What the scrolling area must reach, in client pixels.
    QRect Extent() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QWidget* panel;
        QLabel* label;
        QRect panelPlace; // as designed
        QRect labelPlace;
    };
    void Arrange();
    void PlaceGrid();
    void FitClient();

    QScrollArea* area_ = nullptr;
    QWidget* client_ = nullptr;
    QSize designed_;
    std::vector<Item> items_;
    Arrangement arrangement_ = Arrangement::Designed;
    bool arranging_ = false;
    bool zoomed_ = false;
};
