// SPDX-License-Identifier: MIT
#include "procstatus.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

namespace {

// `process`: "self" or a process id, as /proc names them.
long long StatusBytesOf(const QString& process, const char* field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(process));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // The colon makes the whole field name match, not just the start of a longer one.
    const QByteArray key = QByteArray(field) + ':';
    // A blank line still holds its newline, so an empty result means the end or a read error.
    for (QByteArray line = f.readLine(); !line.isEmpty(); line = f.readLine())
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool ResetPeakOf(const QString& process)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(process));
    // Writing 5 to clear_refs resets only the peak; false when the file cannot be opened, as for a
    // process that is gone.
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

} // namespace

long long StatusBytes(const char* field)
{
    return StatusBytesOf(QStringLiteral("self"), field);
}

long long StatusBytes(pid_t pid, const char* field)
{
    return StatusBytesOf(QString::number(pid), field);
}

bool ResetPeak()
{
    return ResetPeakOf(QStringLiteral("self"));
}

bool ResetPeak(pid_t pid)
{
    return ResetPeakOf(QString::number(pid));
}

} // namespace bench
