#include "output/serialplotter.h"
#include "support/cputime.h"
#include "support/fakedevices.h"
#include "support/plotterrun.h"
#include "support/ptypair.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>

namespace {

const QJsonObject kRecord { { "pidvidcon", "0483,5740" } };

QByteArray randomJob(int size)
{
    QByteArray job(size, '\0');
    QRandomGenerator generator(33);
    for (int i = 0; i < size; ++i)
        job[i] = char(generator.bounded(256));
    return job;
}

QJsonObject withRecord(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    return ZorbixTest::recordWith(kRecord, values);
}

using ZorbixTest::statusLines;

// A job that remembers how far it was read and its longest read.
class WatchedJob : public JobSource
{
public:
    explicit WatchedJob(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    QByteArray read(qint64 offset, qint64 length) const override
    {
        const QByteArray part = m_bytes.mid(int(offset), int(length));
        furthest = qMax(furthest, offset + part.size());
        longestRead = qMax(longestRead, qint64(part.size()));
        return part;
    }
    mutable qint64 furthest = 0;
    mutable qint64 longestRead = 0;

private:
    const QByteArray m_bytes;
};

// A job whose bytes from an offset on cannot be read, as a scratch file
// that fails partway through.
class JobUnreadableFrom : public JobSource
{
public:
    JobUnreadableFrom(const QByteArray &bytes, qint64 failAt)
        : m_bytes(bytes)
        , m_failAt(failAt)
    {
    }
    qint64 size() const override { return m_bytes.size(); }
    QByteArray read(qint64 offset, qint64 length) const override
    {
        if (offset + length > m_failAt) {
            setFailure(QStringLiteral("The scratch file is gone."));
            return QByteArray();
        }
        return m_bytes.mid(int(offset), int(length));
    }

private:
    const QByteArray m_bytes;
    const qint64 m_failAt;
};

} // namespace

class tst_SerialPlotter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deliversTheJobWhole_data();
    void deliversTheJobWhole();
    void handOffIsBounded_data();
    void handOffIsBounded();
    void cancelHalfwayKeepsWholePieces();
    void farEndKilledMidJob();
    void unreadableJobDropsWhatIsQueued();
    void farEndHangsUpAfterTheJob();
    void softwareFlowControlHoldsTheJob();
    void xoffWithTheWholeJobInOnePiece();
    void cutterHoldsTheLine_data();
    void cutterHoldsTheLine();
    void abortWhileLineHeld();
    void abortWithTheFarEndStalledCountsWhatArrived();
    void progressFollowsTheLine();
    void lineSettings_data();
    void lineSettings();
    void openFailures_data();
    void openFailures();
    void portSharedWithItsParent();

private:
    std::unique_ptr<SerialPlotter> makePlotter(const QByteArray &job,
                                               const QJsonObject &record = kRecord);

    std::unique_ptr<ZorbixTest::SocatPtyPair> m_pair;
    std::unique_ptr<ZorbixTest::FixedSerialPortLister> m_lister;
    std::unique_ptr<SerialPortLister::Override> m_listerOverride;
    QObject m_dialog; // stands for the cut dialog that parents the port
};

void tst_SerialPlotter::init()
{
    ZorbixTest::resetSettings();
    m_pair = std::make_unique<ZorbixTest::SocatPtyPair>();
    QVERIFY(m_pair->start());
    m_lister = std::make_unique<ZorbixTest::FixedSerialPortLister>();
    m_lister->ports << ZorbixTest::FixedSerialPortLister::port(QStringLiteral("/dev/ttyS0"), 0, 0)
                    << ZorbixTest::FixedSerialPortLister::port(m_pair->endA(), 0x0483, 0x5740);
    m_listerOverride = std::make_unique<SerialPortLister::Override>(*m_lister);
}

void tst_SerialPlotter::cleanup()
{
    m_listerOverride.reset();
    m_lister.reset();
    m_pair.reset();
}

