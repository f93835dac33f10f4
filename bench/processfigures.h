#pragma once

// Figures of this process for the benchmarks of the cut dialog: resident
// memory from /proc, thread and process CPU time, and what the window's
// thread spends handling events.

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>

#include <algorithm>
#include <time.h>

namespace ProcessFigures {

// Resident ("VmRSS") or peak resident ("VmHWM") memory in bytes, from
// /proc/self/status; -1 when it cannot be read.
inline qint64 statusBytes(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Sets the peak resident size to the present one.
inline void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

inline qint64 clockNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// CPU time of this thread: on a busy machine it leaves out the time the
// thread waited for a core.
inline qint64 threadCpuNs()
{
    return clockNs(CLOCK_THREAD_CPUTIME_ID);
}

// CPU time of every thread of this process.
inline qint64 processCpuNs()
{
    return clockNs(CLOCK_PROCESS_CPUTIME_ID);
}

inline double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// What the window's thread spends handling events: from each wake-up of its
// event loop to the moment it would block again, in thread CPU time (the sum
// and the longest) and in wall time (the longest, which on a shared core
// includes the time other threads held it).
class BusyWatch : public QObject
{
public:
    BusyWatch()
    {
        QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, [this] {
            if (m_watching && !m_busy) {
                m_busy = true;
                m_cpuStart = threadCpuNs();
                m_wallStart = m_clock.nsecsElapsed();
            }
        });
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { stop(); });
    }
    // Counts from now, as if the loop had just woken up.
    void start()
    {
        m_clock.start();
        m_sumCpuNs = m_longestCpuNs = m_longestWallNs = 0;
        m_watching = true;
        m_busy = true;
        m_cpuStart = threadCpuNs();
        m_wallStart = 0;
    }
    void finish()
    {
        stop();
        m_watching = false;
    }
    double sumCpuMs() const { return m_sumCpuNs / 1e6; }
    double longestCpuMs() const { return m_longestCpuNs / 1e6; }
    double longestWallMs() const { return m_longestWallNs / 1e6; }

private:
    void stop()
    {
        if (!m_busy)
            return;
        m_busy = false;
        const qint64 cpu = threadCpuNs() - m_cpuStart;
        m_sumCpuNs += cpu;
        m_longestCpuNs = std::max(m_longestCpuNs, cpu);
        m_longestWallNs = std::max(m_longestWallNs, m_clock.nsecsElapsed() - m_wallStart);
    }

    QElapsedTimer m_clock;
    bool m_watching = false;
    bool m_busy = false;
    qint64 m_cpuStart = 0;
    qint64 m_wallStart = 0;
    qint64 m_sumCpuNs = 0;
    qint64 m_longestCpuNs = 0;
    qint64 m_longestWallNs = 0;
};

} // namespace ProcessFigures
