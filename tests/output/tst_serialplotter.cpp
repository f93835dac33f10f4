#include "output/serialplotter.h"
#include "support/fakedevices.h"
#include "support/plotterrun.h"
#include "support/ptypair.h"
#include "support/testenvironment.h"

#include <QJsonObject>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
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

} // namespace

class tst_SerialPlotter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deliversTheJobWhole_data();
    void deliversTheJobWhole();
    void cancelHalfwayKeepsWholePieces();
    void portVanishingMidJobFails();
    void softwareFlowControlHoldsTheJob();
    void lineHeldByXoff_data();
    void lineHeldByXoff();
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
    auto plotter = std::make_unique<SerialPlotter>(job, &m_dialog);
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

void tst_SerialPlotter::portVanishingMidJobFails()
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
    const QString portError = plotter->port()->errorString();
    QVERIFY(plotter->port()->error() != QSerialPort::NoError);
    const QStringList lines = statusLines(status);
    QVERIFY2(lines.contains(portError + QStringLiteral(" #ff0000")), qPrintable(lines.join('|')));
    QVERIFY(!lines.contains(QStringLiteral("Finished! #00ff00")));
    QVERIFY(far.size() < job.size());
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

void tst_SerialPlotter::lineHeldByXoff_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("held past the limit") << false;
    QTest::newRow("abort while held") << true;
}

void tst_SerialPlotter::lineHeldByXoff()
{
    QFETCH(bool, abort);
    QSettings().setValue(QStringLiteral("serial/buffer"), 4096);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(m_pair->endB()));
    auto plotter = makePlotter(
        randomJob(64 * 1024),
        withRecord({ { "flowControl", "softwarecontrol" }, { "baudrate", "115200" } }));
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QVERIFY(plotter->open());
    QVERIFY(far.write(QByteArray(1, '\x13'))); // the cutter never sends XON
    QTest::qWait(100);
    if (abort)
        QTimer::singleShot(300, plotter.get(), &AbstractPlotter::cancel);
    else
        QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    QElapsedTimer clock;
    clock.start();
    plotter->process();

    QCOMPARE(finished.count(), 1);
    const QStringList lines = statusLines(status);
    if (abort) {
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        QVERIFY(clock.elapsed() < 2000);
    } else {
        // Twice the line time of the piece and what a driver holds ahead, plus a second.
        QCOMPARE(finished.at(0).at(0).toInt(), -1);
        QVERIFY2(lines.contains(QStringLiteral("The serial port did not send the data in time. "
                                               "#ff0000")),
                 qPrintable(lines.join('|')));
        QVERIFY(clock.elapsed() >= 2400);
    }
    QVERIFY(!lines.contains(QStringLiteral("Finished! #00ff00")));
    QCOMPARE(far.waitForQuiet(100, 1000), 0);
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
    QTest::addColumn<bool>("statusExpected");

    QTest::newRow("no port with the ids")
        << QJsonObject { { "pidvidcon", "1A86,7523" } } << false << false;
    QTest::newRow("the port has gone") << kRecord << true << true;
    QTest::newRow("one and a half stop bits")
        << withRecord({ { "stopbit", "3" } }) << false << true;
}

void tst_SerialPlotter::openFailures()
{
    QFETCH(QJsonObject, record);
    QFETCH(bool, portMissing);
    QFETCH(bool, statusExpected);
    if (portMissing)
        m_pair->stop();

    auto plotter = makePlotter("PU0,0;", record);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QSignalSpy closed(plotter.get(), &AbstractPlotter::closed);
    QSignalSpy opened(plotter.get(), &AbstractPlotter::opened);
    QVERIFY(!plotter->open());
    QCOMPARE(opened.count(), 0);
    if (!statusExpected) {
        QCOMPARE(status.count(), 0);
        QCOMPARE(closed.count(), 0);
        return;
    }
    QCOMPARE(status.count(), 1);
    QVERIFY(!status.at(0).at(0).toString().isEmpty());
    QCOMPARE(status.at(0).at(1).value<QColor>(), QColor(Qt::black));
    QCOMPARE(closed.count(), 1);
    QVERIFY(!plotter->port());
    QVERIFY(!plotter->open()); // no port any more
}

void tst_SerialPlotter::portSharedWithItsParent()
{
    {
        auto dialog = std::make_unique<QObject>();
        auto plotter = std::make_unique<SerialPlotter>("PU0,0;", dialog.get());
        plotter->setDeviceRecord(kRecord);
        QVERIFY(plotter->open());
        dialog.reset(); // the dialog goes first and takes the port with it
        QVERIFY(!plotter->port());
        QVERIFY(!plotter->open());
    }
    {
        QObject dialog;
        auto plotter = std::make_unique<SerialPlotter>("PU0,0;", &dialog);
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