std::unique_ptr<SerialPlotter> tst_SerialPlotter::makePlotter(const QByteArray &job,
                                                              const QJsonObject &record)
{
    auto plotter = std::make_unique<SerialPlotter>(JobSource::ofBytes(job), &m_dialog);
    plotter->setDeviceRecord(record);
    return plotter;
}

void tst_SerialPlotter::deliversTheJobWhole_data()
{
    QTest::addColumn<QVariant>("buffer");
    QTest::newRow("buffer 4096") << QVariant(4096);
    QTest::newRow("whole job") << QVariant();
}

void tst_SerialPlotter::deliversTheJobWhole()
{
    QFETCH(QVariant, buffer);
    if (buffer.isValid())
        QSettings().setValue(QStringLiteral("serial/buffer"), buffer);
    const QByteArray job = randomJob(1 << 20);

    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    auto plotter = makePlotter(job);
    QSignalSpy opened(plotter.get(), &AbstractPlotter::opened);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy progress(plotter.get(), &AbstractPlotter::progress);
    QVERIFY(plotter->open());
    QCOMPARE(opened.count(), 1);
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QVERIFY(far.waitForSize(job.size(), 10000));
    QCOMPARE(far.waitForQuiet(100, 2000), qint64(job.size()));
    QVERIFY(far.received() == job);
}

void tst_SerialPlotter::handOffIsBounded_data()
{
    QTest::addColumn<QVariant>("buffer");
    QTest::newRow("whole job in one piece") << QVariant();
    QTest::newRow("pieces of 1 MiB") << QVariant(1 << 20);
}

// The cutter takes nothing at first: the job waits on this side, read only
// as far as the port can take it, never whole into the port's buffer; once
// the cutter reads, every byte arrives as it was.
void tst_SerialPlotter::handOffIsBounded()
{
    QFETCH(QVariant, buffer);
    if (buffer.isValid())
        QSettings().setValue(QStringLiteral("serial/buffer"), buffer);
    const QByteArray bytes = randomJob(6 << 20);
    const auto job = std::make_shared<WatchedJob>(bytes);

    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    far.pauseReading(true);
    auto plotter = std::make_unique<SerialPlotter>(job, &m_dialog);
    plotter->setDeviceRecord(kRecord);
    qint64 readAhead = -1;
    qint64 portHeld = -1;
    connect(plotter.get(), &AbstractPlotter::waitingForDevice, [&](bool held) {
        if (!held || readAhead >= 0)
            return;
        // The line is held: what this side has read beyond what arrived.
        readAhead = job->furthest - far.size();
        portHeld = plotter->port()->bytesToWrite();
        far.pauseReading(false);
    });
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(readAhead >= 0);
    // Two blocks in the port, the rest in the line's own buffers.
    QVERIFY2(portHeld <= 2 * JobPiece::kBlock, qPrintable(QString::number(portHeld)));
    QVERIFY2(readAhead < (1 << 20), qPrintable(QString::number(readAhead)));
    QVERIFY(job->longestRead <= JobPiece::kBlock);
    QVERIFY(far.waitForSize(bytes.size(), 20000));
    QCOMPARE(far.waitForQuiet(100, 2000), qint64(bytes.size()));
    QVERIFY(far.received() == bytes);
}

void tst_SerialPlotter::cancelHalfwayKeepsWholePieces()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    const QByteArray job = randomJob(1 << 20);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    auto plotter = makePlotter(job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    int piecesBeforeCancel = 0;
    connect(plotter.get(), &AbstractPlotter::progress, this, [&](int percent) {
        ++piecesBeforeCancel;
        if (percent >= 50)
            plotter->cancel();
    });
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QCOMPARE(piecesBeforeCancel, 128);
    const qint64 expected = qint64(piecesBeforeCancel) * 4096;
    QVERIFY(far.waitForSize(expected, 5000));
    QCOMPARE(far.waitForQuiet(200, 3000), expected);
    QVERIFY(far.received() == job.left(int(expected)));
}

