/*
 * Runs AbstractPlotter::process() against small back-ends that stand for a device, and compares
 * the signals, the order of write and flush calls and the byte counts with what a case expects.
 * The back-ends are handed their job at construction and steer the run through the answer of
 * write(), and through cancel(), setDeviceHolding() and reportPieceProgress(). The piece size
 * comes from the setting "serial/buffer", which has to be stored before the plotter is made. Tests
 * and plotters share one thread, so signals reach their handlers at once, and a queued cancel
 * arrives only when events are pumped.
 */
#include "output/abstractplotter.h"
#include "support/plotterrun.h"
#include "support/testenvironment.h"

#include <QSettings>
#include <QSignalSpy>

#include <functional>

namespace {

// 82 bytes with the trailing space, so a buffer of 40 cuts it into pieces of 40, 40 and 2.
const QByteArray kSquareJob
    = "IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600,778,3600;SP0;PU0,0;IN; ";

// How the recording back-end answers write().
enum class Writes {
    Echo, // the piece's length
    WholeJob, // the whole job's length, on the first call
    ZeroFirst, // 0 on the first piece
    MinusOneFirst, // -1 on the first piece
    CancelDuringFirst, // a cancel arrives (queued) while the first piece is written
    GiveUpOnCancel, // the first piece waits, a cancel ends the wait, write returns 0
};

// Records every call and signal, in order, as one line each.
class RecordingPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    using AbstractPlotter::WaitResult;

    // The handlers are connected here, before process() can emit anything, and run directly in the
    // emitting call. Signals, writes and flushes therefore share one log in the order they
    // happened.
    explicit RecordingPlotter(const QByteArray &job, Writes writes = Writes::Echo)
        : AbstractPlotter(JobSource::ofBytes(job))
        , m_writes(writes)
    {
        connect(this, &AbstractPlotter::statusUpdate, this, [this](QString text, QColor colour) {
            log << QStringLiteral("status %1 %2").arg(text, colour.name());
        });
        connect(this, &AbstractPlotter::progress, this,
                [this](int percent) { log << QStringLiteral("progress %1").arg(percent); });
        connect(this, &AbstractPlotter::finished, this,
                [this](int result) { log << QStringLiteral("finished %1").arg(result); });
        connect(this, &AbstractPlotter::canceled, this,
                [this] { log << QStringLiteral("canceled"); });
    }

    bool close() override { return true; }
    bool open() override { return true; }
    // Logs and stores the piece before it chooses an answer, so a piece answered with 0 or -1
    // still counts in written.
    qint64 write(const JobPiece &piece) override
    {
        log << QStringLiteral("write %1").arg(piece.size());
        written += piece.readAll();
        const bool first = ++m_calls == 1;
        switch (m_writes) {
        case Writes::Echo:
            return piece.size();
        case Writes::WholeJob:
            // More than the piece holds: a job of 2500 answers 2500 to a piece of 1000. The row
            // for it expects 100 percent at once and no second write.
            return jobSize();
        case Writes::ZeroFirst:
            return first ? 0 : piece.size();
        case Writes::MinusOneFirst:
            return first ? -1 : piece.size();
        case Writes::CancelDuringFirst:
            // Queued, so the cancel does not run inside write(): this piece is still answered in
            // full and its progress reported, and the run stops before the next one.
            if (first)
                QMetaObject::invokeMethod(this, &AbstractPlotter::cancel, Qt::QueuedConnection);
            return piece.size();
        case Writes::GiveUpOnCancel:
            if (!first)
                return piece.size();
            // Called directly, so the cancel is known before the 0 is returned. The same 0 without
            // a cancel, as in ZeroFirst, is reported as a failure.
            cancel();
            return 0;
        }
        return -1;
    }
    bool flush() override
    {
        log << QStringLiteral("flush");
        return true;
    }

    WaitResult wait(const std::function<bool()> &ready, int timeoutMs)
    {
        return waitFor(ready, timeoutMs, 1);
    }

    QStringList log;
    QByteArray written;

private:
    Writes m_writes;
    int m_calls = 0;
};

