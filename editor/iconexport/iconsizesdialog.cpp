// SPDX-License-Identifier: MIT
#include "editor/iconexport/iconsizesdialog.h"

#include "maskbuild/iconimages.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Asks which sides an icon should hold, through a function installed beforehand or else through a
// modal dialog that lives for one call. SetResponder replaces the single process-wide function
// kept here, and Ask consults it first, making no widget while it is set. Otherwise Ask ticks the
// boxes from its argument and reads them back once OK has closed the dialog.
IconSizesDialog::Responder& TheResponder()
{
    static IconSizesDialog::Responder r;
    return r;
}

} // namespace

void IconSizesDialog::SetResponder(Responder r)
{
    TheResponder() = std::move(r);
}

std::optional<std::vector<int>> IconSizesDialog::Ask(QWidget* parent, const std::vector<int>& checked)
{
    // An empty function tests false, so installing a default Responder brings the dialog back.
    if (TheResponder())
        return TheResponder()(checked);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("dlgIconSizes"));
    dialog.setWindowTitle(QCoreApplication::translate("IconSizesDialog", "Velumbra - Symbol"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(
        new QLabel(QCoreApplication::translate("IconSizesDialog", "Sizes the icon holds:"), &dialog));
    // Filled in the order of kIconSides, which is therefore the order of the result, whatever
    // order `checked` has.
    std::vector<std::pair<int, QCheckBox*>> boxes;
    for (int side : ModBitmap::kIconSides) {
        auto* box =
            new QCheckBox(QCoreApplication::translate("IconSizesDialog", "%1 \u00D7 %1").arg(side), &dialog);
        box->setChecked(std::find(checked.begin(), checked.end(), side) != checked.end());
        layout->addWidget(box);
        boxes.emplace_back(side, box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto update = [&boxes, ok] {
        ok->setEnabled(
            std::any_of(boxes.begin(), boxes.end(), [](const auto& b) { return b.second->isChecked(); }));
    };
    for (const auto& b : boxes)
        QObject::connect(b.second, &QCheckBox::toggled, &dialog, update);
    // The boxes were ticked before the connections existed, so OK gets its first state here; with
    // no box ticked it starts disabled.
    update();
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    std::vector<int> sides;
    for (const auto& b : boxes)
        if (b.second->isChecked())
            sides.push_back(b.first);
    return sides;
}
