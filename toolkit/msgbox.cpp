#include "toolkit/msgbox.h"

#include <QMessageBox>

namespace tk {

namespace {
MsgSink& TheSink()
{
    static MsgSink s;
    return s;
}
} // namespace

void SetMsgSink(MsgSink sink)
{
    TheSink() = std::move(sink);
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

} // namespace tk