void tst_SerialPlotter::farEndKilledMidJob()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    const QByteArray job = randomJob(1 << 20);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    auto plotter = makePlotter(job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    connect(plotter.get(), &AbstractPlotter::progress, this, [&](int percent) {
        if (percent >= 30)
            m_pair->stop();
    });
    QVERIFY(plotter->open());
    QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), -1);
    const QStringList lines = statusLines(status);
    // The port's own reason comes before the failure line.
    // The port's own reason, then the failure line that keeps it.
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
    const QString reason = lines.at(lines.size() - 2);
    QVERIFY2(reason.endsWith(QStringLiteral(" #ff0000")) && reason != QStringLiteral(" #ff0000"),
             qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QStringLiteral("Failed to write data to device. ") + reason);
    QVERIFY(!lines.contains(QStringLiteral("Finished! #00ff00")));
    QVERIFY(far.size() < job.size());
    // The output is dropped and the port closed: nothing keeps trying to write.
    QVERIFY(!plotter->port()->isOpen());
    far.close();
    const qint64 cpuBefore = ZorbixTest::processCpuMs();
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(2000, &idle, &QEventLoop::quit);
    idle.exec();
    const qint64 cpuMs = ZorbixTest::processCpuMs() - cpuBefore;
    QVERIFY2(cpuMs < wall.elapsed() / 4,
             qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(cpuMs).arg(wall.elapsed())));
}

// The job cannot be read on partway through its one piece while the cutter
// is still taking what came before: what waits at the port is dropped, as
// after Abort, instead of reaching the cutter as half a cut, and the run
// fails with the job's reason.
void tst_SerialPlotter::unreadableJobDropsWhatIsQueued()
{
    const QByteArray bytes = randomJob(4 << 20);
    const qint64 failAt = 16 * JobPiece::kBlock;
    ZorbixTest::PtyFarEnd far;
    // Slow enough that the line is backed up when the read fails.
    QVERIFY(far.open(m_pair->endB(), 2 << 20));
    auto plotter = std::make_unique<SerialPlotter>(
        std::make_shared<JobUnreadableFrom>(bytes, failAt), &m_dialog);
    plotter->setDeviceRecord(kRecord);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QSignalSpy delivered(plotter.get(), &AbstractPlotter::delivered);
    QVERIFY(plotter->open());
    QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultWriteFailed));
    QCOMPARE(statusLines(status).last(),
             QStringLiteral("Failed to write data to device. The scratch file is gone. #ff0000"));
    // The window goes on handling its events after the run, as the dialog
    // does, until nothing more arrives; then the port is let go.
    QElapsedTimer total;
    total.start();
    QElapsedTimer sinceLastByte;
    sinceLastByte.start();
    qint64 seen = far.size();
    while (sinceLastByte.elapsed() < 500 && total.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
        if (far.size() != seen) {
            seen = far.size();
            sinceLastByte.restart();
        }
    }
    plotter->releaseAfterJob();
    const qint64 arrived = far.waitForQuiet(500, 20000);
    QVERIFY2(arrived < failAt, qPrintable(QString::number(arrived)));
    QVERIFY(far.received() == bytes.left(int(arrived)));
    // What the operator is told went out is what arrived.
    QCOMPARE(plotter->bytesTaken(), arrived);
    QCOMPARE(delivered.last().at(0).toLongLong(), arrived);
}

