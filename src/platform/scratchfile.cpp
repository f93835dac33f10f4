#include "platform/scratchfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

ScratchFile::~ScratchFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ScratchFile::fail(int error) const
{
    m_error = QString::fromLocal8Bit(std::strerror(error));
}

bool ScratchFile::create()
{
    // A temporary folder that does not exist reads as none, never as the
    // current folder.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty()) {
        fail(ENOENT);
        return false;
    }
    QByteArray path = QFile::encodeName(QDir(folder).filePath(QStringLiteral("zorbix-XXXXXX")));
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(errno);
        return false;
    }
    // Unnamed at once: nothing is left behind, and no other program finds it.
    ::unlink(path.constData());
    m_fd = fd;
    m_size = 0;
    return true;
}

bool ScratchFile::append(const char *data, qint64 size)
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(size - done), off_t(m_size + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            fail(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += n;
    }
    m_size += size;
    return true;
}

bool ScratchFile::readAt(qint64 offset, qint64 length, QByteArray &out) const
{
    if (m_fd < 0) {
        fail(EBADF);
        return false;
    }
    length = qBound<qint64>(0, length, m_size - offset);
    out.resize(int(length));
    qint64 done = 0;
    while (done < length) {
        const ssize_t n
            = ::pread(m_fd, out.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A file that ends early was cut short by someone else.
            fail(n < 0 ? errno : EIO);
            out.clear();
            return false;
        }
        done += n;
    }
    return true;
}