const QString kPlotting = QStringLiteral("status Plotting file! #000000");
const QString kFinished = QStringLiteral("status Finished! #00ff00");
const QString kFailed = QStringLiteral("status Failed to write data to device. #ff0000");

QStringList concat(std::initializer_list<QStringList> parts)
{
    QStringList all;
    for (const QStringList &part : parts)
        all += part;
    return all;
}

// write, flush and progress of one piece that went out.
QStringList piece(int size, int percent)
{
    // The flush is expected before the progress, and percent is the share of the whole job so far,
    // not of this piece.
    return { QStringLiteral("write %1").arg(size), QStringLiteral("flush"),
             QStringLiteral("progress %1").arg(percent) };
}

QByteArray bytes(int size)
{
    QByteArray job(size, 'x');
    // The letters repeat every 26 bytes, so pieces of 1000 start at different letters: the second
    // starts at 1000 % 26 = 12, an 'm'. A piece sent twice or left out thus shows in the
    // comparison.
    for (int i = 0; i < size; ++i)
        job[i] = char('a' + i % 26);
    return job;
}

// A transport that hands each piece to its device in small parts, reporting
// every part the device took, until the device stops at stopAt bytes of the
// job: the write then fails (the line is gone) or, with Abort, gives up.
class StoppingPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    static constexpr qint64 PartSize = 4096;

    StoppingPlotter(const QByteArray &job, qint64 stopAt, bool aborted)
        : AbstractPlotter(JobSource::ofBytes(job))
        , m_stopAt(stopAt)
        , m_aborted(aborted)
    {
    }
    bool close() override { return true; }
    bool open() override { return true; }
    bool flush() override { return true; }
    qint64 write(const JobPiece &piece) override
    {
        // at and taken count from the start of the piece; bytesSent() adds what went out before
        // it. The last part is shorter when the piece is no multiple of PartSize.
        for (qint64 at = 0; at < piece.size(); at += PartSize) {
            const qint64 taken = qMin<qint64>(at + PartSize, piece.size());
            // A part that ends exactly at m_stopAt still goes through; the first one past it is
            // refused whole and not reported. The count therefore equals m_stopAt only when that
            // falls on the end of a part.
            if (bytesSent() + taken > m_stopAt) {
                if (m_aborted) {
                    cancel();
                    return 0;
                }
                emit statusUpdate(QStringLiteral("The line is gone."), QColor(Qt::red));
                return -1;
            }
            // Passes the running total within the piece, not the size of the last part.
            reportPieceProgress(taken);
        }
        return piece.size();
    }

private:
    const qint64 m_stopAt;
    const bool m_aborted;
};

// A transport that shows a hold and then either gets data through or meets
// an error: what the operator reads of the hold.
class HoldingPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    HoldingPlotter(const QByteArray &job, bool failsAfterHold)
        : AbstractPlotter(JobSource::ofBytes(job))
        , m_failsAfterHold(failsAfterHold)
    {
        connect(this, &AbstractPlotter::statusUpdate, this,
                [this](const QString &text) { lines << text; });
    }
    bool close() override { return true; }
    bool open() override { return true; }
    bool flush() override { return true; }
    qint64 write(const JobPiece &piece) override
    {
        // The hold is what brings up the waiting line. Ending it must not by itself say that data
        // flows again: with m_failsAfterHold set, no such line is expected.
        setDeviceHolding(true);
        // The wait ends: on data taken, or on the port's error.
        setDeviceHolding(false);
        if (m_failsAfterHold) {
            emit statusUpdate(QStringLiteral("The line is gone."), QColor(Qt::red));
            return -1;
        }
        reportPieceProgress(piece.size() / 2);
        return piece.size();
    }
    QStringList lines;

private:
    const bool m_failsAfterHold;
};

