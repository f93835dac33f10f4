#include "output/mimakiplotter.h"

#include "output/devicediscovery.h"

#include <QDebug>
#include <QRegularExpression>

namespace {

// The vendor id in an interface's match key ("\\?\usb#vid_0483&pid_5740#...").
int vendorIdOf(const DeviceInterfaceNode &node)
{
    static const QRegularExpression vid(QStringLiteral("vid_([0-9a-f]{4})"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = vid.match(node.matchKey);
    return match.hasMatch() ? match.captured(1).toInt(nullptr, 16) : -1;
}

// How often a wait looks at the driver while the cutter takes the data.
constexpr int kPollMs = 5;

} // namespace

QUuid MimakiPlotter::interfaceClass()
{
    return QUuid(QStringLiteral("{FE05B407-0142-458B-AB3D-F7180561E884}"));
}

QUuid MimakiPlotter2::interfaceClass()
{
    return QUuid(QStringLiteral("{FE95693E-6C2F-4E29-9C72-DFD6FE223641}"));
}

MimakiPlotter::MimakiPlotter(JobPtr job, std::unique_ptr<CUSB20DDevice> device)
    : AbstractPlotter(std::move(job))
    , m_device(device ? std::move(device) : std::make_unique<CUSB20DDevice>())
{
    // Writes that wait for the cutter must never hold the window: the node
    // is opened for transfers that stay pending instead of blocking.
    setSyncIo(false);
}

MimakiPlotter::~MimakiPlotter()
{
    quint32 err = 0;
    m_device->close(err);
}

MimakiPlotter2::MimakiPlotter2(JobPtr job, std::unique_ptr<CUSB20DDevice> device)
    : MimakiPlotter(std::move(job), std::move(device))
{
}

bool MimakiPlotter::close()
{
    quint32 err = 0;
    m_device->close(err);
    return err == 0;
}

bool MimakiPlotter::open()
{
    return openInterfaceOf(interfaceClass());
}

bool MimakiPlotter2::open()
{
    return openInterfaceOf(interfaceClass());
}

bool MimakiPlotter::openInterfaceOf(const QUuid &interfaceClass)
{
    QList<DeviceInterfaceNode> present;
    CSearchDevice().enumerateInterfaces(interfaceClass, present);
    // A printer-class node is the driver's only when its vendor is configured.
    const QList<quint16> vendors = usb20DriverVendorIds(interfaceClass);
    QString path;
    for (const DeviceInterfaceNode &node : present) {
        const int vendor = vendorIdOf(node);
        if (vendor >= 0 && vendors.contains(quint16(vendor))) {
            path = node.nodePath;
            break;
        }
    }
    if (path.isEmpty()) {
        qDebug() << "No device.";
        emit statusUpdate(tr("No device of this model is connected."), QColor(Qt::red));
        return false;
    }

    quint32 err = 0;
    const int rc = m_device->open(path, !syncIo(), err);
    if (rc == 0)
        return true;
    QString text;
    m_device->statusText(err, text);
    qDebug().noquote() << "Create Mimake Device with error :" << text;
    // The operator learns why, not only that the device cannot be opened.
    if (rc == 1) {
        qDebug() << "Device is already done Open";
        emit statusUpdate(tr("Device is already done Open!"), QColor(Qt::red));
    } else if (rc == 3) {
        qDebug() << "Memory error!";
        emit statusUpdate(QStringLiteral("Memory error!"), QColor(Qt::red));
    } else {
        emit statusUpdate(path + QStringLiteral(": ") + text, QColor(Qt::red));
    }
    return false;
}

qint64 MimakiPlotter::fail(quint32 err)
{
    QString text;
    m_device->statusText(err, text);
    emit statusUpdate(text, QColor(Qt::red));
    return 0;
}

qint64 MimakiPlotter::write(const JobPiece &piece)
{
    quint32 err = 0;
    if (!m_device->setParameterA(LimitMs, err) || !m_device->setParameterB(LimitMs, err)) {
        emit statusUpdate(tr("Error"), QColor(Qt::red));
        return 0;
    }
    // A block of the piece at a time, each as the cutter takes it.
    for (qint64 at = 0; at < piece.size();) {
        const QByteArray block = piece.read(at, JobPiece::kBlock);
        if (block.isEmpty())
            return 0;
        if (!writeBlock(block, at))
            return 0;
        at += block.size();
    }
    // The job is the cutter's once the driver has handed on its last bytes:
    // closing the node earlier would drop them.
    if (piece.endsJob()
        && waitFor([this] { return m_device->waitWrite(0); }, NoTimeLimit, kPollMs)
            != WaitResult::Ready)
        return stopAtOnce();
    return piece.size();
}

bool MimakiPlotter::writeBlock(const QByteArray &block, qint64 blockAt)
{
    quint32 err = 0;
    const char *const data = block.constData();
    const quint32 size = quint32(block.size());
    quint32 position = 0;
    while (position < size) {
        quint32 done = 0;
        if (m_device->write(data + position, size - position, done, err, false)) {
            // A write that took nothing would be retried without end.
            if (done == 0 || done > size - position) {
                fail(CDevice::ErrorTimeout);
                return false;
            }
            position += done;
            reportPieceProgress(blockAt + position);
            continue;
        }
        if (err == CDevice::ErrorIoPending) {
            // The cutter takes the rest as it makes room: wait as long as it
            // holds the line, with the window live and Abort at hand.
            const qint64 finished = finishPendingWrite(blockAt + position);
            if (finished < 0)
                return false;
            position += quint32(finished);
            continue;
        }
        if (err == CDevice::ErrorTimeout && done <= size - position) {
            // A blocking write gave up at the driver's limit: the cutter only
            // held the line that long. What it took counts; wait for more.
            position += done;
            reportPieceProgress(blockAt + position);
            if (waitFor([this] { return m_device->waitWrite(0); }, NoTimeLimit, kPollMs)
                != WaitResult::Ready) {
                stopAtOnce();
                return false;
            }
            continue;
        }
        fail(err);
        return false;
    }
    return true;
}

qint64 MimakiPlotter::finishPendingWrite(qint64 position)
{
    forever {
        if (waitFor([this] { return m_device->waitWrite(0); }, NoTimeLimit, kPollMs)
            != WaitResult::Ready) {
            stopAtOnce();
            return -1;
        }
        quint32 transferred = 0;
        quint32 err = 0;
        if (m_device->writeResult(transferred, err, false))
            return transferred;
        if (err != CDevice::ErrorIoIncomplete) {
            fail(err);
            return -1;
        }
        // Still under way: show how far the cutter got.
        reportPieceProgress(position + transferred);
    }
}

qint64 MimakiPlotter::stopAtOnce()
{
    // Abort stops the cutter as soon as possible: the transfer under way is dropped.
    quint32 err = 0;
    m_device->cancelIo(err);
    return 0;
}
