#include "output/abstractplotter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>

#include "platform/devicefile.h"

namespace {
// The progress dialog needs no more than a few updates a second.
constexpr qint64 kReportEveryMs = 200;
// How often a wait looks at a device that holds the line: often enough to
// go on at once, rarely enough to cost nothing while the cutter works.
constexpr int kHeldPollMs = 50;
} // namespace

AbstractPlotter::AbstractPlotter(JobPtr job)
    : m_job(job ? std::move(job) : JobSource::ofBytes(QByteArray()))
{
    const int buffer = QSettings().value(QStringLiteral("serial/buffer"), -1).toInt();
    // A piece of 0 bytes could never be written: 0 or less means the whole job.
    m_chunkSize = buffer > 0 ? buffer : m_job->size();
    // Why a write failed is told next to the failure line, not replaced by it.
    connect(this, &AbstractPlotter::statusUpdate, this, [this](const QString &text, QColor colour) {
        if (colour == QColor(Qt::red))
            m_lastError = text;
    });
}

AbstractPlotter::~AbstractPlotter() = default;

void AbstractPlotter::process()
{
    if (m_job->isEmpty()) {
        emit statusUpdate(QStringLiteral("There is nothing to plot!"), QColor(Qt::darkRed));
        emit finished(ResultDone);
        return;
    }

    m_cancelRequested = false;
    m_lastError.clear();
    const qint64 length = m_job->size();
    m_sent = 0;
    m_reported = 0;
    m_shown = 0;
    m_holdShown = false;
    m_clock.start();
    m_estimate.start(length, m_lineRate, 0);
    emit statusUpdate(QStringLiteral("Plotting file!"), QColor(Qt::black));
    emit delivered(0, length, m_estimate.msLeft(0, 0));
    m_shownAtMs = 0;
    flush();

    const qint64 pieceSize = m_chunkSize > 0 ? m_chunkSize : length;
    int result = ResultDone;
    const auto bailOut = [this] {
        settleAfterCancel();
        emit statusUpdate(QStringLiteral("Bailing out of plot, canceled!"), QColor(Qt::darkRed));
        emit canceled();
    };
    while (m_sent < length) {
        if (m_cancelRequested) {
            bailOut();
            result = ResultCanceled;
            break;
        }
        const JobPiece piece(*m_job, m_sent, qMin(pieceSize, length - m_sent));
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
            if (piece.readFailed()) {
                // The rest of the piece cannot follow: what the transport
                // still holds of it must not reach the cutter as half a cut,
                // so it is dropped as after Abort.
                settleAfterCancel();
            }
            // A job that could not be read back is why, whatever the transport said.
            if (!m_job->failure().isEmpty())
                m_lastError = m_job->failure();
            qWarning() << "Failed to write data to device.";
            const QString failed = QStringLiteral("Failed to write data to device.");
            emit statusUpdate(m_lastError.isEmpty() ? failed
                                                    : failed + QLatin1Char(' ') + m_lastError,
                              QColor(Qt::red));
            result = ResultWriteFailed;
            break;
        }
        m_sent += written;
        emit progress(int(double(m_sent) / double(length) * 100.0));
        reportDelivered(qMin(m_sent, length));
    }
    setDeviceHolding(false);
    m_holdShown = false;
    // The last count the device gave, shown even when it came between two
    // reports (or below the one shown, once Abort dropped what was held).
    if (m_shown != m_reported)
        showDelivered();

    emit finished(result);
    // Only a job that went out whole is "Finished!": after a cancel or a failed
    // write the lines above already said what happened.
    if (result == ResultDone)
        emit statusUpdate(tr("Finished!"), QColor(Qt::green));
}

qint64 AbstractPlotter::dropUnsentAfterCancel()
{
    return -1;
}

void AbstractPlotter::settleAfterCancel()
{
    const qint64 left = dropUnsentAfterCancel();
    if (left < 0)
        return;
    // Exact, whatever was counted on the way: the pieces handed on whole
    // included what the transport has now dropped.
    m_reported = qBound<qint64>(0, left, m_job->size());
    m_sent = qMin(m_sent, m_reported);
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
    const qint64 length = m_job->size();
    const qint64 done = qBound<qint64>(0, m_sent + bytes, length);
    if (done <= m_reported)
        return;
    // Counted at once, whatever is shown: a job that stops next says exactly
    // what the cutter took.
    noteTaken(done);
    // A new percent always shows; in between, the time left a few times a second.
    const bool newPercent = done * 100 / length != m_shown * 100 / length;
    if (newPercent || m_clock.elapsed() - m_shownAtMs >= kReportEveryMs)
        showDelivered();
}

void AbstractPlotter::reportDelivered(qint64 bytes)
{
    noteTaken(bytes);
    showDelivered();
}

