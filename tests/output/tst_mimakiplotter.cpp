#include "output/mimakiplotter.h"
#include "support/fakedevices.h"
#include "support/fifocutter.h"
#include "support/plotterrun.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The driver as a test scripts it; records the calls.
class ScriptedUsbDevice : public CUSB20DDevice
{
public:
    struct Write
    {
        bool ok;
        quint32 done;
        quint32 err;
    };

    int openResult = 0;
    quint32 openError = 0;
    bool parameterAWorks = true;
    bool parameterBWorks = true;
    QList<Write> writes; // one per call; when used up, writes take everything
    bool pendingFinishes = true;
    QStringList calls;
    QByteArray received;

    int open(const QString &path, bool overlapped, quint32 &err) override
    {
        calls << QStringLiteral("open %1 %2").arg(path).arg(overlapped);
        err = openError;
        return openResult;
    }
    bool close(quint32 &err) override
    {
        calls << "close";
        err = 0;
        return true;
    }
    bool setParameterA(quint32 value, quint32 &err) override
    {
        calls << QStringLiteral("A %1").arg(value);
        err = parameterAWorks ? 0 : 31;
        return parameterAWorks;
    }
    bool setParameterB(quint32 value, quint32 &err) override
    {
        calls << QStringLiteral("B %1").arg(value);
        err = parameterBWorks ? 0 : 31;
        return parameterBWorks;
    }
    bool write(const char *buffer, quint32 length, quint32 &transferred, quint32 &err,
               bool wait) override
    {
        calls << QStringLiteral("write %1 %2").arg(length).arg(wait);
        const Write step = writes.isEmpty() ? Write { true, length, 0 } : writes.takeFirst();
        transferred = qMin(step.done, length);
        err = step.err;
        m_pendingFrom = buffer;
        m_pendingLength = length;
        if (step.ok || step.err != ErrorIoPending)
            received.append(buffer, int(transferred));
        return step.ok;
    }
    bool waitWrite(int milliseconds) override
    {
        // A wait looks many times; one line per stretch of looks.
        const QString call = QStringLiteral("wait %1").arg(milliseconds);
        if (calls.isEmpty() || calls.last() != call)
            calls << call;
        return pendingFinishes;
    }
    bool writeResult(quint32 &transferred, quint32 &err, bool wait) override
    {
        calls << QStringLiteral("result %1").arg(wait);
        transferred = m_pendingLength;
        err = 0;
        received.append(m_pendingFrom, int(m_pendingLength));
        return true;
    }
    bool cancelIo(quint32 &err) override
    {
        calls << "cancel";
        err = 0;
        return true;
    }

private:
    const char *m_pendingFrom = nullptr;
    quint32 m_pendingLength = 0;
};

DeviceInterfaceNode node(const QString &vid, const QString &path)
{
    DeviceInterfaceNode n;
    n.matchKey
        = QStringLiteral("\\\\?\\usb#vid_%1&pid_0001#sn#{fe05b407-0142-458b-ab3d-f7180561e884}")
              .arg(vid);
    n.nodePath = path;
    return n;
}

using Run = ZorbixTest::PlotterRun;
using ZorbixTest::runPlotter;

const QString kFailed = QStringLiteral("Failed to write data to device.");

} // namespace

Q_DECLARE_METATYPE(QList<DeviceInterfaceNode>)
Q_DECLARE_METATYPE(ScriptedUsbDevice::Write)
Q_DECLARE_METATYPE(QList<ScriptedUsbDevice::Write>)

class TstMimakiPlotter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase() { qunsetenv("ZORBIX_SERVICE_CONFIG"); }

    void openFindsTheDriversDevice_data();
    void openFindsTheDriversDevice();
    void openFailures_data();
    void openFailures();
    void secondClassAsksItsOwnInterfaces();
    void writes_data();
    void writes();
    void jobThroughANode_data();
    void jobThroughANode();

private:
    void configureVendors(const QByteArray &lines);

    QTemporaryDir m_dir;
    int m_configs = 0;
    ZorbixTest::FixedInterfaceEnumerator m_interfaces;
    std::unique_ptr<InterfaceEnumerator::Override> m_useInterfaces;
};

void TstMimakiPlotter::initTestCase()
{
    m_useInterfaces = std::make_unique<InterfaceEnumerator::Override>(m_interfaces);
}

