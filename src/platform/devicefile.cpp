#include "platform/devicefile.h"

#include "platform/commport.h"

#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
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
    // Non-blocking: a write must never hold the window while the cutter does not read.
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

bool DeviceFile::close()
{
    if (m_fd < 0)
        return false;
    const bool closed = ::close(m_fd) == 0; // also drops the lock
    m_fd = -1;
    m_path.clear();
    return closed;
}

namespace {

// Holds SIGPIPE back on this thread while it lives and swallows one raised
// meanwhile, so that a write to a pipe without reader fails with EPIPE
// instead of ending the program.
class NoBrokenPipeSignal
{
public:
    NoBrokenPipeSignal()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~NoBrokenPipeSignal()
    {
        if (!m_wasPending) {
            const timespec none {};
            while (sigtimedwait(&m_pipe, nullptr, &none) == SIGPIPE) { }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    NoBrokenPipeSignal(const NoBrokenPipeSignal &) = delete;
    NoBrokenPipeSignal &operator=(const NoBrokenPipeSignal &) = delete;

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_wasPending = false;
};

} // namespace

qint64 writeAvailable(int fd, const char *data, qint64 size, int &error)
{
    error = 0;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) {
        error = errno;
        return -1;
    }
    // A blocking write would hold the caller as long as the device does not read.
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const NoBrokenPipeSignal noSignal;
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n > 0) {
            written += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = errno;
            return written > 0 ? written : -1;
        } else {
            break; // full for now
        }
    }
    return written;
}

bool descriptorWritable(int fd)
{
    pollfd waiting { fd, POLLOUT, 0 };
    int ready = 0;
    do {
        ready = ::poll(&waiting, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;
}

namespace {

// The devices of the pseudo-terminals' far ends (Unix 98 and the old kind).
bool isPseudoTerminal(const struct stat &status)
{
    const unsigned int kind = major(status.st_rdev);
    constexpr unsigned int kUnix98Slaves = 136;
    constexpr unsigned int kUnix98SlaveKinds = 8;
    constexpr unsigned int kOldSlaves = 3;
    return (kind >= kUnix98Slaves && kind < kUnix98Slaves + kUnix98SlaveKinds)
        || kind == kOldSlaves;
}

// Reads whatever the pipe holds, without waiting; the bytes read.
qint64 readPipeEmpty(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_WRONLY)
        return -1;
    if (!(flags & O_NONBLOCK) && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return -1;
    qint64 dropped = 0;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            dropped += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags);
    return dropped;
}

} // namespace

qint64 dropUnsentBytes(int fd)
{
    struct stat status
    {
    };
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return -1;
    if (S_ISFIFO(status.st_mode))
        return readPipeEmpty(fd);
    if (!S_ISCHR(status.st_mode) || !::isatty(fd))
        return -1;
    if (isPseudoTerminal(status))
        return 0;
    // Asked just before the flush: a byte the line sends in between is not counted.
    const qint64 queued = terminalOutputQueue(fd);
    if (queued < 0 || ::tcflush(fd, TCOFLUSH) != 0)
        return -1;
    return queued;
}
