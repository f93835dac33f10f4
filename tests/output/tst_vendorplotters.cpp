/*
 * Runs the Gunner, Summa and KD plotters against fake vendor libraries and checks the bytes
 * delivered, the library calls logged, the run's result and its red status lines. A test copies a
 * fake into a temporary program folder, steers it through environment variables, then builds a
 * plotter on that folder and runs it. Those variables belong to the whole process, so a test
 * changes them only after the helper objects have set their own values, and the folder's
 * destructor clears them for the next row.
 */
#include "output/gunnerplotter.h"
#include "output/kdplotter.h"
#include "output/summaplotter.h"
#include "platform/cuttervendorabi.h"
#include "support/fifocutter.h"
#include "support/plotterrun.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// A program folder holding one fake vendor library, plus the files the fakes
// write to; the fakes find them through the environment.
class ProgramFolder
{
public:
    // fake: the fake's folder, or null for an empty program folder; it is
    // copied from sourceName (default fileName) to fileName.
    ProgramFolder(const char *fake, const char *fileName, const char *sourceName = nullptr)
    {
        // A different sourceName puts one fake under another's name: summaFailures() uses it to
        // offer the Gunner fake as the Summa library, which then lacks the entry the plotter looks
        // up.
        if (fake)
            QFile::copy(
                QStringLiteral(FAKE_VENDOR_DIR "/%1/%2")
                    .arg(QLatin1String(fake), QLatin1String(sourceName ? sourceName : fileName)),
                dir.filePath(QLatin1String(fileName)));
        // Both files lie in the temporary folder, so a test starts with no logged calls and no
        // output from the one before. A test that wants another value for FAKE_GUNNER_OUT has to
        // set it after this constructor.
        qputenv("FAKE_VENDOR_LOG", QFile::encodeName(dir.filePath(QStringLiteral("calls.log"))));
        qputenv("FAKE_GUNNER_OUT", QFile::encodeName(dir.filePath(QStringLiteral("usb.out"))));
    }
    ~ProgramFolder()
    {
        // The list goes beyond the two variables set by the constructor: tests and SummaPipes set
        // the others. A name left out here would carry a fake's failure or a closed descriptor
        // into the next data row.
        for (const char *name :
             { "FAKE_VENDOR_LOG", "FAKE_GUNNER_OUT", "FAKE_GUNNER_STATUS", "FAKE_SUMMA_DATA_FD",
               "FAKE_SUMMA_STATUS_FD", "FAKE_KD_FAIL", "FAKE_KD_BUSY_RESULT" })
            qunsetenv(name);
    }