// A job whose bytes from failAt on cannot be read (its file went away).
class BrokenJob : public JobSource
{
public:
    BrokenJob(qint64 size, qint64 failAt)
        : m_size(size)
        , m_failAt(failAt)
    {
    }
    qint64 size() const override { return m_size; }
    QByteArray read(qint64 offset, qint64 length) const override
    {
        // A read that reaches past m_failAt fails as a whole, even if its first bytes lie before
        // it. The text given to setFailure() is expected at the end of the run's failure message.
        if (offset + length > m_failAt) {
            setFailure(QStringLiteral("The disk went away."));
            return QByteArray();
        }
        return QByteArray(int(length), 'x');
    }

private:
    const qint64 m_size;
    const qint64 m_failAt;
};

// Reads each piece as a transport does, failing it when nothing comes.
class ReadingPlotter : public AbstractPlotter
{
public:
    using AbstractPlotter::AbstractPlotter;
    bool close() override { return true; }
    bool open() override { return true; }
    bool flush() override { return true; }
    // An unreadable piece is answered with 0 and no status of its own, so a reason shown can only
    // come from the job.
    qint64 write(const JobPiece &piece) override
    {
        const QByteArray bytes = piece.readAll();
        return bytes.isEmpty() ? 0 : bytes.size();
    }
};

} // namespace

// Lets Writes travel in a QVariant, which addColumn() and QFETCH need. It must stand at global
// scope and before the first such use.
Q_DECLARE_METATYPE(Writes)

class tst_AbstractPlotter : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void process_data();
    void process();
    void cancelBeforeProcessHasNoEffect();
    void jobThatCannotBeReadFailsTheRun();
    void waitForEndsOnReadyTimeoutOrCancel();
    void countIsExactWhereTheDeviceStops_data();
    void countIsExactWhereTheDeviceStops();
    void takesDataAgainOnlyWhenItDoes_data();
    void takesDataAgainOnlyWhenItDoes();
};

// Qt Test calls this before each test function and each data row. process() leaves "serial/buffer"
// at 1, and without a reset a row with the setting absent would cut its job into single bytes.
void tst_AbstractPlotter::init()
{
    ZorbixTest::resetSettings();
}

void tst_AbstractPlotter::process_data()
{
    QTest::addColumn<QVariant>("buffer"); // "serial/buffer"; invalid: absent
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<Writes>("writes");
    QTest::addColumn<QStringList>("expectedLog");
    QTest::addColumn<int>("expectedWritten"); // bytes handed to write()

    const QByteArray job2500 = bytes(2500);
    const QStringList start { kPlotting, QStringLiteral("flush") };
    const QStringList whole = concat({ start, piece(2500, 100), { "finished 0", kFinished } });

    // An empty job ends with result 0 but without any write or flush, and without the closing
    // Finished! status.
    QTest::newRow("empty job") << QVariant() << QByteArray() << Writes::Echo
                               << QStringList { "status There is nothing to plot! #800000",
                                                "finished 0" }
                               << 0;
    QTest::newRow("empty job, buffer 1000")
        << QVariant(1000) << QByteArray() << Writes::Echo
        << QStringList { "status There is nothing to plot! #800000", "finished 0" } << 0;
    QTest::newRow("buffer absent: one piece")
        << QVariant() << job2500 << Writes::Echo << whole << 2500;
    QTest::newRow("buffer -1: one piece")
        << QVariant(-1) << job2500 << Writes::Echo << whole << 2500;
    QTest::newRow("buffer 0: one piece") << QVariant(0) << job2500 << Writes::Echo << whole << 2500;
    QTest::newRow("buffer not a number: one piece")
        << QVariant(QStringLiteral("lots")) << job2500 << Writes::Echo << whole << 2500;
    // The percentages follow the running total: 1000, 2000 and 2500 of 2500 bytes give 40, 80 and
    // 100.
    QTest::newRow("buffer 1000") << QVariant(1000) << job2500 << Writes::Echo
                                 << concat({ start,
                                             piece(1000, 40),
                                             piece(1000, 80),
                                             piece(500, 100),
                                             { "finished 0", kFinished } })
                                 << 2500;
    // The percentage is cut off, not rounded: 40 of 82 bytes is 48.8 and shows 48, 80 of 82 is
    // 97.6 and shows 97.
    QTest::newRow("square job, buffer 40")
        << QVariant(40) << kSquareJob << Writes::Echo
        << concat(
               { start, piece(40, 48), piece(40, 97), piece(2, 100), { "finished 0", kFinished } })
        << 82;
    QTest::newRow("buffer as text") << QVariant(QStringLiteral("1000")) << job2500 << Writes::Echo
                                    << concat({ start,
                                                piece(1000, 40),
                                                piece(1000, 80),
                                                piece(500, 100),
                                                { "finished 0", kFinished } })
                                    << 2500;
    QTest::newRow("back-end consumes the whole job on a short piece")
        << QVariant(1000) << job2500 << Writes::WholeJob
        << concat({ start, piece(1000, 100), { "finished 0", kFinished } }) << 1000;
    // A failed piece is still flushed but shows no progress, and the run ends there. The last
    // column is 1000 because the bytes were handed over, though not taken.
    QTest::newRow("write 0 on the first piece")
        << QVariant(1000) << job2500 << Writes::ZeroFirst
        << concat({ start, { "write 1000", "flush", kFailed, "finished -1" } }) << 1000;
    QTest::newRow("write -1 on the first piece, one piece")
        << QVariant() << job2500 << Writes::MinusOneFirst
        << concat({ start, { "write 2500", "flush", kFailed, "finished -1" } }) << 2500;
    QTest::newRow("cancel while a piece is written")
        << QVariant(1000) << job2500 << Writes::CancelDuringFirst
        << concat({ start,
                    piece(1000, 40),
                    { "status Bailing out of plot, canceled! #800000", "canceled", "finished 1" } })
        << 1000;
    // Here write() returns 0 as in the failing row; the cancel decides that the run ends with 1
    // instead of -1.
    QTest::newRow("a wait ended by cancel: canceled, not failed")
        << QVariant(1000) << job2500 << Writes::GiveUpOnCancel
        << concat({ start,
                    { "write 1000", "flush" },
                    { "status Bailing out of plot, canceled! #800000", "canceled", "finished 1" } })
        << 1000;
}

