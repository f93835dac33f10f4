#include "output/devicepathplotter.h"

#include "output/devicediscovery.h"

#include <QDebug>

DevicePathPlotter::DevicePathPlotter(JobPtr job)
    : AbstractPlotter(std::move(job))
{
}

DevicePathPlotter::~DevicePathPlotter() = default;

bool DevicePathPlotter::openFirstPath(HeldPath held)
{
    const QStringList paths = findDeviceInterfacePaths(deviceRecord());
    qDebug().noquote() << "Device paths:" << paths.join(QStringLiteral(", "));
    if (paths.isEmpty()) {
        emit statusUpdate(tr("No device of this model is connected."), QColor(Qt::red));
        return false;
    }
    QString reason;
    for (const QString &path : paths) {
        switch (m_file.open(path)) {
        case DeviceFile::OpenResult::Opened:
            qDebug().noquote() << "Open Device in:" << path;
            return true;
        case DeviceFile::OpenResult::HeldElsewhere:
            reason = path + QStringLiteral(" is Opened!");
            if (held == HeldPath::Stop) {
                emit statusUpdate(reason, QColor(Qt::red));
                return false;
            }
            qDebug().noquote() << "open device failed:" << path;
            break;
        case DeviceFile::OpenResult::Failed:
            reason = path + QStringLiteral(": ") + qt_error_string(m_file.lastError());
            qDebug().noquote() << "open device failed:" << path;
            break;
        }
    }
    // Only when no path opened: a later one that opens makes the others moot.
    emit statusUpdate(reason, QColor(Qt::red));
    return false;
}

qint64 DevicePathPlotter::write(const JobPiece &piece)
{
    if (!m_file.isOpen())
        return 0;
    // The node takes each block as fast as it can.
    int error = 0;
    const qint64 written = writePieceToDevice(m_file.handle(), piece, error);
    if (written < 0) {
        qDebug().noquote() << "Last error:" << error;
        emit statusUpdate(m_file.path() + QStringLiteral(": ") + qt_error_string(error),
                          QColor(Qt::red));
        return 0;
    }
    if (written < piece.size())
        return 0;
    // A printer-class node still sends the last bytes after the call, and
    // drops them when it is closed: the job is the cutter's once it is done.
    if (piece.endsJob() && waitWritable(m_file.handle()) != WaitResult::Ready)
        return 0;
    return piece.size();
}

bool DevicePathPlotter::flush()
{
    return true;
}

qint64 DevicePathPlotter::dropUnsentAfterCancel()
{
    if (!m_file.isOpen())
        return -1;
    // Every byte the node took has been counted as it took it.
    const qint64 held = dropUnsentBytes(m_file.handle());
    return held < 0 ? -1 : qMax<qint64>(0, bytesTaken() - held);
}

bool DevicePathPlotter::close()
{
    return m_file.close();
}