    QString path() const { return dir.path(); }
    // One entry for each logged line, in call order. A log that was never written reads as an
    // empty list, which is how a test proves that the library did not run.
    QStringList calls() const
    {
        return QString::fromLatin1(read("calls.log")).split('\n', Qt::SkipEmptyParts);
    }
    QByteArray usbOutput() const { return read("usb.out"); }
    // Keeps only the first bytes of the library, as a broken copy would.
    void truncate(const char *fileName, qint64 bytes) const
    {
        // QVERIFY leaves the function with a bare return when it fails, so a helper that uses it
        // has to return void.
        QVERIFY(QFile::resize(dir.filePath(QLatin1String(fileName)), bytes));
    }
    // Unlike truncate(), this leaves no library header at all: the file exists and has 4096 bytes,
    // but they are just the letter x.
    void spoil(const char *fileName) const
    {
        QFile file(dir.filePath(QLatin1String(fileName)));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
    }

private:
    QByteArray read(const char *name) const
    {
        QFile file(dir.filePath(QLatin1String(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Deleted with its contents on destruction. The tests declare the folder before the plotter,
    // so the plotter is gone before the library file is.
    QTemporaryDir dir;
};

// The run's result and its red status lines.
using Run = ZorbixTest::PlotterRun;
using ZorbixTest::runPlotter;

// The tests set this before they make the plotter. init() runs before each data row and resets the
// settings, so a size does not last beyond its row.
void setPieceSize(int bytes)
{
    QSettings().setValue(QStringLiteral("serial/buffer"), bytes);
}

// Joins rising numbers and cuts the text to exactly size bytes: jobOf(5) builds "0;1;2;" and
// returns "0;1;2". Because the numbers keep rising, a piece that is lost, doubled or out of order
// shows up when the output is compared with the job.
QByteArray jobOf(int size)
{
    QByteArray job;
    for (int i = 0; job.size() < size; ++i)
        job += QByteArray::number(i) + ';';
    return job.left(size);
}

// A status reply as the cutter sends it: one read of 16 bytes, zero-padded.
QByteArray statusReply(const QByteArray &text)
{
    // The last argument also cuts a longer text, so each record has the same length. The pipe
    // keeps no borders between writes, so only that fixed length tells one reply from the next.
    return text.leftJustified(SummaPlotter::StatusReadSize, '\0', true);
}

const QString kFailed = QStringLiteral("Failed to write data to device.");

// The red lines of a run that failed for reason: the reason, then the
// failure line that keeps it.
QStringList failedFor(const QString &reason)
{
    return { reason, kFailed + QLatin1Char(' ') + reason };
}

// What a library file that is not a whole library is refused with.
QString notWhole(const QString &folder, const char *fileName)
{
    return QStringLiteral("Error: LoadLibrary(): %1 is not a whole library.")
        .arg(QDir(folder).filePath(QLatin1String(fileName)));
}

// The loader's own reason for a library it cannot load.
QString loaderRefusal(const QString &folder, const char *fileName)
{
    // Loads the same path itself, so the expected text carries the wording of the platform's
    // loader instead of a fixed string. An empty result means that the library did load.
    QLibrary probe(QDir(folder).filePath(QLatin1String(fileName)));
    return probe.load() ? QString()
                        : QStringLiteral("Error: LoadLibrary(): ") + probe.errorString();
}

} // namespace

class TstVendorPlotters : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void gunnerSendsWholeJobOnce_data();
    void gunnerSendsWholeJobOnce();
    void gunnerWaitsForTheCutter_data();
    void gunnerWaitsForTheCutter();
    void gunnerMachineNotOnline_data();
    void gunnerMachineNotOnline();
    void gunnerLibraryFailures_data();
    void gunnerLibraryFailures();

    void summaFreeSpace_data();
    void summaFreeSpace();
    void summaSendsPartsWhenThereIsRoom();
    void summaLoadsLibraryPerPiece();
    void summaWaitEndsOnCancel();
    void summaFailures_data();
    void summaFailures();

    void kdCallOrder_data();
    void kdCallOrder();
    void kdOpenAndClose_data();
    void kdOpenAndClose();
    void kdFailingCall_data();
    void kdFailingCall();

    void truncatedLibraryIsAnOpenError_data();
    void truncatedLibraryIsAnOpenError();
};

void TstVendorPlotters::gunnerSendsWholeJobOnce_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("pieces of 1000") << 1000;
    QTest::newRow("one piece") << 5000;
}

void TstVendorPlotters::gunnerSendsWholeJobOnce()
{
    QFETCH(int, pieceSize);
    setPieceSize(pieceSize);
    ProgramFolder folder("gunner", ZORBIX_GUNNER_LIBRARY);
    const QByteArray job = jobOf(5000);
    GunnerPlotter plotter(JobSource::ofBytes(job), folder.path());
    QCOMPARE(plotter.libraryPath(), QDir(folder.path()).filePath(ZORBIX_GUNNER_LIBRARY));
    QVERIFY(plotter.open());

    const Run run = runPlotter(plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultDone);
    // Said, but not as an error.
    QVERIFY(run.lines.contains(QStringLiteral("Machine is ONLINE")));
    QVERIFY(run.redLines.isEmpty());
    QCOMPARE(folder.usbOutput(), job);
    // One load and one open serve the whole job, even when it goes out as five pieces of 1000. The
    // Summa plotter differs: it loads its library again for each piece.
    QCOMPARE(folder.calls(), (QStringList { "load", "Gunner_OpenUsb 0 0" }));
}

void TstVendorPlotters::gunnerWaitsForTheCutter_data()
{
    // Holds either a pause in milliseconds or the marker FifoCutter::Leaves, which the test
    // compares against to choose its expectations.
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("the cutter pauses halfway") << 3500;
    QTest::newRow("the cutter goes away halfway") << int(ZorbixTest::FifoCutter::Leaves);
}

// The library's handle is a FIFO: the cutter reads the whole job, pausing
// halfway, or goes away. A pause is waited out with the window live; a
// cutter gone is a failed write, never the end of the program.
void TstVendorPlotters::gunnerWaitsForTheCutter()
{
    QFETCH(int, pauseMs);
    ProgramFolder folder("gunner", ZORBIX_GUNNER_LIBRARY);
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("usb"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Has to follow the folder's constructor, which points the variable at usb.out.
    qputenv("FAKE_GUNNER_OUT", QFile::encodeName(fifo));
    // 2 << 20 is 2097152 bytes, and the cutter stops after the first 1048576. The half still to
    // come is far more than a pipe buffers by default, so the writer really has to wait.
    const QByteArray job = jobOf(2 << 20);
    ZorbixTest::FifoCutter cutter(fifo, job.size() / 2, pauseMs);

    GunnerPlotter plotter(JobSource::ofBytes(job), folder.path());
    QVERIFY(plotter.open());
    QTimer tick;
    int ticksInPause = 0;
    // Timer ticks arrive only while the event loop runs, so a tick counted during the pause shows
    // that the wait for the cutter did not block the window.
    connect(&tick, &QTimer::timeout, [&] { ticksInPause += cutter.paused() ? 1 : 0; });
    tick.start(50);
    // Has to be registered before the run that logs the warning. The test also fails if the
    // warning never comes.
    if (pauseMs == ZorbixTest::FifoCutter::Leaves)
        QTest::ignoreMessage(QtWarningMsg, "Failed to write data to device.");
    const Run run = runPlotter(plotter);
    tick.stop();

    if (pauseMs == ZorbixTest::FifoCutter::Leaves) {
        QCOMPARE(run.result, AbstractPlotter::ResultWriteFailed);
        QCOMPARE(run.redLines,
                 failedFor(QStringLiteral("Error: WriteFile(): ") + qt_error_string(EPIPE)));
        // The FIFO can accept bytes that the cutter never reads before it goes, so the plotter's
        // count may be higher than what arrived. It must still be lower than the job, or the
        // failure would look like a complete delivery.
        const QByteArray arrived = cutter.stop();
        QVERIFY(plotter.bytesTaken() >= arrived.size());
        QVERIFY(plotter.bytesTaken() < job.size());
        return;
    }
    QCOMPARE(run.result, AbstractPlotter::ResultDone);
    // The run can end while the last bytes are still in the FIFO, so the cutter gets time to read
    // them before it is stopped.
    QVERIFY(cutter.waitForSize(job.size()));
    QVERIFY(cutter.stop() == job);
    // A pause of 3500 ms has room for 70 ticks of 50 ms. Asking for a quarter, 17 in whole
    // numbers, leaves slack for a busy machine and still fails if the wait blocks the event loop.
    QVERIFY2(ticksInPause >= pauseMs / 50 / 4, qPrintable(QString::number(ticksInPause)));
}

void TstVendorPlotters::gunnerMachineNotOnline_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QStringList>("redLines");
    QTest::newRow("offline") << QByteArray("0") << failedFor("Machine is OFFLINE");
    QTest::newRow("busy") << QByteArray("3") << failedFor("Machine is busy!");
    QTest::newRow("error") << QByteArray("-1") << failedFor("ERROR: GetMachineStatus()");
    // A status without a text of its own leaves just the general failure line, so the two lines of
    // failedFor() do not fit here.
    QTest::newRow("unknown answer") << QByteArray("2") << QStringList { kFailed };
}

void TstVendorPlotters::gunnerMachineNotOnline()
{
    QFETCH(QByteArray, status);
    QFETCH(QStringList, redLines);
    ProgramFolder folder("gunner", ZORBIX_GUNNER_LIBRARY);
    qputenv("FAKE_GUNNER_STATUS", status);
    GunnerPlotter plotter(JobSource::ofBytes(jobOf(300)), folder.path());

    const Run run = runPlotter(plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultWriteFailed);
    QCOMPARE(run.redLines, redLines);
    QVERIFY(folder.usbOutput().isEmpty());
}

void TstVendorPlotters::gunnerLibraryFailures_data()
{
    QTest::addColumn<QByteArray>("fake");
    QTest::addColumn<bool>("spoiled");
    QTest::addColumn<bool>("handleOpens");
    QTest::addColumn<QString>("redLine");
    // "not whole" is a marker, not the real text: the message holds the path of the temporary
    // folder, which exists only once the test runs. The test swaps it for notWhole().
    QTest::newRow("not a library") << QByteArray("gunner") << true << true << "not whole";
    QTest::newRow("no status entry") << QByteArray("gunner-nostatus") << false << true
                                     << "Error: GetMachineStatus GetProcAddress()";
    QTest::newRow("handle fails") << QByteArray("gunner") << false << false << "ERROR: OpenUSB()";
}

void TstVendorPlotters::gunnerLibraryFailures()
{
    QFETCH(QByteArray, fake);
    QFETCH(bool, spoiled);
    QFETCH(bool, handleOpens);
    QFETCH(QString, redLine);
    ProgramFolder folder(fake.constData(), ZORBIX_GUNNER_LIBRARY);
    if (spoiled)
        folder.spoil(ZORBIX_GUNNER_LIBRARY);
    // With its output path taken away again, the fake cannot open a handle, although the library
    // itself loads.
    if (!handleOpens)
        qunsetenv("FAKE_GUNNER_OUT");
    GunnerPlotter plotter(JobSource::ofBytes(jobOf(300)), folder.path());
    QVERIFY(plotter.open()); // the file is there

    // open() does not load the library, so these three failures surface in the run, as a failed
    // write with its reason.
    const Run run = runPlotter(plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultWriteFailed);
    if (redLine == QLatin1String("not whole"))
        redLine = notWhole(folder.path(), ZORBIX_GUNNER_LIBRARY);
    QCOMPARE(run.redLines, failedFor(redLine));
    QVERIFY(folder.usbOutput().isEmpty());

    // What open() does check is that the library file exists: in an empty program folder it
    // refuses.
    ProgramFolder empty(nullptr, ZORBIX_GUNNER_LIBRARY);
    QVERIFY(!GunnerPlotter(JobSource::ofBytes(jobOf(10)), empty.path()).open());
}

void TstVendorPlotters::summaFreeSpace_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<quint32>("free");
    QTest::newRow("number then text") << QByteArray("1024xyz") << 1024u;
    QTest::newRow("blanks and plus") << QByteArray("  +300") << 300u;
    QTest::newRow("sixteen digits") << QByteArray("0000000000004096") << 4096u;
    // A reply without a readable number counts as no room, so the sender goes on waiting and does
    // not fail. The empty reply in summaSendsPartsWhenThereIsRoom() is passed over this way.
    QTest::newRow("empty") << QByteArray() << 0u;
    QTest::newRow("no digits") << QByteArray("busy") << 0u;
    QTest::newRow("two signs") << QByteArray("+-5") << 0u;
    // The value is an unsigned 32-bit number, so -1 wraps round to 4294967295.
    QTest::newRow("negative is huge") << QByteArray("-1") << 0xFFFFFFFFu;
    // The length of 5 keeps the zero byte and the digits after it in the array. The literal is
    // split because "\034" would be read as a single octal escape.
    QTest::newRow("stops at zero byte") << QByteArray("12\0"
                                                      "34",
                                                      5)
                                        << 12u;
}

