#include "output/devicepathplotter.h"

#include "output/devicediscovery.h"

#include <QDebug>
#include <QElapsedTimer>

#include <cerrno>

DevicePathPlotter::DevicePathPlotter(const QByteArray &job)
    : AbstractPlotter(job)
{
}

DevicePathPlotter::~DevicePathPlotter() = default;

bool DevicePathPlotter::openFirstPath(HeldPath held)
{
    const QStringList paths = findDeviceInterfacePaths(deviceRecord());
    qDebug().noquote() << "Device paths:" << paths.join(QStringLiteral(", "));
    for (const QString &path : paths) {
        switch (m_file.open(path)) {
        case DeviceFile::OpenResult::Opened:
            qDebug().noquote() << "Open Device in:" << path;
            return true;
        case DeviceFile::OpenResult::HeldElsewhere:
            if (held == HeldPath::Stop) {
                emit statusUpdate(path + QStringLiteral(" is Opened!"), QColor(Qt::red));
                return false;
            }
            qDebug().noquote() << "open device failed:" << path;
            break;
        case DeviceFile::OpenResult::Failed:
            qDebug().noquote() << "open device failed:" << path;
            break;
        }
    }
    return false;
}

qint64 DevicePathPlotter::write(const QByteArray &piece)
{
    QElapsedTimer clock;
    clock.start();
    forever {
        const qint64 written = m_file.writeSome(piece);
        if (written > 0)
            return written;
        if (written < 0) {
            qDebug().noquote() << "Last error:" << m_file.lastError();
            return 0;
        }
        // The device is busy: wait for it, keeping the window alive, but never without end.
        const qint64 left = m_writeTimeoutMs - clock.elapsed();
        const WaitResult ready = left > 0
            ? waitFor([this] { return m_file.waitWritable(0); }, int(left), 5)
            : WaitResult::TimedOut;
        if (ready == WaitResult::Canceled)
            return 0;
        if (ready == WaitResult::TimedOut) {
            qDebug().noquote() << "Last error:" << ETIMEDOUT;
            emit statusUpdate(
                tr("The device did not take the data within %1 s.").arg(m_writeTimeoutMs / 1000.0),
                QColor(Qt::red));
            return 0;
        }
    }
}

bool DevicePathPlotter::flush()
{
    return true;
}

bool DevicePathPlotter::close()
{
    return m_file.close();
}
