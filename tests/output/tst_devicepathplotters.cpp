/*
 * Runs the device-path plotters against plain files, FIFOs and a pseudo-terminal pair in place of
 * cutters, and checks which path is opened, what arrives there and what is reported. init installs
 * an enumerator that offers just the nodes a test lists under the device class, and the plotter's
 * device record leads open to them. process then sends the job and must have emitted finished once
 * by the time it returns, so spies, timers and readers are set up before it is called. cleanup
 * removes the enumerator and empties the directory, so that no node or lock file of one row is
 * there for the next.
 */
#include "output/parvoplotter.h"
#include "output/qnserialport.h"
#include "output/roplotter.h"
#include "support/fakedevices.h"
#include "support/fifocutter.h"
#include "support/ptypair.h"
#include "support/testenvironment.h"

#include <QFile>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The key under which tests list their nodes. The record below carries the same value as text, and
// its vid is the one node() writes into the interface name, so keep the three in step.
const QUuid kClass(QStringLiteral("{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"));
const QJsonObject kRecord { { "factory", kClass.toString() }, { "vid", "0483" } };

// The serial keeps the interface names of two nodes apart: serial 1 gives a name with "#1#" before
// the class, serial 2 one with "#2#". The path is what the plotter opens and reports.
DeviceInterfaceNode node(const QString &path, int serial)
{
    return { QStringLiteral("\\\\?\\usb#vid_0483&pid_5740#%1#%2")
                 .arg(serial)
                 .arg(kClass.toString(QUuid::WithBraces)),
             path, false };
}

// A file that cannot be opened gives a marker text instead of an empty array, so it is not
// mistaken for a device that received nothing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Creates an empty file, or empties an existing one. The result is false when the path cannot be
// opened for writing.
bool touch(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

// The i / 251 term shifts the sequence a little every 251 bytes, so that blocks 256 bytes apart
// differ and a lost or repeated block shows. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xff = 1.
// For the largest job here, 54600000 bytes, i * 7 stays near 382 million and fits an int.
QByteArray patternJob(int size)
{
    QByteArray job(size, '\0');
    for (int i = 0; i < size; ++i)
        job[i] = char((i * 7 + i / 251) & 0xff);
    return job;
}

// Joins the text and the colour of each status signal, so one comparison covers both. An error
// line ends in " #ff0000" and an ordinary one in " #000000".
QStringList statusLines(const QSignalSpy &spy)
{
    QStringList lines;
    for (const QList<QVariant> &args : spy)
        lines << args.at(0).toString() + QLatin1Char(' ') + args.at(1).value<QColor>().name();
    return lines;
}

// A kind other than "RoPlotter" gives a QNSerialPort, so a misspelt row would silently test that
// class. The record is set here because open needs it to find the nodes listed under kClass.
std::unique_ptr<DevicePathPlotter> makePlotter(const QString &kind, const QByteArray &job)
{
    std::unique_ptr<DevicePathPlotter> plotter;
    if (kind == QLatin1String("RoPlotter"))
        plotter = std::make_unique<RoPlotter>(JobSource::ofBytes(job));
    else
        plotter = std::make_unique<QNSerialPort>(JobSource::ofBytes(job), true);
    plotter->setDeviceRecord(kRecord);
    return plotter;
}

// Writes handed to the device, by size.
class RecordingParvo : public ParvoPlotter
{
public:
    using ParvoPlotter::ParvoPlotter;
    qint64 write(const JobPiece &piece) override
    {
        // Noted before the base call, so that a piece counts even if its write fails.
        sizes << int(piece.size());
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
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
    void fifoWithSlowReaderGetsTheWholeJob();
    void readerPausesLongerThanAnyLimit_data();
    void readerPausesLongerThanAnyLimit();
    void cutterGoneIsAWriteError();
    void earlyStopInALargeJobIsCountedExactly();
    void parvoFraming_data();
    void parvoFraming();

private:
    QTemporaryDir m_dir;
    ZorbixTest::FixedInterfaceEnumerator m_enumerator;
    // Built on m_enumerator and declared after it, so it is destroyed first even when cleanup did
    // not get to reset it.
    std::unique_ptr<InterfaceEnumerator::Override> m_override;
};

void tst_DevicePathPlotters::init()
{
    // Some tests store "serial/buffer"; without the reset that value would change the piece sizes
    // expected by later rows.
    ZorbixTest::resetSettings();
    QVERIFY(m_dir.isValid());
    m_enumerator.interfaces.clear();
    m_override = std::make_unique<InterfaceEnumerator::Override>(m_enumerator);
}

void tst_DevicePathPlotters::cleanup()
{
    m_override.reset();
    QDir(m_dir.path()).removeRecursively();
    // QTemporaryDir makes its directory only once, at construction, so the same path has to be
    // created again for the next test.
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
    // Smaller than the 5000-byte job. The comparison of the file with the whole job at the end
    // shows that nothing is lost or repeated with this setting.
    QSettings().setValue(QStringLiteral("serial/buffer"), 2048);

    auto plotter = makePlotter(kind, job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    // A message announced with ignoreMessage that does not come fails the test. The two lines
    // therefore also check that the first path was tried and that the second was the one opened.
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
    // Only the first close has a device to close; the second finds none and returns false.
    QVERIFY(!plotter->close());
}

void tst_DevicePathPlotters::firstPathHeld_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("opens");
    // The two plotters treat a held node differently: this one gives up with a red status line,
    // the other moves on to the next path and reports nothing.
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
    // An flock lock belongs to one opening of the file, so it conflicts with a lock taken through
    // another opening even within this process. That lets the test play the other program.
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
        // The plotter is still alive here, so a lock it had taken on the second node would make
        // this non-blocking attempt fail.
        QCOMPARE(::flock(probe, LOCK_EX | LOCK_NB), 0);
        ::close(probe);
    }
    ::close(other);
}

void tst_DevicePathPlotters::openFailureSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("setup");
    QTest::newRow("RoPlotter, node missing") << "RoPlotter"
                                             << "missing";
    QTest::newRow("QNSerialPort, node missing") << "QNSerialPort"
                                                << "missing";
    QTest::newRow("no access to the node") << "RoPlotter"
                                           << "no access";
    QTest::newRow("the only node held elsewhere") << "QNSerialPort"
                                                  << "held";
    QTest::newRow("nothing connected") << "RoPlotter"
                                       << "none";
}

