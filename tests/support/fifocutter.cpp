/*
 * Reads a FIFO on a separate thread and collects what arrives, with an optional pause at a given
 * byte count. The reading thread publishes its state through atomics, which the test polls, while
 * the collected bytes are guarded by a mutex. stop() ends the thread and hands the bytes over.
 */
#include "support/fifocutter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace ZorbixTest {

FifoCutter::FifoCutter(const QString &path, qint64 pauseAt, int pauseMs)
    : m_thread([this, path, pauseAt, pauseMs] { run(path, pauseAt, pauseMs); })
{
}

FifoCutter::~FifoCutter()
{
    stop();
}

void FifoCutter::run(const QString &path, qint64 pauseAt, int pauseMs)
{
    // With O_NONBLOCK the open does not wait for a writer and reads return at once, so the loop
    // keeps noticing m_stop.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_fd = fd;
    char buffer[65536];
    bool pauseDone = pauseAt < 0;
    while (!m_stop) {
        if (!pauseDone && m_size >= pauseAt) {
            pauseDone = true;
            if (pauseMs == Leaves)
                break;
            m_paused = true;
            QElapsedTimer pause;
            pause.start();
            while (!m_stop && pause.elapsed() < pauseMs)
                QThread::msleep(5);
            m_paused = false;
        }
        // Up to the pause, not a byte beyond it.
        const qint64 room = pauseDone ? qint64(sizeof buffer) : pauseAt - m_size;
        // With pauseAt 1000 and 900 bytes read, at most 100 more are taken, so the pause starts at
        // exactly 1000.
        const ssize_t n = ::read(fd, buffer, size_t(qMin<qint64>(sizeof buffer, room)));
        if (n > 0) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_data.append(buffer, int(n));
            m_size += n;
        } else {
            QThread::msleep(1);
        }
    }
    m_fd = -1;
    ::close(fd);
}

qint64 FifoCutter::unread() const
{
    int bytes = 0;
    const int fd = m_fd;
    return fd >= 0 && ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : 0;
}

bool FifoCutter::full() const
{
    const int fd = m_fd;
    const int capacity = fd >= 0 ? ::fcntl(fd, F_GETPIPE_SZ) : -1;
    return capacity > 0 && unread() >= capacity;
}

bool FifoCutter::waitForSize(qint64 count, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (m_size < count) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

QByteArray FifoCutter::stop()
{
    // Can be called again, as the destructor does: the thread is joined once and the data stays.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

} // namespace ZorbixTest