void tst_SerialPlotter::farEndHangsUpAfterTheJob()
{
    const QByteArray job = randomJob(256 * 1024);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    auto plotter = makePlotter(job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    plotter->process();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(far.waitForSize(job.size(), 5000));

    // The job is done but the back-end lives on, as it does in the cut
    // dialog; then the cutter is switched off.
    far.close();
    m_pair->stop();
    const qint64 cpuBefore = ZorbixTest::processCpuMs();
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(1500, &idle, &QEventLoop::quit);
    idle.exec();
    const qint64 cpuMs = ZorbixTest::processCpuMs() - cpuBefore;
    QVERIFY2(cpuMs < wall.elapsed() / 4,
             qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(cpuMs).arg(wall.elapsed())));
    QVERIFY(!plotter->port() || !plotter->port()->isOpen());
}

void tst_SerialPlotter::softwareFlowControlHoldsTheJob()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    const QByteArray job = randomJob(1 << 20);

    // Once 128 kB arrived the far end sends XOFF, counts what still arrives
    // after the bytes in flight, and sends XON after a while.
    struct Script
    {
        QElapsedTimer clock;
        bool xoffSent = false;
        bool xonSent = false;
        qint64 afterFlight = -1;
        std::atomic<qint64> heldFrom { -1 };
        std::atomic<qint64> heldTo { -1 };
    } script;
    const auto hook = [&script](ZorbixTest::PtyFarEnd &far, qint64 received) {
        if (!script.xoffSent && received >= 128 * 1024) {
            far.write(QByteArray(1, '\x13'));
            script.xoffSent = true;
            script.clock.start();
        } else if (script.xoffSent && !script.xonSent) {
            if (script.afterFlight < 0 && script.clock.elapsed() >= 300) {
                script.afterFlight = received;
                script.heldFrom = received;
            } else if (script.afterFlight >= 0 && script.clock.elapsed() >= 1000) {
                script.heldTo = received;
                far.write(QByteArray(1, '\x11'));
                script.xonSent = true;
            }
        }
    };
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB(), 0, hook));
    auto plotter = makePlotter(job, withRecord({ { "flowControl", "softwareControl" } }));
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    QCOMPARE(plotter->port()->flowControl(), QSerialPort::SoftwareControl);
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(far.waitForSize(job.size(), 10000));
    QVERIFY(script.heldFrom >= 128 * 1024);
    QVERIFY(script.heldFrom < job.size());
    QCOMPARE(script.heldTo.load(), script.heldFrom.load());
    QVERIFY(far.received() == job);
}

void tst_SerialPlotter::xoffWithTheWholeJobInOnePiece()
{
    // The whole job in one write, as the default piece size gives: the port
    // then meets a full line in the middle of its own buffer, where a write
    // that would block once looked like a port error. Several holds per run
    // and several runs, since that moment is a matter of timing.
    const QByteArray job = randomJob(2 << 20);
    constexpr int kRuns = 10;
    for (int run = 0; run < kRuns; ++run) {
        struct Script
        {
            QElapsedTimer clock;
            qint64 nextHoldAt = 256 * 1024;
            bool held = false;
        } script;
        const auto hook = [&script](ZorbixTest::PtyFarEnd &far, qint64 received) {
            if (!script.held && received >= script.nextHoldAt) {
                far.write(QByteArray(1, '\x13'));
                script.held = true;
                script.clock.start();
            } else if (script.held && script.clock.elapsed() >= 150) {
                far.write(QByteArray(1, '\x11'));
                script.held = false;
                script.nextHoldAt += 384 * 1024;
            }
        };
        m_pair = std::make_unique<ZorbixTest::SocatPtyPair>();
        QVERIFY(m_pair->start());
        m_lister->ports.last()
            = ZorbixTest::FixedSerialPortLister::port(m_pair->endA(), 0x0483, 0x5740);
        ZorbixTest::PtyFarEnd far;
        QVERIFY(far.open(m_pair->endB(), 0, hook));
        auto plotter = makePlotter(
            job, withRecord({ { "flowControl", "softwareControl" }, { "baudrate", "115200" } }));
        QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
        QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
        QVERIFY(plotter->open());
        QCOMPARE(plotter->chunkSize(), job.size());
        plotter->process();

        QCOMPARE(finished.count(), 1);
        QVERIFY2(
            finished.at(0).at(0).toInt() == 0,
            qPrintable(QStringLiteral("run %1: %2").arg(run).arg(statusLines(status).join('|'))));
        QVERIFY(far.waitForSize(job.size(), 10000));
        QCOMPARE(far.waitForQuiet(100, 2000), qint64(job.size()));
        QVERIFY(far.received() == job);
    }
}

