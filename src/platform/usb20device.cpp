#include "platform/usb20device.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QUuid>

#include "platform/serviceconfig.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <linux/lp.h>
#include <locale.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Requests of the kernel's USB printer driver (its ioctl numbers).
constexpr unsigned long usblpDeviceId(unsigned length)
{
    return _IOC(_IOC_READ, 'P', 1, length);
}
constexpr unsigned long usblpVendorProduct = _IOC(_IOC_READ, 'P', 6, 2 * sizeof(int));
constexpr unsigned long usblpSoftReset = _IOC(_IOC_NONE, 'P', 7, 0);

int remainingOf(const QElapsedTimer &timer, int limitMs)
{
    return int(qMax<qint64>(0, limitMs - timer.elapsed()));
}

} // namespace

CDevice::CDevice() = default;

CDevice::~CDevice()
{
    quint32 err = 0;
    cancelIo(err);
    {
        QMutexLocker lock(&m_mutex);
        releaseHandle();
    }
    closeEvents();
}

int CDevice::open(const QString &path, bool overlapped, quint32 &err)
{
    err = 0;
    QMutexLocker lock(&m_mutex);
    if (m_fd >= 0)
        return 1;
    if (overlapped && !createEvents())
        return 3;
    // Non-blocking always: the limits and the pending state come from poll().
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_fd < 0) {
        err = quint32(errno);
        return 2;
    }
    m_overlappedMode = overlapped;
    return 0;
}

void CDevice::releaseHandle()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_overlappedMode = false;
    m_pending = {};
}

bool CDevice::close(quint32 &err)
{
    err = 0;
    QMutexLocker lock(&m_mutex);
    // Linux releases the descriptor even when close() reports an error.
    const bool ok = m_fd < 0 || ::close(m_fd) == 0;
    if (!ok)
        err = quint32(errno);
    m_fd = -1;
    m_overlappedMode = false;
    m_pending = {};
    return ok;
}

bool CDevice::cancelIo(quint32 &err)
{
    err = 0;
    if (m_fd < 0) {
        err = EBADF;
        return false;
    }
    m_pending = {};
    return true;
}

bool CDevice::write(const char *buffer, quint32 length, quint32 &transferred, quint32 &err,
                    bool wait)
{
    return transfer(WriteIndex, buffer, nullptr, length, transferred, err, wait);
}

bool CDevice::read(char *buffer, quint32 length, quint32 &transferred, quint32 &err, bool wait)
{
    return transfer(ReadIndex, nullptr, buffer, length, transferred, err, wait);
}

bool CDevice::ioControl(quint32, const void *, quint32, void *, quint32, quint32 &returned,
                        quint32 &err, bool)
{
    returned = 0;
    err = m_fd < 0 ? EBADF : ENOTTY; // a plain device file knows no requests
    return false;
}

bool CDevice::transfer(int index, const char *from, char *into, quint32 length,
                       quint32 &transferred, quint32 &err, bool wait)
{
    err = 0;
    transferred = 0;
    if (m_fd < 0) {
        err = EBADF;
        return false;
    }
    Pending &pending = m_pending[size_t(index)];
    pending = Pending { true, from, into, length, 0 };
    const int limit = index == WriteIndex ? m_writeLimitMs : m_readLimitMs;
    // Without overlapped mode every transfer blocks; in it only when asked to wait.
    const bool blocking = !m_overlappedMode || wait;
    const bool ok = finish(index, pending, blocking ? limit : 0, err);
    transferred = pending.transferred;
    if (ok || !m_overlappedMode || wait || err != ErrorTimeout) {
        pending = {};
        return ok;
    }
    err = ErrorIoPending;
    return false;
}

