#include "output/cutterplotter.h"

#include "output/devicediscovery.h"
#include "output/recordlinesettings.h"

namespace {

constexpr int kSubPieceSize = 40;

} // namespace

CutterPlotter::CutterPlotter(const QByteArray &job, QObject *parent)
    : AbstractPlotter(job)
{
    Q_UNUSED(parent)
}

CutterPlotter::~CutterPlotter() = default;

bool CutterPlotter::open()
{
    const SerialPortEntry info = findSerialPortByUsbId(deviceRecord());
    if (info.isNull())
        return false;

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

    m_pieceSize = kSubPieceSize;
    m_port = std::move(port);
    return true;
}

qint64 CutterPlotter::write(const QByteArray &piece)
{
    if (!m_port || m_pieceSize <= 0)
        return 0;
    const CtsSource &cts = CtsSource::current();
    const int handle = m_port->handle();
    for (int at = 0; at < piece.size(); at += m_pieceSize) {
        switch (waitFor([&cts, handle] { return cts.ctsRaised(handle); }, m_ctsTimeoutMs, 1)) {
        case WaitResult::Ready:
            break;
        case WaitResult::Canceled:
            return 0;
        case WaitResult::TimedOut:
            emit statusUpdate(tr("The cutter did not raise CTS."), QColor(Qt::red));
            return 0;
        }
        const QByteArray subPiece = piece.mid(at, m_pieceSize);
        if (m_port->write(subPiece, m_ctsTimeoutMs) != subPiece.size()) {
            emit statusUpdate(m_port->errorString(), QColor(Qt::red));
            return 0;
        }
    }
    return piece.size();
}

bool CutterPlotter::flush()
{
    return true;
}

bool CutterPlotter::close()
{
    m_port.reset();
    return true;
}