void TstMimakiPlotter::init()
{
    ZorbixTest::resetSettings();
    m_interfaces.interfaces.clear();
    m_interfaces.asked.clear();
    configureVendors("fe05b407-0142-458b-ab3d-f7180561e884=1234\n");
}

void TstMimakiPlotter::configureVendors(const QByteArray &lines)
{
    // A new file each time: QSettings keeps a file it read while its size and
    // time stamp look unchanged.
    const QString path = m_dir.filePath(QStringLiteral("services-%1.ini").arg(++m_configs));
    qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Usb20DriverVendors]\n" + lines);
}

void TstMimakiPlotter::openFindsTheDriversDevice_data()
{
    QTest::addColumn<QList<DeviceInterfaceNode>>("present");
    QTest::addColumn<QString>("opened");
    QTest::newRow("one") << QList<DeviceInterfaceNode> { node("1234", "/dev/usb/lp3") }
                         << "/dev/usb/lp3";
    QTest::newRow("first of two") << QList<DeviceInterfaceNode> { node("1234", "/dev/usb/lp1"),
                                                                  node("1234", "/dev/usb/lp0") }
                                  << "/dev/usb/lp1";
    QTest::newRow("other vendors skipped")
        << QList<DeviceInterfaceNode> { node("0483", "/dev/usb/lp0"), node("1234", "/dev/usb/lp2") }
        << "/dev/usb/lp2";
}

void TstMimakiPlotter::openFindsTheDriversDevice()
{
    QFETCH(QList<DeviceInterfaceNode>, present);
    QFETCH(QString, opened);
    m_interfaces.interfaces[MimakiPlotter::interfaceClass()] = present;
    auto device = std::make_unique<ScriptedUsbDevice>();
    ScriptedUsbDevice &driver = *device;
    MimakiPlotter plotter(JobSource::ofBytes("IN;"), std::move(device));
    QVERIFY(plotter.open());
    // Opened for transfers that stay pending: no write may hold the window.
    QCOMPARE(driver.calls, QStringList { QStringLiteral("open %1 1").arg(opened) });
}

void TstMimakiPlotter::openFailures_data()
{
    QTest::addColumn<QList<DeviceInterfaceNode>>("present");
    QTest::addColumn<QByteArray>("vendors");
    QTest::addColumn<int>("rc");
    QTest::addColumn<quint32>("err");
    QTest::addColumn<QStringList>("debugLines");
    QTest::addColumn<QStringList>("redLines");
    const QList<DeviceInterfaceNode> one { node("1234", "/dev/usb/lp0") };
    const QByteArray listed("fe05b407-0142-458b-ab3d-f7180561e884=1234\n");
    const QString none = QStringLiteral("No device of this model is connected.");
    QTest::newRow("nothing present") << QList<DeviceInterfaceNode>() << listed << 0 << 0u
                                     << QStringList { "No device." } << QStringList { none };
    QTest::newRow("no vendor configured")
        << one << QByteArray() << 0 << 0u << QStringList { "No device." } << QStringList { none };
    QTest::newRow("vendor of the other class")
        << one << QByteArray("fe95693e-6c2f-4e29-9c72-dfd6fe223641=1234\n") << 0 << 0u
        << QStringList { "No device." } << QStringList { none };
    QTest::newRow("already open") << one << listed << 1 << 0u
                                  << QStringList { "Create Mimake Device with error : Success",
                                                   "Device is already done Open" }
                                  << QStringList { "Device is already done Open!" };
    QTest::newRow("driver busy")
        << one << listed << 2 << 0xE0080002u
        << QStringList { "Create Mimake Device with error : Target is busy." }
        << QStringList { "/dev/usb/lp0: Target is busy." };
    QTest::newRow("system error")
        << one << listed << 2 << 13u
        << QStringList { "Create Mimake Device with error : Permission denied" }
        << QStringList { "/dev/usb/lp0: Permission denied" };
    QTest::newRow("no events") << one << listed << 3 << 0u
                               << QStringList { "Create Mimake Device with error : Success",
                                                "Memory error!" }
                               << QStringList { "Memory error!" };
}

