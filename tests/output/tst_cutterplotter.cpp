#include "output/cutterplotter.h"
#include "support/fakedevices.h"
#include "support/plotterrun.h"
#include "support/ptypair.h"
#include "support/scriptedcts.h"
#include "support/testenvironment.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>

#include <atomic>

namespace {

const QJsonObject kRecord { { "pidvidcon", "0483,5740" } };

QJsonObject withRecord(std::initializer_list<QPair<QString, QJsonValue>> values)
{
    return ZorbixTest::recordWith(kRecord, values);
}

using ZorbixTest::statusLines;

// How long bytes may take through the pty pair on a loaded machine: a
// deadline, not a wait.
constexpr int kBytesDeadlineMs = 60000;

} // namespace

class tst_CutterPlotter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void writesFortyBytesAtATimeAfterCts();
    void ctsHeldLowIsWaitedFor();
    void cancelWhileWaitingForCts();
    void earlyStopInALargeJobIsCountedExactly();
    void abortWithTheFarEndStalledCountsWhatArrived();
    void farEndKilledMidJob();
    void lineSettings_data();
    void lineSettings();
    void openFailures_data();
    void openFailures();

private:
    std::unique_ptr<CutterPlotter> makePlotter(const QByteArray &job,
                                               const QJsonObject &record = kRecord);

    std::unique_ptr<ZorbixTest::SocatPtyPair> m_pair;
    std::unique_ptr<ZorbixTest::FixedSerialPortLister> m_lister;
    std::unique_ptr<SerialPortLister::Override> m_listerOverride;
    ZorbixTest::ScriptedCts m_cts;
    std::unique_ptr<CtsSource::Override> m_ctsOverride;
};

void tst_CutterPlotter::init()
{
    ZorbixTest::resetSettings();
    m_pair = std::make_unique<ZorbixTest::SocatPtyPair>();
    QVERIFY(m_pair->start());
    m_lister = std::make_unique<ZorbixTest::FixedSerialPortLister>();
    m_lister->ports << ZorbixTest::FixedSerialPortLister::port(m_pair->endA(), 0x0483, 0x5740);
    m_listerOverride = std::make_unique<SerialPortLister::Override>(*m_lister);
    m_cts.script.clear();
    m_cts.fallback = true;
    m_cts.questions = 0;
    m_cts.beforeAnswer = nullptr;
    m_ctsOverride = std::make_unique<CtsSource::Override>(m_cts);
}

void tst_CutterPlotter::cleanup()
{
    m_ctsOverride.reset();
    m_listerOverride.reset();
    m_lister.reset();
    m_pair.reset();
}

std::unique_ptr<CutterPlotter> tst_CutterPlotter::makePlotter(const QByteArray &job,
                                                              const QJsonObject &record)
{
    auto plotter = std::make_unique<CutterPlotter>(JobSource::ofBytes(job));
    plotter->setDeviceRecord(record);
    return plotter;
}

