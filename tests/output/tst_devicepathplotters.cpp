#include "output/parvoplotter.h"
#include "output/qnserialport.h"
#include "output/roplotter.h"
#include "support/fakedevices.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QUuid kClass(QStringLiteral("{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"));
const QJsonObject kRecord { { "factory", kClass.toString() }, { "vid", "0483" } };

DeviceInterfaceNode node(const QString &path, int serial)
{
    return { QStringLiteral("\\\\?\\usb#vid_0483&pid_5740#%1#%2")
                 .arg(serial)
                 .arg(kClass.toString(QUuid::WithBraces)),
             path, false };
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

QByteArray patternJob(int size)
{
    QByteArray job(size, '\0');
    for (int i = 0; i < size; ++i)
        job[i] = char((i * 7 + i / 251) & 0xff);
    return job;
}

QStringList statusLines(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &args : spy)
        lines << args.at(0).toString() + QLatin1Char(' ') + args.at(1).value<QColor>().name();
    return lines;
}

std::unique_ptr<DevicePathPlotter> makePlotter(const QString &kind, const QByteArray &job)
{
    std::unique_ptr<DevicePathPlotter> plotter;
    if (kind == QLatin1String("RoPlotter"))
        plotter = std::make_unique<RoPlotter>(job);
    else
        plotter = std::make_unique<QNSerialPort>(job, true);
    plotter->setDeviceRecord(kRecord);
    return plotter;
}

// Writes handed to the device, by size.
class RecordingParvo : public ParvoPlotter
{
public:
    using ParvoPlotter::ParvoPlotter;
    qint64 write(const QByteArray &piece) override
    {
        sizes << piece.size();
        return ParvoPlotter::write(piece);
    }
    QList<int> sizes;
};

} // namespace

class tst_DevicePathPlotters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstPathGoneSecondUsed_data();
    void firstPathGoneSecondUsed();
    void firstPathHeld_data();
    void firstPathHeld();
    void noPathOpens();
    void fifoWithSlowReaderGetsTheWholeJob();
    void writeThatNeverEndsIsBounded();
    void parvoFraming_data();
    void parvoFraming();

private:
    QTemporaryDir m_dir;
    ZorbixTest::FixedInterfaceEnumerator m_enumerator;
    std::unique_ptr<InterfaceEnumerator::Override> m_override;
};

void tst_DevicePathPlotters::init()
{
    ZorbixTest::resetSettings();
    QVERIFY(m_dir.isValid());
    m_enumerator.interfaces.clear();
    m_override = std::make_unique<InterfaceEnumerator::Override>(m_enumerator);
}

void tst_DevicePathPlotters::cleanup()
{
    m_override.reset();
    QDir(m_dir.path()).removeRecursively();
    QDir().mkpath(m_dir.path());
}

void tst_DevicePathPlotters::firstPathGoneSecondUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("RoPlotter") << QStringLiteral("RoPlotter");
    QTest::newRow("QNSerialPort") << QStringLiteral("QNSerialPort");
}

void tst_DevicePathPlotters::firstPathGoneSecondUsed()
{
    QFETCH(QString, kind);
    const QString gone = m_dir.filePath(QStringLiteral("lp0"));
    const QString present = m_dir.filePath(QStringLiteral("lp1"));
    QVERIFY(touch(present));
    m_enumerator.interfaces[kClass] = { node(gone, 1), node(present, 2) };
    const QByteArray job = patternJob(5000);
    QSettings().setValue(QStringLiteral("serial/buffer"), 2048);

    auto plotter = makePlotter(kind, job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("open device failed: ") + gone));
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Open Device in: ") + present));
    QVERIFY(plotter->open());
    QCOMPARE(plotter->devicePath(), present);
    QVERIFY(!QFile::exists(gone)); // opening never creates a node
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(readAll(present), job);
    QVERIFY(plotter->close());
    QVERIFY(!plotter->close());
}

void tst_DevicePathPlotters::firstPathHeld_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    QTest::newRow("RoPlotter stops at it") << QStringLiteral("RoPlotter") << false;
    QTest::newRow("QNSerialPort passes it over") << QStringLiteral("QNSerialPort") << true;
}

void tst_DevicePathPlotters::firstPathHeld()
{
    QFETCH(QString, kind);
    QFETCH(bool, opens);
    const QString held = m_dir.filePath(QStringLiteral("lp0"));
    const QString free = m_dir.filePath(QStringLiteral("lp1"));
    QVERIFY(touch(held));
    QVERIFY(touch(free));
    m_enumerator.interfaces[kClass] = { node(held, 1), node(free, 2) };
    // Another program holds the first cutter.
    const int other = ::open(QFile::encodeName(held).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(other >= 0);
    QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);

    auto plotter = makePlotter(kind, "IN;PU0,0;");
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QCOMPARE(plotter->open(), opens);
    if (opens) {
        QCOMPARE(plotter->devicePath(), free);
        QCOMPARE(status.count(), 0);
    } else {
        QCOMPARE(plotter->devicePath(), QString());
        QCOMPARE(statusLines(status), QStringList { held + QStringLiteral(" is Opened! #ff0000") });
        // The second cutter was never tried: it is free for anyone.
        const int probe = ::open(QFile::encodeName(free).constData(), O_RDWR | O_CLOEXEC);
        QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), 0);
        ::close(probe);
    }
    ::close(other);
}

