#include "platform/devicefile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

DeviceFile::DeviceFile() = default;

DeviceFile::~DeviceFile()
{
    close();
}

DeviceFile::OpenResult DeviceFile::open(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking: a write must never hold the caller longer than it allows.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_lastError = errno;
        return OpenResult::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_lastError = errno;
        ::close(fd);
        return m_lastError == EWOULDBLOCK ? OpenResult::HeldElsewhere : OpenResult::Failed;
    }
    m_fd = fd;
    m_path = path;
    m_lastError = 0;
    return OpenResult::Opened;
}

qint64 DeviceFile::writeSome(const QByteArray &bytes)
{
    if (m_fd < 0) {
        m_lastError = EBADF;
        return -1;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n
            = ::write(m_fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno != EAGAIN) {
            m_lastError = errno;
            return written > 0 ? written : -1;
        } else {
            break; // full for now
        }
    }
    return written;
}

bool DeviceFile::waitWritable(int timeoutMs) const
{
    if (m_fd < 0)
        return false;
    pollfd waiting { m_fd, POLLOUT, 0 };
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // An error or hang-up also ends the wait: the next write reports it.
    return ready > 0;
}

bool DeviceFile::close()
{
    if (m_fd < 0)
        return false;
    const bool closed = ::close(m_fd) == 0; // also drops the lock
    m_fd = -1;
    m_path.clear();
    return closed;
}