bool CDevice::finish(int index, Pending &pending, int limitMs, quint32 &err)
{
    QElapsedTimer timer;
    timer.start();
    const short readyFor = index == WriteIndex ? POLLOUT : POLLIN;
    while (pending.transferred < pending.length) {
        ssize_t n;
        if (index == WriteIndex)
            n = ::write(m_fd, pending.writeFrom + pending.transferred,
                        pending.length - pending.transferred);
        else
            n = ::read(m_fd, pending.readInto + pending.transferred,
                       pending.length - pending.transferred);
        if (n > 0) {
            pending.transferred += quint32(n);
            if (index == ReadIndex)
                return true; // a read returns what the device had
            continue;
        }
        if (n == 0 && index == ReadIndex)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            err = quint32(errno);
            return false;
        }
        const int left = remainingOf(timer, limitMs);
        pollfd ready { m_fd, readyFor, 0 };
        if (left == 0 || ::poll(&ready, 1, left) == 0) {
            err = ErrorTimeout;
            return false;
        }
    }
    return true;
}

bool CDevice::waitWrite(int milliseconds)
{
    return waitEvent(WriteIndex, milliseconds);
}

bool CDevice::waitRead(int milliseconds)
{
    return waitEvent(ReadIndex, milliseconds);
}

bool CDevice::waitIoControl(int milliseconds)
{
    return waitEvent(ControlIndex, milliseconds);
}

bool CDevice::writeResult(quint32 &transferred, quint32 &err, bool wait)
{
    return overlappedResult(WriteIndex, transferred, err, wait);
}

bool CDevice::readResult(quint32 &transferred, quint32 &err, bool wait)
{
    return overlappedResult(ReadIndex, transferred, err, wait);
}

bool CDevice::ioControlResult(quint32 &transferred, quint32 &err, bool wait)
{
    return overlappedResult(ControlIndex, transferred, err, wait);
}

bool CDevice::waitEvent(int index, int milliseconds)
{
    if (index < 0 || index > 3)
        return false;
    if (!m_events[size_t(index)])
        return true;
    // Control requests finish at once.
    if (index == ControlIndex || m_fd < 0)
        return true;
    // With a transfer pending: whether it can go on. With none: whether the
    // device has finished the last one (the printer driver keeps a write in
    // flight after the call returns, and drops it when the node is closed).
    pollfd ready { m_fd, short(index == WriteIndex ? POLLOUT : POLLIN), 0 };
    return ::poll(&ready, 1, qMax(0, milliseconds)) > 0;
}

bool CDevice::overlappedResult(int index, quint32 &transferred, quint32 &err, bool wait)
{
    err = 0;
    transferred = 0;
    if (index < 0 || index > 3)
        return false;
    Pending &pending = m_pending[size_t(index)];
    if (!pending.active || index == ControlIndex)
        return true;
    const int limit = index == WriteIndex ? m_writeLimitMs : m_readLimitMs;
    const bool ok = finish(index, pending, wait ? limit : 0, err);
    transferred = pending.transferred;
    if (!ok && !wait && err == ErrorTimeout) {
        err = ErrorIoIncomplete;
        return false;
    }
    pending = {};
    return ok;
}

bool CDevice::createEvents()
{
    // Readiness comes from poll() on the descriptor; an event is the mark that
    // a slot works in overlapped mode.
    m_events.fill(true);
    return true;
}

void CDevice::closeEvents()
{
    m_events.fill(false);
}

void CDevice::errorText(quint32 code, QString &text, int, int)
{
    text.clear();
    const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (!english)
        return;
    text = QString::fromLocal8Bit(::strerror_l(int(code), english));
    ::freelocale(english);
}

bool CUSB20DDevice::setParameterA(quint32 value, quint32 &err)
{
    quint32 returned = 0;
    return ioControl(CodeSetParameterA, &value, sizeof value, nullptr, 0, returned, err, true);
}

bool CUSB20DDevice::setParameterB(quint32 value, quint32 &err)
{
    quint32 returned = 0;
    return ioControl(CodeSetParameterB, &value, sizeof value, nullptr, 0, returned, err, true);
}

bool CUSB20DDevice::reset(quint32 &err)
{
    quint32 returned = 0;
    return ioControl(CodeReset, nullptr, 0, nullptr, 0, returned, err, true);
}

bool CUSB20DDevice::status(quint32 &out, quint32 &err)
{
    quint32 returned = 0;
    return ioControl(CodeStatus, nullptr, 0, &out, sizeof out, returned, err, true);
}

