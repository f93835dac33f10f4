#include "output/mimakiplotter.h"

#include "output/devicediscovery.h"

#include <QDebug>
#include <QRegularExpression>
#include <QThread>

namespace {

// The vendor id in an interface's match key ("\\?\usb#vid_0483&pid_5740#...").
int vendorIdOf(const DeviceInterfaceNode &node)
{
    static const QRegularExpression vid(QStringLiteral("vid_([0-9a-f]{4})"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = vid.match(node.matchKey);
    return match.hasMatch() ? match.captured(1).toInt(nullptr, 16) : -1;
}

} // namespace

QUuid MimakiPlotter::interfaceClass()
{
    return QUuid(QStringLiteral("{FE05B407-0142-458B-AB3D-F7180561E884}"));
}

QUuid MimakiPlotter2::interfaceClass()
{
    return QUuid(QStringLiteral("{FE95693E-6C2F-4E29-9C72-DFD6FE223641}"));
}

MimakiPlotter::MimakiPlotter(const QByteArray &job, std::unique_ptr<CUSB20DDevice> device)
    : AbstractPlotter(job)
    , m_device(device ? std::move(device) : std::make_unique<CUSB20DDevice>())
{
}

MimakiPlotter::~MimakiPlotter()
{
    quint32 err = 0;
    m_device->close(err);
}

MimakiPlotter2::MimakiPlotter2(const QByteArray &job, std::unique_ptr<CUSB20DDevice> device)
    : MimakiPlotter(job, std::move(device))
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
        return false;
    }

    quint32 err = 0;
    const int rc = m_device->open(path, !syncIo(), err);
    if (rc == 0)
        return true;
    QString text;
    m_device->statusText(err, text);
    qDebug().noquote() << "Create Mimake Device with error :" << text;
    if (rc == 1) {
        qDebug() << "Device is already done Open";
        emit statusUpdate(tr("Device is already done Open!"), QColor(Qt::red));
    } else if (rc == 3) {
        qDebug() << "Memory error!";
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

qint64 MimakiPlotter::write(const QByteArray &piece)
{
    quint32 err = 0;
    if (!m_device->setParameterA(LimitMs, err) || !m_device->setParameterB(LimitMs, err)) {
        emit statusUpdate(tr("Error"), QColor(Qt::red));
        return 0;
    }
    const char *position = piece.constData();
    quint32 remaining = quint32(piece.size());
    while (remaining != 0) {
        quint32 done = 0;
        if (!m_device->write(position, remaining, done, err, false)) {
            if (err != CDevice::ErrorIoPending)
                return fail(err);
            // A write still pending after the wait would leave a hole in the
            // job: drop it and fail the piece.
            if (!m_device->waitWrite(PendingWaitMs)) {
                quint32 cancelErr = 0;
                m_device->cancelIo(cancelErr);
                return fail(CDevice::ErrorTimeout);
            }
            if (!m_device->writeResult(done, err, true))
                return fail(err);
        }
        // A write that took nothing would be retried without end.
        if (done == 0 || done > remaining)
            return fail(CDevice::ErrorTimeout);
        QThread::yieldCurrentThread();
        position += done;
        remaining -= done;
    }
    return piece.size();
}