void TstVendorPlotters::summaFreeSpace()
{
    QFETCH(QByteArray, reply);
    QFETCH(quint32, free);
    QCOMPARE(SummaPlotter::freeSpaceOf(reply), free);
}

namespace {

// The descriptors a fake Summa library hands out: a packet socket for data (each
// write arrives as one packet) and a pipe pre-filled with status replies.
class SummaPipes
{
public:
    // Writes the replies before anything reads them, so together they have to fit in the pipe's
    // buffer; ten replies of 16 bytes take 160. The destructor closes the descriptors, so the
    // object has to outlive the run.
    explicit SummaPipes(const QList<QByteArray> &replies, bool closeStatus = true)
    {
        ::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, m_data);
        ::pipe2(m_status, O_CLOEXEC);
        for (const QByteArray &reply : replies) {
            const QByteArray record = statusReply(reply);
            if (::write(m_status[1], record.constData(), size_t(record.size())) != record.size())
                qFatal("status pipe too small");
        }
        // With the write end closed, a read after the last reply meets the end of the pipe. Left
        // open, the pipe just stays silent, which is what the cancel test needs.
        if (closeStatus) {
            ::close(m_status[1]);
            // Keeps the destructor from closing the same number twice, when it might already
            // belong to another descriptor.
            m_status[1] = -1;
        }
        // The library gets one end of the socket pair to write to, and partSizes() reads the
        // other. Of the pipe it gets the read end.
        qputenv("FAKE_SUMMA_DATA_FD", QByteArray::number(m_data[1]));
        qputenv("FAKE_SUMMA_STATUS_FD", QByteArray::number(m_status[0]));
    }
    ~SummaPipes()
    {
        for (int fd : { m_data[0], m_data[1], m_status[0], m_status[1] }) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    // Returns the size of each write in order, since a packet socket hands over one packet for
    // each recv. MSG_DONTWAIT ends the loop once the queue is empty, where a plain recv would
    // block while the other end is open. The packets are used up, so a second call finds none of
    // them.
    QList<int> partSizes() const
    {
        QList<int> sizes;
        char packet[4096];
        ssize_t n;
        while ((n = ::recv(m_data[0], packet, sizeof packet, MSG_DONTWAIT)) > 0)
            sizes << int(n);
        return sizes;
    }
    // Needs closeStatus to have been true, or the read would block on an empty pipe. One read
    // drains what is left, and dividing by the record length gives the number of replies the
    // plotter did not take.
    int unreadReplies() const
    {
        char rest[4096];
        const ssize_t n = ::read(m_status[0], rest, sizeof rest); // the writer is closed
        return n > 0 ? int(n) / SummaPlotter::StatusReadSize : 0;
    }

private:
    int m_data[2] = { -1, -1 };
    int m_status[2] = { -1, -1 };
};

} // namespace

