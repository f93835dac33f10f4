/*
 * Drives CUSB20DDevice against a FIFO in place of a printer node, and checks
 * usb20DriverVendorIds() against an ini file. With no reader the FIFO fills up and writes stall;
 * once startReading() runs, a thread drains it and they can finish. The two write tests first
 * force the stall and check the timeout or pending codes, then start the reader and check that the
 * full length goes through. Errors come back as errno values for system faults and as CDevice
 * constants for the device's own states.
 */
#include "platform/usb20device.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// A FIFO standing in for the printer node, and a reader that drains it.
class Fifo
{
public:
    // The members are built before this body runs, so the directory is there when the node is made
    // in it.
    Fifo() { ::mkfifo(QFile::encodeName(path()).constData(), 0600); }
    // Destroying a std::thread that is still joinable ends the program, so the reader is joined
    // first.
    ~Fifo() { stopReading(); }

    QString path() const { return m_dir.filePath(QStringLiteral("lp0")); }

    // Call it once per object: assigning over a running std::thread ends the program, and m_stop
    // is not reset.
    void startReading()
    {
        m_reader = std::thread([this] {
            // O_NONBLOCK lets the open succeed before there is a writer and keeps read() from
            // blocking, so the loop gets to see m_stop.
            const int fd = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NONBLOCK);
            char buffer[65536];
            while (!m_stop) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                // An empty FIFO gives -1 and one without a writer gives 0. Both just sleep for a
                // millisecond, so the reader outlasts a closed device.
                if (n > 0)
                    m_received += n;
                else
                    ::usleep(1000);
            }
            ::close(fd);
        });
    }
    void stopReading()
    {
        // The flag goes first; join() would otherwise wait for a loop that does not end.
        m_stop = true;
        if (m_reader.joinable())
            m_reader.join();
    }
    qint64 received() const { return m_received; }

private:
    QTemporaryDir m_dir;
    std::thread m_reader;
    // Atomic because the test's thread sets it while the reader polls it.
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_received { 0 };
};

} // namespace

class TstUsb20Device : public QObject
{
    Q_OBJECT

private slots:
    void closedDevice();
    void openResults();
    void statusTexts_data();
    void statusTexts();
    void blockingWriteStopsAtTheLimit();
    void pendingWriteWaitsAndFinishes();
    void requestsOnAPlainNode();
    void vendorIdsFromTheServiceConfiguration();
};

void TstUsb20Device::closedDevice()
{
    CUSB20DDevice device;
    // A value that success has to overwrite with 0. Closing a device that was not opened counts as
    // success.
    quint32 err = 77;
    QVERIFY(device.close(err));
    QCOMPARE(err, 0u);
    QVERIFY(!device.waitEvent(4, 100));
    QVERIFY(device.waitEvent(1, 100)); // no events were made
    quint32 done = 0;
    QVERIFY(!device.write("x", 1, done, err, true));
    QCOMPARE(err, quint32(EBADF));
    QVERIFY(!device.setParameterA(3000, err));
}

void TstUsb20Device::openResults()
{
    Fifo fifo;
    CUSB20DDevice device;
    quint32 err = 0;
    // open() gives 0 for success, 1 when the device is already open, and 2 here, where the node is
    // missing and err holds the errno value.
    QCOMPARE(device.open(fifo.path() + "-missing", false, err), 2);
    QCOMPARE(err, quint32(ENOENT));
    QCOMPARE(device.open(fifo.path(), false, err), 0);
    QCOMPARE(err, 0u);
    QCOMPARE(device.open(fifo.path(), false, err), 1);
    QVERIFY(device.isOpen());
    QVERIFY(device.close(err));
    QVERIFY(!device.isOpen());
    // After close() the same object can be opened again. Nobody reads the FIFO in this test, so
    // opening must not depend on a reader.
    QCOMPARE(device.open(fifo.path(), true, err), 0);
}

void TstUsb20Device::statusTexts_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("timeout") << 0xE0080001u << "Timeout.";
    QTest::newRow("busy") << 0xE0080002u << "Target is busy.";
    QTest::newRow("clear") << 0xE0080003u << "Data clear.";
    // A code that is not one of the device's own gets the system's text; 5 is EIO.
    QTest::newRow("system error, in English") << 5u << "Input/output error";
}

void TstUsb20Device::statusTexts()
{
    QFETCH(quint32, code);
    QFETCH(QString, text);
    CUSB20DDevice device;
    QString got = "stale";
    device.statusText(code, got);
    QCOMPARE(got, text);
}