void tst_CutterPlotter::writesFortyBytesAtATimeAfterCts()
{
    QByteArray job;
    for (int i = 0; i < 85; ++i)
        job += char(i % 7 == 0 ? 0 : 'A' + i % 26); // NUL bytes go out too

    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    // Two answers "low", then "raised" for the first sub-piece; one "low" for the second.
    m_cts.script = { false, false, true, false, true, true };
    m_cts.fallback = false;
    // What the cutter holds each time the writer asks for CTS, once the bytes
    // the writer sent before have passed the pty pair.
    QList<qint64> heldAtQuestion;
    int raised = 0;
    m_cts.beforeAnswer = [&] {
        far.waitForSize(qMin(85, raised * 40), kBytesDeadlineMs);
        heldAtQuestion << far.waitForQuiet(30, 1000);
        if (!m_cts.script.isEmpty() && m_cts.script.first())
            ++raised;
    };

    auto plotter = makePlotter(job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    QCOMPARE(plotter->pieceSize(), 40);
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(heldAtQuestion, QList<qint64>({ 0, 0, 0, 40, 40, 80 }));
    QVERIFY(far.waitForSize(85, kBytesDeadlineMs));
    QCOMPARE(far.waitForQuiet(50, 1000), 85);
    QCOMPARE(far.received(), job);

    plotter.reset(); // lets the port go for the next program
    CommPort again;
    QVERIFY2(again.open(m_pair->endA()), qPrintable(again.errorString()));
}

void tst_CutterPlotter::ctsHeldLowIsWaitedFor()
{
    // The cutter takes the first sub-piece, then holds CTS low while it cuts.
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    const QByteArray job = "IN;PU0,0;PD100,100;PD200,200;PD300,300;PD400,400;PU0,0;";
    auto plotter = makePlotter(job);
    QElapsedTimer held;
    m_cts.script = { true };
    m_cts.beforeAnswer = [&] {
        if (m_cts.script.isEmpty() && !held.isValid())
            held.start();
        m_cts.fallback = held.isValid() && held.elapsed() >= 2500;
    };
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy waiting(plotter.get(), &AbstractPlotter::waitingForDevice);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(waiting.count(), 2);
    QCOMPARE(waiting.at(0).at(0).toBool(), true);
    QCOMPARE(waiting.at(1).at(0).toBool(), false);
    const QStringList lines = statusLines(status);
    QVERIFY2(lines.contains(QStringLiteral("Waiting for the cutter... #000000")),
             qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QStringLiteral("Finished! #00ff00"));
    QVERIFY(far.waitForSize(job.size(), kBytesDeadlineMs));
    QCOMPARE(far.received(), job);
}

void tst_CutterPlotter::cancelWhileWaitingForCts()
{
    m_cts.fallback = false;
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    auto plotter = makePlotter(QByteArray(100, 'x'));
    m_cts.script = { true }; // the first sub-piece goes, the second waits
    // Abort arrives while the writer waits (as a click would, through the event loop),
    // once the cutter has the bytes that left: a pty is not a line, and bytes
    // its driver no longer counts as queued may still sit in the kernel's
    // hand-over to the other side, where the abort's purge drops them (a line
    // has sent them). A cutter holding CTS low has them all.
    m_cts.beforeAnswer = [&] {
        if (m_cts.questions == 5) {
            const bool handedOver = far.waitForSize(40, kBytesDeadlineMs);
            QMetaObject::invokeMethod(plotter.get(), &AbstractPlotter::cancel,
                                      Qt::QueuedConnection);
            QVERIFY(handedOver);
        }
    };
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 1);
    QCOMPARE(far.waitForQuiet(50, 1000), 40);
}

// The cutter holds CTS low for good early in a long job and the operator
// aborts: the count is every byte that left the driver, not the last one
// the progress showed.
void tst_CutterPlotter::earlyStopInALargeJobIsCountedExactly()
{
    constexpr int kTakenParts = 8200; // of 40 bytes: far below a percent of the job
    m_cts.fallback = false;
    for (int i = 0; i < kTakenParts; ++i)
        m_cts.script << true;
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    auto plotter = makePlotter(QByteArray(40 << 20, 'x'));
    m_cts.beforeAnswer = [&] {
        if (m_cts.questions == kTakenParts + 5) {
            const bool handedOver = far.waitForSize(kTakenParts * 40, kBytesDeadlineMs);
            QMetaObject::invokeMethod(plotter.get(), &AbstractPlotter::cancel,
                                      Qt::QueuedConnection);
            QVERIFY(handedOver);
        }
    };
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultCanceled));
    QCOMPARE(far.waitForQuiet(50, 1000), qint64(kTakenParts * 40));
    QCOMPARE(plotter->bytesTaken(), qint64(kTakenParts * 40));
}

// The far end stops reading while CTS stays raised, so the driver fills and
// the job waits; the operator aborts. What the driver held never reaches the
// far end, and the count is what did.
void tst_CutterPlotter::abortWithTheFarEndStalledCountsWhatArrived()
{
    QByteArray job(1 << 20, '\0');
    for (int i = 0; i < job.size(); ++i)
        job[i] = char(i % 251);
    std::atomic<bool> stalled { false };
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB(), 0, [&stalled](ZorbixTest::PtyFarEnd &end, qint64 received) {
        if (!stalled && received >= 16 * 1024) {
            stalled = true;
            end.pauseReading(true);
        }
    }));
    auto plotter = makePlotter(job);
    connect(plotter.get(), &AbstractPlotter::waitingForDevice, this, [&](bool held) {
        if (held)
            QMetaObject::invokeMethod(plotter.get(), &AbstractPlotter::cancel,
                                      Qt::QueuedConnection);
    });
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultCanceled));
    far.pauseReading(false);
    const qint64 arrived = far.waitForQuiet(500, 10000);
    QVERIFY(arrived >= 16 * 1024);
    QVERIFY(far.received() == job.left(int(arrived)));
    QCOMPARE(plotter->bytesTaken(), arrived);
}