void TstVendorPlotters::summaSendsPartsWhenThereIsRoom()
{
    ProgramFolder folder("summa", ZORBIX_SUMMA_LIBRARY);
    // Too little room, then room: each part waits for a reply that fits it.
    SummaPipes pipes({ "100", "0000000000000256", "", "255", "  +300", "88", "spare" });
    SummaPlotter plotter(JobSource::ofBytes(jobOf(600)), folder.path());
    QVERIFY(plotter.open());

    const Run run = runPlotter(plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultDone);
    QVERIFY(run.redLines.isEmpty());
    // 600 bytes make parts of 256, 256 and 88. The reply 100 is too small and 256 is just enough
    // for the first part; the empty reply and 255 are too small and 300 lets the second go; 88
    // fits the last exactly. That leaves "spare" unread, since no reply is fetched without a part
    // waiting for it.
    QCOMPARE(pipes.partSizes(), (QList<int> { 256, 256, 88 }));
    QCOMPARE(pipes.unreadReplies(), 1);
    QCOMPARE(folder.calls(), (QStringList { "load", "open_file PIPE01 0", "open_file PIPE02 0" }));
}

void TstVendorPlotters::summaLoadsLibraryPerPiece()
{
    setPieceSize(1000);
    ProgramFolder folder("summa", ZORBIX_SUMMA_LIBRARY);
    QList<QByteArray> roomy;
    // Ten replies for the ten parts expected below: each part takes a fresh reply, even when the
    // last one showed room for many.
    for (int i = 0; i < 10; ++i)
        roomy << "4096";
    SummaPipes pipes(roomy);
    SummaPlotter plotter(JobSource::ofBytes(jobOf(2500)), folder.path());

    const Run run = runPlotter(plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultDone);
    // Parts do not run across pieces. The job splits into 1000, 1000 and 500 bytes; 1000 is three
    // parts of 256 and one of 232, and 500 is 256 and 244.
    QCOMPARE(pipes.partSizes(), (QList<int> { 256, 256, 256, 232, 256, 256, 256, 232, 256, 244 }));
    QCOMPARE(folder.calls().count("load"), 3);
}

