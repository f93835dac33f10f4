#include "output/serialplotter.h"

#include "output/devicediscovery.h"
#include "output/recordlinesettings.h"

#include <limits>

namespace {

constexpr int kDefaultBaud = 38400;
// What a serial driver may hold ahead of our bytes (the tty layer's output buffer).
constexpr qint64 kDriverQueue = 4096;

} // namespace

SerialPlotter::SerialPlotter(const QByteArray &job, QObject *portParent)
    : AbstractPlotter(job)
{
    auto *port = new QSerialPort(portParent);
    m_portGuard = port;
    // The parent may delete the port first; the guard then is null.
    m_port = QSharedPointer<QSerialPort>(
        port, [guard = QPointer<QSerialPort>(port)](QSerialPort *) { delete guard.data(); });
}

SerialPlotter::~SerialPlotter()
{
    releasePort();
    emit closed();
}

bool SerialPlotter::open()
{
    QSerialPort *serial = port();
    if (!serial)
        return false;
    const SerialPortEntry info = findSerialPortByUsbId(deviceRecord());
    if (info.isNull())
        return false;
    // The path, not the bare name: ports outside /dev (and test ptys) open too.
    serial->setPortName(info.systemLocation);

    const QJsonObject record = deviceRecord();
    serial->setBaudRate(
        recordLineSetting(record, QStringLiteral("baudrate")).value_or(kDefaultBaud),
        QSerialPort::AllDirections);

    const std::optional<int> dataBits = recordLineSetting(record, QStringLiteral("databit"));
    if (!dataBits)
        serial->setDataBits(QSerialPort::Data8);
    else if (*dataBits >= 5 && *dataBits <= 8)
        serial->setDataBits(QSerialPort::DataBits(*dataBits));

    // Qt's own codes: 1 is no parity of Qt's, so it keeps the port's setting.
    const std::optional<int> parity = recordLineSetting(record, QStringLiteral("parity"));
    if (!parity)
        serial->setParity(QSerialPort::NoParity);
    else if (*parity == 0 || (*parity >= 2 && *parity <= 5))
        serial->setParity(QSerialPort::Parity(*parity));

    const std::optional<int> stopBits = recordLineSetting(record, QStringLiteral("stopbit"));
    if (stopBits == QSerialPort::OneAndHalfStop) {
        // Linux has no such setting and Qt would quietly send one stop bit.
        emit statusUpdate(tr("The port cannot use one and a half stop bits."), QColor(Qt::black));
        close();
        return false;
    }
    if (!stopBits)
        serial->setStopBits(QSerialPort::OneStop);
    else if (*stopBits == 1 || *stopBits == 2)
        serial->setStopBits(QSerialPort::StopBits(*stopBits));

    const QString flow = record.value(QStringLiteral("flowControl")).toString().toLower();
    if (flow == QLatin1String("softwarecontrol"))
        serial->setFlowControl(QSerialPort::SoftwareControl);
    else if (flow == QLatin1String("hardwarecontrol"))
        serial->setFlowControl(QSerialPort::HardwareControl);
    else if (flow == QLatin1String("unknownflowcontrol"))
        serial->setFlowControl(QSerialPort::UnknownFlowControl);
    else
        serial->setFlowControl(QSerialPort::NoFlowControl);

    if (serial->open(QIODevice::ReadWrite)) {
        emit opened();
        return true;
    }
    emit statusUpdate(serial->errorString(), QColor(Qt::black));
    close();
    return false;
}

qint64 SerialPlotter::write(const QByteArray &piece)
{
    QSerialPort *serial = port();
    if (!serial || !serial->isOpen()) {
        emit statusUpdate(tr("The serial port is not open."), QColor(Qt::red));
        return -1;
    }
    if (serial->error() != QSerialPort::NoError || serial->write(piece) != piece.size()) {
        reportPortError();
        return -1;
    }
    // QSerialPort only buffers: the piece is the cutter's once the buffer has
    // drained. The wait allows for what the driver still holds ahead of it,
    // and starts over whenever the port takes more.
    qint64 pending = serial->bytesToWrite();
    while (pending > 0) {
        const WaitResult drained = waitFor(
            [serial, pending] {
                return serial->error() != QSerialPort::NoError || serial->bytesToWrite() < pending;
            },
            drainLimitMs(pending + kDriverQueue), 1);
        if (drained == WaitResult::Canceled) {
            // Abort stops the cutter as soon as possible: what is still queued is dropped.
            serial->clear(QSerialPort::Output);
            return 0;
        }
        if (drained == WaitResult::TimedOut) {
            serial->clear(QSerialPort::Output);
            emit statusUpdate(tr("The serial port did not send the data in time."),
                              QColor(Qt::red));
            return -1;
        }
        if (serial->error() != QSerialPort::NoError) {
            reportPortError();
            return -1;
        }
        pending = serial->bytesToWrite();
    }
    return piece.size();
}

bool SerialPlotter::flush()
{
    QSerialPort *serial = port();
    return serial && serial->isOpen() && serial->flush();
}

bool SerialPlotter::close()
{
    releasePort();
    emit closed();
    return true;
}

void SerialPlotter::releasePort()
{
    if (QSerialPort *serial = port()) {
        if (serial->isOpen()) {
            serial->flush();
            serial->close();
        }
    }
    m_port.reset();
}

void SerialPlotter::reportPortError()
{
    if (QSerialPort *serial = port())
        emit statusUpdate(serial->errorString(), QColor(Qt::red));
}

int SerialPlotter::drainLimitMs(qint64 bytes) const
{
    // Twice the time the bytes need on the line (10 bits a byte), plus a second.
    const QSerialPort *serial = port();
    const qint64 baud = serial && serial->baudRate() > 0 ? serial->baudRate() : kDefaultBaud;
    const qint64 lineMs = bytes * 10 * 1000 / baud;
    return int(qMin<qint64>(2 * lineMs + 1000, std::numeric_limits<int>::max()));
}
