// SPDX-License-Identifier: MIT
#include "editor/panels/panelhelp.h"

#include "editor/panels/panelset.h"
#include "toolkit/panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFrame>

namespace {

// A panel is a picture to assistive technology, not a filler.
QAccessibleInterface* PanelAccessible(const QString& /*key*/, QObject* object)
{
    if (auto* panel = dynamic_cast<tk::Panel*>(object))
        return new QAccessibleWidget(panel->Widget(), QAccessible::Graphic);
    return nullptr;
}

void Describe(QWidget* w, const QString& name, const QString& description)
{
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
    w->setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(name, description.toHtmlEscaped()));
}

} // namespace

void DescribePanels(const PanelSet& w)
{
    static const bool installed = [] {
        QAccessible::installFactory(PanelAccessible);
        return true;
    }();
    (void)installed;

    struct Row {
        QWidget* panel;
        const char* name;
        const char* description;
    };
    const Row rows[] = {
        {w.Picture1->Widget(), "Picture1",
         "The working picture: the cut-out image drawn on white. Mark, lift and drag pieces here"},
        {w.Picture2->Widget(), "Picture2",
         "The view: the whole picture, or the marked piece over the view's background"},
        {w.Picture1Copy->Widget(), "Picture1Copy", "The picture without the piece being moved, drawn on white"},
        {w.PicImage->Widget(), "PicImage",
         "The cut-out image: black where the picture is white (transparent), the picture "
         "elsewhere"},
        {w.PicMask->Widget(), "PicMask",
         "The mask: white where the picture is white (transparent), black elsewhere"},
        {w.PicScaleImage->Widget(), "PicScaleImage", "The marked piece's cut-out image"},
        {w.PicScaleMask->Widget(), "PicScaleMask", "The marked piece's mask: white where it is transparent"},
        {w.PicDatei->Widget(), "PicDatei", "The picture file as it was read"},
        {w.PicDummy->Widget(), "PicDummy", "The inverse mask: black where the picture is white, white elsewhere"},
        {w.PicIcon->Widget(), "Thumbnail", "The working picture scaled to fit 32 × 32"},
        {w.Picture3, "Thumbnail frame", "The frame around the thumbnail"},
    };
    for (const Row& r : rows)
        Describe(r.panel, QString::fromUtf8(r.name), QString::fromUtf8(r.description));
}
