#pragma once

#include "output/jobsource.h"
#include "output/transferestimate.h"

#include <QByteArray>
#include <QColor>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QEventLoop;

// The base of every cutter transport. It holds one finished HPGL job (a
// source it is read from a piece at a time, never whole unless a transport
// needs it so) and the device record of the chosen cutter model, and
// process() writes the job piece by piece through the four operations a
// back-end supplies, reporting
// progress and status lines and honouring a cancel between pieces and in
// every wait for the device.
//
// Life of a back-end: constructed with the job, setDeviceRecord(), open();
// when that succeeds process() runs once on the GUI thread; once the job has
// ended the plot road calls releaseAfterJob(), and a back-end's destructor
// releases whatever its transport still holds. process() runs events between
// pieces, so a receiver that wants the plotter gone uses deleteLater(), never
// delete, while it runs.
//
// Writing a back-end:
// - Implement close(), open(), write() and flush(). write() reads the piece's
//   bytes as it hands them on, a block (JobPiece::kBlock) at a time where the
//   transport allows, so that the whole job is never in memory at once; a
//   read that gives nothing fails the piece (return 0: the run names why,
//   and drops what the transport still holds, as after Abort).
//   It returns the number
//   of job bytes it consumed: normally the piece's length, possibly more (a
//   transport that sends the whole job at once returns the job's length), and
//   0 or -1 when anything of the piece was not delivered. Never return a
//   positive count for data the cutter did not get: process() would report
//   the job as cut. A back-end that ends a wait because of a cancel returns
//   0 for the piece; the run then ends as canceled, not as failed.
// - Report transport problems with statusUpdate() (red for errors, black for
//   information); let nothing throw out of these operations. The last red
//   line of a run is the reason the failure line repeats.
// - A back-end that waits for its device (a modem line, a status reply, room
//   for more bytes) waits through waitFor(), waitUntil() or waitWritable(),
//   as long as the device holds the line: the window stays live, Abort ends
//   the wait at once and the operator sees when the device holds the line.
//   A write that would block is flow control, never a failure; a descriptor
//   the back-end writes goes through writeToDevice(), which waits so.
// - A back-end whose write takes long reports how much of the piece the
//   device has taken with reportPieceProgress(), so that the progress and
//   the time left follow the device, not the calls.
// - A back-end whose transport holds bytes it was handed (a port's buffer
//   and driver, a pipe) drops them after Abort in dropUnsentAfterCancel(),
//   which gives the count of what left this machine.
// - A back-end that frames the job differently may replace it in its own
//   constructor with setJob() (a source that frames the original as it is
//   read); the piece size stays the one computed from the job the base
//   received.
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
    explicit AbstractPlotter(JobPtr job);
    ~AbstractPlotter() override;

    // Releases the transport.
    virtual bool close() = 0;
    // Makes the transport ready; true on success.
    virtual bool open() = 0;
    // Writes one piece; returns the job bytes consumed, below 1 on failure.
    virtual qint64 write(const JobPiece &piece) = 0;
    // Called once before the first piece and after every piece; its result is not used.
    virtual bool flush() = 0;
    // After Abort, or a piece that could not be read, once the last write
    // has returned: drops what the transport still holds of the job, so that
    // the cutter stops at once, and returns how many bytes of the job left
    // this machine in the run (what a port or a pipe still held is not
    // counted); -1 keeps the count as it is (the default: a transport that
    // holds nothing of its own).
    virtual qint64 dropUnsentAfterCancel();

    const JobSource &job() const { return *m_job; }
    qint64 jobSize() const { return m_job->size(); }
    qint64 chunkSize() const { return m_chunkSize; }
    bool syncIo() const { return m_syncIo; }

    // The record of the chosen cutter model; back-ends read their settings
    // from it in open() and write().
    QJsonObject deviceRecord() const { return m_deviceRecord; }
    void setDeviceRecord(const QJsonObject &record) { m_deviceRecord = record; }

    // Bytes of the job the device took in the last run: what went out before
    // a failure or a cancel, so the operator knows what was cut. Exact to the
    // last count the back-end gave, however rarely progress is shown.
    qint64 bytesTaken() const { return qMax(m_sent, m_reported); }

    // Called by the plot road once the job has ended: lets the transport go,
    // so that a port is not held (nor watched) after the job. Closes by default.
    virtual void releaseAfterJob();

