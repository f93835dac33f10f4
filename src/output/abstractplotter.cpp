#include "output/abstractplotter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QSettings>
#include <QThread>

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
    emit statusUpdate(QStringLiteral("Plotting file!"), QColor(Qt::black));
    flush();

    const qint64 length = m_job.size();
    const int pieceSize = m_chunkSize > 0 ? m_chunkSize : m_job.size();
    qint64 sent = 0;
    int result = ResultDone;
    while (sent < length) {
        if (m_cancelRequested) {
            emit statusUpdate(QStringLiteral("Bailing out of plot, canceled!"),
                              QColor(Qt::darkRed));
            emit canceled();
            result = ResultCanceled;
            break;
        }
        const QByteArray piece = m_job.mid(int(sent), pieceSize);
        const qint64 written = write(piece);
        flush();
        QCoreApplication::processEvents();
        if (written < 1) {
            qWarning() << "Failed to write data to device.";
            emit statusUpdate(QStringLiteral("Failed to write data to device."), QColor(Qt::red));
            result = ResultWriteFailed;
            break;
        }
        sent += written;
        emit progress(int(double(sent) / double(length) * 100.0));
    }

    emit finished(result);
    // Only a job that went out whole is "Finished!": after a cancel or a failed
    // write the lines above already said what happened.
    if (result == ResultDone)
        emit statusUpdate(tr("Finished!"), QColor(Qt::green));
}

void AbstractPlotter::cancel()
{
    m_cancelRequested = true;
}

AbstractPlotter::WaitResult AbstractPlotter::waitFor(const std::function<bool()> &ready,
                                                     int timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    forever {
        if (ready())
            return WaitResult::Ready;
        if (m_cancelRequested)
            return WaitResult::Canceled;
        if (clock.elapsed() >= timeoutMs)
            return WaitResult::TimedOut;
        QCoreApplication::processEvents(QEventLoop::AllEvents, pollMs);
        QThread::msleep(static_cast<unsigned long>(qMax(1, pollMs)));
    }
}