void tst_SerialPlotter::cutterHoldsTheLine_data()
{
    QTest::addColumn<bool>("xoff"); // else the far end stops reading
    QTest::newRow("XOFF held 10 s in the last quarter") << true;
    QTest::newRow("far end stops reading for 10 s") << false;
}

void tst_SerialPlotter::cutterHoldsTheLine()
{
    QFETCH(bool, xoff);
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    const QByteArray job = randomJob(1 << 20);
    const qint64 holdAt = job.size() * 3 / 4;
    constexpr qint64 kHoldMs = 10000;

    // At three quarters of the job the cutter holds the line for ten seconds.
    struct Script
    {
        QElapsedTimer clock; // runs from the hold on
        bool released = false;
        std::atomic<qint64> heldFrom { -1 };
        std::atomic<qint64> heldTo { -1 };
        std::atomic<qint64> cpuFrom { -1 };
        std::atomic<qint64> cpuTo { -1 };
    } script;
    const auto hold = [xoff](ZorbixTest::PtyFarEnd &far, bool on) {
        if (xoff)
            far.write(QByteArray(1, on ? '\x13' : '\x11'));
        else
            far.pauseReading(on);
    };
    const auto hook = [&](ZorbixTest::PtyFarEnd &far, qint64 received) {
        if (!script.clock.isValid()) {
            if (received >= holdAt) {
                script.clock.start();
                hold(far, true);
            }
        } else if (!script.released) {
            // Once the bytes in flight are in, nothing more may come.
            if (script.heldFrom < 0 && script.clock.elapsed() >= 500) {
                script.heldFrom = received;
                script.cpuFrom = ZorbixTest::processCpuMs();
            } else if (script.heldFrom >= 0 && script.clock.elapsed() >= kHoldMs) {
                script.heldTo = received;
                script.cpuTo = ZorbixTest::processCpuMs();
                script.released = true;
                hold(far, false);
            }
        }
    };
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB(), 0, hook));
    auto plotter = makePlotter(
        job,
        withRecord({ { "flowControl", xoff ? "softwareControl" : "" }, { "baudrate", "115200" } }));
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy waiting(plotter.get(), &AbstractPlotter::waitingForDevice);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(far.waitForSize(job.size(), 20000));
    QVERIFY(far.received() == job);
    QVERIFY(script.released);
    if (xoff) {
        QVERIFY(script.heldFrom >= holdAt);
        QVERIFY(script.heldFrom < job.size());
        QCOMPARE(script.heldTo.load(), script.heldFrom.load());
    }
    // The wait was shown, and ended with the hold.
    QVERIFY(waiting.count() >= 2);
    QCOMPARE(waiting.first().at(0).toBool(), true);
    QCOMPARE(waiting.last().at(0).toBool(), false);
    const QStringList lines = statusLines(status);
    QVERIFY2(lines.contains(QStringLiteral("Waiting for the cutter... #000000")),
             qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QStringLiteral("Finished! #00ff00"));
    // Waiting costs next to nothing.
    const qint64 cpuMs = script.cpuTo - script.cpuFrom;
    QVERIFY2(cpuMs < (kHoldMs - 500) / 4, qPrintable(QString::number(cpuMs)));
}

