#include "output/abstractplotter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QSettings>
#include <QThread>
#include <QTimer>

namespace {
// The progress dialog needs no more than a few updates a second.
constexpr qint64 kReportEveryMs = 200;
// How often a wait looks at a device that holds the line: often enough to
// go on at once, rarely enough to cost nothing while the cutter works.
constexpr int kHeldPollMs = 50;
} // namespace

AbstractPlotter::AbstractPlotter(const QByteArray &job)
    : m_job(job)
{
    const int buffer = QSettings().value(QStringLiteral("serial/buffer"), -1).toInt();
    // A piece of 0 bytes could never be written: 0 or less means the whole job.
    m_chunkSize = buffer > 0 ? buffer : m_job.size();
}

AbstractPlotter::~AbstractPlotter() = default;

void AbstractPlotter::process()
{
    if (m_job.isEmpty()) {
        emit statusUpdate(QStringLiteral("There is nothing to plot!"), QColor(Qt::darkRed));
        emit finished(ResultDone);
        return;
    }

    m_cancelRequested = false;
    const qint64 length = m_job.size();
    m_sent = 0;
    m_reported = 0;
    m_clock.start();
    m_estimate.start(length, m_lineRate, 0);
    emit statusUpdate(QStringLiteral("Plotting file!"), QColor(Qt::black));
    emit delivered(0, length, m_estimate.msLeft(0, 0));
    m_reportedAtMs = 0;
    flush();

    const int pieceSize = m_chunkSize > 0 ? m_chunkSize : m_job.size();
    int result = ResultDone;
    const auto bailOut = [this] {
        emit statusUpdate(QStringLiteral("Bailing out of plot, canceled!"), QColor(Qt::darkRed));
        emit canceled();
    };
    while (m_sent < length) {
        if (m_cancelRequested) {
            bailOut();
            result = ResultCanceled;
            break;
        }
        const QByteArray piece = m_job.mid(int(m_sent), pieceSize);
        const qint64 written = write(piece);
        flush();
        QCoreApplication::processEvents();
        if (written < 1 && m_cancelRequested) {
            // The back-end gave up the piece because of the cancel (a wait it ended).
            bailOut();
            result = ResultCanceled;
            break;
        }
        if (written < 1) {
            qWarning() << "Failed to write data to device.";
            emit statusUpdate(QStringLiteral("Failed to write data to device."), QColor(Qt::red));
            result = ResultWriteFailed;
            break;
        }
        m_sent += written;
        emit progress(int(double(m_sent) / double(length) * 100.0));
        reportDelivered(qMin(m_sent, length));
    }
    setDeviceHolding(false);

    emit finished(result);
    // Only a job that went out whole is "Finished!": after a cancel or a failed
    // write the lines above already said what happened.
    if (result == ResultDone)
        emit statusUpdate(tr("Finished!"), QColor(Qt::green));
}

void AbstractPlotter::cancel()
{
    m_cancelRequested = true;
    // Abort ends a wait at once, not at its next look at the device.
    if (m_wait.loop)
        m_wait.loop->quit();
}

void AbstractPlotter::reportPieceProgress(qint64 bytes)
{
    const qint64 length = m_job.size();
    const qint64 done = qBound<qint64>(0, m_sent + bytes, length);
    if (done <= m_reported)
        return;
    // A new percent always shows; in between, the time left a few times a second.
    const bool newPercent = done * 100 / length != m_reported * 100 / length;
    if (newPercent || m_clock.elapsed() - m_reportedAtMs >= kReportEveryMs)
        reportDelivered(done);
}

void AbstractPlotter::reportDelivered(qint64 bytes)
{
    // Never backwards: a back-end's view of a piece may lag what was counted.
    m_reported = qMax(m_reported, bytes);
    m_reportedAtMs = m_clock.elapsed();
    emit delivered(m_reported, m_job.size(), m_estimate.msLeft(m_reported, m_reportedAtMs));
}

void AbstractPlotter::setDeviceHolding(bool holding)
{
    if (holding == m_estimate.isHolding())
        return;
    m_estimate.setHolding(holding, m_clock.isValid() ? m_clock.elapsed() : 0);
    emit waitingForDevice(holding);
    if (holding)
        emit statusUpdate(tr("Waiting for the cutter..."), QColor(Qt::black));
    else if (!m_cancelRequested) // after Abort the cancel line says what happens
        emit statusUpdate(tr("The cutter takes data again."), QColor(Qt::black));
}

AbstractPlotter::WaitResult AbstractPlotter::waitFor(const std::function<bool()> &ready,
                                                     int timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    WaitResult result = WaitResult::Ready;
    forever {
        if (ready()) {
            result = WaitResult::Ready;
            break;
        }
        if (m_cancelRequested) {
            result = WaitResult::Canceled;
            break;
        }
        if (timeoutMs != NoTimeLimit && clock.elapsed() >= timeoutMs) {
            result = WaitResult::TimedOut;
            break;
        }
        if (!held && clock.elapsed() >= HoldShownAfterMs) {
            held = true;
            setDeviceHolding(true);
        }
        const int sleepMs = held ? qMax(pollMs, kHeldPollMs) : qMax(1, pollMs);
        QCoreApplication::processEvents(QEventLoop::AllEvents, sleepMs);
        QThread::msleep(static_cast<unsigned long>(sleepMs));
    }
    if (held)
        setDeviceHolding(false);
    return result;
}

AbstractPlotter::WaitResult AbstractPlotter::waitUntil(const std::function<bool()> &done,
                                                       int checkMs)
{
    if (done())
        return WaitResult::Ready;
    if (m_cancelRequested)
        return WaitResult::Canceled;
    QEventLoop loop;
    QTimer check;
    connect(&check, &QTimer::timeout, &loop, [this] { recheckWait(); });
    check.start(checkMs);
    m_wait = Wait { &loop, &done, false };
    loop.exec();
    const bool ready = m_wait.ready;
    m_wait = Wait();
    return ready ? WaitResult::Ready : WaitResult::Canceled;
}

void AbstractPlotter::recheckWait()
{
    if (!m_wait.loop || m_wait.ready || !(*m_wait.done)())
        return;
    m_wait.ready = true;
    m_wait.loop->quit();
}