void TstUsb20Device::blockingWriteStopsAtTheLimit()
{
    Fifo fifo;
    CUSB20DDevice device;
    quint32 err = 0;
    QCOMPARE(device.open(fifo.path(), false, err), 0);
    // Parameter A limits how long a blocking write may take. The small value ends the stalled
    // write soon; the larger one below gives the reader time to drain everything.
    QVERIFY(device.setParameterA(100, err));
    // 1 MiB is far more than a FIFO holds by default on Linux (64 KiB), so the write stops part
    // way, with done between 0 and 1048576.
    const QByteArray data(1 << 20, 'a');
    quint32 done = 0;
    // Nobody reads: the FIFO fills, then the write gives up at the limit.
    QVERIFY(!device.write(data.constData(), quint32(data.size()), done, err, false));
    QCOMPARE(err, CDevice::ErrorTimeout);
    QVERIFY(done > 0 && done < quint32(data.size()));

    fifo.startReading();
    QVERIFY(device.setParameterA(3000, err));
    // The FIFO still held bytes of the first write, but done counts this call alone and so comes
    // to exactly 1048576.
    QVERIFY(device.write(data.constData(), quint32(data.size()), done, err, false));
    QCOMPARE(done, quint32(data.size()));
}

void TstUsb20Device::pendingWriteWaitsAndFinishes()
{
    Fifo fifo;
    CUSB20DDevice device;
    quint32 err = 0;
    QCOMPARE(device.open(fifo.path(), true, err), 0);
    const QByteArray data(1 << 20, 'b');
    quint32 done = 0;
    // On a device opened with true, a false result with ErrorIoPending means that the write is
    // under way, not that it failed.
    QVERIFY(!device.write(data.constData(), quint32(data.size()), done, err, false));
    QCOMPARE(err, CDevice::ErrorIoPending);
    QVERIFY(!device.waitWrite(50)); // still full
    QVERIFY(!device.writeResult(done, err, false));
    QCOMPARE(err, CDevice::ErrorIoIncomplete);
    // Cancelling ends the pending write, so that another can start, but takes nothing back out of
    // the FIFO.
    QVERIFY(device.cancelIo(err));
    // Nothing pending, but the device has not taken what it got.
    QVERIFY(!device.waitWrite(50));

    QVERIFY(!device.write(data.constData(), quint32(data.size()), done, err, false));
    QCOMPARE(err, CDevice::ErrorIoPending);
    fifo.startReading();
    QVERIFY(device.waitWrite(2000));
    QVERIFY(device.writeResult(done, err, true));
    QCOMPARE(done, quint32(data.size()));
    QCOMPARE(err, 0u);
}

void TstUsb20Device::requestsOnAPlainNode()
{
    Fifo fifo;
    CUSB20DDevice device;
    quint32 err = 0;
    QCOMPARE(device.open(fifo.path(), false, err), 0);
    QVERIFY(device.setParameterA(3000, err));
    QVERIFY(device.setParameterB(3000, err));
    // A FIFO is no printer: the printer requests fail with the system's error.
    quint32 value = 0;
    QVERIFY(!device.status(value, err));
    QCOMPARE(err, quint32(ENOTTY));
    QVERIFY(!device.query0(value, err));
    QCOMPARE(err, quint32(ENOTTY));
    QString text = "stale";
    QVERIFY(!device.driverText(text, err));
    // A failed call empties the text instead of leaving the old one.
    QVERIFY(text.isEmpty());
    quint32 returned = 0;
    QVERIFY(!device.ioControl(0x222999, nullptr, 0, nullptr, 0, returned, err, true));
    QCOMPARE(err, quint32(EINVAL));
}

void TstUsb20Device::vendorIdsFromTheServiceConfiguration()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("services.ini");
    qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(path));
    const QUuid cls("{FE05B407-0142-458B-AB3D-F7180561E884}");
    // The variable already names a file that does not exist yet: an empty list, and the later
    // lookups must still see the file once it is written.
    QVERIFY(usb20DriverVendorIds(cls).isEmpty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Entries are read as hexadecimal: 1234 becomes 0x1234. "zz" is no number and 12345 does not
    // fit 16 bits, so both are dropped and the rest is kept. The class id matches although the
    // file has it in lower case and without braces.
    file.write("[Usb20DriverVendors]\n"
               "fe05b407-0142-458b-ab3d-f7180561e884=1234, ABCD, zz, 12345\n"
               "fe95693e-6c2f-4e29-9c72-dfd6fe223641=0403\n");
    file.close();
    QCOMPARE(usb20DriverVendorIds(cls), (QList<quint16> { 0x1234, 0xABCD }));
    QCOMPARE(usb20DriverVendorIds(QUuid("{FE95693E-6C2F-4E29-9C72-DFD6FE223641}")),
             QList<quint16> { 0x0403 });
    // The directory goes away with this function, so the variable must not keep naming a file in
    // it.
    qunsetenv("ZORBIX_SERVICE_CONFIG");
}

ZORBIX_TEST_MAIN(TstUsb20Device)
#include "tst_usb20device.moc"
