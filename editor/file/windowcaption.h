// SPDX-License-Identifier: MIT
#pragma once
// The window's caption: "Velumbra - NAME" for the file the picture belongs
// to, with Qt's change mark ("[*]" and setWindowModified) while what a save
// would write differs from that file. The mark follows every change: it is
// looked at each time the event loop has handled what came in.

#include <QMetaObject>
#include <QString>

#include <functional>

class QWidget;

class WindowCaption {
public:
    WindowCaption(QWidget& window, std::function<bool()> changed);
    ~WindowCaption();
    WindowCaption(const WindowCaption&) = delete;
    WindowCaption& operator=(const WindowCaption&) = delete;

    // The picture now belongs to the file shown as `name`.
    void SetName(const QString& name);
    // Shows the mark as the picture is now.
    void Refresh();

private:
    QWidget& window_;
    std::function<bool()> changed_;
    QString name_; // empty: no file yet
    QMetaObject::Connection idle_;
};