// The cutter sends XOFF and never XON; the operator aborts once the dialog
// says the job waits. The XOFF may reach the line only after some of the job
// (a busy machine relays it late): what went before it is counted, nothing
// goes after the Abort, and the count is what arrived.
void tst_SerialPlotter::abortWhileLineHeld()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    // Far more than the line holds, so that the XOFF stops it however late.
    const QByteArray job = randomJob(1 << 20);
    auto plotter = makePlotter(
        job, withRecord({ { "flowControl", "softwarecontrol" }, { "baudrate", "115200" } }));
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QVERIFY(plotter->open());
    QVERIFY(far.write(QByteArray(1, '\x13'))); // the cutter never sends XON
    QElapsedTimer sinceAbort;
    connect(plotter.get(), &AbstractPlotter::waitingForDevice, this, [&](bool held) {
        if (!held)
            return;
        QTimer::singleShot(0, plotter.get(), [&] {
            sinceAbort.start();
            plotter->cancel();
        });
    });
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultCanceled));
    // Ends at once, not when the cutter sends XON (never).
    QVERIFY(sinceAbort.isValid());
    QVERIFY2(sinceAbort.elapsed() < 5000, qPrintable(QString::number(sinceAbort.elapsed())));
    const QStringList lines = statusLines(status);
    QVERIFY(lines.contains(QStringLiteral("Bailing out of plot, canceled! #800000")));
    QVERIFY(!lines.contains(QStringLiteral("Finished! #00ff00")));
    const qint64 arrived = far.waitForQuiet(500, 10000);
    QVERIFY(arrived < job.size());
    QVERIFY(far.received() == job.left(int(arrived)));
    QCOMPARE(plotter->bytesTaken(), arrived);
}

// The cutter stops reading mid-job and the operator aborts while the job
// waits: the bytes the port and its driver still held never reach the far
// end, and the count is what did reach it, nothing the port threw away.
void tst_SerialPlotter::abortWithTheFarEndStalledCountsWhatArrived()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    const QByteArray job = randomJob(1 << 20);
    std::atomic<bool> stalled { false };
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB(), 0, [&stalled](ZorbixTest::PtyFarEnd &end, qint64 received) {
        if (!stalled && received >= 64 * 1024) {
            stalled = true;
            end.pauseReading(true);
        }
    }));
    auto plotter = makePlotter(job, withRecord({ { "baudrate", "115200" } }));
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy delivered(plotter.get(), &AbstractPlotter::delivered);
    connect(plotter.get(), &AbstractPlotter::waitingForDevice, this, [&](bool held) {
        if (held)
            QTimer::singleShot(0, plotter.get(), &AbstractPlotter::cancel);
    });
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultCanceled));
    far.pauseReading(false);
    const qint64 arrived = far.waitForQuiet(500, 10000);
    QVERIFY(arrived >= 64 * 1024);
    QVERIFY(arrived < job.size());
    QVERIFY(far.received() == job.left(int(arrived)));
    QCOMPARE(plotter->bytesTaken(), arrived);
    // The dialog's last count is the same.
    QCOMPARE(delivered.last().at(0).toLongLong(), arrived);
}

