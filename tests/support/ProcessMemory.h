#pragma once

#include <QByteArray>
#include <QFile>

// This process's memory as the kernel counts it: what is resident now and the most that was
// resident at once since the last reset. Memory is measured here, never time.
namespace ProcessMemory {

// A line "<name>: <n> kB" of /proc/self/status, in bytes; -1 when absent.
inline qint64 statusBytes(const QByteArray& name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

inline qint64 residentBytes()
{
    return statusBytes("VmRSS");
}

inline qint64 peakResidentBytes()
{
    return statusBytes("VmHWM");
}

// Starts the peak afresh from what is resident now; false where the kernel does not allow it.
inline bool resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
           clearRefs.write("5") == 1;
}

} // namespace ProcessMemory