signals:
    void finished(int iRet);
    void canceled();
    void progress(int percent);
    void opened();
    void closed();
    void statusUpdate(QString text, QColor textColor);
    // How much of the job the device has taken so far, and about how many
    // milliseconds the rest needs (-1 while that is not known).
    void delivered(qint64 bytes, qint64 total, qint64 msLeft);
    // True while the device holds the line and takes nothing; false once it
    // takes data again (or the wait ended).
    void waitingForDevice(bool waiting);

public slots:
    // Writes the job; emits finished() once with a result code, then the
    // status line "Finished!" when the whole job was consumed.
    void process();
    // Stops the run before its next piece; a back-end waiting for its device
    // stops waiting at once and drops what it still had to send.
    void cancel();

protected:
    enum class WaitResult { Ready, TimedOut, Canceled };
    // A wait that lasts as long as the device holds the line; Abort ends it.
    static constexpr int NoTimeLimit = -1;
    // A device that takes nothing for this long is shown as holding the line.
    static constexpr int HoldShownAfterMs = 2000;

    // True once cancel() was called during the current run.
    bool isCancelRequested() const { return m_cancelRequested; }

    // Polls ready() every pollMs, processing events in between, until it
    // returns true, timeoutMs have passed (never with NoTimeLimit) or a cancel
    // is requested. ready() is tried once before the first wait. A wait longer
    // than HoldShownAfterMs shows that the device holds the line.
    WaitResult waitFor(const std::function<bool()> &ready, int timeoutMs, int pollMs = 10);

    // Runs the event loop until done() holds or a cancel comes, without a time
    // limit. done() is checked every checkMs and whenever recheckWait() is
    // called: connect the transport's signals to it. Returns Ready or Canceled.
    WaitResult waitUntil(const std::function<bool()> &done, int checkMs);
    void recheckWait();

    // Waits, without a time limit, until the descriptor can take more (or
    // reports the error the next write will name). Returns Ready or Canceled.
    WaitResult waitWritable(int fd);
    // Writes size bytes to the descriptor as the device takes them, waiting
    // out a full device as long as it lasts, and reports them as bytes of the
    // piece from pieceOffset on. Returns size once all went out, fewer after
    // a cancel, -1 on a real error (error is then its errno value).
    qint64 writeToDevice(int fd, const char *data, qint64 size, qint64 pieceOffset, int &error);
    // The piece read and written to the descriptor a block at a time. Returns
    // its size once all went out, fewer after a cancel or a read that failed,
    // -1 on a real error (error is then its errno value).
    qint64 writePieceToDevice(int fd, const JobPiece &piece, int &error);

    // Job bytes consumed before the piece being written.
    qint64 bytesSent() const { return m_sent; }
    // So many bytes of the piece being written have reached the device:
    // counted at every call, shown a few times a second. Report every count
    // the transport gives, however often.
    void reportPieceProgress(qint64 bytes);
    // The device holds the line (true, shown to the operator) or the hold is
    // over (false). That the cutter takes data again is said only once it
    // takes some (a report of bytes), not when a wait ends on an error.
    void setDeviceHolding(bool holding);
    // The most the transport carries, in bytes a second; the time left never
    // counts on more. Set it before process().
    void setLineRate(double bytesPerSecond) { m_lineRate = bytesPerSecond; }

    // For back-ends that frame the job themselves; call it in the constructor.
    void setJob(JobPtr job) { m_job = std::move(job); }
    void setSyncIo(bool syncIo) { m_syncIo = syncIo; }

private:
    void reportDelivered(qint64 bytes);
    // Counts the bytes the device took (never backwards).
    void noteTaken(qint64 bytes);
    // Emits delivered() with the count.
    void showDelivered();
    // After Abort: what the back-end dropped is not counted.
    void settleAfterCancel();

    WaitResult runWait(const std::function<bool()> &ready, int timeoutMs, int pollMs,
                       bool showHold);

    // The wait in progress: its loop (quit by cancel()) and its look at the device.
    struct Wait
    {
        QEventLoop *loop = nullptr;
        const std::function<void()> *check = nullptr;
    };

    bool m_cancelRequested = false;
    // The last red line of the run: why a write failed.
    QString m_lastError;
    JobPtr m_job;
    qint64 m_chunkSize = 0;
    bool m_syncIo = true;
    QJsonObject m_deviceRecord;
    qint64 m_sent = 0;
    // Taken by the device (exact), and what delivered() last showed, when.
    qint64 m_reported = 0;
    qint64 m_shown = 0;
    qint64 m_shownAtMs = 0;
    // "Waiting for the cutter..." was said and nothing taken since.
    bool m_holdShown = false;
    double m_lineRate = 0;
    QElapsedTimer m_clock;
    TransferEstimate m_estimate;
    Wait m_wait;
};