void tst_DevicePathPlotters::noPathOpens()
{
    m_enumerator.interfaces[kClass] = { node(m_dir.filePath(QStringLiteral("lp0")), 1) };
    for (const QString &kind : { QStringLiteral("RoPlotter"), QStringLiteral("QNSerialPort") }) {
        auto plotter = makePlotter(kind, "IN;");
        QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
        QVERIFY(!plotter->open());
        QCOMPARE(status.count(), 0);
        QVERIFY(!plotter->close());
    }
    m_enumerator.interfaces.clear();
    QVERIFY(!makePlotter(QStringLiteral("RoPlotter"), "IN;")->open());
}

void tst_DevicePathPlotters::fifoWithSlowReaderGetsTheWholeJob()
{
    const QString fifo = m_dir.filePath(QStringLiteral("lp0"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_enumerator.interfaces[kClass] = { node(fifo, 1) };
    const QByteArray job = patternJob(1 << 20);

    // The cutter takes 8 kB every 2 ms, far slower than the writer.
    QByteArray arrived;
    std::atomic<bool> stop { false };
    std::thread reader([&] {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        char buffer[8192];
        while (!stop && arrived.size() < job.size()) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                arrived.append(buffer, int(n));
            ::usleep(2000);
        }
        ::close(fd);
    });

    auto plotter = makePlotter(QStringLiteral("RoPlotter"), job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy progress(plotter.get(), &AbstractPlotter::progress);
    QVERIFY(plotter->open());
    plotter->process();
    stop = finished.count() != 1 || finished.at(0).at(0).toInt() != 0;
    reader.join();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(progress.count() > 1); // the device took the one piece in short writes
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QVERIFY(arrived == job);
}

void tst_DevicePathPlotters::writeThatNeverEndsIsBounded()
{
    // A FIFO nobody reads takes 64 kB, then nothing more.
    const QString fifo = m_dir.filePath(QStringLiteral("lp0"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_enumerator.interfaces[kClass] = { node(fifo, 1) };

    auto plotter = makePlotter(QStringLiteral("QNSerialPort"), patternJob(1 << 20));
    plotter->setWriteTimeout(300);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QVERIFY(plotter->open());
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Last error: %1").arg(ETIMEDOUT)));
    QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    QElapsedTimer clock;
    clock.start();
    plotter->process();

    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), -1);
    const QStringList lines = statusLines(status);
    QVERIFY2(
        lines.contains(QStringLiteral("The device did not take the data within 0.3 s. #ff0000")),
        qPrintable(lines.join('|')));
    QVERIFY(!lines.contains(QStringLiteral("Finished! #00ff00")));
}

void tst_DevicePathPlotters::parvoFraming_data()
{
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<QVariant>("buffer");
    QTest::addColumn<QList<int>>("writes");

    // The pieces keep the size of the unframed job.
    QTest::newRow("3 bytes") << QByteArray("PU;") << QVariant() << QList<int> { 3, 3, 3, 3, 3, 1 };
    QTest::newRow("20 bytes") << QByteArray("IN;PU0,0;PD10,10;PU;") << QVariant()
                              << QList<int> { 20, 13 };
    QTest::newRow("wrapping bytes, buffer 8")
        << QByteArray("\xff\xfe\x00\x80\x7f\x01\xf0\x10\xff\xff", 10) << QVariant(8)
        << QList<int> { 8, 8, 7 };
    QTest::newRow("empty job: the bare frame at once")
        << QByteArray() << QVariant() << QList<int> { 13 };
}

void tst_DevicePathPlotters::parvoFraming()
{
    QFETCH(QByteArray, job);
    QFETCH(QVariant, buffer);
    QFETCH(QList<int>, writes);
    if (buffer.isValid())
        QSettings().setValue(QStringLiteral("serial/buffer"), buffer);
    const QString device = m_dir.filePath(QStringLiteral("lp0"));
    QVERIFY(touch(device));
    m_enumerator.interfaces[kClass] = { node(device, 1) };

    RecordingParvo plotter(job);
    plotter.setDeviceRecord(kRecord);
    QSignalSpy finished(&plotter, &AbstractPlotter::finished);
    QVERIFY(plotter.open());
    plotter.process();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(plotter.sizes, writes);

    const QByteArray sent = readAll(device);
    QCOMPARE(sent.size(), job.size() + 13);
    QCOMPARE(sent.left(12), ParvoPlotter::Header);
    for (const char c : ParvoPlotter::Header)
        QVERIFY(c >= 0x20 && c < 0x7f);
    QCOMPARE(sent.right(1), QByteArray("@"));
    for (int i = 0; i < job.size(); ++i) {
        const quint8 shift = quint8(quint8(sent.at(12 + i)) - quint8(job.at(i)));
        QCOMPARE(shift, ParvoPlotter::Shifts[size_t(i % 16)]);
        if (i >= 16) // same position class, same amount
            QCOMPARE(shift, quint8(quint8(sent.at(12 + i - 16)) - quint8(job.at(i - 16))));
    }
    QCOMPARE(sent, ParvoPlotter::frame(job)); // the same frame every time
}

ZORBIX_TEST_MAIN(tst_DevicePathPlotters)
#include "tst_devicepathplotters.moc"
