#include "platform/commport.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct BaudCode
{
    int rate;
    speed_t code;
};

constexpr BaudCode kBaudCodes[] = {
    { 50, B50 },           { 75, B75 },           { 110, B110 },         { 134, B134 },
    { 150, B150 },         { 200, B200 },         { 300, B300 },         { 600, B600 },
    { 1200, B1200 },       { 1800, B1800 },       { 2400, B2400 },       { 4800, B4800 },
    { 9600, B9600 },       { 19200, B19200 },     { 38400, B38400 },     { 57600, B57600 },
    { 115200, B115200 },   { 230400, B230400 },   { 460800, B460800 },   { 500000, B500000 },
    { 576000, B576000 },   { 921600, B921600 },   { 1000000, B1000000 }, { 1152000, B1152000 },
    { 1500000, B1500000 }, { 2000000, B2000000 },
};

bool baudCode(int rate, speed_t *code)
{
    for (const BaudCode &entry : kBaudCodes) {
        if (entry.rate == rate) {
            *code = entry.code;
            return true;
        }
    }
    return false;
}

int baudRate(speed_t code)
{
    for (const BaudCode &entry : kBaudCodes) {
        if (entry.code == code)
            return entry.rate;
    }
    return 0;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

CommLineSettings settingsOf(const termios &tio);

QString tr(const char *text)
{
    return QCoreApplication::translate("CommPort", text);
}

} // namespace

CommPort::CommPort() = default;

CommPort::~CommPort()
{
    close();
}

bool CommPort::fail(const QString &what)
{
    m_error = what;
    return false;
}

bool CommPort::open(const QString &path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so that a port without carrier cannot hold the open.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return fail(systemError(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error == EWOULDBLOCK ? tr("The port is in use by another program.")
                                         : systemError(error));
    }
    termios probe {};
    if (::tcgetattr(fd, &probe) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(systemError(error));
    }
    m_fd = fd;
    m_error.clear();
    return true;
}

bool CommPort::configure(const CommLineSettings &settings)
{
    if (m_fd < 0)
        return fail(tr("The port is not open."));
    termios tio {};
    ::tcgetattr(m_fd, &tio);
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD | CRTSCTS;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;

    speed_t speed = B0;
    if (!baudCode(settings.baudRate, &speed))
        return fail(tr("The port cannot run at %1 baud.").arg(settings.baudRate));
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);

    tcflag_t size = CS8;
    switch (settings.dataBits) {
    case 5:
        size = CS5;
        break;
    case 6:
        size = CS6;
        break;
    case 7:
        size = CS7;
        break;
    case 8:
        size = CS8;
        break;
    default:
        return fail(tr("The port cannot use %1 data bits.").arg(settings.dataBits));
    }
    tio.c_cflag = (tio.c_cflag & ~CSIZE) | size;

    switch (settings.parity) {
    case 0:
        tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        break;
    case 1:
        tio.c_cflag = (tio.c_cflag & ~CMSPAR) | PARENB | PARODD;
        break;
    case 2:
        tio.c_cflag = (tio.c_cflag & ~(PARODD | CMSPAR)) | PARENB;
        break;
    case 3:
        tio.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    default:
        break;
    }

    switch (settings.stopBits) {
    case 1:
        tio.c_cflag &= ~CSTOPB;
        break;
    case 2:
        tio.c_cflag |= CSTOPB;
        break;
    case 3:
        return fail(tr("The port cannot use one and a half stop bits."));
    default:
        break;
    }

    if (::tcsetattr(m_fd, TCSANOW, &tio) != 0)
        return fail(systemError(errno));
    m_applied = settingsOf(tio);
    return true;
}

void CommPort::purge()
{
    if (m_fd >= 0)
        ::tcflush(m_fd, TCIOFLUSH);
}

qint64 CommPort::writeSome(const char *data, qint64 size)
{
    if (m_fd < 0) {
        fail(tr("The port is not open."));
        return -1;
    }
    qint64 written = 0;
    while (written < size) {
        const ssize_t n = ::write(m_fd, data + written, size_t(size - written));
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            fail(systemError(errno));
            return -1;
        }
        break; // the driver's buffer is full
    }
    return written;
}

CommLineSettings CommPort::lineSettings() const
{
    termios tio {};
    if (m_fd < 0 || ::tcgetattr(m_fd, &tio) != 0)
        return CommLineSettings();
    return settingsOf(tio);
}

namespace {

CommLineSettings settingsOf(const termios &tio)
{
    CommLineSettings settings;
    settings.baudRate = baudRate(::cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        settings.dataBits = 5;
        break;
    case CS6:
        settings.dataBits = 6;
        break;
    case CS7:
        settings.dataBits = 7;
        break;
    default:
        settings.dataBits = 8;
        break;
    }
    if (!(tio.c_cflag & PARENB))
        settings.parity = 0;
    else if (tio.c_cflag & CMSPAR)
        settings.parity = (tio.c_cflag & PARODD) ? 3 : 4; // 4 space, which configure() never sets
    else
        settings.parity = (tio.c_cflag & PARODD) ? 1 : 2;
    settings.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
    return settings;
}

} // namespace

void CommPort::close()
{
    if (m_fd >= 0) {
        // A pty's terminal outlives this descriptor while its other side is
        // open, and would stay exclusive for the next program.
        ::ioctl(m_fd, TIOCNXCL);
        ::close(m_fd); // also drops the lock
        m_fd = -1;
    }
}

const CtsSource *CtsSource::s_override = nullptr;

CtsSource::~CtsSource() = default;

const CtsSource &CtsSource::current()
{
    if (s_override)
        return *s_override;
    static const ModemLineCts modemLines;
    return modemLines;
}

CtsSource::Override::Override(const CtsSource &source)
    : m_previous(s_override)
{
    s_override = &source;
}

CtsSource::Override::~Override()
{
    s_override = m_previous;
}

qint64 terminalOutputQueue(int fd, int *error)
{
    int queued = 0;
    if (::ioctl(fd, TIOCOUTQ, &queued) == 0)
        return qMax(queued, 0);
    if (errno == ENOTTY)
        return 0;
    if (error)
        *error = errno;
    return -1;
}

bool ModemLineCts::ctsRaised(int portHandle) const
{
    int lines = 0;
    if (portHandle < 0 || ::ioctl(portHandle, TIOCMGET, &lines) != 0)
        return false;
    return (lines & TIOCM_CTS) != 0;
}