void TstVendorPlotters::summaWaitEndsOnCancel()
{
    ProgramFolder folder("summa", ZORBIX_SUMMA_LIBRARY);
    SummaPipes pipes({ "10" }, false); // the cutter stays silent after a reply too small
    SummaPlotter plotter(JobSource::ofBytes(jobOf(100)), folder.path());
    // Set before the run, because runPlotter() returns only when the run is over. The timer fires
    // from the event loop, so the cancel gets through only if the wait for room keeps that loop
    // going.
    QTimer::singleShot(50, &plotter, &AbstractPlotter::cancel);

    // The operator asked for the stop: the run ends canceled, not as a failed write.
    const Run run = runPlotter(plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultCanceled);
    QVERIFY(run.redLines.isEmpty());
    QVERIFY(pipes.partSizes().isEmpty());
}

void TstVendorPlotters::summaFailures_data()
{
    QTest::addColumn<bool>("spoiled");
    QTest::addColumn<bool>("dataOpens");
    QTest::addColumn<bool>("statusOpens");
    QTest::addColumn<bool>("dataWritable");
    QTest::addColumn<QString>("redLine");
    QTest::newRow("not a library") << true << true << true << true << "not whole";
    QTest::newRow("no open_file entry")
        << false << true << true << true << "Error: open_file GetProcAddress()";
    QTest::newRow("no data pipe") << false << false << true << true << "ERROR: OpenUSB()";
    QTest::newRow("no status pipe") << false << true << false << true << "ERROR: OpenUSB()";
    // The two replies offer 10 and 20 bytes for a job of 100, so nothing is sent before the pipe
    // ends.
    QTest::newRow("status pipe ends") << false << true << true << true << "ERROR: ReadFile()";
    QTest::newRow("data write fails")
        << false << true << true << false
        << QStringLiteral("Error: WriteFile(): ") + qt_error_string(EBADF);
}

