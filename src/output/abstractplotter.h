#pragma once

#include <QByteArray>
#include <QColor>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

// The base of every cutter transport. It holds one finished HPGL job and the
// device record of the chosen cutter model, and process() writes the job
// piece by piece through the four operations a back-end supplies, reporting
// progress and status lines and honouring a cancel between pieces.
//
// Life of a back-end: constructed with the job, setDeviceRecord(), open();
// when that succeeds process() runs once on the GUI thread. Nobody calls
// close() on the plot road: a back-end's destructor releases what its
// transport still holds. process() runs events between pieces, so a receiver
// that wants the plotter gone uses deleteLater(), never delete, while it runs.
//
// Writing a back-end:
// - Implement close(), open(), write() and flush(). write() returns the number
//   of job bytes it consumed: normally the piece's length, possibly more (a
//   transport that sends the whole job at once returns the job's length), and
//   0 or -1 when anything of the piece was not delivered. Never return a
//   positive count for data the cutter did not get: process() would report
//   the job as cut.
// - Report transport problems with statusUpdate() (red for errors, black for
//   information); let nothing throw out of these operations.
// - A back-end that waits for its device (a modem line, a status reply) waits
//   through waitFor(), or pumps events itself and checks isCancelRequested(),
//   so that Abort ends the wait.
// - A back-end that frames the job differently may replace it in its own
//   constructor with setJob(); the piece size stays the one computed from the
//   job the base received.
class AbstractPlotter : public QObject
{
    Q_OBJECT

public:
    // The plot result codes carried by finished().
    static constexpr int ResultDone = 0; // the whole job was consumed, or there was nothing to plot
    static constexpr int ResultCanceled = 1;
    static constexpr int ResultWriteFailed = -1;

    // Stores the job and reads the piece size from the setting "serial/buffer"
    // once: absent, 0 or less means the whole job in one piece.
    explicit AbstractPlotter(const QByteArray &job);
    ~AbstractPlotter() override;

    // Releases the transport.
    virtual bool close() = 0;
    // Makes the transport ready; true on success.
    virtual bool open() = 0;
    // Writes one piece; returns the job bytes consumed, below 1 on failure.
    virtual qint64 write(const QByteArray &piece) = 0;
    // Called once before the first piece and after every piece; its result is not used.
    virtual bool flush() = 0;

    QByteArray job() const { return m_job; }
    int chunkSize() const { return m_chunkSize; }
    bool syncIo() const { return m_syncIo; }

    // The record of the chosen cutter model; back-ends read their settings
    // from it in open() and write().
    QJsonObject deviceRecord() const { return m_deviceRecord; }
    void setDeviceRecord(const QJsonObject &record) { m_deviceRecord = record; }

signals:
    void finished(int iRet);
    void canceled();
    void progress(int percent);
    void opened();
    void closed();
    void statusUpdate(QString text, QColor textColor);

public slots:
    // Writes the job; emits finished() once with a result code, then the
    // status line "Finished!" when the whole job was consumed.
    void process();
    // Stops the run before its next piece; the piece being written is finished first.
    void cancel();

protected:
    enum class WaitResult { Ready, TimedOut, Canceled };

    // True once cancel() was called during the current run.
    bool isCancelRequested() const { return m_cancelRequested; }

    // Polls ready() every pollMs, processing events in between, until it
    // returns true, timeoutMs have passed or a cancel is requested. ready()
    // is tried once before the first wait.
    WaitResult waitFor(const std::function<bool()> &ready, int timeoutMs, int pollMs = 10);

    // For back-ends that frame the job themselves; call it in the constructor.
    void setJob(const QByteArray &job) { m_job = job; }
    void setSyncIo(bool syncIo) { m_syncIo = syncIo; }

private:
    bool m_cancelRequested = false;
    QByteArray m_job;
    int m_chunkSize = 0;
    bool m_syncIo = true;
    QJsonObject m_deviceRecord;
};