// Each setup prepares the node and the one status line it must lead to. The shared part below then
// expects a failed open, exactly that line in red, and a close that returns false because nothing
// was opened.
void tst_DevicePathPlotters::openFailureSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, setup);
    QString path = m_dir.filePath(QStringLiteral("lp0"));
    QString expected;
    // Stays -1 except in the "held" row, whose lock must last until after the open attempt.
    int other = -1;
    if (setup == QLatin1String("missing")) {
        expected = path + QStringLiteral(": ") + qt_error_string(ENOENT);
    } else if (setup == QLatin1String("no access")) {
        // Root passes any file mode, but not a read-only attribute of the kernel.
        if (::geteuid() == 0) {
            path = QStringLiteral("/sys/kernel/notes");
        } else {
            QVERIFY(touch(path));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        }
        // Finds out whether the path really refuses this user for reading and writing. If it opens
        // after all, the row would prove nothing and is skipped.
        const int probe = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (probe >= 0) {
            ::close(probe);
            QSKIP("no node here that refuses this user");
        }
        // errno is the one left by the failed probe, so no other call may come between the probe
        // and this line.
        expected = path + QStringLiteral(": ") + qt_error_string(errno);
    } else if (setup == QLatin1String("held")) {
        QVERIFY(touch(path));
        other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        expected = path + QStringLiteral(" is Opened!");
    } else {
        expected = QStringLiteral("No device of this model is connected.");
    }
    // In the "none" row the class has no entry at all, since init cleared the list.
    if (setup != QLatin1String("none"))
        m_enumerator.interfaces[kClass] = { node(path, 1) };

    auto plotter = makePlotter(kind, "IN;");
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QVERIFY(!plotter->open());
    QCOMPARE(statusLines(status), QStringList { expected + QStringLiteral(" #ff0000") });
    QVERIFY(!plotter->close());
    if (other >= 0)
        ::close(other);
}