void TstVendorPlotters::summaFailures()
{
    QFETCH(bool, spoiled);
    QFETCH(bool, dataOpens);
    QFETCH(bool, statusOpens);
    QFETCH(bool, dataWritable);
    QFETCH(QString, redLine);
    // Picked by the row's name, so renaming that row means changing this text too. The Gunner fake
    // copied under the Summa name loads as a library but has no open_file entry.
    const bool withoutEntry = QByteArray(QTest::currentDataTag()) == "no open_file entry";
    ProgramFolder folder(withoutEntry ? "gunner" : "summa", ZORBIX_SUMMA_LIBRARY,
                         withoutEntry ? ZORBIX_GUNNER_LIBRARY : nullptr);
    if (spoiled)
        folder.spoil(ZORBIX_SUMMA_LIBRARY);
    // "status pipe ends": two replies too small, then the library's end closes.
    SummaPipes pipes(dataWritable ? QList<QByteArray> { "10", "20" } : QList<QByteArray> { "999" });
    // A descriptor opened for reading only makes the write fail with EBADF. It has to stay open
    // until the run is over.
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // These overrides come after SummaPipes is built, because its constructor sets both variables.
    if (!dataWritable)
        qputenv("FAKE_SUMMA_DATA_FD", QByteArray::number(readOnly));
    if (!dataOpens)
        qunsetenv("FAKE_SUMMA_DATA_FD");
    if (!statusOpens)
        qunsetenv("FAKE_SUMMA_STATUS_FD");
    SummaPlotter plotter(JobSource::ofBytes(jobOf(100)), folder.path());

    const Run run = runPlotter(plotter);
    ::close(readOnly);
    QCOMPARE(run.result, AbstractPlotter::ResultWriteFailed);
    if (redLine == QLatin1String("not whole"))
        redLine = notWhole(folder.path(), ZORBIX_SUMMA_LIBRARY);
    QCOMPARE(run.redLines, failedFor(redLine));
    QVERIFY(pipes.partSizes().isEmpty());
}