void tst_AbstractPlotter::process()
{
    QFETCH(QVariant, buffer);
    QFETCH(QByteArray, job);
    QFETCH(Writes, writes);
    QFETCH(QStringList, expectedLog);
    QFETCH(int, expectedWritten);

    if (buffer.isValid())
        QSettings().setValue(QStringLiteral("serial/buffer"), buffer);
    // Qt Test fails the test if an announced message does not appear, so it is announced only for
    // the rows that fail to write.
    if (writes == Writes::ZeroFirst || writes == Writes::MinusOneFirst)
        QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");

    RecordingPlotter plotter(job, writes);
    // The piece size is fixed when the plotter is made.
    QSettings().setValue(QStringLiteral("serial/buffer"), 1);
    plotter.process();

    QCOMPARE(plotter.log, expectedLog);
    QCOMPARE(plotter.written, job.left(expectedWritten));
}

// A cancel counts only during a run: one that came before process() is forgotten, and the whole
// job still goes out with ResultDone.
void tst_AbstractPlotter::cancelBeforeProcessHasNoEffect()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 1000);
    RecordingPlotter plotter(bytes(2500));
    QSignalSpy finished(&plotter, &AbstractPlotter::finished);
    plotter.cancel();
    plotter.process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), AbstractPlotter::ResultDone);
    QCOMPARE(plotter.written.size(), 2500);
    QCOMPARE(plotter.log.last(), kFinished);
}

// The pieces end at 1000, 2000 and 3000 of 5000 bytes. The third passes the 2500 where reading
// breaks, so the run fails with two pieces taken.
void tst_AbstractPlotter::jobThatCannotBeReadFailsTheRun()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 1000);
    ReadingPlotter plotter(std::make_shared<BrokenJob>(5000, 2500));
    QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    const ZorbixTest::PlotterRun run = ZorbixTest::runPlotter(plotter);

    QCOMPARE(run.result, int(AbstractPlotter::ResultWriteFailed));
    // Why is told with the failure: the transport itself said nothing.
    QCOMPARE(run.redLines,
             QStringList { QStringLiteral("Failed to write data to device. The disk went away.") });
    QCOMPARE(plotter.bytesTaken(), qint64(2000));
}