void tst_DevicePathPlotters::fifoWithSlowReaderGetsTheWholeJob()
{
    const QString fifo = m_dir.filePath(QStringLiteral("lp0"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_enumerator.interfaces[kClass] = { node(fifo, 1) };
    // 1 MiB takes at least 128 reads of 8192 bytes, each followed by a 2 ms sleep, so the reader
    // needs more than a quarter of a second and the FIFO fills up many times.
    const QByteArray job = patternJob(1 << 20);

    // The cutter takes 8 kB every 2 ms, far slower than the writer.
    QByteArray arrived;
    // Set by the main thread and read by the reader, hence atomic. The received bytes need no lock
    // because the main thread looks at them only after join.
    std::atomic<bool> stop { false };
    std::thread reader([&] {
        // Without O_NONBLOCK this open would wait for a writer. With it, a read before the plotter
        // has opened the FIFO returns 0 and an empty FIFO gives -1; the loop takes both as
        // "nothing yet" and tries again.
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
    QSignalSpy delivered(plotter.get(), &AbstractPlotter::delivered);
    QVERIFY(plotter->open());
    plotter->process();
    // After a good run the reader must go on, since the end of the job may still be in the FIFO;
    // it leaves the loop once it has every byte. After a failed run that size might not be reached
    // and join would hang, so only then is it told to stop.
    stop = finished.count() != 1 || finished.at(0).at(0).toInt() != 0;
    reader.join();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QVERIFY(delivered.count() > 2); // the dialog follows the device through the one piece
    QCOMPARE(progress.last().at(0).toInt(), 100);
    QVERIFY(arrived == job);
}

void tst_DevicePathPlotters::readerPausesLongerThanAnyLimit_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("the cutter reads again") << false;
    QTest::newRow("the operator aborts while it does not") << true;
}

// The cutter stops reading mid-job for longer than a write used to be given
// (the pause is long enough to show the wait, short enough for a test): the
// job waits, the window stays live, and the job arrives whole and once, or
// ends at once on Abort with what the cutter took so far.
void tst_DevicePathPlotters::readerPausesLongerThanAnyLimit()
{
    QFETCH(bool, abort);
    const QString fifo = m_dir.filePath(QStringLiteral("lp0"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_enumerator.interfaces[kClass] = { node(fifo, 1) };
    // The reader pauses after half of these 2 MiB. The other 1 MiB is far more than a FIFO holds
    // by default on Linux, so the plotter has to wait.
    const QByteArray job = patternJob(2 << 20);
    constexpr int kPauseMs = 3500;

    // In the abort row the pause is 60 s, so that the cutter cannot start reading again on its own
    // before the cancel has been checked.
    ZorbixTest::FifoCutter reader(fifo, job.size() / 2, abort ? 60000 : kPauseMs);
    auto plotter = makePlotter(QStringLiteral("RoPlotter"), job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    QSignalSpy waiting(plotter.get(), &AbstractPlotter::waitingForDevice);
    QVERIFY(plotter->open());
    // A timer of the window: it must keep ticking while the cutter pauses.
    QTimer tick;
    int ticksInPause = 0;
    // Counts only the ticks that fall into the pause; those during normal sending would prove
    // nothing about the wait.
    connect(&tick, &QTimer::timeout, [&] { ticksInPause += reader.paused() ? 1 : 0; });
    tick.start(50);
    QElapsedTimer sinceAbort;
    if (abort) {
        connect(plotter.get(), &AbstractPlotter::waitingForDevice, [&](bool held) {
            // waitingForDevice can come more than once. Only the first time it reports a hold does
            // it start the clock and ask for the cancel.
            if (held && !sinceAbort.isValid()) {
                sinceAbort.start();
                // The zero timer lets cancel run from the event loop while process is waiting, as
                // a click would, instead of inside the signal's own emission.
                QTimer::singleShot(0, plotter.get(), &AbstractPlotter::cancel);
            }
        });
    }
    plotter->process();
    tick.stop();

    QCOMPARE(finished.count(), 1);
    const QStringList lines = statusLines(status);
    QVERIFY2(lines.contains(QStringLiteral("Waiting for the cutter... #000000")),
             qPrintable(lines.join('|')));
    // One signal for the start of the wait and one for its end, at the least.
    QVERIFY(waiting.count() >= 2);
    if (abort) {
        QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultCanceled));
        QVERIFY2(sinceAbort.elapsed() < 1000, qPrintable(QString::number(sinceAbort.elapsed())));
        const QByteArray arrived = reader.stop();
        QVERIFY(arrived.size() < job.size());
        // What arrived must be the beginning of the job with no gap or repeat. bytesTaken must
        // then equal what the cutter read, not what had been put into the FIFO.
        QCOMPARE(arrived, job.left(arrived.size()));
        QCOMPARE(plotter->bytesTaken(), qint64(arrived.size()));
        return;
    }
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultDone));
    // A 50 ms timer would tick 70 times in 3500 ms. A quarter of that, 17, is enough, which leaves
    // room for a busy machine.
    QVERIFY2(ticksInPause >= kPauseMs / 50 / 4, qPrintable(QString::number(ticksInPause)));
    // process may return while the last bytes are still in the FIFO, so the reader gets time to
    // fetch them before it is stopped.
    QVERIFY(reader.waitForSize(job.size()));
    QVERIFY(reader.stop() == job);
}

// Only a real error of the node fails the job: the cutter's line goes away
// mid-job. The failure line keeps the node's reason, and the run knows how
// much of the job the cutter took.
void tst_DevicePathPlotters::cutterGoneIsAWriteError()
{
    ZorbixTest::SocatPtyPair pair;
    QVERIFY(pair.start());
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(pair.endB()));
    m_enumerator.interfaces[kClass] = { node(pair.endA(), 1) };
    const QByteArray job = patternJob(4 << 20);

    auto plotter = makePlotter(QStringLiteral("QNSerialPort"), job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QSignalSpy status(plotter.get(), &AbstractPlotter::statusUpdate);
    connect(plotter.get(), &AbstractPlotter::delivered, [&](qint64 bytes) {
        // 262144 of 4194304 bytes, so the line goes away well inside the job and both limits on
        // bytesTaken at the end can hold.
        if (bytes >= 256 * 1024)
            pair.stop();
    });
    QVERIFY(plotter->open());
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("Last error: %1").arg(EIO)));
    QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultWriteFailed));
    const QString reason = pair.endA() + QStringLiteral(": ") + qt_error_string(EIO);
    const QStringList lines = statusLines(status);
    // Only the last two lines are compared, because other status lines may come before the
    // failure. The bare reason comes first, then the failure text with the same reason added.
    QCOMPARE(lines.mid(lines.size() - 2),
             (QStringList { reason + QStringLiteral(" #ff0000"),
                            QStringLiteral("Failed to write data to device. ") + reason
                                + QStringLiteral(" #ff0000") }));
    QVERIFY(plotter->bytesTaken() >= 256 * 1024);
    QVERIFY(plotter->bytesTaken() < job.size());
}