void TstVendorPlotters::kdCallOrder_data()
{
    QTest::addColumn<double>("frame");
    QTest::addColumn<QStringList>("calls");
    const QStringList open { "load", "create", "OpenCard 0 0 null", "IsBusy false" };
    const QStringList piece { "SetWorkStartPosition 0", "SetFeedParam 1 true 1234.5",
                              "GetLineData IN;PU0,0;", "StartProcess" };
    QTest::newRow("no segments") << -1.0 << open + piece + QStringList { "destroy" };
    QStringList segmented = piece;
    // Index 2 puts the segment call after SetFeedParam and before GetLineData: segments have to be
    // set before the piece's data is handed over.
    segmented.insert(2, "SetSegmentitionParam true 300 5");
    QTest::newRow("frames of 300") << 300.0 << open + segmented + QStringList { "destroy" };
    // A frame length of 0 turns segments off just as -1 does; the overlap of 5 is then not passed
    // on either.
    QTest::newRow("frame 0") << 0.0 << open + piece + QStringList { "destroy" };
}

void TstVendorPlotters::kdCallOrder()
{
    QFETCH(double, frame);
    QFETCH(QStringList, calls);
    ProgramFolder folder("kd", ZORBIX_KD_LIBRARY);
    {
        // The inner block ends the plotter's life before the log is read, because "destroy" is
        // logged only when the plotter goes.
        KDPlotter plotter(JobSource::ofBytes("IN;PU0,0;"), 1234.5, folder.path());
        plotter.setFrameLength(frame);
        plotter.setOverlapLength(5);
        QVERIFY(plotter.open());
        const Run run = runPlotter(plotter);
        QCOMPARE(run.result, AbstractPlotter::ResultDone);
        QVERIFY(run.redLines.isEmpty());
    }
    QCOMPARE(folder.calls(), calls);
}

void TstVendorPlotters::kdOpenAndClose_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QByteArray>("busyResult");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("redLines");
    QTest::newRow("ready") << true << QByteArray() << QByteArray("1") << true << true
                           << QStringList();
    // The answer counts the other way round from what the name suggests: open() succeeds when the
    // fake's IsBusy gives 1 and fails when it gives 0.
    QTest::newRow("IsBusy false") << true << QByteArray() << QByteArray("0") << false << true
                                  << QStringList();
    // close() still succeeds after a failed OpenCard; it fails when CloseCard does or when there
    // is no library.
    QTest::newRow("card fails") << true << QByteArray("OpenCard") << QByteArray("1") << false
                                << true << QStringList();
    QTest::newRow("close fails") << true << QByteArray("CloseCard") << QByteArray("1") << true
                                 << false << QStringList();
    QTest::newRow("no library") << false << QByteArray() << QByteArray("1") << false << false
                                << QStringList { "loader" };
}

void TstVendorPlotters::kdOpenAndClose()
{
    QFETCH(bool, present);
    QFETCH(QByteArray, failing);
    QFETCH(QByteArray, busyResult);
    QFETCH(bool, opens);
    QFETCH(bool, closes);
    QFETCH(QStringList, redLines);
    ProgramFolder folder(present ? "kd" : nullptr, ZORBIX_KD_LIBRARY);
    qputenv("FAKE_KD_FAIL", failing);
    qputenv("FAKE_KD_BUSY_RESULT", busyResult);
    KDPlotter plotter(JobSource::ofBytes("IN;"), 100, folder.path());
    QStringList red;
    // Collects each line whatever its colour, so a row with an empty list expects no status line
    // at all, even where open() or close() fails.
    connect(&plotter, &AbstractPlotter::statusUpdate,
            [&red](QString text, QColor) { red << text; });
    QCOMPARE(plotter.open(), opens);
    QCOMPARE(plotter.close(), closes);
    // "loader" is a marker too: the loader's text for the missing file depends on the folder's
    // path and the platform.
    if (redLines == QStringList { "loader" })
        redLines = QStringList { loaderRefusal(folder.path(), ZORBIX_KD_LIBRARY) };
    QCOMPARE(red, redLines);
    // The busy check comes after the card is opened, so a failed OpenCard leaves it out of the
    // log.
    QCOMPARE(folder.calls().contains("IsBusy false"), present && failing != "OpenCard");
}

