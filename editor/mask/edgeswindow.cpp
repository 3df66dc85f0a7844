// SPDX-License-Identifier: MIT
#include "editor/mask/edgeswindow.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

using ModBitmap::Edges;

// Two-way bridge between an edge rule and a spin box with three radio buttons. User changes go
// through Tell, which reads the widgets afresh and emits the pair; a rule from outside goes
// through ShowRule, which sets the same widgets without telling anyone. The widgets hold the state
// themselves, and a button's index is the number of its Edges value.
EdgesWindow::EdgesWindow(QWidget& window) : QWidget(&window, Qt::Tool)
{
    setObjectName(QStringLiteral("edgesWindow"));
    setWindowTitle(QStringLiteral("Velumbra - ") + tr("Ränder"));
    distance_ = new QSpinBox;
    distance_->setObjectName(QStringLiteral("edgeDistance"));
    distance_->setRange(0, 255);
    distance_->setValue(ModBitmap::kDefaultEdgeDistance);
    auto* form = new QFormLayout;
    form->addRow(tr("Edge distance:"), distance_);

    auto* group = new QButtonGroup(this);
    const char* captions[] = {QT_TR_NOOP("Lassen"), QT_TR_NOOP("Zur Schlüsselfarbe"), QT_TR_NOOP("Weich")};
    const char* names[] = {"edgesKeep", "edgesToKey", "edgesSoft"};
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(tr("Edge pixels lie within the edge distance of the key, but outside the tolerance."));
    help->setWordWrap(true);
    layout->addWidget(help);
    layout->addLayout(form);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        choices_[i] = new QRadioButton(tr(captions[i]));
        choices_[i]->setObjectName(QString::fromLatin1(names[i]));
        group->addButton(choices_[i]);
        layout->addWidget(choices_[i]);
        // A switch toggles two buttons, one off and one on. Only the one going on tells, so a
        // switch is told once.
        connect(choices_[i], &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                Tell();
        });
    }
    // Runs Tell through the connection above, but still inside the constructor, before a caller
    // can have connected to EdgesChanged.
    choices_[0]->setChecked(true);
    connect(distance_, &QSpinBox::valueChanged, this, [this] { Tell(); });
}

void EdgesWindow::Tell()
{
    Edges e = Edges::Keep;
    for (std::size_t i = 0; i < choices_.size(); ++i)
        if (choices_[i]->isChecked())
            e = Edges(i);
    emit EdgesChanged(e, distance_->value());
}

void EdgesWindow::ShowRule(const ModBitmap::KeyRule& rule)
{
    const ModBitmap::KeyRule r = rule.Held();
    const QSignalBlocker quiet(distance_);
    distance_->setValue(r.edgeDistance);
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        // The button losing its check may be unblocked at that moment; its toggled(false) is
        // ignored by the handler.
        const QSignalBlocker quietChoice(choices_[i]);
        choices_[i]->setChecked(Edges(i) == r.edges);
    }
}