// The cutter stops reading early in a long job and the operator aborts: the
// count the dialog shows is every byte the cutter read, however far below a
// percent of the job. What still waited in the node is taken back, so that
// nothing more reaches the cutter: it never left the machine.
void tst_DevicePathPlotters::earlyStopInALargeJobIsCountedExactly()
{
    const QString fifo = m_dir.filePath(QStringLiteral("lp0"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    m_enumerator.interfaces[kClass] = { node(fifo, 1) };
    const QByteArray job = patternJob(54600000);

    // The cutter stops after 327680 of 54600000 bytes, which is 0.6 percent. A count worked out
    // from whole percents would give 0 here.
    ZorbixTest::FifoCutter reader(fifo, 327680, 60000);
    auto plotter = makePlotter(QStringLiteral("RoPlotter"), job);
    QSignalSpy finished(plotter.get(), &AbstractPlotter::finished);
    QVERIFY(plotter->open());
    // Makes the timer cancel just once, and shows afterwards that the cancel came while the node
    // was full and not for some other reason.
    bool full = false;
    QTimer look;
    connect(&look, &QTimer::timeout, [&] {
        // Nothing more fits in the node: the writer waits for the cutter.
        if (!full && reader.paused() && reader.full()) {
            full = true;
            plotter->cancel();
        }
    });
    look.start(5);
    plotter->process();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), int(AbstractPlotter::ResultCanceled));
    QVERIFY(full);
    // The node was full at the cancel, so 0 unread bytes means they were taken out again. The
    // unchanged size of 327680 shows that the cutter did not get them.
    QCOMPARE(reader.unread(), qint64(0));
    QCOMPARE(reader.size(), qint64(327680));
    QCOMPARE(plotter->bytesTaken(), reader.size());
}

