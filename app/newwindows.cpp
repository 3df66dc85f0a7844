// SPDX-License-Identifier: MIT
#include "app/newwindows.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdio>

QString NewWindowArgument(const QByteArray& name, const QByteArray& folder)
{
    QByteArray path = name;
    if (!path.startsWith('/'))
        path = folder + (folder.endsWith('/') ? "" : "/") + path;
    return QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/"));
}

void OpenInNewWindows(const QString& program, const QList<QByteArray>& names)
{
    const QByteArray folder = QFile::encodeName(QDir::currentPath());
    for (const QByteArray& name : names) {
        // Its own process: a window of its own, and no picture's trouble
        // reaches another's.
        if (QProcess::startDetached(program, {NewWindowArgument(name, folder)})) {
            std::fprintf(stderr, "velumbra: one picture at a time; %s is not opened here but in a new window\n",
                         name.constData());
        } else {
            std::fprintf(stderr, "velumbra: one picture at a time; %s is not opened: no new window could start\n",
                         name.constData());
        }
    }
}
