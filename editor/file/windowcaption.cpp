// SPDX-License-Identifier: MIT
#include "editor/file/windowcaption.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWidget>

WindowCaption::WindowCaption(QWidget& window, std::function<bool()> changed)
    : window_(window), changed_(std::move(changed))
{
    // Before the loop waits for more, everything that came in is done: a
    // drag, a key, a menu command, a paste. One look then covers them all.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(window.thread()))
        idle_ = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, &window, [this] { Refresh(); });
}

WindowCaption::~WindowCaption()
{
    QObject::disconnect(idle_);
}

void WindowCaption::SetName(const QString& name)
{
    name_ = name;
    Refresh();
}

void WindowCaption::Refresh()
{
    const bool changed = changed_();
    QString title = QStringLiteral("Velumbra");
    if (!name_.isEmpty()) {
        // A name's own "[*]" must not be taken for the mark.
        QString shown = name_;
        shown.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
        title += QStringLiteral(" - ") + shown;
    }
    // An unchanged picture's caption carries no placeholder, so that it
    // reads the same to everyone who asks the window for its title.
    if (changed)
        title += QStringLiteral("[*]");
    if (window_.windowTitle() != title)
        window_.setWindowTitle(title);
    if (window_.isWindowModified() != changed)
        window_.setWindowModified(changed);
    // A screen reader reads the name without the mark, and hears of the
    // changes in words.
    QString name = title;
    if (changed)
        name.chop(3);
    name.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
    if (window_.accessibleName() != name)
        window_.setAccessibleName(name);
    const QString description =
        changed ? QCoreApplication::translate("WindowCaption", "The picture has changes that are not saved.")
                : QString();
    if (window_.accessibleDescription() != description)
        window_.setAccessibleDescription(description);
}
