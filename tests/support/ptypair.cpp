#include "support/ptypair.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace ZorbixTest {

SocatPtyPair::SocatPtyPair() = default;

SocatPtyPair::~SocatPtyPair()
{
    stop();
}

bool SocatPtyPair::start(int blockSize)
{
    if (!m_dir.isValid())
        return false;
    const QString unique = QFileInfo(m_dir.path()).fileName();
    m_endA = m_dir.filePath(QStringLiteral("cutter-%1-a").arg(unique));
    m_endB = m_dir.filePath(QStringLiteral("cutter-%1-b").arg(unique));
    m_socat.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments;
    if (blockSize > 0)
        arguments << QStringLiteral("-b") << QString::number(blockSize);
    arguments << QStringLiteral("pty,raw,echo=0,link=%1").arg(m_endA)
              << QStringLiteral("pty,raw,echo=0,link=%1").arg(m_endB);
    m_socat.start(QStringLiteral("socat"), arguments);
    // Deadlines, not waits: generous for a loaded machine.
    if (!m_socat.waitForStarted(60000))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 60000) {
        if (QFileInfo::exists(m_endA) && QFileInfo::exists(m_endB))
            return true;
        QThread::msleep(10);
    }
    return false;
}

void SocatPtyPair::stop()
{
    if (m_socat.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(m_socat.processId()), SIGTERM);
    if (!m_socat.waitForFinished(3000)) {
        ::kill(pid_t(m_socat.processId()), SIGKILL);
        m_socat.waitForFinished(3000);
    }
}

qint64 SocatPtyPair::pid() const
{
    return m_socat.processId();
}

PtyFarEnd::PtyFarEnd() = default;

PtyFarEnd::~PtyFarEnd()
{
    close();
}

bool PtyFarEnd::open(const QString &path, qint64 bytesPerSecond, Hook hook)
{
    close();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0)
        return false;
    termios tio {};
    if (::tcgetattr(m_fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_fd, TCSANOW, &tio);
    }
    m_stop = false;
    m_paused = false;
    m_received.clear();
    m_lastByteMs = 0;
    m_reader = std::thread([this, bytesPerSecond, hook] { run(bytesPerSecond, hook); });
    return true;
}

void PtyFarEnd::close()
{
    m_stop = true;
    if (m_reader.joinable())
        m_reader.join();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void PtyFarEnd::run(qint64 bytesPerSecond, Hook hook)
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer rate; // runs from the first byte on
    qint64 total = 0;
    char buffer[4096];
    while (!m_stop) {
        qint64 want = qint64(sizeof buffer);
        if (bytesPerSecond > 0 && rate.isValid()) {
            const qint64 allowed = bytesPerSecond * rate.nsecsElapsed() / 1000000000 - total;
            want = qMin(want, allowed);
        } else if (bytesPerSecond > 0) {
            want = 1; // the line starts with the first byte
        }
        if (m_paused) {
            QThread::msleep(2);
        } else if (want <= 0) {
            QThread::usleep(500);
        } else {
            pollfd waiting { m_fd, POLLIN, 0 };
            if (::poll(&waiting, 1, 20) > 0 && (waiting.revents & POLLIN)) {
                const ssize_t n = ::read(m_fd, buffer, size_t(want));
                if (n > 0) {
                    if (!rate.isValid())
                        rate.start();
                    total += n;
                    m_lastByteMs = clock.elapsed();
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_received.append(buffer, int(n));
                } else {
                    QThread::msleep(5); // the other end is gone; keep what came
                }
            } else if (waiting.revents & (POLLHUP | POLLERR)) {
                QThread::msleep(5); // the other end is gone; keep what came
            }
        }
        if (hook)
            hook(*this, total);
    }
}

QByteArray PtyFarEnd::received() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received;
}

qint64 PtyFarEnd::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_received.size();
}

bool PtyFarEnd::waitForSize(qint64 count, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (size() < count) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}

qint64 PtyFarEnd::waitForQuiet(int quietMs, int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer quiet;
    quiet.start();
    qint64 last = size();
    while (quiet.elapsed() < quietMs && clock.elapsed() < timeoutMs) {
        QThread::msleep(5);
        const qint64 now = size();
        if (now != last) {
            last = now;
            quiet.restart();
        }
    }
    return last;
}

bool PtyFarEnd::write(const QByteArray &bytes)
{
    return m_fd >= 0 && ::write(m_fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

} // namespace ZorbixTest