void tst_CutterPlotter::farEndKilledMidJob()
{
    // The writer waits for the cutter without a time limit; a port that is
    // gone must still end the job at once, with the port's reason.
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    const QByteArray job(256 * 1024, 'x');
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
    // The port's own reason, then the failure line that keeps it.
    QVERIFY2(lines.size() >= 2, qPrintable(lines.join('|')));
    const QString reason = lines.at(lines.size() - 2);
    QVERIFY2(reason.endsWith(QStringLiteral(" #ff0000")) && reason != QStringLiteral(" #ff0000"),
             qPrintable(lines.join('|')));
    QCOMPARE(lines.last(), QStringLiteral("Failed to write data to device. ") + reason);
    QVERIFY(!lines.contains(QStringLiteral("Finished! #00ff00")));
    QVERIFY(far.size() < job.size());
    QVERIFY(!plotter->commPort()); // the port was let go
}

void tst_CutterPlotter::lineSettings_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("parity"); // 0 none, 1 odd, 2 even, 3 mark
    QTest::addColumn<int>("stopBits");

    QTest::newRow("nothing given") << kRecord << 38400 << 8 << 0 << 1;
    QTest::newRow("baud as a number reads as empty")
        << withRecord({ { "baudrate", 9600 } }) << 38400 << 8 << 0 << 1;
    QTest::newRow("line settings as text") << withRecord(
        { { "baudrate", "9600" }, { "databit", "7" }, { "parity", "2" }, { "stopbit", "2" } })
                                           << 9600 << 7 << 2 << 2;
    QTest::newRow("parity 1 is odd") << withRecord({ { "parity", "1" } }) << 38400 << 8 << 1 << 1;
    QTest::newRow("parity 3 is mark") << withRecord({ { "parity", "3" } }) << 38400 << 8 << 3 << 1;
    QTest::newRow("flow control is not the record's")
        << withRecord({ { "flowControl", "SoftwareControl" } }) << 38400 << 8 << 0 << 1;
}

void tst_CutterPlotter::lineSettings()
{
    QFETCH(QJsonObject, record);
    QFETCH(int, baud);
    QFETCH(int, dataBits);
    QFETCH(int, parity);
    QFETCH(int, stopBits);

    auto plotter = makePlotter("PU0,0;", record);
    QVERIFY(plotter->open());
    // A pty keeps only speed and stop bits, so compare what went to the driver.
    const CommLineSettings settings = plotter->commPort()->appliedSettings();
    QCOMPARE(plotter->commPort()->lineSettings().baudRate, baud);
    QCOMPARE(plotter->commPort()->lineSettings().stopBits, stopBits);
    QCOMPARE(settings.baudRate, baud);
    QCOMPARE(settings.dataBits, dataBits);
    QCOMPARE(settings.parity, parity);
    QCOMPARE(settings.stopBits, stopBits);
}

void tst_CutterPlotter::openFailures_data()
{
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<bool>("portHeld");
    QTest::addColumn<QString>("status"); // empty: none

    QTest::newRow("no port with the ids")
        << QJsonObject { { "pidvidcon", "1A86,7523" } } << false
        << QStringLiteral("No device of this model is connected. #ff0000");
    QTest::newRow("one and a half stop bits")
        << withRecord({ { "stopbit", "3" } }) << false
        << QStringLiteral("The port cannot use one and a half stop bits. #ff0000");
    QTest::newRow("baud the port cannot run")
        << withRecord({ { "baudrate", "fast" } }) << false
        << QStringLiteral("The port cannot run at 0 baud. #ff0000");
    QTest::newRow("port held by another program")
        << kRecord << true << QStringLiteral("The port is in use by another program. #ff0000");
}

void tst_CutterPlotter::openFailures()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, portHeld);
    QFETCH(QString, status);

    CommPort other;
    if (portHeld)
        QVERIFY(other.open(m_pair->endA()));
    auto plotter = makePlotter("PU0,0;", record);
    QSignalSpy lines(plotter.get(), &AbstractPlotter::statusUpdate);
    QVERIFY(!plotter->open());
    QCOMPARE(statusLines(lines), status.isEmpty() ? QStringList() : QStringList { status });
    QVERIFY(!plotter->commPort());
}

ZORBIX_TEST_MAIN(tst_CutterPlotter)
#include "tst_cutterplotter.moc"