void TstVendorPlotters::kdFailingCall_data()
{
    QTest::addColumn<QByteArray>("failing");
    QTest::addColumn<QString>("lastCall");
    QTest::newRow("feed") << QByteArray("SetFeedParam") << "SetFeedParam 1 true 50";
    QTest::newRow("segments") << QByteArray("SetSegmentitionParam")
                              << "SetSegmentitionParam true 20 1";
    QTest::newRow("data") << QByteArray("GetLineData") << "GetLineData I";
    QTest::newRow("start") << QByteArray("StartProcess") << "StartProcess";
}

void TstVendorPlotters::kdFailingCall()
{
    QFETCH(QByteArray, failing);
    QFETCH(QString, lastCall);
    // Pieces of one byte cut "IN;" into three, which is why the data row expects "GetLineData I".
    // It also gives the run further pieces that it could wrongly go on to.
    setPieceSize(1);
    ProgramFolder folder("kd", ZORBIX_KD_LIBRARY);
    qputenv("FAKE_KD_FAIL", failing);
    KDPlotter plotter(JobSource::ofBytes("IN;"), 50, folder.path());
    // A frame length above 0 is needed for SetSegmentitionParam to be called at all; without it
    // that row would have no failure.
    plotter.setFrameLength(20);
    plotter.setOverlapLength(1);
    QVERIFY(plotter.open());

    const Run run = runPlotter(plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultWriteFailed);
    QCOMPARE(run.redLines,
             failedFor(QStringLiteral("ERROR: %1()").arg(QString::fromLatin1(failing))));
    // The first piece stops at the failing call; no second piece follows.
    QCOMPARE(folder.calls().last(), lastCall);
    // Each piece begins with this call, so its count is the number of pieces started.
    QCOMPARE(folder.calls().count("SetWorkStartPosition 0"), 1);
}

void TstVendorPlotters::truncatedLibraryIsAnOpenError_data()
{
    QTest::addColumn<QByteArray>("fake");
    QTest::addColumn<QByteArray>("fileName");
    QTest::newRow("cutter library") << QByteArray("gunner") << QByteArray(ZORBIX_GUNNER_LIBRARY);
    QTest::newRow("pipe library") << QByteArray("summa") << QByteArray(ZORBIX_SUMMA_LIBRARY);
    QTest::newRow("controller card") << QByteArray("kd") << QByteArray(ZORBIX_KD_LIBRARY);
}

void TstVendorPlotters::truncatedLibraryIsAnOpenError()
{
    QFETCH(QByteArray, fake);
    QFETCH(QByteArray, fileName);
    // The headers are all there; the code and data they point to are not.
    ProgramFolder folder(fake.constData(), fileName.constData());
    folder.truncate(fileName.constData(), 2000);
    const QByteArray job = jobOf(300);
    std::unique_ptr<AbstractPlotter> plotter;
    if (fake == "gunner")
        plotter = std::make_unique<GunnerPlotter>(JobSource::ofBytes(job), folder.path());
    else if (fake == "summa")
        plotter = std::make_unique<SummaPlotter>(JobSource::ofBytes(job), folder.path());
    else
        plotter = std::make_unique<KDPlotter>(JobSource::ofBytes(job), 100, folder.path());
    QStringList red;
    // Needed beside the run's own red lines because the KD plotter is refused in open(), before
    // runPlotter() could collect anything.
    connect(plotter.get(), &AbstractPlotter::statusUpdate, [&red](QString text, QColor colour) {
        if (colour == QColor(Qt::red))
            red << text;
    });

    const QString refused = notWhole(folder.path(), fileName.constData());
    if (fake == "kd") { // the card is made with the back-end and opened in open()
        QVERIFY(!plotter->open());
        // Only the reason appears here: no write was tried, so the general failure line does not
        // follow.
        QCOMPARE(red, QStringList { refused });
        return;
    }
    QVERIFY(plotter->open()); // the file is there
    const Run run = runPlotter(*plotter);
    QCOMPARE(run.result, AbstractPlotter::ResultWriteFailed);
    QCOMPARE(run.redLines, failedFor(refused));
    // Not even "load" is logged, so the cut library was refused before its code could run.
    QVERIFY(folder.calls().isEmpty());
}

ZORBIX_TEST_MAIN(TstVendorPlotters)
#include "tst_vendorplotters.moc"