void TstMimakiPlotter::openFailures()
{
    QFETCH(QList<DeviceInterfaceNode>, present);
    QFETCH(QByteArray, vendors);
    QFETCH(int, rc);
    QFETCH(quint32, err);
    QFETCH(QStringList, debugLines);
    QFETCH(QStringList, redLines);
    configureVendors(vendors);
    m_interfaces.interfaces[MimakiPlotter::interfaceClass()] = present;
    auto device = std::make_unique<ScriptedUsbDevice>();
    device->openResult = rc;
    device->openError = err;
    MimakiPlotter plotter(JobSource::ofBytes("IN;"), std::move(device));
    QStringList red;
    connect(&plotter, &AbstractPlotter::statusUpdate, [&red](QString text, QColor colour) {
        QCOMPARE(colour, QColor(Qt::red));
        red << text;
    });
    for (const QString &line : debugLines)
        QTest::ignoreMessage(QtDebugMsg, line.toUtf8().constData());
    QVERIFY(!plotter.open());
    QCOMPARE(red, redLines);
}

void TstMimakiPlotter::secondClassAsksItsOwnInterfaces()
{
    configureVendors("fe95693e-6c2f-4e29-9c72-dfd6fe223641=1234\n");
    m_interfaces.interfaces[MimakiPlotter2::interfaceClass()] = { node("1234", "/dev/usb/lp5") };
    m_interfaces.interfaces[MimakiPlotter::interfaceClass()] = { node("1234", "/dev/usb/lp6") };
    auto device = std::make_unique<ScriptedUsbDevice>();
    ScriptedUsbDevice &driver = *device;
    MimakiPlotter2 plotter(JobSource::ofBytes("IN;"), std::move(device));
    QVERIFY(plotter.open());
    QCOMPARE(m_interfaces.asked, QList<QUuid> { MimakiPlotter2::interfaceClass() });
    QCOMPARE(driver.calls, QStringList { "open /dev/usb/lp5 1" });
}

void TstMimakiPlotter::writes_data()
{
    using W = ScriptedUsbDevice::Write;
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("aWorks");
    QTest::addColumn<bool>("bWorks");
    QTest::addColumn<QList<W>>("script");
    QTest::addColumn<bool>("pendingFinishes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QStringList>("redLines");
    QTest::addColumn<int>("received");

    const auto failed = [](const QString &reason) {
        return QStringList { reason, kFailed + QLatin1Char(' ') + reason };
    };
    // After the last piece the writer waits until the driver has handed it on.
    QTest::newRow("two pieces, limits before each")
        << 6 << true << true << QList<W>() << true
        << 0 << QStringList { "A 3000", "B 3000",    "write 6 0", "A 3000",
                              "B 3000", "write 4 0", "wait 0" }
        << QStringList() << 10;
    QTest::newRow("partial writes go on")
        << 0 << true << true << QList<W> { { true, 3, 0 }, { true, 4, 0 } } << true << 0
        << QStringList { "A 3000", "B 3000", "write 10 0", "write 7 0", "write 3 0", "wait 0" }
        << QStringList() << 10;
    QTest::newRow("pending write finishes")
        << 0 << true << true << QList<W> { { false, 0, CDevice::ErrorIoPending } } << true << 0
        << QStringList { "A 3000", "B 3000", "write 10 0", "wait 0", "result 0", "wait 0" }
        << QStringList() << 10;
    QTest::newRow("pending write until Abort")
        << 0 << true << true << QList<W> { { false, 0, CDevice::ErrorIoPending } } << false << 1
        << QStringList { "A 3000", "B 3000", "write 10 0", "wait 0", "cancel" } << QStringList()
        << 0;
    // The cutter held the line as long as a blocking write may last: it is
    // waited for, and what it took counts.
    QTest::newRow("write limit passed")
        << 0 << true << true << QList<W> { { false, 4, CDevice::ErrorTimeout } } << true << 0
        << QStringList { "A 3000", "B 3000", "write 10 0", "wait 0", "write 6 0", "wait 0" }
        << QStringList() << 10;
    QTest::newRow("write takes nothing")
        << 0 << true << true << QList<W> { { true, 0, 0 } } << true << -1
        << QStringList { "A 3000", "B 3000", "write 10 0" } << failed("Timeout.") << 0;
    QTest::newRow("device error") << 0 << true << true << QList<W> { { false, 0, quint32(EIO) } }
                                  << true << -1 << QStringList { "A 3000", "B 3000", "write 10 0" }
                                  << failed("Input/output error") << 0; // the driver speaks English
    QTest::newRow("first limit refused") << 0 << false << true << QList<W>() << true << -1
                                         << QStringList { "A 3000" } << failed("Error") << 0;
    QTest::newRow("second limit refused")
        << 0 << true << false << QList<W>() << true << -1 << QStringList { "A 3000", "B 3000" }
        << failed("Error") << 0;
}

void TstMimakiPlotter::writes()
{
    QFETCH(int, pieceSize);
    QFETCH(bool, aWorks);
    QFETCH(bool, bWorks);
    QFETCH(QList<ScriptedUsbDevice::Write>, script);
    QFETCH(bool, pendingFinishes);
    QFETCH(int, result);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, redLines);
    QFETCH(int, received);
    QSettings().setValue("serial/buffer", pieceSize);
    auto device = std::make_unique<ScriptedUsbDevice>();
    ScriptedUsbDevice &driver = *device;
    driver.parameterAWorks = aWorks;
    driver.parameterBWorks = bWorks;
    driver.writes = script;
    driver.pendingFinishes = pendingFinishes;
    const QByteArray job("0123456789");
    {
        MimakiPlotter plotter(JobSource::ofBytes(job), std::move(device));
        if (result == AbstractPlotter::ResultCanceled)
            QTimer::singleShot(100, &plotter, &AbstractPlotter::cancel);
        if (result == AbstractPlotter::ResultWriteFailed)
            QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
        const Run run = runPlotter(plotter);
        QCOMPARE(run.result, result);
        QCOMPARE(run.redLines, redLines);
        QCOMPARE(driver.calls, calls);
        QCOMPARE(driver.received, job.left(received));
        driver.calls.clear();
    }
}

