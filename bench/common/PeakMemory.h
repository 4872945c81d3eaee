#pragma once
// The peak resident memory of this process, in KiB; -1 when it cannot be read. Not ru_maxrss:
// Linux carries that over an exec from the process that forked, so a child started by a big
// parent reports the parent's peak.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench {

inline long PeakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

}  // namespace bench
