#pragma once

#include <QFile>
#include <QList>
#include <QtGlobal>

#include <sys/resource.h>
#include <unistd.h>

namespace ZorbixTest {

// CPU time this process has used so far (all threads, user and system), in
// milliseconds. Compare two readings to see whether something spins; wall
// time says nothing on a loaded machine, CPU time does.
inline qint64 processCpuMs()
{
    rusage usage {};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    const auto ms = [](const timeval &t) { return qint64(t.tv_sec) * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The same for another process of this user (user and system), from /proc; 0
// when it cannot be read.
inline qint64 processCpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // Fields 14 and 15, counted after the command's closing parenthesis.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (fields.size() < 13 || ticks <= 0)
        return 0;
    return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * 1000 / ticks;
}

} // namespace ZorbixTest