void tst_AbstractPlotter::waitForEndsOnReadyTimeoutOrCancel()
{
    RecordingPlotter plotter(kSquareJob);
    using Wait = RecordingPlotter::WaitResult;

    // The condition is asked until it holds and not once more: it turns true at the third call,
    // and polls stays 3.
    int polls = 0;
    QCOMPARE(plotter.wait([&] { return ++polls == 3; }, 5000), Wait::Ready);
    QCOMPARE(polls, 3);

    QCOMPARE(plotter.wait([] { return false; }, 20), Wait::TimedOut);

    // A cancel delivered by the events pumped during the wait ends it.
    QMetaObject::invokeMethod(&plotter, &AbstractPlotter::cancel, Qt::QueuedConnection);
    // The cancel was posted before the wait and sits in the event queue, so a wait that pumped no
    // events would run the full minute and answer TimedOut.
    QCOMPARE(plotter.wait([] { return false; }, 60000), Wait::Canceled);
}

void tst_AbstractPlotter::countIsExactWhereTheDeviceStops_data()
{
    QTest::addColumn<QVariant>("buffer");
    QTest::addColumn<bool>("aborted");
    // Far below one percent of the job, and between two parts of a piece.
    QTest::newRow("the line goes, one piece") << QVariant() << false;
    QTest::newRow("the line goes, pieces of 64 kB") << QVariant(65536) << false;
    QTest::newRow("Abort, one piece") << QVariant() << true;
    QTest::newRow("Abort, pieces of 64 kB") << QVariant(65536) << true;
}

// What a stopped job says the cutter took is what the device took to the
// byte, however rarely the progress shows it: an operator recuts or skips
// by that count.
void tst_AbstractPlotter::countIsExactWhereTheDeviceStops()
{
    QFETCH(QVariant, buffer);
    QFETCH(bool, aborted);
    if (buffer.isValid())
        QSettings().setValue(QStringLiteral("serial/buffer"), buffer);
    if (!aborted)
        QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");

    // 327680 is five pieces of 65536 bytes, so with that buffer the job stops three parts into the
    // sixth piece, at 339968. Both the finished pieces and the part reports must enter the count;
    // with one piece, the part reports alone do.
    constexpr qint64 kStopAt = 327680 + 3 * StoppingPlotter::PartSize;
    StoppingPlotter plotter(bytes(20 << 20), kStopAt, aborted);
    QSignalSpy finished(&plotter, &AbstractPlotter::finished);
    QSignalSpy delivered(&plotter, &AbstractPlotter::delivered);
    plotter.process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(),
             aborted ? AbstractPlotter::ResultCanceled : AbstractPlotter::ResultWriteFailed);
    QCOMPARE(plotter.bytesTaken(), kStopAt);
    // The progress dialog ends on the same count.
    QCOMPARE(delivered.last().at(0).toLongLong(), kStopAt);
}

void tst_AbstractPlotter::takesDataAgainOnlyWhenItDoes_data()
{
    QTest::addColumn<bool>("failsAfterHold");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("the cutter takes data again")
        << false
        << QStringList { "Plotting file!", "Waiting for the cutter...",
                         "The cutter takes data again.", "Finished!" };
    QTest::newRow("the far end vanishes while it holds the line")
        << true
        << QStringList { "Plotting file!", "Waiting for the cutter...", "The line is gone.",
                         "Failed to write data to device. The line is gone." };
}

void tst_AbstractPlotter::takesDataAgainOnlyWhenItDoes()
{
    QFETCH(bool, failsAfterHold);
    QFETCH(QStringList, lines);
    if (failsAfterHold)
        QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    // No buffer is set, so the job is one piece and write() shows the hold just once.
    HoldingPlotter plotter(bytes(2500), failsAfterHold);
    plotter.process();
    QCOMPARE(plotter.lines, lines);
}

ZORBIX_TEST_MAIN(tst_AbstractPlotter)
#include "tst_abstractplotter.moc"