void AbstractPlotter::noteTaken(qint64 bytes)
{
    // Never backwards: a back-end's view of a piece may lag what was counted.
    if (bytes <= m_reported)
        return;
    m_reported = bytes;
    // Only bytes taken end a hold the operator was shown; a wait that ends
    // for any other reason (an error, Abort) says nothing of the sort.
    setDeviceHolding(false);
    if (m_holdShown && !m_cancelRequested)
        emit statusUpdate(tr("The cutter takes data again."), QColor(Qt::black));
    m_holdShown = false;
}

void AbstractPlotter::showDelivered()
{
    m_shown = m_reported;
    m_shownAtMs = m_clock.elapsed();
    emit delivered(m_reported, m_job->size(), m_estimate.msLeft(m_reported, m_shownAtMs));
}

void AbstractPlotter::setDeviceHolding(bool holding)
{
    if (holding == m_estimate.isHolding())
        return;
    m_estimate.setHolding(holding, m_clock.isValid() ? m_clock.elapsed() : 0);
    emit waitingForDevice(holding);
    if (holding && !m_holdShown) {
        m_holdShown = true;
        emit statusUpdate(tr("Waiting for the cutter..."), QColor(Qt::black));
    }
}

AbstractPlotter::WaitResult AbstractPlotter::waitFor(const std::function<bool()> &ready,
                                                     int timeoutMs, int pollMs)
{
    return runWait(ready, timeoutMs, pollMs, true);
}

AbstractPlotter::WaitResult AbstractPlotter::waitUntil(const std::function<bool()> &done,
                                                       int checkMs)
{
    return runWait(done, NoTimeLimit, checkMs, false);
}

AbstractPlotter::WaitResult AbstractPlotter::runWait(const std::function<bool()> &ready,
                                                     int timeoutMs, int pollMs, bool showHold)
{
    if (ready())
        return WaitResult::Ready;
    if (m_cancelRequested)
        return WaitResult::Canceled;
    // The event loop runs between the looks at the device, never a sleep:
    // the window repaints and takes Abort while the device holds the line.
    QElapsedTimer clock;
    clock.start();
    bool held = false;
    bool over = false;
    WaitResult result = WaitResult::Canceled;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(qMax(1, pollMs));
    const std::function<void()> check = [&] {
        if (over)
            return;
        if (ready())
            result = WaitResult::Ready;
        else if (timeoutMs != NoTimeLimit && clock.elapsed() >= timeoutMs)
            result = WaitResult::TimedOut;
        else {
            if (showHold && !held && clock.elapsed() >= HoldShownAfterMs) {
                held = true;
                setDeviceHolding(true);
                // A device that holds the line is looked at rarely: it costs nothing.
                poll.setInterval(qMax(pollMs, kHeldPollMs));
            }
            return;
        }
        over = true;
        loop.quit();
    };
    connect(&poll, &QTimer::timeout, &loop, check);
    poll.start();
    const Wait outer = m_wait;
    m_wait = Wait { &loop, &check };
    loop.exec();
    m_wait = outer;
    if (held)
        setDeviceHolding(false);
    return result;
}

void AbstractPlotter::recheckWait()
{
    if (m_wait.check)
        (*m_wait.check)();
}

AbstractPlotter::WaitResult AbstractPlotter::waitWritable(int fd)
{
    if (descriptorWritable(fd))
        return WaitResult::Ready;
    // The notifier wakes the wait as soon as the device takes more; the
    // periodic look covers devices whose readiness the notifier misses.
    QSocketNotifier notifier(fd, QSocketNotifier::Write);
    connect(&notifier, &QSocketNotifier::activated, this, &AbstractPlotter::recheckWait);
    return waitFor([fd] { return descriptorWritable(fd); }, NoTimeLimit, kHeldPollMs);
}

qint64 AbstractPlotter::writeToDevice(int fd, const char *data, qint64 size, qint64 pieceOffset,
                                      int &error)
{
    error = 0;
    qint64 done = 0;
    while (done < size) {
        const qint64 n = writeAvailable(fd, data + done, size - done, error);
        if (n < 0)
            return -1;
        done += n;
        reportPieceProgress(pieceOffset + done);
        if (done < size && waitWritable(fd) == WaitResult::Canceled)
            break;
    }
    return done;
}

qint64 AbstractPlotter::writePieceToDevice(int fd, const JobPiece &piece, int &error)
{
    error = 0;
    qint64 at = 0;
    while (at < piece.size()) {
        const QByteArray block = piece.read(at, JobPiece::kBlock);
        if (block.isEmpty())
            break;
        const qint64 written = writeToDevice(fd, block.constData(), block.size(), at, error);
        if (written < 0)
            return -1;
        at += written;
        if (written < block.size())
            break; // short only after Abort
    }
    return at;
}

void AbstractPlotter::releaseAfterJob()
{
    close();
}