void tst_DevicePathPlotters::parvoFraming_data()
{
    QTest::addColumn<QByteArray>("job");
    QTest::addColumn<QVariant>("buffer");
    // The frame adds 13 bytes, and the framed job is cut into pieces as long as the bare one. For
    // "PU;" that is 16 bytes, five pieces of 3 and one of 1; for 20 bytes it is 33, so 20 and 13.
    QTest::addColumn<QList<int>>("writes");

    // The pieces keep the size of the unframed job.
    QTest::newRow("3 bytes") << QByteArray("PU;") << QVariant() << QList<int> { 3, 3, 3, 3, 3, 1 };
    QTest::newRow("20 bytes") << QByteArray("IN;PU0,0;PD10,10;PU;") << QVariant()
                              << QList<int> { 20, 13 };
    // Here the setting gives the piece size: 10 + 13 = 23 bytes go as 8, 8 and 7. The length is
    // passed explicitly because the text contains a zero byte, at which the array would otherwise
    // end.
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

    // Built directly and not through makePlotter, because the test needs the recorded sizes, so
    // the device record has to be set by hand.
    RecordingParvo plotter(JobSource::ofBytes(job));
    plotter.setDeviceRecord(kRecord);
    QSignalSpy finished(&plotter, &AbstractPlotter::finished);
    QVERIFY(plotter.open());
    plotter.process();
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(plotter.sizes, writes);

    const QByteArray sent = readAll(device);
    // 12 header bytes, the shifted job and one closing "@". Job byte i is therefore found at
    // position 12 + i.
    QCOMPARE(sent.size(), job.size() + 13);
    QCOMPARE(sent.left(12), ParvoPlotter::Header);
    for (const char c : ParvoPlotter::Header)
        QVERIFY(c >= 0x20 && c < 0x7f);
    QCOMPARE(sent.right(1), QByteArray("@"));
    for (int i = 0; i < job.size(); ++i) {
        // The subtraction is done modulo 256, so a byte that wrapped still gives its shift: a job
        // byte 0xff sent as 0x04 gives 5.
        const quint8 shift = quint8(quint8(sent.at(12 + i)) - quint8(job.at(i)));
        // The shift depends only on the position modulo 16, so byte 17 uses entry 1 again. Only
        // the 20-byte row is long enough to reach the second round.
        QCOMPARE(shift, ParvoPlotter::Shifts[size_t(i % 16)]);
        if (i >= 16) // same position class, same amount
            QCOMPARE(shift, quint8(quint8(sent.at(12 + i - 16)) - quint8(job.at(i - 16))));
    }
    // The same frame every time, read whole or a piece at a time.
    QCOMPARE(sent, ParvoPlotter::frame(JobSource::ofBytes(job))->readAll());
}

ZORBIX_TEST_MAIN(tst_DevicePathPlotters)
#include "tst_devicepathplotters.moc"
