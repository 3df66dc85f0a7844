// SPDX-License-Identifier: MIT
#include "editor/mask/tolerancewindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

// Lets the user set the key tolerance by slider or number and passes each change on through
// ToleranceChanged. Either control copies its value to the other with signals blocked, so one
// change is told once. Rules and counts come in from outside through ShowRule and ShowCounts, and
// neither sends anything back.
ToleranceWindow::ToleranceWindow(QWidget& window) : QWidget(&window, Qt::Tool)
{
    setObjectName(QStringLiteral("toleranceWindow"));
    setWindowTitle(QStringLiteral("Velumbra - ") + tr("Toleranz"));
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("toleranceSlider"));
    slider_->setRange(0, 255);
    slider_->setAccessibleName(tr("Tolerance"));
    number_ = new QSpinBox;
    number_->setObjectName(QStringLiteral("toleranceNumber"));
    number_->setRange(0, 255);
    number_->setAccessibleName(tr("Tolerance"));
    counts_ = new QLabel;
    counts_->setObjectName(QStringLiteral("toleranceCounts"));
    counts_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* row = new QHBoxLayout;
    row->addWidget(slider_, 1);
    row->addWidget(number_);
    auto* help = new QLabel(tr("The largest channel difference from the key that still counts as key."));
    help->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addLayout(row);
    layout->addWidget(counts_);

    connect(slider_, &QSlider::valueChanged, this, [this](int v) {
        // Unblocked, the number's own handler would send a second signal, and with Done even in
        // the middle of a drag.
        const QSignalBlocker quiet(number_);
        number_->setValue(v);
        emit ToleranceChanged(v, slider_->isSliderDown() ? RekeyPhase::Live : RekeyPhase::Done);
    });
    // Letting go does not change the value, so valueChanged stays silent. A drag from 10 to 24
    // ends with Live at 24, and this adds the Done at 24.
    connect(slider_, &QSlider::sliderReleased, this,
            [this] { emit ToleranceChanged(slider_->value(), RekeyPhase::Done); });
    connect(number_, &QSpinBox::valueChanged, this, [this](int v) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(v);
        emit ToleranceChanged(v, RekeyPhase::Done);
    });
    ShowCounts(nullptr);
}

void ToleranceWindow::ShowRule(const ModBitmap::KeyRule& rule)
{
    const QSignalBlocker quietSlider(slider_);
    const QSignalBlocker quietNumber(number_);
    slider_->setValue(rule.Held().tolerance);
    number_->setValue(rule.Held().tolerance);
    // ShowCounts reads this, so a new rule has to be shown before its counts for the enclosed line
    // to fit.
    fromBorder_ = rule.reach == ModBitmap::Reach::FromBorder;
}

void ToleranceWindow::ShowCounts(const ModBitmap::KeyRuleCounts* c)
{
    if (!c) {
        counts_->setText(tr("No picture is open."));
        return;
    }
    const QLocale locale;
    QString text = tr("%1 transparent, %2 kept, %3 newly transparent against tolerance 0")
                       .arg(locale.toString(qlonglong(c->transparent)), locale.toString(qlonglong(c->kept)),
                            locale.toString(qlonglong(c->newlyTransparent)));
    // Enclosed key pixels are told only for a rule that reaches in from the border; otherwise the
    // line is left out.
    if (fromBorder_)
        text +=
            QLatin1Char('\n') + tr("%1 enclosed key pixels kept").arg(locale.toString(qlonglong(c->enclosedKept)));
    counts_->setText(text);
}
