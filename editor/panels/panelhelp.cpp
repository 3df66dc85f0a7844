// SPDX-License-Identifier: MIT
#include "editor/panels/panelhelp.h"

#include "editor/panels/panelset.h"
#include "toolkit/panel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QFrame>

namespace {

// A panel is a picture to assistive technology, not a filler.
QAccessibleInterface* PanelAccessible(const QString& /*key*/, QObject* object)
{
    // Qt offers the factory objects of other kinds too; nullptr leaves those to the remaining
    // factories.
    if (auto* panel = dynamic_cast<tk::Panel*>(object))
        return new QAccessibleWidget(panel->Widget(), QAccessible::Graphic);
    return nullptr;
}

void Describe(QWidget* w, const QString& name, const QString& description)
{
    w->setAccessibleName(name);
    w->setAccessibleDescription(description);
    // The tip is rich text, so the description is escaped to keep a < or & as written. Filling
    // both places in one arg call keeps a %2 inside the name from being replaced.
    w->setToolTip(QStringLiteral("<b>%1</b><br>%2").arg(name, description.toHtmlEscaped()));
}

} // namespace

// Needs the panels of `w` to exist already, as CreatePanels leaves them, because the table below
// asks each for its widget at once.
void DescribePanels(const PanelSet& w)
{
    // A static's initialiser runs once, so describing the panels again does not install the
    // factory a second time.
    static const bool installed = [] {
        QAccessible::installFactory(PanelAccessible);
        return true;
    }();
    (void)installed;

    struct Row {
        QWidget* panel;
        const char* name;        // a panel's own name stays as it is
        const char* description; // to be translated
    };
    // The table keeps source texts only. QT_TRANSLATE_NOOP marks them for the translation tools
    // and changes nothing at run time.
    const Row rows[] = {
        {w.Picture1->Widget(), "Picture1",
         QT_TRANSLATE_NOOP(
             "PanelHelp",
             "The working picture: the cut-out image drawn on white. Mark, lift and drag pieces here")},
        {w.Picture2->Widget(), "Picture2",
         QT_TRANSLATE_NOOP("PanelHelp",
                           "The view: the whole picture, or the marked piece over the view's background")},
        {w.Picture1Copy->Widget(), "Picture1Copy",
         QT_TRANSLATE_NOOP("PanelHelp", "The picture without the piece being moved, drawn on white")},
        {w.PicImage->Widget(), "PicImage",
         QT_TRANSLATE_NOOP("PanelHelp",
                           "The cut-out image: black where the picture is white (transparent), the picture "
                           "elsewhere")},
        {w.PicMask->Widget(), "PicMask",
         QT_TRANSLATE_NOOP("PanelHelp",
                           "The mask: white where the picture is white (transparent), black elsewhere")},
        {w.PicScaleImage->Widget(), "PicScaleImage",
         QT_TRANSLATE_NOOP("PanelHelp", "The marked piece's cut-out image")},
        {w.PicScaleMask->Widget(), "PicScaleMask",
         QT_TRANSLATE_NOOP("PanelHelp", "The marked piece's mask: white where it is transparent")},
        {w.PicDatei->Widget(), "PicDatei", QT_TRANSLATE_NOOP("PanelHelp", "The picture file as it was read")},
        {w.PicDummy->Widget(), "PicDummy",
         QT_TRANSLATE_NOOP("PanelHelp", "The inverse mask: black where the picture is white, white elsewhere")},
        {w.PicIcon->Widget(), "Thumbnail",
         QT_TRANSLATE_NOOP("PanelHelp", "The working picture scaled to fit 32 × 32")},
        {w.Picture3, QT_TRANSLATE_NOOP("PanelHelp", "Thumbnail frame"),
         QT_TRANSLATE_NOOP("PanelHelp", "The frame around the thumbnail")},
    };
    // Translation happens here, with the translators installed at the time of the call, so a later
    // call picks up another language. A text without a translation comes back as it is, which is
    // how an unmarked name such as PicMask stays the same.
    for (const Row& r : rows)
        Describe(r.panel, QCoreApplication::translate("PanelHelp", r.name),
                 QCoreApplication::translate("PanelHelp", r.description));
}
