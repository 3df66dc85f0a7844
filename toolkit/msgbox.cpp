// SPDX-License-Identifier: MIT
#include "toolkit/msgbox.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>

namespace tk {

namespace {
// Shows messages and questions in modal Qt boxes unless a sink is installed, which then takes the
// call and, for a question, supplies the answer. The two sinks are separate and start empty, so
// setting one leaves the other kind of call showing real boxes.
MsgSink& TheSink()
{
    static MsgSink s;
    return s;
}

AskSink& TheAskSink()
{
    static AskSink s;
    return s;
}
} // namespace

void SetMsgSink(MsgSink sink)
{
    // An empty function brings the boxes back, since MsgBox tests the sink before calling it.
    TheSink() = std::move(sink);
}

void SetAskSink(AskSink sink)
{
    TheAskSink() = std::move(sink);
}

void MsgBox(QWidget* parent, MsgIcon icon, const QString& title, const QString& text)
{
    if (TheSink()) {
        TheSink()(icon, title, text);
        return;
    }
    if (icon == MsgIcon::Critical)
        QMessageBox::critical(parent, title, text);
    else
        QMessageBox::warning(parent, title, text);
}

MsgAnswer AskBox(QWidget* parent, const QString& title, const QString& text, MsgButtons buttons)
{
    if (TheAskSink())
        return TheAskSink()(buttons, title, text);
    if (buttons == MsgButtons::YesNo) {
        // Replacing a file cannot be undone: No is the default.
        const auto b =
            QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        // Any result but Yes counts as No, including a closed box.
        return b == QMessageBox::Yes ? MsgAnswer::Yes : MsgAnswer::No;
    }
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Only the label changes; the button stays the standard Save button, so the switch below still
    // recognises it.
    box.button(QMessageBox::Save)->setText(QCoreApplication::translate("tk::AskBox", "Speichern"));
    box.button(QMessageBox::Discard)->setText(QCoreApplication::translate("tk::AskBox", "Verwerfen"));
    box.button(QMessageBox::Cancel)->setText(QCoreApplication::translate("tk::AskBox", "Abbrechen"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    // Escape and closing report the Cancel button, and whatever is neither Save nor Discard ends
    // as Cancel.
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Save: return MsgAnswer::Save;
    case QMessageBox::Discard: return MsgAnswer::Discard;
    default: return MsgAnswer::Cancel;
    }
}

} // namespace tk
