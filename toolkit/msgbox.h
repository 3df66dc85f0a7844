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

} // namespace tk