void tst_SerialPlotter::progressFollowsTheLine()
{
    // The whole job in one piece at 38400 baud, taken no faster than the line,
    // over a pair that passes the bytes on in small blocks, as a line does. The
    // pair's own buffers free room in steps of several kilobytes, so the job is
    // long beside them: progress can only show as many steps as they allow.
    m_pair = std::make_unique<ZorbixTest::SocatPtyPair>();
    QVERIFY(m_pair->start(256));
    m_lister->ports.last()
        = ZorbixTest::FixedSerialPortLister::port(m_pair->endA(), 0x0483, 0x5740);
    const QByteArray job = randomJob(256 * 1024);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB(), 3840));
    auto plotter = makePlotter(job, withRecord({ { "baudrate", "38400" } }));
    struct Report
    {
        qint64 bytes;
        qint64 msLeft;
    };
    QVector<Report> reports;
    QSet<qint64> seen;
    QElapsedTimer clock;
    connect(plotter.get(), &AbstractPlotter::delivered, this,
            [&](qint64 bytes, qint64 total, qint64 msLeft) {
                if (total == job.size())
                    reports.append({ bytes, msLeft });
                if (bytes > 0 && bytes < total)
                    seen.insert(bytes);
            });
    // Seen enough after a few seconds of the line (the whole job takes about
    // 70 s) and a few steps. The run is bounded by the bytes taken, never by
    // time: a busy machine once saw a short job end before a time bound. The
    // test's own timer asks, so the cancel comes however seldom the plotter
    // reports.
    qint64 taken = 0;
    connect(plotter.get(), &AbstractPlotter::delivered, this,
            [&](qint64 bytes, qint64, qint64) { taken = qMax(taken, bytes); });
    QTimer cancelling;
    connect(&cancelling, &QTimer::timeout, this, [&] {
        if ((clock.elapsed() >= 4000 && seen.size() >= 5) || taken >= job.size() * 3 / 4) {
            cancelling.stop();
            plotter->cancel();
        }
    });
    QSignalSpy progress(plotter.get(), &AbstractPlotter::progress);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    clock.start();
    cancelling.start(100);
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QVERIFY(progress.isEmpty()); // the one piece never completed
    // The count rises while the one piece is written, never backwards.
    QSet<qint64> values;
    for (int i = 1; i < reports.size(); ++i) {
        QVERIFY(reports.at(i).bytes >= reports.at(i - 1).bytes);
        if (reports.at(i).bytes > 0 && reports.at(i).bytes < job.size())
            values.insert(reports.at(i).bytes);
    }
    QVERIFY2(values.size() >= 4, qPrintable(QString::number(values.size())));
    // The time left counts on the line's speed, not on what buffers swallowed at once.
    const Report last = reports.last();
    const double lineMs = double(job.size() - last.bytes) / 3840.0 * 1000.0;
    QVERIFY2(last.msLeft > lineMs / 2 && last.msLeft < lineMs * 2,
             qPrintable(
                 QStringLiteral("%1 ms left, the line needs %2 ms").arg(last.msLeft).arg(lineMs)));
}

void tst_SerialPlotter::lineSettings_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("stopBits");
    QTest::addColumn<int>("flow");

    // The port starts at 1200 7E2 with hardware flow control, so that a kept setting shows.
    QTest::newRow("nothing given") << kRecord << 38400 << 8 << int(QSerialPort::NoParity)
                                   << int(QSerialPort::OneStop) << int(QSerialPort::NoFlowControl);
    QTest::newRow("baud as a number reads as empty")
        << withRecord({ { "baudrate", 9600 } }) << 38400 << 8 << 0 << 1 << 0;
    QTest::newRow("line settings as text") << withRecord(
        { { "baudrate", "9600" }, { "databit", "7" }, { "parity", "2" }, { "stopbit", "2" } })
                                           << 9600 << 7 << int(QSerialPort::EvenParity) << 2 << 0;
    QTest::newRow("parity 1 keeps the port's own") << withRecord({ { "parity", "1" } }) << 38400
                                                   << 8 << int(QSerialPort::EvenParity) << 1 << 0;
    QTest::newRow("parity 3 is odd")
        << withRecord({ { "parity", "3" } }) << 38400 << 8 << int(QSerialPort::OddParity) << 1 << 0;
    QTest::newRow("parity 5 is mark") << withRecord({ { "parity", "5" } }) << 38400 << 8
                                      << int(QSerialPort::MarkParity) << 1 << 0;
    QTest::newRow("data bits 9 and stop bits 4 keep the port's own")
        << withRecord({ { "databit", "9" }, { "stopbit", "4" } }) << 38400 << 7 << 0 << 2 << 0;
    QTest::newRow("flow control in mixed case")
        << withRecord({ { "flowControl", "HardWareControl" } }) << 38400 << 8 << 0 << 1
        << int(QSerialPort::HardwareControl);
    QTest::newRow("flow control of another name is none")
        << withRecord({ { "flowControl", "xonxoff" } }) << 38400 << 8 << 0 << 1
        << int(QSerialPort::NoFlowControl);
}

