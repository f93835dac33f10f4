#include "output/cutterplotter.h"

#include "output/devicediscovery.h"
#include "output/recordlinesettings.h"
#include "platform/devicefile.h"

namespace {

constexpr int kSubPieceSize = 40;

} // namespace

CutterPlotter::CutterPlotter(JobPtr job, QObject *parent)
    : AbstractPlotter(std::move(job))
{
    Q_UNUSED(parent)
}

CutterPlotter::~CutterPlotter() = default;

bool CutterPlotter::open()
{
    const SerialPortEntry info = findSerialPortByUsbId(deviceRecord());
    if (info.isNull()) {
        emit statusUpdate(tr("No device of this model is connected."), QColor(Qt::red));
        return false;
    }

    auto port = std::make_unique<CommPort>();
    if (!port->open(info.systemLocation)) {
        emit statusUpdate(port->errorString(), QColor(Qt::red));
        return false;
    }

    const QJsonObject record = deviceRecord();
    CommLineSettings settings;
    settings.baudRate = recordLineSetting(record, QStringLiteral("baudrate")).value_or(38400);
    settings.parity = recordLineSetting(record, QStringLiteral("parity")).value_or(0);
    settings.dataBits = recordLineSetting(record, QStringLiteral("databit")).value_or(8);
    settings.stopBits = recordLineSetting(record, QStringLiteral("stopbit")).value_or(1);
    if (!port->configure(settings)) {
        emit statusUpdate(port->errorString(), QColor(Qt::red));
        return false;
    }
    port->purge();
    setLineRate(settings.baudRate / 10.0); // a start bit, eight bits and a stop bit

    m_pieceSize = kSubPieceSize;
    m_port = std::move(port);
    m_handed = 0;
    return true;
}

qint64 CutterPlotter::write(const JobPiece &piece)
{
    if (!m_port || m_pieceSize <= 0)
        return 0;
    const CtsSource &cts = CtsSource::current();
    const int handle = m_port->handle();
    // Abort stops the cutter as soon as possible: what the driver holds is
    // dropped (dropUnsentAfterCancel).
    const auto stopAtOnce = [] { return 0; };
    // What of the bytes handed to the driver has left it, at every look: the
    // count stays exact while the cutter holds CTS and the driver drains. A
    // line that cannot be asked any more has gone; nothing more is counted.
    qint64 handed = 0;
    int lineError = 0;
    const auto driverQueue = [&] {
        const qint64 queued = terminalOutputQueue(handle, &lineError);
        if (queued >= 0)
            reportPieceProgress(qMax<qint64>(0, handed - queued));
        return queued;
    };
    const auto lineGone = [&] {
        emit statusUpdate(qt_error_string(lineError), QColor(Qt::red));
        m_port->purge();
        m_port.reset();
        return 0;
    };
    // Whole parts to a block, so that none straddles two.
    const qint64 blockLength = qMax<qint64>(1, JobPiece::kBlock / m_pieceSize) * m_pieceSize;
    QByteArray block;
    qint64 blockAt = 0;
    for (qint64 at = 0; at < piece.size(); at += m_pieceSize) {
        // The cutter lowers CTS while its buffer is full, for as long as it cuts.
        const auto ctsRaised = [&] { return driverQueue() < 0 || cts.ctsRaised(handle); };
        if (waitFor(ctsRaised, NoTimeLimit, 1) != WaitResult::Ready)
            return stopAtOnce();
        if (lineError)
            return lineGone();
        // Read a block at a time, handed on in the cutter's small parts.
        if (at >= blockAt + block.size()) {
            block = piece.read(at, blockLength);
            blockAt = at;
            if (block.isEmpty())
                return 0;
        }
        const QByteArray subPiece = block.mid(int(at - blockAt), m_pieceSize);
        m_handed = bytesSent() + at;
        if (!handToDriver(subPiece))
            return isCancelRequested() ? stopAtOnce() : 0;
        handed = at + subPiece.size();
        if (driverQueue() < 0)
            return lineGone();
    }
    // The job is the cutter's only once the driver has sent its last byte.
    if (piece.endsJob()
        && waitFor([&] { return driverQueue() <= 0; }, NoTimeLimit, 5) != WaitResult::Ready)
        return stopAtOnce();
    if (lineError)
        return lineGone();
    return piece.size();
}

bool CutterPlotter::handToDriver(const QByteArray &bytes)
{
    qint64 at = 0;
    bool failed = false;
    const auto allTaken = [&] {
        const qint64 n = m_port->writeSome(bytes.constData() + at, bytes.size() - at);
        failed = n < 0;
        at += qMax<qint64>(0, n);
        m_handed += qMax<qint64>(0, n);
        return failed || at == bytes.size();
    };
    if (waitFor(allTaken, NoTimeLimit, 1) != WaitResult::Ready)
        return false; // canceled
    if (failed) {
        // Nothing more can reach the cutter: drop what the driver holds and let the port go.
        emit statusUpdate(m_port->errorString(), QColor(Qt::red));
        m_port->purge();
        m_port.reset();
        return false;
    }
    return true;
}

bool CutterPlotter::flush()
{
    return true;
}

qint64 CutterPlotter::dropUnsentAfterCancel()
{
    if (!m_port)
        return -1;
    const qint64 held = dropUnsentBytes(m_port->handle());
    return held < 0 ? -1 : qMax<qint64>(0, m_handed - held);
}

bool CutterPlotter::close()
{
    m_port.reset();
    return true;
}
