#include "output/serialplotter.h"

#include "output/devicediscovery.h"
#include "output/recordlinesettings.h"
#include "platform/commport.h"
#include "platform/devicefile.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>

#include <cerrno>

namespace {

constexpr int kDefaultBaud = 38400;
// How often a write looks at the driver's queue, which has no signal of its own.
constexpr int kCheckMs = 100;

} // namespace

SerialPlotter::SerialPlotter(JobPtr job, QObject *portParent)
    : AbstractPlotter(std::move(job))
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
    if (info.isNull()) {
        emit statusUpdate(tr("No device of this model is connected."), QColor(Qt::red));
        return false;
    }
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

    m_handed = 0;
    if (serial->open(QIODevice::ReadWrite)) {
        connect(serial, &QSerialPort::errorOccurred, this, &SerialPlotter::handlePortError,
                Qt::UniqueConnection);
        setLineRate(serial->baudRate() / 10.0); // a start bit, eight bits and a stop bit
        emit opened();
        return true;
    }
    emit statusUpdate(serial->errorString(), QColor(Qt::black));
    close();
    return false;
}

qint64 SerialPlotter::write(const JobPiece &piece)
{
    const QScopedValueRollback<bool> writing(m_writing, true);
    if (!port() || !port()->isOpen()) {
        emit statusUpdate(tr("The serial port is not open."), QColor(Qt::red));
        return -1;
    }
    // The piece goes to the port a block at a time, the next as soon as the
    // port holds no more than one: the line never runs dry between blocks,
    // and neither the port's buffer nor this side holds the piece whole.
    qint64 handed = 0;
    int lineError = 0;
    while (handed < piece.size()) {
        const QByteArray block = piece.read(handed, JobPiece::kBlock);
        if (block.isEmpty())
            return 0;
        if (portFailed() || port()->write(block) != block.size())
            return failOnPortError();
        handed += block.size();
        m_handed = bytesSent() + handed;
        const bool all = handed == piece.size();
        // Abort drops what is still queued (dropUnsentAfterCancel).
        if (waitUntilSent(handed, all ? 0 : JobPiece::kBlock, all && piece.endsJob(), lineError)
            == WaitResult::Canceled)
            return 0;
        if (portFailed() || lineError)
            return failOnPortError(lineError);
    }
    return piece.size();
}

AbstractPlotter::WaitResult SerialPlotter::waitUntilSent(qint64 handed, qint64 leaveBuffered,
                                                         bool drainDriver, int &lineError)
{
    // QSerialPort only buffers: the piece is the cutter's once that buffer is
    // empty and, for the job's last bytes, the driver has sent what it holds.
    // The cutter may hold the line (XOFF, CTS, a full buffer) as long as it
    // cuts; the wait lasts as long, shows it, and ends at once on Abort.
    QSerialPort *serial = port();
    const int fd = serial->handle();
    qint64 lastUnsent = handed;
    QElapsedTimer sinceMoved;
    sinceMoved.start();
    const auto sent = [&]() -> bool {
        if (portFailed())
            return true; // ends the wait; the caller reports the error
        const QSerialPort *current = port();
        const qint64 buffered = current->bytesToWrite();
        const qint64 queued = terminalOutputQueue(fd, &lineError);
        // The line cannot be asked: the port has gone, and nothing more is counted.
        if (queued < 0)
            return true;
        const qint64 unsent = qMin(handed, buffered + queued);
        reportPieceProgress(handed - unsent);
        if (unsent < lastUnsent) {
            lastUnsent = unsent;
            sinceMoved.restart();
            setDeviceHolding(false);
        } else if (sinceMoved.elapsed() >= holdShownAfterMs()) {
            setDeviceHolding(true);
        }
        return buffered <= leaveBuffered && (!drainDriver || queued == 0);
    };
    const QMetaObject::Connection written
        = connect(serial, &QSerialPort::bytesWritten, this, &SerialPlotter::recheckWait);
    const QMetaObject::Connection failed
        = connect(serial, &QSerialPort::errorOccurred, this, &SerialPlotter::recheckWait);
    const WaitResult result = waitUntil(sent, kCheckMs);
    disconnect(written);
    disconnect(failed);
    setDeviceHolding(false);
    return result;
}

bool SerialPlotter::flush()
{
    // After Abort nothing more is handed on.
    if (isCancelRequested())
        return false;
    const QScopedValueRollback<bool> writing(m_writing, true);
    QSerialPort *serial = port();
    return serial && serial->isOpen() && serial->flush();
}

qint64 SerialPlotter::dropUnsentAfterCancel()
{
    QSerialPort *serial = port();
    if (!serial || !serial->isOpen())
        return -1;
    // Abort stops the cutter as soon as possible: neither the port's buffer
    // nor the driver's queue goes out, and neither counts.
    const qint64 buffered = serial->bytesToWrite();
    const qint64 held = dropUnsentBytes(serial->handle());
    // The port's buffer goes with the port. Clearing it would flush the
    // driver too, which on a pseudo-terminal drops part of what its far end
    // is still to read, and nobody could say how much.
    const QScopedValueRollback<bool> closing(m_writing, true);
    serial->close();
    return held < 0 ? -1 : qMax<qint64>(0, m_handed - buffered - held);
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

bool SerialPlotter::portFailed()
{
    QSerialPort *serial = port();
    if (!serial || !serial->isOpen())
        return true;
    const QSerialPort::SerialPortError error = serial->error();
    if (error == QSerialPort::NoError)
        return false;
    // A line held by the cutter can make the port's own write meet a full
    // driver: Qt reports that as an error but keeps the bytes and writes them
    // once the driver takes more. That is flow control, not a failure.
    if ((error == QSerialPort::ResourceError || error == QSerialPort::WriteError)
        && serial->errorString() == qt_error_string(EAGAIN)) {
        serial->clearError();
        return false;
    }
    return true;
}

void SerialPlotter::handlePortError()
{
    // While a piece is written, its wait looks at the error. Between jobs
    // nobody reads the port: a cutter that hangs up would leave its read
    // notifier firing for ever, so the port goes.
    if (m_writing || !portFailed())
        return;
    // Closing a hung-up port reports errors of its own: handled here, once.
    const QScopedValueRollback<bool> closing(m_writing, true);
    if (QSerialPort *serial = port(); serial && serial->isOpen())
        serial->close();
}

qint64 SerialPlotter::failOnPortError(int lineError)
{
    // Nothing more can reach the cutter. Dropping the output and closing the
    // port also stops Qt from retrying the write for ever.
    if (QSerialPort *serial = port()) {
        emit statusUpdate(serial->error() == QSerialPort::NoError && lineError
                              ? qt_error_string(lineError)
                              : serial->errorString(),
                          QColor(Qt::red));
        if (serial->isOpen()) {
            serial->clear(QSerialPort::Output);
            serial->close();
        }
    }
    return -1;
}

int SerialPlotter::holdShownAfterMs() const
{
    // On a slow line the port may take more only once the driver has sent a
    // kilobyte: that pause is the line's speed, not the cutter holding it.
    const QSerialPort *serial = port();
    const qint64 baud = serial && serial->baudRate() > 0 ? serial->baudRate() : kDefaultBaud;
    const qint64 lineMsOfKilobyte = 1024 * 10 * 1000 / baud;
    return int(qMax<qint64>(HoldShownAfterMs, 2 * lineMsOfKilobyte));
}