void tst_SerialPlotter::lineSettings()
{
    QFETCH(QJsonObject, record);
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QFETCH(int, stopBits);
    QFETCH(int, flow);

    auto plotter = makePlotter("PU0,0;", record);
    QSerialPort *port = plotter->port();
    port->setBaudRate(1200);
    port->setDataBits(QSerialPort::Data7);
    port->setParity(QSerialPort::EvenParity);
    port->setStopBits(QSerialPort::TwoStop);
    port->setFlowControl(QSerialPort::HardwareControl);
    QVERIFY(plotter->open());
    QCOMPARE(port->baudRate(), baud);
    QCOMPARE(int(port->dataBits()), dataBits);
    QCOMPARE(int(port->parity()), parity);
    QCOMPARE(int(port->stopBits()), stopBits);
    QCOMPARE(int(port->flowControl()), flow);
}

void tst_SerialPlotter::openFailures_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("portMissing");
    QTest::addColumn<QString>("reason"); // empty: the port's own, in black
    QTest::addColumn<bool>("portMade"); // the port was tried, and is closed and let go

    // The cut dialog shows the reason next to "Can't open device!".
    QTest::newRow("no port with the ids")
        << QJsonObject { { "pidvidcon", "1A86,7523" } } << false
        << QStringLiteral("No device of this model is connected. #ff0000") << false;
    QTest::newRow("the port has gone") << kRecord << true << QString() << true;
    QTest::newRow("one and a half stop bits")
        << withRecord({ { "stopbit", "3" } }) << false << QString() << true;
}

void tst_SerialPlotter::openFailures()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, portMissing);
    QFETCH(QString, reason);
    QFETCH(bool, portMade);
    if (portMissing)
        m_pair->stop();

    auto plotter = makePlotter("PU0,0;", record);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QSignalSpy closed(plotter.get(), &AbstractPlotter::closed);
    QSignalSpy opened(plotter.get(), &AbstractPlotter::opened);
    QVERIFY(!plotter->open());
    QCOMPARE(opened.count(), 0);
    QCOMPARE(status.count(), 1);
    if (reason.isEmpty()) {
        QVERIFY(!status.at(0).at(0).toString().isEmpty());
        QCOMPARE(status.at(0).at(1).value<QColor>(), QColor(Qt::black));
    } else {
        QCOMPARE(statusLines(status), QStringList { reason });
    }
    QCOMPARE(closed.count(), portMade ? 1 : 0);
    if (!portMade)
        return;
    QVERIFY(!plotter->port());
    QVERIFY(!plotter->open()); // no port any more
}

void tst_SerialPlotter::portSharedWithItsParent()
{
    {
        auto dialog = std::make_unique<QObject>();
        auto plotter = std::make_unique<SerialPlotter>(JobSource::ofBytes("PU0,0;"), dialog.get());
        plotter->setDeviceRecord(kRecord);
        QVERIFY(plotter->open());
        dialog.reset(); // the dialog goes first and takes the port with it
        QVERIFY(!plotter->port());
        QVERIFY(!plotter->open());
    }
    {
        QObject dialog;
        auto plotter = std::make_unique<SerialPlotter>(JobSource::ofBytes("PU0,0;"), &dialog);
        QSignalSpy closed(plotter.get(), &AbstractPlotter::closed);
        QPointer<QSerialPort> port = plotter->port();
        plotter->close();
        QCOMPARE(closed.count(), 1);
        QVERIFY(port.isNull());
        QVERIFY(dialog.children().isEmpty());
    }
}

ZORBIX_TEST_MAIN(tst_SerialPlotter)
#include "tst_serialplotter.moc"