bool CUSB20DDevice::driverText(QString &text, quint32 &err)
{
    text.clear();
    char buffer[DriverTextSize + 1] = {};
    quint32 returned = 0;
    if (!ioControl(CodeDriverText, nullptr, 0, buffer, DriverTextSize, returned, err, true))
        return false;
    text = QString::fromLocal8Bit(buffer); // up to the first zero byte
    return true;
}

bool CUSB20DDevice::query(quint32 which, quint32 &out, quint32 &err)
{
    quint32 returned = 0;
    return ioControl(CodeQuery, &which, sizeof which, &out, sizeof out, returned, err, true);
}

bool CUSB20DDevice::query0(quint32 &out, quint32 &err)
{
    return query(0, out, err);
}

bool CUSB20DDevice::query1(quint32 &out, quint32 &err)
{
    return query(1, out, err);
}

void CUSB20DDevice::statusText(quint32 code, QString &text)
{
    switch (code) {
    case ErrorTimeout:
        text = QStringLiteral("Timeout.");
        return;
    case ErrorTargetBusy:
        text = QStringLiteral("Target is busy.");
        return;
    case ErrorDataClear:
        text = QStringLiteral("Data clear.");
        return;
    default:
        errorText(code, text, 9, 1);
    }
}

bool CUSB20DDevice::ioControl(quint32 code, const void *input, quint32 inputLength, void *output,
                              quint32 outputLength, quint32 &returned, quint32 &err, bool)
{
    returned = 0;
    err = 0;
    const int fd = descriptor();
    if (fd < 0) {
        err = EBADF;
        return false;
    }
    quint32 value = 0;
    if (inputLength >= sizeof value)
        std::memcpy(&value, input, sizeof value);
    const auto fail = [&err] {
        err = quint32(errno);
        return false;
    };
    switch (code) {
    case CodeSetParameterA:
    case CodeSetParameterB:
        if (inputLength < sizeof value) {
            err = EINVAL;
            return false;
        }
        (code == CodeSetParameterA ? m_writeLimitMs : m_readLimitMs)
            = int(qMin<quint32>(value, INT32_MAX));
        return true;
    case CodeReset:
        return ::ioctl(fd, usblpSoftReset, 0) == 0 || fail();
    case CodeStatus: {
        int status = 0;
        if (outputLength < sizeof value) {
            err = EINVAL;
            return false;
        }
        if (::ioctl(fd, LPGETSTATUS, &status) != 0)
            return fail();
        value = quint32(status);
        std::memcpy(output, &value, sizeof value);
        returned = sizeof value;
        return true;
    }
    case CodeDriverText: {
        // The driver answers with a two-byte big-endian length, then the id.
        char id[DriverTextSize] = {};
        if (::ioctl(fd, usblpDeviceId(DriverTextSize), id) < 0)
            return fail();
        const quint32 total = quint32((uchar(id[0]) << 8) | uchar(id[1]));
        const quint32 length = qMin<quint32>(total < 2 ? 0 : total - 2, DriverTextSize - 2);
        returned = qMin(length, outputLength);
        std::memcpy(output, id + 2, returned);
        return true;
    }
    case CodeQuery: {
        int ids[2] = {};
        if (inputLength < sizeof value || value > 1 || outputLength < sizeof value) {
            err = EINVAL;
            return false;
        }
        if (::ioctl(fd, usblpVendorProduct, ids) != 0)
            return fail();
        const quint32 id = quint32(ids[value]);
        std::memcpy(output, &id, sizeof id);
        returned = sizeof id;
        return true;
    }
    default:
        err = EINVAL;
        return false;
    }
}

QList<quint16> usb20DriverVendorIds(const QUuid &interfaceClass)
{
    const QString key = QStringLiteral("Usb20DriverVendors/")
        + interfaceClass.toString(QUuid::WithoutBraces).toLower();
    // QSettings gives a list for "a, b" and a string for a single entry.
    const QVariant raw = ServiceConfig::value(key);
    const QStringList parts = raw.type() == QVariant::StringList
        ? raw.toStringList()
        : raw.toString().split(QLatin1Char(','));
    QList<quint16> ids;
    for (const QString &part : parts) {
        bool ok = false;
        const uint id = part.trimmed().toUInt(&ok, 16);
        if (ok && id <= 0xFFFF)
            ids.append(quint16(id));
    }
    return ids;
}