void TstMimakiPlotter::jobThroughANode_data()
{
    QTest::addColumn<int>("pauseMs"); // the cutter stops reading halfway; 0: it does not
    QTest::addColumn<bool>("abort");
    QTest::newRow("cutter reading") << 0 << false;
    // Longer than the driver's limit for one blocking write.
    QTest::newRow("cutter pauses past the driver's limit")
        << int(MimakiPlotter::LimitMs) + 1000 << false;
    QTest::newRow("Abort while the cutter pauses") << 60000 << true;
}

// The printer-class node stands for the cutter: a FIFO. Whatever the cutter
// does, the job arrives whole and once, or up to the Abort, and the window
// keeps running meanwhile.
void TstMimakiPlotter::jobThroughANode()
{
    QFETCH(int, pauseMs);
    QFETCH(bool, abort);
    const QString fifo = m_dir.filePath("lp0");
    QFile::remove(fifo);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_interfaces.interfaces[MimakiPlotter::interfaceClass()] = { node("1234", fifo) };
    QByteArray job;
    for (int i = 0; job.size() < 2000000; ++i)
        job += "PD" + QByteArray::number(i) + ',' + QByteArray::number(i * 3) + ';';

    MimakiPlotter plotter(JobSource::ofBytes(job));
    QVERIFY(plotter.open());
    ZorbixTest::FifoCutter cutter(fifo, pauseMs > 0 ? job.size() / 2 : -1, pauseMs);
    QSignalSpy waiting(&plotter, &AbstractPlotter::waitingForDevice);
    QTimer tick;
    int ticksInPause = 0;
    connect(&tick, &QTimer::timeout, [&] { ticksInPause += cutter.paused() ? 1 : 0; });
    tick.start(50);
    if (abort) {
        connect(&plotter, &AbstractPlotter::waitingForDevice, [&](bool held) {
            if (held)
                QTimer::singleShot(0, &plotter, &AbstractPlotter::cancel);
        });
    }
    const Run run = runPlotter(plotter);
    tick.stop();

    if (abort) {
        QCOMPARE(run.result, AbstractPlotter::ResultCanceled);
        const QByteArray arrived = cutter.stop();
        QVERIFY(arrived.size() < job.size());
        QCOMPARE(arrived, job.left(arrived.size()));
        return;
    }
    QCOMPARE(run.result, AbstractPlotter::ResultDone);
    QVERIFY(run.redLines.isEmpty());
    QVERIFY(cutter.waitForSize(job.size()));
    QVERIFY(cutter.stop() == job);
    if (pauseMs > 0) {
        QVERIFY(waiting.count() >= 2);
        QVERIFY2(ticksInPause >= pauseMs / 50 / 4, qPrintable(QString::number(ticksInPause)));
    }
}

ZORBIX_TEST_MAIN(TstMimakiPlotter)
#include "tst_mimakiplotter.moc"
