// SPDX-License-Identifier: MIT
#pragma once
// Messages to the user. Tests install a sink so that no modal box blocks.

#include <QString>

#include <functional>

class QWidget;

namespace tk {

enum class MsgIcon { Warning, Critical };

void MsgBox(QWidget* parent, MsgIcon icon, const QString& title, const QString& text);

using MsgSink = std::function<void(MsgIcon, const QString& title, const QString& text)>;
void SetMsgSink(MsgSink sink);

// A question with a fixed set of answers. Closing the box (Escape, the
// window's close button) answers Cancel or No, whichever the set has.
enum class MsgButtons { SaveDiscardCancel, YesNo };
enum class MsgAnswer { Save, Discard, Cancel, Yes, No };

MsgAnswer AskBox(QWidget* parent, const QString& title, const QString& text, MsgButtons buttons);

// Answers AskBox in place of the box, so that no modal box blocks a test.
using AskSink = std::function<MsgAnswer(MsgButtons, const QString& title, const QString& text)>;
void SetAskSink(AskSink sink);

} // namespace tk
