// SPDX-License-Identifier: MIT
#include "app/newwindows.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

QString NewWindowArgument(const QByteArray& name, const QByteArray& folder)
{
    QByteArray path = name;
    // A folder of "/" already ends in a slash, so "a.png" becomes "/a.png", not "//a.png".
    if (!path.startsWith('/'))
        path = folder + (folder.endsWith('/') ? "" : "/") + path;
    // Slashes stay as separators; a byte such as 0xE9 becomes %E9, so only ASCII reaches
    // fromLatin1.
    return QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/"));
}

void OpenInNewWindows(const QString& program, const QList<QByteArray>& names)
{
    const QByteArray folder = QFile::encodeName(QDir::currentPath());
    for (const QByteArray& name : names) {
        // Its own process: a window of its own, and no picture's trouble
        // reaches another's.
        // The name's exact bytes, valid UTF-8 or not.
        QByteArray line =
            QProcess::startDetached(program, {NewWindowArgument(name, folder)})
                ? QCoreApplication::translate(
                      "NewWindows", "velumbra: one picture at a time; %1 is not opened here but in a new window\n")
                      .toLocal8Bit()
                : QCoreApplication::translate(
                      "NewWindows",
                      "velumbra: one picture at a time; %1 is not opened: no new window could start\n")
                      .toLocal8Bit();
        // Put in after toLocal8Bit, so the name's bytes skip the text conversion.
        std::fputs(line.replace("%1", name).constData(), stderr);
    }
}
