#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "model/svgelementuse.h"
#include "model/svgrect.h"
#include "output/abstractplotter.h"
#include "output/devicelistsource.h"
#include "output/dialogprogress.h"
#include "output/dlgplot.h"
#include "output/kdplotter.h"
#include "output/mimakiplotter.h"
#include "output/plotterfactory.h"
#include "output/serialplotter.h"
#include "platform/cuttervendorabi.h"
#include "platform/serialports.h"
#include "support/cutoutlines.h"
#include "support/fakedevices.h"
#include "support/ptypair.h"
#include "support/scriptedprompt.h"
#include "support/testenvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLibrary>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRunnable>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using ZorbixTest::ScriptedPrompt;

namespace {

class CannedDeviceList : public DeviceListSource
{
public:
    explicit CannedDeviceList(QJsonArray records)
        : m_records(std::move(records))
    {
    }
    QJsonObject fetch() override
    {
        return { { QStringLiteral("code"), 1 },
                 { QStringLiteral("data"),
                   QJsonObject { { QStringLiteral("data"), m_records } } } };
    }

private:
    QJsonArray m_records;
};

// A back-end that keeps what it is given and takes every piece.
class RecordingPlotter : public AbstractPlotter
{
    Q_OBJECT

public:
    explicit RecordingPlotter(JobPtr job)
        : AbstractPlotter(std::move(job))
    {
    }
    bool close() override { return true; }
    bool open() override
    {
        if (!openStatus.isEmpty())
            emit statusUpdate(openStatus, QColor(Qt::black));
        return openResult;
    }
    qint64 write(const JobPiece &piece) override
    {
        written += piece.readAll();
        if (onWrite)
            onWrite();
        return piece.size();
    }
    bool flush() override { return true; }

    // What a device reports while it writes.
    void holdLine(bool held) { setDeviceHolding(held); }
    void reportTaken(qint64 bytesOfPiece) { reportPieceProgress(bytesOfPiece); }

    bool openResult = true;
    QString openStatus; // a line open() reports, as a port refused by its lock does
    QByteArray written;
    std::function<void()> onWrite;
};

// What the road asked the back-end table for.
struct FactoryCall
{
    QJsonObject record;
    QByteArray job;
    double rightEdge = 0;
    double frameLength = 0;
    double overlap = 0;
};

QString squareSvg(double height, const QString &shapes, double width = 100)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%3mm\" "
                          "height=\"%1mm\" viewBox=\"0 0 %3 %1\">%2</svg>")
        .arg(height)
        .arg(shapes)
        .arg(width);
}

QString square(int x, int y)
{
    return QStringLiteral("<path d=\"M%1 %2 L%3 %2 L%3 %4 L%1 %4 Z\"/>")
        .arg(x)
        .arg(y)
        .arg(x + 10)
        .arg(y + 10);
}

template<class T> T *child(QObject &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

const QString kSquare = QStringLiteral("<path d=\"M10 10 L20 10 L20 20 L10 20 Z\"/>");

// What the generic model cuts of a 10 mm square whose top left corner lies
// at x (plotter units) and top (millimetres), with the overcut: y in plotter
// units (40 a millimetre) counted from the bottom edge of a page that high.
QByteArray cutSquare(double pageHeight, int x, double top)
{
    const auto y = [pageHeight](double mm) {
        return QByteArray::number(std::llround((pageHeight - mm) * 40.0));
    };
    const QByteArray left = QByteArray::number(x);
    const QByteArray right = QByteArray::number(x + 400);
    return "PU" + left + ',' + y(top) + ";PD" + right + ',' + y(top) + ";PD" + right + ','
        + y(top + 10) + ";PD" + left + ',' + y(top + 10) + ";PD" + left + ',' + y(top) + ";PD"
        + QByteArray::number(x + 378) + ',' + y(top) + ';';
}

// Between the strip jobs of the generic model.
const QByteArray kNextStrip = "SP0;PU0,0;IN; IN;PU;SP1;";

enum FailureSetup { NoDesign, Declined, NoEntry, OpenFails, NothingToConvert };
enum OpenSetup {
    CardLibraryMissing,
    PortLocked,
    NodeMissing,
    NodeRefuses,
    PrinterNodeMissing,
    SerialPortGone
};

// Clicks Abort in the cut dialog's visible progress dialog, as the operator would.
bool clickAbort(QWidget &dialog)
{
    for (auto *progress : dialog.findChildren<DialogProgress *>()) {
        if (progress->isVisible()) {
            progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Abort)->click();
            return true;
        }
    }
    return false;
}

// Answers the question before the cut and then runs a step, queued: it comes
// after whatever the answer starts and before anything that work sends back.
class PromptThenAct : public ScriptedPrompt
{
public:
    std::function<void()> afterConfirm;
    bool confirm(const QString &title, const QString &text, const QString &acceptText,
                 Answer byDefault, Qt::TextFormat format) override
    {
        const bool answer = ScriptedPrompt::confirm(title, text, acceptText, byDefault, format);
        if (afterConfirm)
            QMetaObject::invokeMethod(qApp, afterConfirm, Qt::QueuedConnection);
        return answer;
    }
};

} // namespace

class tst_PlotRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void goldenSerialRoad_data();
    void goldenSerialRoad();
    void abortKeepsAPrefix();
    void escapeWhileTheCutterHoldsTheLine();
    void segmentRoad_data();
    void segmentRoad();
    void longPageTurnsYOnItsWholeHeight_data();
    void longPageTurnsYOnItsWholeHeight();
    void pieceOnAStripBorderIsCutWithTheKnife();
    void stripsTakeTheWholeDesign_data();
    void stripsTakeTheWholeDesign();
    void cutAsTheCanvasShowsIt_data();
    void cutAsTheCanvasShowsIt();
    void openOutlinesAreCutOnceAsDrawn_data();
    void openOutlinesAreCutOnceAsDrawn();
    void copiesBeyondALimitAreRefusedByName_data();
    void copiesBeyondALimitAreRefusedByName();
    void aSecondPlotCutsAsTheFirst_data();
    void aSecondPlotCutsAsTheFirst();
    void lettersOnAPathAreShapedAsARun_data();
    void lettersOnAPathAreShapedAsARun();
    void backEndTable_data();
    void backEndTable();
    void failures_data();
    void failures();
    void openErrorReachesTheLabel_data();
    void openErrorReachesTheLabel();
    void progressDialogFollowsTheCutter();
    void oneRunAtATime();
    void abortBeforeTheCutter_data();
    void abortBeforeTheCutter();
    void optionsOfARun_data();
    void optionsOfARun();
    void plotCancelsAPreviewUnderWay();
    void earlyPlotShowsTheDesign();
    void theSharedPoolFullHoldsNothingUp();
    void plotFileFailureSaysWhy_data();
    void plotFileFailureSaysWhy();
    void questionDuringThePlotTextWaitsForItsAnswer_data();
    void questionDuringThePlotTextWaitsForItsAnswer();
    void eachStepsProgressGoesBeforeTheNextShows_data();
    void eachStepsProgressGoesBeforeTheNextShows();

private:
    std::unique_ptr<CSVGDocument> loadDesign(const QString &svg);
    std::unique_ptr<DlgPlot> openDialog(CSVGDocument *design, const QJsonArray &records = {});
    // Replaces the device list by one entry with the record and makes it current.
    void choose(DlgPlot &dialog, const QJsonObject &record);
    // Runs the road with a recording back-end; the back-end of the run, if any.
    RecordingPlotter *plotRecorded(DlgPlot &dialog, bool openResult = true,
                                   const std::function<void(RecordingPlotter &)> &prepare = {});
    QPushButton *plotButton(DlgPlot &dialog);
    void waitForRun(DlgPlot &dialog);

    QTemporaryDir m_files;
    QTemporaryDir m_temp;
    std::unique_ptr<ScriptedPrompt> m_prompt;
    QVector<FactoryCall> m_calls;
};

void tst_PlotRoad::initTestCase()
{
    // Plot files go to a folder of the test's own, so that one left behind shows.
    QVERIFY(m_temp.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
}

void tst_PlotRoad::init()
{
    ZorbixTest::resetSettings();
    CSVGConfig::setUnit(0);
    m_prompt = std::make_unique<ScriptedPrompt>();
    m_calls.clear();
}

void tst_PlotRoad::cleanup()
{
    m_prompt.reset();
    // A run's files go on the dialog's thread once the run is over.
    BackgroundQueue::waitForAllWork();
    QCOMPARE(QDir(m_temp.path()).entryList(QDir::Files), QStringList());
}

std::unique_ptr<CSVGDocument> tst_PlotRoad::loadDesign(const QString &svg)
{
    QFile file(m_files.filePath(QStringLiteral("design.svg")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    file.write(svg.toUtf8());
    file.close();
    auto design = std::make_unique<CSVGDocument>();
    if (!design->loadFile(file.fileName()))
        return nullptr;
    // The canvas the view gives a design it shows: the file's own size.
    design->setCanvasRect(QRectF(0, 0, design->documentWidth(), design->documentHeight()));
    return design;
}

std::unique_ptr<DlgPlot> tst_PlotRoad::openDialog(CSVGDocument *design, const QJsonArray &records)
{
    return std::make_unique<DlgPlot>(design, QStringLiteral("design"), nullptr,
                                     std::make_unique<CannedDeviceList>(records));
}

void tst_PlotRoad::choose(DlgPlot &dialog, const QJsonObject &record)
{
    auto *box = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
    box->clear();
    box->addItem(QStringLiteral("Model"), record);
    box->setCurrentIndex(0);
    dialog.handle_serialPortChanged(0);
}

QPushButton *tst_PlotRoad::plotButton(DlgPlot &dialog)
{
    return dialog.findChild<QPushButton *>(QStringLiteral("okButton"));
}

RecordingPlotter *tst_PlotRoad::plotRecorded(DlgPlot &dialog, bool openResult,
                                             const std::function<void(RecordingPlotter &)> &prepare)
{
    RecordingPlotter *made = nullptr;
    dialog.setPlotterFactory([&](const QJsonObject &record, const JobPtr &job, double rightEdge,
                                 double frameLength, double overlap, QObject *) {
        m_calls.append({ record, job->readAll(), rightEdge, frameLength, overlap });
        auto plotter = std::make_unique<RecordingPlotter>(job);
        plotter->openResult = openResult;
        if (prepare)
            prepare(*plotter);
        made = plotter.get();
        return std::unique_ptr<AbstractPlotter>(std::move(plotter));
    });
    m_prompt->confirmations << true;
    plotButton(dialog)->click();
    waitForRun(dialog);
    return made;
}

void tst_PlotRoad::waitForRun(DlgPlot &dialog)
{
    // The road runs on the dialog's own thread until the back-end writes.
    QVERIFY(QTest::qWaitFor([&dialog] { return !dialog.isPlotRunning(); }, 20000));
}

void tst_PlotRoad::goldenSerialRoad_data()
{
    QTest::addColumn<QString>("startCode");
    QTest::addColumn<QString>("endCode");
    QTest::newRow("no codes") << QString() << QString();
    QTest::newRow("start and end codes") << "IN;VS30;"
                                         << "!PG;";
}

void tst_PlotRoad::goldenSerialRoad()
{
    QFETCH(QString, startCode);
    QFETCH(QString, endCode);

    ZorbixTest::SocatPtyPair pair;
    QVERIFY(pair.start());
    ZorbixTest::FixedSerialPortLister ports;
    ports.ports << ZorbixTest::FixedSerialPortLister::port(pair.endA(), 0x067b, 0x2303);
    const SerialPortLister::Override portsInUse(ports);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(pair.endB()));

    auto design = loadDesign(squareSvg(100, kSquare));
    QVERIFY(design);
    const QJsonObject record { { "id", 7 },
                               { "name", "Serial" },
                               { "type", 10000 },
                               { "pidvidcon", "067B,2303" },
                               { "start_code", startCode },
                               { "end_code", endCode } };
    const QString entry = QStringLiteral("Serial (%1)").arg(QFileInfo(pair.endA()).fileName());
    QSettings().setValue(QStringLiteral("plot/selected_device"), entry);
    auto dialog = openDialog(design.get(), QJsonArray { record });
    QVERIFY(plotButton(*dialog)->isEnabled());

    QList<int> progress;
    dialog->setPlotterFactory([&](const QJsonObject &r, const JobPtr &job, double edge,
                                  double frame, double overlap, QObject *parent) {
        auto plotter = createPlotterForRecord(r, job, edge, frame, overlap, parent);
        connect(plotter.get(), &AbstractPlotter::progress, [&](int p) { progress << p; });
        return plotter;
    });
    const QByteArray expected = startCode.toUtf8()
        + "PU400,3600;PD800,3600;PD800,3200;PD400,3200;PD400,3600;PD778,3600;PU800,0;"
        + endCode.toUtf8();

    for (int run = 1; run <= 2; ++run) {
        m_prompt->confirmations << true;
        plotButton(*dialog)->click();
        waitForRun(*dialog);
        QCOMPARE(m_prompt->messages.last().kind, ScriptedPrompt::Kind::Countdown);
        QCOMPARE(m_prompt->messages.last().text, QStringLiteral("Data Transmission Completed"));
        QCOMPARE(m_prompt->countdownSeconds.last(), 20);
        QVERIFY(plotButton(*dialog)->isEnabled());
        QCOMPARE(progress.last(), 100);
        // A second Plot sends the same job once more: nothing doubled or re-split.
        QVERIFY(far.waitForSize(run * expected.size(), 5000));
        QCOMPARE(far.waitForQuiet(100, 2000), qint64(run * expected.size()));
        QCOMPARE(far.received(), expected.repeated(run));
        // The job is over: the port is not held (nor watched) any longer.
        auto *serial = qobject_cast<SerialPlotter *>(dialog->currentPlotter());
        QVERIFY(serial);
        QVERIFY(!serial->port());
    }
    QCOMPARE(m_prompt->count(ScriptedPrompt::Kind::Confirm), 2);
    QCOMPARE(m_prompt->messages.first().title, QStringLiteral("Warning"));
    QCOMPARE(m_prompt->messages.first().text,
             QStringLiteral("Cutting will be start, do you want to continue?"));
    QCOMPARE(QSettings().value(QStringLiteral("plot/selected_device")).toString(), entry);
    // The Plotting Progress dialog is gone once the result is in.
    QTRY_VERIFY(dialog->findChildren<DialogProgress *>().isEmpty());
}

void tst_PlotRoad::abortKeepsAPrefix()
{
    QSettings().setValue(QStringLiteral("serial/buffer"), 256);
    ZorbixTest::SocatPtyPair pair;
    QVERIFY(pair.start());
    ZorbixTest::FixedSerialPortLister ports;
    ports.ports << ZorbixTest::FixedSerialPortLister::port(pair.endA(), 0x067b, 0x2303);
    const SerialPortLister::Override portsInUse(ports);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(pair.endB()));

    QString shapes;
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 20; ++column)
            shapes += square(10 + 20 * column, 10 + 20 * row);
    auto design = loadDesign(squareSvg(500, shapes, 500));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog,
           { { "id", 7 },
             { "type", 10000 },
             { "pidvidcon", "067B,2303" },
             { "is_serial_device", true } });

    bool aborted = false;
    dialog->setPlotterFactory([&](const QJsonObject &r, const JobPtr &job, double edge,
                                  double frame, double overlap, QObject *parent) {
        auto plotter = createPlotterForRecord(r, job, edge, frame, overlap, parent);
        // Abort as the operator would, in the progress dialog, at the first report.
        connect(plotter.get(), &AbstractPlotter::progress, [&] {
            if (aborted)
                return;
            aborted = true;
            for (auto *progress : dialog->findChildren<DialogProgress *>()) {
                if (progress->windowTitle() == QLatin1String("Plotting Progress"))
                    progress->findChild<QDialogButtonBox *>()
                        ->button(QDialogButtonBox::Abort)
                        ->click();
            }
        });
        return plotter;
    });
    m_prompt->confirmations << true;
    plotButton(*dialog)->click();
    waitForRun(*dialog);

    QVERIFY(aborted);
    QCOMPARE(m_prompt->messages.last().kind, ScriptedPrompt::Kind::Warning);
    QCOMPARE(m_prompt->messages.last().title, QStringLiteral("Warning"));
    const QByteArray job = dialog->plotJob();
    // The message says how much of the job the cutter took.
    const qint64 taken = dialog->currentPlotter()->bytesTaken();
    QCOMPARE(m_prompt->messages.last().text,
             QStringLiteral("Data Transmission Failed\nThe cutter took %1 of %2 bytes of the job.")
                 .arg(taken)
                 .arg(job.size()));
    QVERIFY(plotButton(*dialog)->isEnabled());
    QVERIFY(job.size() > 4 * 256);
    far.waitForQuiet(200, 5000);
    const QByteArray received = far.received();
    QVERIFY(!received.isEmpty());
    QVERIFY2(received.size() < job.size(), qPrintable(QString::number(received.size())));
    QCOMPARE(received, job.left(received.size()));
    QVERIFY(taken >= received.size() && taken < job.size());
}

// The cutter holds the line (XOFF) from the start. Escape on the progress
// dialog and the cut dialog's Close leave the job with its dialog, which asks
// "Abort the job?"; No goes on waiting, Yes ends the job at once.
void tst_PlotRoad::escapeWhileTheCutterHoldsTheLine()
{
    ZorbixTest::SocatPtyPair pair;
    QVERIFY(pair.start());
    ZorbixTest::FixedSerialPortLister ports;
    ports.ports << ZorbixTest::FixedSerialPortLister::port(pair.endA(), 0x067b, 0x2303);
    const SerialPortLister::Override portsInUse(ports);
    ZorbixTest::PtyFarEnd far;
    QVERIFY(far.open(pair.endB()));

    auto design = loadDesign(squareSvg(100, kSquare));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog,
           { { "id", 7 },
             { "type", 10000 },
             { "pidvidcon", "067B,2303" },
             { "flowControl", "softwareControl" },
             { "is_serial_device", true } });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));

    QStringList seen;
    dialog->setPlotterFactory([&](const QJsonObject &r, const JobPtr &job, double edge,
                                  double frame, double overlap, QObject *parent) {
        auto plotter = createPlotterForRecord(r, job, edge, frame, overlap, parent);
        connect(plotter.get(), &AbstractPlotter::opened, [&far] {
            far.write(QByteArray(1, '\x13'));
            QThread::msleep(100); // the port has taken XOFF before the job starts
        });
        connect(plotter.get(), &AbstractPlotter::waitingForDevice, [&](bool held) {
            if (!held || !seen.isEmpty())
                return;
            // The operator acts from the window's event loop, as a key press would.
            QTimer::singleShot(0, [&] {
                DialogProgress *progress = nullptr;
                for (auto *candidate : dialog->findChildren<DialogProgress *>()) {
                    if (candidate->windowTitle() == QLatin1String("Plotting Progress"))
                        progress = candidate;
                }
                QVERIFY(progress);
                auto *label = child<QLabel>(*progress, "label");
                auto *buttons = progress->findChild<QDialogButtonBox *>();
                QTest::keyClick(progress, Qt::Key_Escape);
                seen << QStringLiteral("%1 %2").arg(progress->isVisible()).arg(label->text());
                QTest::mouseClick(buttons->button(QDialogButtonBox::No), Qt::LeftButton);
                // Close on the cut dialog: refused, the progress dialog asks.
                child<QPushButton>(*dialog, "cancelButton")->click();
                seen << QStringLiteral("%1 %2 %3")
                            .arg(dialog->isVisible())
                            .arg(progress->isVisible())
                            .arg(label->text());
                QTest::mouseClick(buttons->button(QDialogButtonBox::Yes), Qt::LeftButton);
            });
        });
        return plotter;
    });
    m_prompt->confirmations << true;
    plotButton(*dialog)->click();
    waitForRun(*dialog);

    QCOMPARE(
        seen,
        (QStringList { QStringLiteral("1 Abort the job?"), QStringLiteral("1 1 Abort the job?") }));
    const QByteArray job = dialog->plotJob();
    QCOMPARE(m_prompt->messages.last().kind, ScriptedPrompt::Kind::Warning);
    QCOMPARE(m_prompt->messages.last().text,
             QStringLiteral("Data Transmission Failed\nThe cutter took 0 of %1 bytes of the job.")
                 .arg(job.size()));
    QCOMPARE(far.waitForQuiet(200, 2000), 0);
    QVERIFY(dialog->isVisible());
    QTRY_VERIFY(dialog->findChildren<DialogProgress *>().isEmpty());
}

void tst_PlotRoad::segmentRoad_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("shapes");
    QTest::addColumn<int>("first"); // -1: no split cutting
    QTest::addColumn<int>("last");
    QTest::addColumn<QByteArray>("expected"); // empty: no back-end
    QTest::addColumn<QString>("critical");

    // On a 1000 mm page while the canvas setting says 1520 mm: both roads
    // turn y on the page's height. Frames of 100 mm.
    const QString two = square(10, 10) + square(110, 30);
    QTest::newRow("whole-file road") << 7 << 0 << two << -1 << -1
                                     << QByteArray("PU4400,38800;PD4800,38800;PD4800,38400;"
                                                   "PD4400,38400;PD4400,38800;PD4778,38800;"
                                                   "PU400,39600;PD800,39600;PD800,39200;"
                                                   "PD400,39200;PD400,39600;PD778,39600;PU4800,0;")
                                     << QString();
    // Models with strip patches get no dialect rewrite on the whole-file road either.
    QTest::newRow("whole-file road, id 40")
        << 40 << 0 << two << -1 << -1
        << QByteArray("IN;PU;SP1;PU4400,38800;PD4800,38800,4800,38400,4400,38400,4400,38800,"
                      "4778,38800;PU400,39600;PD800,39600,800,39200,400,39200,400,39600,778,39600;"
                      "PU4800,0; ")
        << QString();
    QTest::newRow("strips of a model without patches")
        << 7 << 2 << two << -1 << -1
        << QByteArray("PU400,39600;PD800,39600;PD800,39200;PD400,39200;PD400,39600;PD778,39600;"
                      "SP0;PU0,0;IN; IN;PU;SP1;PU400,38800;PD800,38800;PD800,38400;PD400,38400;"
                      "PD400,38800;PD778,38800;PU4800,0;")
        << QString();
    QTest::newRow("id 40")
        << 40 << 2 << two << -1 << -1
        << QByteArray("VM1;I4000,1600;PU0,0;PD0,0,0,40;PU400,39600;PD800,39600,800,39200,400,"
                      "39200,400,39600,778,39600;PU4000,0;@;\nGR4000; I800,1600;PU0,0;PD0,0,0,40;"
                      "PU400,38800;PD800,38800,800,38400,400,38400,400,38800,778,38800;PU800,0;@;"
                      "\nGR800; VM0;")
        << QString();
    QTest::newRow("id 46")
        << 46 << 2 << two << -1 << -1
        << QByteArray("TB26,0,4000,1600;CT1;\n;:H A L0 ECN U\nU0,0;U0,0;U400,39600;D800,39600;"
                      "D800,39200;D400,39200;D400,39600;D778,39600;U4200,200;PG;\nTB26,0,800,1600;"
                      "CT1;\n;:H A L0 ECN U\nU0,0;U0,0;U400,38800;D800,38800;D800,38400;D400,38400;"
                      "D400,38800;D778,38800;U4200,200;PG;\n@;")
        << QString();
    QTest::newRow("id 35: absolute offsets")
        << 35 << 2 << two << -1 << -1
        << QByteArray("PU400,39600;PD800,39600,800,39200,400,39200,400,39600,778,39600;"
                      "PU4000,0;GR4000; PU4400,38800;PD4800,38800,4800,38400,4400,38400,4400,"
                      "38800,4778,38800;PU4800,0;GR4000; ")
        << QString();
    // One strip: P stays 0 and the strip is the last one.
    QTest::newRow("F = T, id 35")
        << 35 << 2 << two << 1 << 1
        << QByteArray("PU4400,38800;PD4800,38800,4800,38400,4400,38400,4400,38800,4778,38800;"
                      "PU4800,0;GR0; ")
        << QString();
    QTest::newRow("F = T, id 46")
        << 46 << 2 << two << 0 << 0
        << QByteArray("TB26,0,800,800;CT1;\n;:H A L0 ECN U\nU0,0;U0,0;U400,39600;D800,39600;"
                      "D800,39200;D400,39200;D400,39600;D778,39600;U200,200;PG;\n@;")
        << QString();
    QTest::newRow("T beyond the strips") << 40 << 2 << two << 0 << 9
                                         << QByteArray("VM1;I4000,1600;PU0,0;PD0,0,0,40;PU400,"
                                                       "39600;PD800,39600,800,39200,400,39200,400,"
                                                       "39600,778,39600;PU4000,0;@;\nGR4000; "
                                                       "I800,1600;PU0,0;PD0,0,0,40;PU400,38800;"
                                                       "PD800,38800,800,38400,400,38400,400,38800,"
                                                       "778,38800;PU800,0;@;\nGR800; VM0;")
                                         << QString();
    // The empty middle strip adds nothing and changes no bookkeeping.
    QTest::newRow("zero-sized strip")
        << 35 << 2 << square(10, 10) + square(210, 30) << -1 << -1
        << QByteArray("PU400,39600;PD800,39600,800,39200,400,39200,400,39600,778,39600;"
                      "PU4000,0;GR4000; PU8400,38800;PD8800,38800,8800,38400,8400,38400,8400,"
                      "38800,8778,38800;PU8800,0;GR4000; ")
        << QString();
    QTest::newRow("F = T + 1: nothing, silently")
        << 40 << 2 << two << 2 << 1 << QByteArray() << QString();
    QTest::newRow("F above T + 1")
        << 40 << 2 << two << 3 << 1 << QByteArray() << "Missing cutting data!";
}

void tst_PlotRoad::segmentRoad()
{
    QFETCH(int, id);
    QFETCH(int, section);
    QFETCH(QString, shapes);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QByteArray, expected);
    QFETCH(QString, critical);

    CSVGConfig::setCanvasSize(QSizeF(15000, 1520));
    auto design = loadDesign(squareSvg(1000, shapes, 1000));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", id }, { "section", section } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(section == 2);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(100);
    if (first >= 0) {
        child<QGroupBox>(*dialog, "gb_split_cutting")->setChecked(true);
        child<QSpinBox>(*dialog, "start_segmentation")->setValue(first);
        child<QSpinBox>(*dialog, "end_segmentation")->setValue(last);
    }

    RecordingPlotter *plotter = plotRecorded(*dialog);
    if (expected.isEmpty()) {
        QVERIFY(!plotter);
        QVERIFY(!plotButton(*dialog)->isEnabled());
    } else {
        QVERIFY(plotter);
        QCOMPARE(plotter->written, expected);
        QCOMPARE(m_calls.last().frameLength, section == 2 ? 100.0 : -1.0);
    }
    if (critical.isEmpty()) {
        QCOMPARE(m_prompt->count(ScriptedPrompt::Kind::Critical), 0);
    } else {
        QCOMPARE(m_prompt->messages.last().kind, ScriptedPrompt::Kind::Critical);
        QCOMPARE(m_prompt->messages.last().title, QString());
        QCOMPARE(m_prompt->messages.last().text, critical);
    }
    // The progress dialog of the strips is closed on every path.
    for (auto *progress : dialog->findChildren<DialogProgress *>())
        QVERIFY(!progress->isVisible());
}

void tst_PlotRoad::longPageTurnsYOnItsWholeHeight_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<double>("height");

    QTest::newRow("whole-file road, 1.6 km") << 0 << 1607173.25;
    QTest::newRow("strips, 1.6 km") << 2 << 1607173.25;
    QTest::newRow("whole-file road, 12 km") << 0 << 12345678.0;
    QTest::newRow("whole-file road, 1 m") << 0 << 1000.0;
    // Lengths written to six significant digits moved every y of these.
    QTest::newRow("whole-file road, 54,321.125 mm") << 0 << 54321.125;
    QTest::newRow("strips, 123,456.75 mm") << 2 << 123456.75;
    QTest::newRow("whole-file road, 654,321.49 mm") << 0 << 654321.49;
}

// Every y of the job is the page height minus the design's y, however long
// the page: the cutter's y is measured from the page's bottom edge.
void tst_PlotRoad::longPageTurnsYOnItsWholeHeight()
{
    QFETCH(int, section);
    QFETCH(double, height);

    const QString page
        = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" "
                         "height=\"%1mm\" viewBox=\"0 0 1000 %1\">%2</svg>")
              .arg(QString::number(height, 'f', 3), square(10, 10) + square(110, 30));
    auto design = loadDesign(page);
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "section", section } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(section == 2);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(100);
    RecordingPlotter *plotter = plotRecorded(*dialog);
    QVERIFY(plotter);

    // The strips road cuts strip by strip, each strip a job of its own in
    // the strip's own x.
    const QByteArray expected = section == 2
        ? cutSquare(height, 400, 10) + kNextStrip + cutSquare(height, 400, 30) + "PU4800,0;"
        : cutSquare(height, 4400, 30) + cutSquare(height, 400, 10) + "PU4800,0;";
    QCOMPARE(plotter->written, expected);
}

// Squares whose left edges lie on the borders of 100 mm strips touch the strip
// before in single points; with the knife offset on those points left the
// knife without a direction and the whole job was refused.
void tst_PlotRoad::pieceOnAStripBorderIsCutWithTheKnife()
{
    auto design
        = loadDesign(squareSvg(100, square(100, 10) + square(100, 10) + square(200, 40), 400));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "section", 2 }, { "offsetcorrect", "0.25" } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(true);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(100);
    RecordingPlotter *plotter = plotRecorded(*dialog);
    for (const auto &message : qAsConst(m_prompt->messages))
        QVERIFY2(message.title != QLatin1String("Warring"), qPrintable(message.text));
    QVERIFY(plotter);
    QVERIFY(plotter->written.contains("PD"));
}

void tst_PlotRoad::stripsTakeTheWholeDesign_data()
{
    QTest::addColumn<QString>("shapes");
    QTest::addColumn<double>("height");
    QTest::addColumn<double>("width");
    QTest::addColumn<QByteArray>("expected"); // empty: only the count of strips is checked
    QTest::addColumn<int>("strips");

    // Strips span the content's height, however far down the film it lies.
    QTest::newRow("a piece 1.2 km down")
        << square(10, 1200000) + square(110, 1200030) << 1300000.0 << 1000.0
        << cutSquare(1300000, 400, 1200000) + kNextStrip + cutSquare(1300000, 400, 1200030)
            + "PU4800,0;"
        << 2;
    QTest::newRow("a piece 1,000.5 m down")
        << square(10, 1000500) + square(110, 30) << 1100000.0 << 1000.0
        << cutSquare(1100000, 400, 1000500) + kNextStrip + cutSquare(1100000, 400, 30) + "PU4800,0;"
        << 2;
    QTest::newRow("a piece across 999,999 mm")
        << square(10, 999995) + square(110, 30) << 1100000.0 << 1000.0
        << cutSquare(1100000, 400, 999995) + kNextStrip + cutSquare(1100000, 400, 30) + "PU4800,0;"
        << 2;
    // A design ending on a frame border takes no strip beyond it.
    QTest::newRow("right edge on the third border")
        << QStringLiteral("<path d=\"M10 10 L300 10 L300 20 L10 20 Z\"/>") << 100.0 << 400.0
        << QByteArray() << 3;
}

void tst_PlotRoad::stripsTakeTheWholeDesign()
{
    QFETCH(QString, shapes);
    QFETCH(double, height);
    QFETCH(double, width);
    QFETCH(QByteArray, expected);
    QFETCH(int, strips);

    auto design = loadDesign(squareSvg(height, shapes, width));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "section", 2 } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(true);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(100);
    RecordingPlotter *plotter = plotRecorded(*dialog);
    QVERIFY(plotter);
    if (!expected.isEmpty())
        QCOMPARE(plotter->written, expected);
    QCOMPARE(plotter->written.count(kNextStrip) + 1, strips);
    QCOMPARE(m_prompt->count(ScriptedPrompt::Kind::Warning), 0);
}

void tst_PlotRoad::cutAsTheCanvasShowsIt_data()
{
    QTest::addColumn<QString>("file"); // of the design fixtures
    QTest::addColumn<bool>("strips"); // in 100 mm frames, else the whole file
    QTest::addColumn<bool>("reopened"); // saved and opened again first
    QTest::addColumn<int>("outlines"); // closed outlines cut; -1: as many as the canvas shows
    // The boxes of the closed outlines cut, "x y w h" in millimetres, when given.
    QTest::addColumn<QStringList>("boxes");

    const QStringList any;
    QTest::newRow("text path, guide in defs")
        << "textpath-guide-in-defs.svg" << false << false << -1 << any;
    QTest::newRow("text path, guide in defs, strips")
        << "textpath-guide-in-defs.svg" << true << false << -1 << any;
    QTest::newRow("size from a style rule") << "style-rule-size.svg" << false << false << 1 << any;
    QTest::newRow("size from a style rule, reopened")
        << "style-rule-size.svg" << false << true << 1 << any;
    QTest::newRow("hidden pieces") << "hidden-pieces.svg" << false << false << 2 << any;
    QTest::newRow("hidden pieces, strips") << "hidden-pieces.svg" << true << false << 2 << any;
    // "Hello": H, e, l, l, o, the e and the o with their holes.
    QTest::newRow("letters in a CDATA section") << "cdata-text.svg" << false << false << 7 << any;
    QTest::newRow("letters of a tref") << "tref-text.svg" << false << false << 3 << any;

    // A rectangle clipped to its left part; one its clip hides whole; a
    // circle whose clip path says "display:none", which does not count.
    const QStringList clipHalf { "10 10 50 40", "120 70 60 60" };
    QTest::newRow("clip paths") << "clip-half.svg" << false << false << 2 << clipHalf;
    QTest::newRow("clip paths, strips") << "clip-half.svg" << true << false << 2 << clipHalf;
    QTest::newRow("clip paths, reopened") << "clip-half.svg" << false << true << 2 << clipHalf;
    // Clips of groups and pieces together, a clip path's child moved by
    // its own transform, and clips inside copies, one scaled.
    const QStringList clipNested { "10 10 30 30", "110 20 40 20", "200 10 20 20", "20 90 15 30",
                                   "150 90 30 60" };
    QTest::newRow("nested clips") << "clip-nested.svg" << false << false << 5 << clipNested;
    QTest::newRow("nested clips, strips") << "clip-nested.svg" << true << false << 5 << clipNested;
    // A copy scaled 80 times, to the thousandth of a millimetre.
    const QStringList scaled { "19.84 19.84 60.32 60.32" };
    QTest::newRow("scaled copy") << "use-scaled.svg" << false << false << 1 << scaled;
    QTest::newRow("scaled copy, strips") << "use-scaled.svg" << true << false << 1 << scaled;
    QTest::newRow("scaled copy, reopened") << "use-scaled.svg" << false << true << 1 << scaled;
    // Copies of open outlines close nothing.
    QTest::newRow("copies of open outlines")
        << "use-open-paths.svg" << false << false << 1 << QStringList { "150 60 30 30" };
    // "Cut" and "End": C, u, t, E, n, d and the hole of the d.
    QTest::newRow("hidden runs") << "hidden-runs.svg" << false << false << 7 << any;
    // A, B, C, D with the holes of A, B (two), D.
    QTest::newRow("moved run") << "run-transform.svg" << false << false << 8 << any;
    QTest::newRow("altGlyph read as its text") << "altglyph.svg" << false << false << 8 << any;
    QTest::newRow("altGlyph, reopened") << "altglyph.svg" << false << true << 8 << any;
    // The outer text's O (with its hole), u, t, the outer rectangle and the
    // copy of a symbol, not the symbol itself.
    QTest::newRow("what is not rendered")
        << "not-rendered-children.svg" << false << false << 6 << any;
    QTest::newRow("guide and style sheet inside groups")
        << "definitions-in-groups.svg" << false << false << -1 << any;
    QTest::newRow("guide and style sheet inside groups, reopened")
        << "definitions-in-groups.svg" << false << true << -1 << any;
}

// Every closed outline the canvas draws is cut where it is drawn, and
// nothing else; a strip's outlines lie in the strip's own x.
void tst_PlotRoad::cutAsTheCanvasShowsIt()
{
    QFETCH(QString, file);
    QFETCH(bool, strips);
    QFETCH(bool, reopened);
    QFETCH(int, outlines);
    QFETCH(QStringList, boxes);

    QFile fixture(QStringLiteral(ZORBIX_DESIGN_FIXTURES "/") + file);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(fixture.readAll());
    if (reopened) {
        auto opened = loadDesign(text);
        QVERIFY(opened);
        SvgWriter::exportSvgDocument(*opened, text, CSVGRect(), -1, 0, -1, -1, false);
    }
    auto design = loadDesign(text);
    QVERIFY(design);
    const QRectF page(0, 0, design->documentWidth(), design->documentHeight());
    QVector<QRectF> canvas = ZorbixTest::closedOutlinesOnCanvas(*design, page);

    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "section", strips ? 2 : 0 }, { "overcut", 0 } });
    const double frame = 100;
    if (strips) {
        child<QGroupBox>(*dialog, "gb_segmented")->setChecked(true);
        child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(frame);
        // Each piece of these designs lies in one strip, cut in its x.
        for (QRectF &box : canvas)
            box.translate(-frame * std::floor(box.left() / frame), 0);
    }
    RecordingPlotter *plotter = plotRecorded(*dialog);
    QVERIFY(plotter);
    const QVector<QRectF> cut = ZorbixTest::closedOutlinesOfJob(plotter->written, page.height());
    if (outlines >= 0)
        QCOMPARE(cut.size(), outlines);
    else
        QVERIFY(!cut.isEmpty());
    const QString difference = ZorbixTest::outlineDifference(canvas, cut, 0.05);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    if (boxes.isEmpty())
        return;
    QVector<QRectF> expected;
    for (const QString &box : qAsConst(boxes)) {
        const QStringList n = box.split(QLatin1Char(' '));
        QRectF rect(n.at(0).toDouble(), n.at(1).toDouble(), n.at(2).toDouble(), n.at(3).toDouble());
        if (strips)
            rect.translate(-frame * std::floor(rect.left() / frame), 0);
        expected.append(rect);
    }
    // Half a plotter unit, and the overlap of strips.
    const QString wrong = ZorbixTest::outlineDifference(expected, cut, 0.0125);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void tst_PlotRoad::openOutlinesAreCutOnceAsDrawn_data()
{
    QTest::addColumn<QString>("file"); // of the design fixtures
    QTest::addColumn<bool>("strips"); // in 100 mm frames, else the whole file
    // Every open run cut, its points "x,y" in millimetres, in any order.
    QTest::addColumn<QStringList>("runs");

    // Two open strokes and a line in copies: none closed, none cut twice.
    const QStringList copies { "10,10 60,10 60,40", "80,40 120,10", "10,60 60,90" };
    QTest::newRow("copies of open outlines") << "use-open-paths.svg" << false << copies;
    // The stroke across the border of the first strip, in two, each in its
    // strip's own x.
    QTest::newRow("copies of open outlines, strips")
        << "use-open-paths.svg" << true
        << QStringList { "10,10 60,10 60,40", "80,40 100,25", "0,25 20,10", "10,60 60,90" };
    // An open outline is cut only inside its clip.
    QTest::newRow("clipped open outline")
        << "clip-half.svg" << false << QStringList { "20,130 60,130", "60,140 20,140" };
}

void tst_PlotRoad::openOutlinesAreCutOnceAsDrawn()
{
    QFETCH(QString, file);
    QFETCH(bool, strips);
    QFETCH(QStringList, runs);

    QFile fixture(QStringLiteral(ZORBIX_DESIGN_FIXTURES "/") + file);
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    auto design = loadDesign(QString::fromUtf8(fixture.readAll()));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "section", strips ? 2 : 0 }, { "overcut", 0 } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(strips);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(100);
    RecordingPlotter *plotter = plotRecorded(*dialog);
    QVERIFY(plotter);

    QStringList open;
    for (const QPolygonF &run :
         ZorbixTest::cutRunsOfJob(plotter->written, design->documentHeight())) {
        if (run.size() < 2 || (run.size() > 2 && run.first() == run.last()))
            continue;
        QStringList points;
        for (const QPointF &p : run)
            points << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
        open << points.join(QLatin1Char(' '));
    }
    open.sort();
    runs.sort();
    QCOMPARE(open.join(QLatin1String("; ")), runs.join(QLatin1String("; ")));
}

// A copy cut short by a limit refuses the cut and names the limit; copies
// within every limit are cut however many there are.
void tst_PlotRoad::copiesBeyondALimitAreRefusedByName_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("outlines"); // closed outlines cut; -1: refused
    QTest::addColumn<QString>("message"); // a part of what the operator is told

    QString plain = QStringLiteral("<defs><rect id=\"s\" width=\"4\" height=\"4\"/></defs>");
    for (int i = 0; i < 100; ++i)
        plain += QStringLiteral("<use xlink:href=\"#s\" x=\"%1\" y=\"%2\"/>")
                     .arg(10 * (i % 20) + 5)
                     .arg(10 * (i / 20) + 5);
    QTest::newRow("100 plain copies") << plain << 100 << QString();

    // Each group holds a copy of the one after it, 40 deep, and the copy
    // on the page comes first: copies are made inside copies.
    QString deep = QStringLiteral("<use xlink:href=\"#g40\" x=\"10\" y=\"10\"/><defs>");
    for (int i = 40; i >= 1; --i)
        deep += QStringLiteral("<g id=\"g%1\"><use xlink:href=\"#g%2\"/></g>").arg(i).arg(i - 1);
    deep += QStringLiteral("<rect id=\"g0\" width=\"4\" height=\"4\"/></defs>");
    QTest::newRow("copies inside copies") << deep << -1 << QStringLiteral("more than 32 deep");

    // One copy of a group of 10,001 copies, each of which the editor has
    // already made: the canvas shows the copy whole, and it is cut so.
    QString many = QStringLiteral("<use xlink:href=\"#many\"/><defs><g id=\"many\">");
    for (int i = 0; i <= CSVGUseExpansion::MaxVisits; ++i)
        many += QStringLiteral("<use xlink:href=\"#s\" x=\"%1\"/>").arg(i % 250);
    many += QStringLiteral("</g><rect id=\"s\" width=\"1\" height=\"1\"/></defs>");
    QTest::newRow("many copies, made whole")
        << many << CSVGUseExpansion::MaxVisits + 1 << QString();
}

void tst_PlotRoad::copiesBeyondALimitAreRefusedByName()
{
    QFETCH(QString, content);
    QFETCH(int, outlines);
    QFETCH(QString, message);

    auto design = loadDesign(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                            "width=\"300mm\" height=\"100mm\" "
                                            "viewBox=\"0 0 300 100\">")
                             + content + QStringLiteral("</svg>"));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "overcut", 0 } });
    RecordingPlotter *plotter = plotRecorded(*dialog);
    QStringList told;
    for (const ScriptedPrompt::Message &shown : qAsConst(m_prompt->messages))
        told << shown.text;
    if (outlines < 0) {
        QVERIFY(!plotter);
        QVERIFY2(told.join(QLatin1Char('\n')).contains(message), qPrintable(told.join('\n')));
        return;
    }
    QVERIFY2(plotter, qPrintable(told.join(QLatin1Char('\n'))));
    QCOMPARE(ZorbixTest::closedOutlinesOfJob(plotter->written, 100).size(), outlines);
}

void tst_PlotRoad::aSecondPlotCutsAsTheFirst_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("frames"); // of 100 mm
    QTest::addColumn<int>("end"); // index of the end choice; 2 adds the end marks

    const auto fixture = [](const char *name) {
        QFile file(QStringLiteral(ZORBIX_DESIGN_FIXTURES "/") + QLatin1String(name));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    // Plain shapes across the frame borders: curves, a hole, a moved group.
    const QString plain = squareSvg(
        120,
        square(10, 10) + square(95, 40)
            + QStringLiteral("<g transform=\"translate(30 5) rotate(10)\">"
                             "<circle cx=\"150\" cy=\"50\" r=\"30\"/>"
                             "<rect x=\"40\" y=\"60\" width=\"80\" height=\"20\" rx=\"4\"/></g>"
                             "<path d=\"M110 90 C150 70 190 110 230 90 L230 115 L110 115 Z "
                             "M140 100 L150 100 L150 108 L140 108 Z\"/>"),
        260);
    QTest::newRow("plain shapes") << plain << 0 << false << 0;
    QTest::newRow("plain shapes, frames") << plain << 0 << true << 0;
    QTest::newRow("plain shapes, frames, end marks") << plain << 0 << true << 2;
    QTest::newRow("plain shapes, strips") << plain << 2 << true << 0;
    QTest::newRow("plain shapes, strips, end marks") << plain << 2 << true << 2;
    QTest::newRow("text path") << fixture("textpath-guide-in-defs.svg") << 0 << false << 0;
    QTest::newRow("text path, frames") << fixture("textpath-guide-in-defs.svg") << 0 << true << 0;
    QTest::newRow("text path, strips") << fixture("textpath-guide-in-defs.svg") << 2 << true << 0;
    QTest::newRow("hidden pieces, frames, end marks")
        << fixture("hidden-pieces.svg") << 0 << true << 2;
    QTest::newRow("size from a style rule, frames")
        << fixture("style-rule-size.svg") << 0 << true << 0;
    QTest::newRow("letters of a tref, end marks") << fixture("tref-text.svg") << 0 << false << 2;
}

// The first Plot after the area sum may prepare the dialog's own drawing, a
// later one prepares the drawing read again from its plot text: both cut the
// same, and the first leaves nothing behind that the second would take up.
void tst_PlotRoad::aSecondPlotCutsAsTheFirst()
{
    QFETCH(QString, svg);
    QFETCH(int, section);
    QFETCH(bool, frames);
    QFETCH(int, end);

    QVERIFY(!svg.isEmpty());
    auto design = loadDesign(svg);
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    QVERIFY(QTest::qWaitFor([&dialog] { return dialog->isAreaSummed(); }, 20000));
    choose(*dialog, { { "id", 7 }, { "section", section } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(frames);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(100);
    child<QComboBox>(*dialog, "comboBox_2")->setCurrentIndex(end);

    QVERIFY(plotRecorded(*dialog));
    QVERIFY(plotRecorded(*dialog));
    QCOMPARE(m_calls.size(), 2);
    QVERIFY(!m_calls.at(0).job.isEmpty());
    QCOMPARE(m_calls.at(1).job, m_calls.at(0).job);
}

void tst_PlotRoad::lettersOnAPathAreShapedAsARun_data()
{
    QTest::addColumn<QString>("letters");
    QTest::newRow("Hebrew") << QStringLiteral("שלום עולם");
    // Joined letters: four outlines, as wide as the run.
    QTest::newRow("Arabic") << QStringLiteral("سلام");
    QTest::newRow("Latin with a mark") << QStringLiteral("Cafe\u0301 fin");
}

// Letters along a straight guide are cut as the same letters in a plain run
// at the guide's start: the run is shaped whole (reading order, joining),
// then each cluster takes its place along the guide.
void tst_PlotRoad::lettersOnAPathAreShapedAsARun()
{
    QFETCH(QString, letters);

    const QString font = QStringLiteral("font-family=\"DejaVu Sans\" font-size=\"16\"");
    const QString alongAPath
        = QStringLiteral("<defs><path id=\"guide\" d=\"M10 50 L190 50\"/></defs>"
                         "<text %1><textPath xlink:href=\"#guide\">%2</textPath></text>")
              .arg(font, letters);
    const QString plainRun
        = QStringLiteral("<text x=\"10\" y=\"50\" %1>%2</text>").arg(font, letters);
    QVector<QRectF> jobs[2];
    int run = 0;
    for (const QString &content : { alongAPath, plainRun }) {
        auto design = loadDesign(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                                "width=\"200mm\" height=\"100mm\" "
                                                "viewBox=\"0 0 200 100\">%1</svg>")
                                     .arg(content));
        QVERIFY(design);
        auto dialog = openDialog(design.get());
        choose(*dialog, { { "id", 7 }, { "overcut", 0 } });
        RecordingPlotter *plotter = plotRecorded(*dialog);
        QVERIFY(plotter);
        jobs[run++] = ZorbixTest::closedOutlinesOfJob(plotter->written, 100);
    }
    QVERIFY(!jobs[1].isEmpty());
    const QString difference = ZorbixTest::outlineDifference(jobs[1], jobs[0], 0.05);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void tst_PlotRoad::backEndTable_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("usb");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("backEnd");

    QTest::newRow("1") << 1 << false << true << 7 << "SummaPlotter";
    QTest::newRow("1, serial: the type decides") << 1 << true << false << 11 << "SummaPlotter";
    QTest::newRow("2") << 2 << false << true << 7 << "GunnerPlotter";
    QTest::newRow("4") << 4 << false << true << 7 << "MimakiPlotter2";
    QTest::newRow("5") << 5 << false << true << 7 << "QNSerialPort";
    QTest::newRow("6") << 6 << false << true << 7 << "KDPlotter";
    QTest::newRow("10") << 10 << false << true << 7 << "MimakiPlotter";
    QTest::newRow("serial id 11") << 10000 << true << false << 11 << "CutterPlotter";
    QTest::newRow("serial id 45") << 10000 << true << false << 45 << "CutterPlotter";
    QTest::newRow("serial") << 10000 << true << false << 7 << "SerialPlotter";
    QTest::newRow("3, serial before type 3") << 3 << true << false << 7 << "SerialPlotter";
    QTest::newRow("3, usb") << 3 << false << true << 7 << "ParvoPlotter";
    QTest::newRow("3, neither") << 3 << false << false << 7 << "RoPlotter";
    QTest::newRow("other usb") << 7 << false << true << 7 << "RoPlotter";
    QTest::newRow("no type") << 0 << false << false << 0 << "RoPlotter";
}

void tst_PlotRoad::backEndTable()
{
    QFETCH(int, type);
    QFETCH(bool, serial);
    QFETCH(bool, usb);
    QFETCH(int, id);
    QFETCH(QString, backEnd);

    QJsonObject record { { "id", id } };
    if (type != 0)
        record.insert(QStringLiteral("type"), type);
    if (serial)
        record.insert(QStringLiteral("is_serial_device"), true);
    if (usb)
        record.insert(QStringLiteral("is_usb_device"), true);
    QObject dialog;
    const std::unique_ptr<AbstractPlotter> plotter
        = createPlotterForRecord(record, JobSource::ofBytes("PU0,0;"), 120.0, 100.0, 2.5, &dialog);
    QVERIFY(plotter);
    QCOMPARE(QString::fromLatin1(plotter->metaObject()->className()), backEnd);
    QVERIFY(!plotter->parent());
    if (auto *card = qobject_cast<KDPlotter *>(plotter.get())) {
        QCOMPARE(card->feedLength(), 120.0);
        QCOMPARE(card->frameLength(), 100.0);
        QCOMPARE(card->overlapLength(), 2.5);
    }
    if (backEnd != QLatin1String("ParvoPlotter")) // frames the job itself
        QCOMPARE(plotter->job().readAll(), QByteArray("PU0,0;"));
}

void tst_PlotRoad::failures_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<QString>("title"); // empty: no box after the confirmation
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plotEnabled");
    QTest::addColumn<bool>("plotterMade");

    QTest::newRow("no design") << int(NoDesign) << "Warring"
                               << "There is nothing to plot here." << true << false;
    QTest::newRow("declined") << int(Declined) << ""
                              << "" << false << false;
    QTest::newRow("no entry") << int(NoEntry) << "Warring"
                              << "Please select a device." << false << false;
    QTest::newRow("open failed") << int(OpenFails) << "Warring"
                                 << "Can't open device!" << false << true;
    QTest::newRow("conversion failed")
        << int(NothingToConvert) << "Warring"
        << "No path found. Please convert the object to a path." << false << false;
}

void tst_PlotRoad::failures()
{
    QFETCH(int, setup);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(bool, plotEnabled);
    QFETCH(bool, plotterMade);

    auto design = loadDesign(squareSvg(100, setup == NothingToConvert ? QString() : kSquare));
    QVERIFY(design);
    auto dialog = std::make_unique<DlgPlot>(setup == NoDesign ? nullptr : design.get(),
                                            QStringLiteral("design"), nullptr,
                                            std::make_unique<CannedDeviceList>(QJsonArray()));
    choose(*dialog, { { "id", 7 } });
    auto *devices = child<QComboBox>(*dialog, "comboBox_serialPort");
    if (setup == NoEntry) {
        devices->setCurrentIndex(-1);
        plotButton(*dialog)->setEnabled(true);
    }
    // A failed conversion must not send the job of an earlier run.
    dialog->handle_plotData(JobSource::ofBytes("PU0,0;"));

    RecordingPlotter *plotter = nullptr;
    if (setup == Declined) {
        dialog->setPlotterFactory(nullptr);
        m_prompt->confirmations << false;
        plotButton(*dialog)->click();
        waitForRun(*dialog);
    } else {
        plotter = plotRecorded(*dialog, setup != OpenFails);
    }

    QVERIFY(!m_prompt->messages.isEmpty());
    const ScriptedPrompt::Message last = m_prompt->messages.last();
    if (title.isEmpty()) {
        QCOMPARE(last.kind, ScriptedPrompt::Kind::Confirm);
    } else {
        QCOMPARE(last.kind, ScriptedPrompt::Kind::Warning);
        QCOMPARE(last.title, title);
        QCOMPARE(last.text, text);
    }
    QCOMPARE(plotButton(*dialog)->isEnabled(), plotEnabled);
    QCOMPARE(plotter != nullptr, plotterMade);
    QCOMPARE(dialog->currentPlotter() != nullptr, plotterMade);
    if (plotter)
        QVERIFY(plotter->written.isEmpty());
    QVERIFY(devices->isEnabled());
    QVERIFY(!dialog->isPlotRunning());
    if (setup == NothingToConvert) {
        QVERIFY(dialog->plotJob().isEmpty());
        auto *status = child<QLabel>(*dialog, "label_status");
        QCOMPARE(status->text(), text);
        QCOMPARE(status->styleSheet(), QStringLiteral("QLabel { color : #ff0000; }"));
    }
}

void tst_PlotRoad::openErrorReachesTheLabel_data()
{
    QTest::addColumn<int>("setup");
    QTest::newRow("controller card library missing") << int(CardLibraryMissing);
    QTest::newRow("port locked by another program") << int(PortLocked);
    QTest::newRow("device node missing") << int(NodeMissing);
    QTest::newRow("device node refuses the user") << int(NodeRefuses);
    QTest::newRow("printer-class node missing") << int(PrinterNodeMissing);
    QTest::newRow("serial port gone") << int(SerialPortGone);
}

// Why a device did not open reaches the operator next to "Can't open
// device!", in the status label and in the box.
void tst_PlotRoad::openErrorReachesTheLabel()
{
    QFETCH(int, setup);

    auto design = loadDesign(squareSvg(100, kSquare));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    QTemporaryDir folder;
    const QString missing = folder.filePath(QStringLiteral("lp0"));
    ZorbixTest::FixedInterfaceEnumerator interfaces;
    const InterfaceEnumerator::Override interfacesInUse(interfaces);
    ZorbixTest::FixedSerialPortLister ports;
    const SerialPortLister::Override portsInUse(ports);
    const QUuid printerClass(QStringLiteral("{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"));
    const auto present = [&](const QUuid &cls, const QString &path) {
        interfaces.interfaces[cls]
            = { { QStringLiteral("\\\\?\\usb#vid_1234&pid_0001#1#") + cls.toString(), path,
                  false } };
    };
    QString reason;
    switch (setup) {
    case CardLibraryMissing:
        choose(*dialog, { { "id", 7 }, { "type", 6 } });
        dialog->setPlotterFactory(
            [&](const QJsonObject &, const JobPtr &job, double edge, double, double, QObject *) {
                return std::unique_ptr<AbstractPlotter>(
                    std::make_unique<KDPlotter>(job, edge, folder.path()));
            });
        {
            // The loader's own reason follows.
            QLibrary probe(QDir(folder.path()).filePath(QLatin1String(ZORBIX_KD_LIBRARY)));
            QVERIFY(!probe.load());
            reason = QStringLiteral("Error: LoadLibrary(): ") + probe.errorString();
        }
        break;
    case PortLocked:
        choose(*dialog, { { "id", 7 } });
        reason = QStringLiteral("Permission error while locking the device");
        break;
    case NodeMissing:
    case NodeRefuses: {
        QString path = missing;
        int error = ENOENT;
        if (setup == NodeRefuses) {
            // Root passes any file mode, but not a read-only attribute of the kernel.
            if (::geteuid() == 0) {
                path = QStringLiteral("/sys/kernel/notes");
            } else {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.close();
                QVERIFY(file.setPermissions(QFileDevice::ReadOwner));
            }
            const int probe = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            if (probe >= 0) {
                ::close(probe);
                QSKIP("no node here that refuses this user");
            }
            error = errno;
        }
        present(printerClass, path);
        choose(*dialog, { { "id", 7 }, { "type", 7 }, { "factory", printerClass.toString() } });
        reason = path + QStringLiteral(": ") + qt_error_string(error);
        break;
    }
    case PrinterNodeMissing: {
        const QString config = folder.filePath(QStringLiteral("services.ini"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Usb20DriverVendors]\n"
                   + MimakiPlotter::interfaceClass().toString(QUuid::WithoutBraces).toLatin1()
                   + "=1234\n");
        file.close();
        qputenv("ZORBIX_SERVICE_CONFIG", QFile::encodeName(config));
        present(MimakiPlotter::interfaceClass(), missing);
        choose(*dialog, { { "id", 7 }, { "type", 10 } });
        reason = missing + QStringLiteral(": ") + qt_error_string(ENOENT);
        break;
    }
    case SerialPortGone:
        ports.ports << ZorbixTest::FixedSerialPortLister::port(missing, 0x067b, 0x2303);
        choose(*dialog,
               { { "id", 7 },
                 { "type", 10000 },
                 { "pidvidcon", "067B,2303" },
                 { "is_serial_device", true } });
        reason = qt_error_string(ENOENT);
        break;
    }
    if (setup == PortLocked) {
        plotRecorded(*dialog, false, [&](RecordingPlotter &made) { made.openStatus = reason; });
    } else {
        m_prompt->confirmations << true;
        plotButton(*dialog)->click();
        waitForRun(*dialog);
    }
    qunsetenv("ZORBIX_SERVICE_CONFIG");

    QCOMPARE(m_prompt->messages.last().text, QStringLiteral("Can't open device!\n") + reason);
    auto *status = child<QLabel>(*dialog, "label_status");
    QCOMPARE(status->text(), QStringLiteral("Can't open device! ") + reason);
    QCOMPARE(status->styleSheet(), QStringLiteral("QLabel { color : #ff0000; }"));
}

void tst_PlotRoad::progressDialogFollowsTheCutter()
{
    auto design = loadDesign(squareSvg(100, kSquare));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 } });

    QStringList labels;
    QList<int> bars;
    const auto look = [&] {
        for (auto *progress : dialog->findChildren<DialogProgress *>()) {
            if (progress->windowTitle() != QLatin1String("Plotting Progress"))
                continue;
            labels << child<QLabel>(*progress, "label")->text();
            bars << child<QProgressBar>(*progress, "progressBar")->value();
        }
    };
    RecordingPlotter *plotter = plotRecorded(*dialog, true, [&](RecordingPlotter &made) {
        made.onWrite = [&made, &look] {
            made.holdLine(true);
            look();
            made.holdLine(false);
            made.reportTaken(made.jobSize() / 2);
            look();
        };
    });
    QVERIFY(plotter);
    QCOMPARE(labels.size(), 2);
    QVERIFY2(labels.at(0).startsWith(QStringLiteral("Waiting for the cutter...")),
             qPrintable(labels.at(0)));
    QVERIFY2(labels.at(1).startsWith(QStringLiteral("Sent %1 of %2 bytes.")
                                         .arg(plotter->jobSize() / 2)
                                         .arg(plotter->jobSize())),
             qPrintable(labels.at(1)));
    const qint64 half = plotter->jobSize() / 2;
    QCOMPARE(bars.at(1), int(double(half) / double(plotter->jobSize()) * 100.0));
}

void tst_PlotRoad::oneRunAtATime()
{
    auto design = loadDesign(squareSvg(100, kSquare));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 } });
    auto *devices = child<QComboBox>(*dialog, "comboBox_serialPort");

    bool plotEnabledMeanwhile = true;
    bool listEnabledMeanwhile = true;
    RecordingPlotter *plotter = plotRecorded(*dialog, true, [&](RecordingPlotter &made) {
        made.onWrite = [&] {
            // The operator picks the device again and presses Plot while the job is written.
            dialog->handle_serialPortChanged(0);
            plotEnabledMeanwhile = plotButton(*dialog)->isEnabled();
            listEnabledMeanwhile = devices->isEnabled();
            m_prompt->confirmations << true;
            dialog->do_plot();
        };
    });
    QVERIFY(plotter);
    QVERIFY(!plotEnabledMeanwhile);
    QVERIFY(!listEnabledMeanwhile);
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(m_prompt->count(ScriptedPrompt::Kind::Confirm), 1);
    QCOMPARE(dialog->currentPlotter(), plotter);
    QVERIFY(plotButton(*dialog)->isEnabled());
    QVERIFY(devices->isEnabled());
}

void tst_PlotRoad::abortBeforeTheCutter_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("afterQuestion"); // else while the plot text is made
    QTest::addColumn<QByteArray>("secondSquare"); // how the second run cuts it
    // Else Abort is clicked: the cut dialog's close asks in the progress dialog.
    QTest::addColumn<bool>("closeDialog");
    QTest::newRow("plot text") << 0 << false << QByteArray("PU2400,3600;PD2800,3600") << false;
    QTest::newRow("conversion") << 0 << true << QByteArray("PU2400,3600;PD2800,3600") << false;
    QTest::newRow("conversion, dialog closed")
        << 0 << true << QByteArray("PU2400,3600;PD2800,3600") << true;
    // Its strip starts at 50 mm.
    QTest::newRow("strips") << 2 << true << QByteArray("IN;PU;SP1;PU400,3600;PD800,3600") << false;
}

// Abort before the job reaches the back-end: nothing is built or sent, the
// files go, and the dialog takes the next Plot as if nothing had happened.
void tst_PlotRoad::abortBeforeTheCutter()
{
    QFETCH(int, section);
    QFETCH(bool, afterQuestion);
    QFETCH(QByteArray, secondSquare);
    QFETCH(bool, closeDialog);

    m_prompt.reset();
    PromptThenAct prompt;
    auto design = loadDesign(squareSvg(100, square(10, 10) + square(60, 10), 100));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "section", section } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(section == 2);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(50);
    dialog->setPlotterFactory([&](const QJsonObject &record, const JobPtr &job, double edge,
                                  double frame, double overlap, QObject *) {
        m_calls.append({ record, job->readAll(), edge, frame, overlap });
        return std::unique_ptr<AbstractPlotter>(std::make_unique<RecordingPlotter>(job));
    });

    bool aborted = false;
    QString asked;
    const auto abort = [&] {
        if (!closeDialog) {
            aborted = clickAbort(*dialog);
            return;
        }
        dialog->reject();
        for (auto *progress : dialog->findChildren<DialogProgress *>()) {
            if (!progress->isVisible())
                continue;
            asked = child<QLabel>(*progress, "label")->text();
            if (QAbstractButton *yes
                = progress->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Yes)) {
                yes->click();
                aborted = true;
            }
        }
    };
    if (closeDialog) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }
    prompt.confirmations << true;
    if (afterQuestion)
        prompt.afterConfirm = abort;
    plotButton(*dialog)->click();
    // Plot returns at once; the work goes on behind the progress dialog.
    QVERIFY(dialog->isPlotRunning());
    if (!afterQuestion)
        abort();
    waitForRun(*dialog);
    QVERIFY(aborted);
    if (closeDialog)
        QCOMPARE(asked, QStringLiteral("Abort the job?"));
    QCOMPARE(dialog->isVisible(), closeDialog);
    QCOMPARE(prompt.count(ScriptedPrompt::Kind::Confirm), afterQuestion ? 1 : 0);
    QVERIFY(m_calls.isEmpty());
    QVERIFY(!dialog->currentPlotter());
    QVERIFY(dialog->plotJob().isEmpty());
    QCOMPARE(child<QLabel>(*dialog, "label_status")->text(),
             QStringLiteral("The job was cancelled; nothing was sent to the cutter."));
    QVERIFY(plotButton(*dialog)->isEnabled());
    QVERIFY(child<QComboBox>(*dialog, "comboBox_serialPort")->isEnabled());
    QTRY_VERIFY(dialog->findChildren<DialogProgress *>().isEmpty());

    // The aborted work ends unseen; the next run cuts the design whole.
    prompt.afterConfirm = nullptr;
    prompt.confirmations << true;
    plotButton(*dialog)->click();
    waitForRun(*dialog);
    QCOMPARE(m_calls.size(), 1);
    QVERIFY2(m_calls.last().job.contains(secondSquare), m_calls.last().job.constData());
    QCOMPARE(prompt.messages.last().kind, ScriptedPrompt::Kind::Countdown);
}

void tst_PlotRoad::optionsOfARun_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("segmented");
    QTest::addColumn<bool>("window");
    QTest::addColumn<double>("frameBox");
    QTest::addColumn<double>("overlapBox");
    QTest::addColumn<double>("frameLength"); // handed to the back-end table
    QTest::addColumn<double>("overlap");
    QTest::addColumn<QVariant>("storedFrame"); // "serial/frame"; invalid: not written
    QTest::addColumn<double>("storedOverlap");
    QTest::addColumn<QString>("windowText");

    QTest::newRow("no frames") << 0 << 10000 << false << false << 50.0 << 1.5 << -1.0 << 0.0
                               << QVariant() << 1.5 << "false";
    QTest::newRow("inch mode, kept in millimetres")
        << 1 << 10000 << true << false << 2.0 << 0.1 << 50.8 << 2.54 << QVariant(50.8) << 2.54
        << "false";
    QTest::newRow("window cutting: CuttingFrame") << 0 << 10000 << false << true << 50.0 << 1.5
                                                  << 300.0 << 0.0 << QVariant() << 1.5 << "true";
    // The card cuts its frames itself: the plot text stays whole.
    QTest::newRow("controller card keeps its frames")
        << 0 << 6 << true << false << 50.0 << 2.0 << 50.0 << 2.0 << QVariant() << 2.0 << "false";
}

void tst_PlotRoad::optionsOfARun()
{
    QFETCH(int, unit);
    QFETCH(int, type);
    QFETCH(bool, segmented);
    QFETCH(bool, window);
    QFETCH(double, frameBox);
    QFETCH(double, overlapBox);
    QFETCH(double, frameLength);
    QFETCH(double, overlap);
    QFETCH(QVariant, storedFrame);
    QFETCH(double, storedOverlap);
    QFETCH(QString, windowText);

    CSVGConfig::setUnit(unit);
    // One square across the 50 mm frame border.
    auto design = loadDesign(squareSvg(100, square(45, 10)));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 }, { "type", type } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(segmented);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(frameBox);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_overlap")->setValue(overlapBox);
    child<QCheckBox>(*dialog, "checkWindow")->setChecked(window);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_dash")->setValue(12);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_gap")->setValue(0.1);
    child<QComboBox>(*dialog, "comboBox_2")->setCurrentIndex(1);

    QVERIFY(plotRecorded(*dialog));
    const FactoryCall call = m_calls.last();
    QCOMPARE(call.frameLength, frameLength);
    QCOMPARE(call.overlap, overlap);
    QCOMPARE(call.rightEdge, 55.0);
    QCOMPARE(call.record.value("windowcutting"), QJsonValue(windowText));
    QCOMPARE(call.record.value("CuttingLength"), QJsonValue(12));
    QCOMPARE(call.record.value("CuttingGap"), QJsonValue(0.1));

    QSettings settings;
    QCOMPARE(settings.value(QStringLiteral("serial/frame")), storedFrame);
    QCOMPARE(settings.value(QStringLiteral("cutting/overlap")).toDouble(), storedOverlap);
    QCOMPARE(settings.value(QStringLiteral("cutting/segmented")).toBool(), segmented);
    QCOMPARE(settings.value(QStringLiteral("cutting/window_dash")).toDouble(), 12.0);
    QCOMPARE(settings.value(QStringLiteral("cutting/window_gap")).toDouble(), 0.1);
    QCOMPARE(settings.value(QStringLiteral("cutting/end_position")).toInt(), 1);
    QCOMPARE(settings.value(QStringLiteral("plot/selected_device")).toString(),
             QStringLiteral("Model"));
    // Unless the plot text is cut in frames the square is one closed piece
    // (window cutting cuts it in dashes).
    const bool split = segmented && type != 6;
    if (!window)
        QCOMPARE(call.job.contains("PU1800,3600;PD2200,3600;PD2200,3200;PD1800,3200;PD1800,3600;"),
                 !split);
}

// A picture asked for just before Plot (the frame length changed) would
// hold the run up: Plot cancels it, and it follows once the run is over.
void tst_PlotRoad::plotCancelsAPreviewUnderWay()
{
    auto design = loadDesign(squareSvg(100, square(10, 10) + square(60, 10)));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 } });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QSignalSpy shown(dialog.get(), &DlgPlot::previewShown);
    QVERIFY(QTest::qWaitFor([&] { return dialog->isAreaSummed() && shown.count() > 0; }, 20000));
    QTest::qWait(100);

    int shownDuringTheRun = 0;
    connect(dialog.get(), &DlgPlot::previewShown,
            [&] { shownDuringTheRun += dialog->isPlotRunning() ? 1 : 0; });
    const int before = shown.count();
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(true);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(50);
    QVERIFY(plotRecorded(*dialog));
    QCOMPARE(m_calls.size(), 1);
    QCOMPARE(shownDuringTheRun, 0);
    QTRY_VERIFY(shown.count() > before);
}

// Plot pressed before the drawing is ready: the design shows while the job
// goes on, not "Preparing the drawing..." until the job is over.
void tst_PlotRoad::earlyPlotShowsTheDesign()
{
    auto design = loadDesign(squareSvg(100, square(10, 10) + square(60, 10)));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 } });
    dialog->show();
    bool shownDuringTheRun = false;
    connect(dialog.get(), &DlgPlot::previewShown,
            [&] { shownDuringTheRun = shownDuringTheRun || dialog->isPlotRunning(); });
    QVERIFY(!dialog->isDrawingReady());
    QVERIFY(plotRecorded(*dialog));
    QCOMPARE(m_calls.size(), 1);
    QVERIFY(shownDuringTheRun);
    QVERIFY(!child<QLabel>(*dialog, "label_preview")->pixmap(Qt::ReturnByValue).isNull());
    // The area, which waited for the run, follows it.
    QTRY_VERIFY(dialog->isAreaSummed());
}

// The program's shared pool decodes pictures, prepares drops and traces: with
// every thread of it busy far longer than the test may take, the dialog still
// draws, shows its picture, sums its area and plots on its own thread.
void tst_PlotRoad::theSharedPoolFullHoldsNothingUp()
{
    QThreadPool *shared = QThreadPool::globalInstance();
    const int busy = shared->maxThreadCount() * 2;
    QSemaphore over;
    for (int i = 0; i < busy; ++i)
        shared->start(QRunnable::create([&over] { over.tryAcquire(1, 120000); }));
    const auto releaseThePool = qScopeGuard([&] {
        over.release(busy);
        shared->waitForDone();
    });

    auto design = loadDesign(squareSvg(100, square(10, 10) + square(60, 10)));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 } });
    dialog->show();
    QVERIFY(QTest::qWaitFor([&] { return dialog->isAreaSummed(); }, 20000));
    QVERIFY(!child<QLabel>(*dialog, "label_preview")->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(plotRecorded(*dialog));
    QCOMPARE(m_calls.size(), 1);
    QVERIFY(m_calls.first().job.contains("PD"));
    QCOMPARE(shared->activeThreadCount(), shared->maxThreadCount());
}

void tst_PlotRoad::plotFileFailureSaysWhy_data()
{
    QTest::addColumn<bool>("diskFull"); // else the folder takes no files
    QTest::newRow("the temporary folder takes no files") << false;
    QTest::newRow("the disk takes no more") << true;
}

// The plot file cannot be written: the operator is told where and why, in
// the system's words.
void tst_PlotRoad::plotFileFailureSaysWhy()
{
    QFETCH(bool, diskFull);
    auto design = loadDesign(squareSvg(100, square(10, 10) + square(60, 10)));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 } });
    QVERIFY(QTest::qWaitFor([&] { return dialog->isDrawingReady(); }, 20000));

    // A file where the folder should be: nothing can be made in it, whoever
    // runs the test.
    QFile notAFolder(m_files.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QString folder = diskFull ? m_temp.path() : notAFolder.fileName();
    const QByteArray temporary = qgetenv("TMPDIR");
    rlimit fileSize {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &fileSize), 0);
    const auto restore = qScopeGuard([&] {
        ::setrlimit(RLIMIT_FSIZE, &fileSize);
        qputenv("TMPDIR", temporary);
    });
    qputenv("TMPDIR", QFile::encodeName(folder));
    if (diskFull) {
        // A file may grow no further: writing it fails as on a full disk.
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit full = fileSize;
        full.rlim_cur = 64;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    plotButton(*dialog)->click();
    waitForRun(*dialog);

    const QString text
        = QStringLiteral("The plot file could not be written to %1: %2")
              .arg(QDir::toNativeSeparators(folder), qt_error_string(diskFull ? EFBIG : ENOTDIR));
    QVERIFY(!m_prompt->messages.isEmpty());
    QCOMPARE(m_prompt->messages.last().kind, ScriptedPrompt::Kind::Warning);
    QCOMPARE(m_prompt->messages.last().text, text);
    QCOMPARE(child<QLabel>(*dialog, "label_status")->text(), text);
    QVERIFY(m_calls.isEmpty());
}

void tst_PlotRoad::questionDuringThePlotTextWaitsForItsAnswer_data()
{
    QTest::addColumn<bool>("abort");
    QTest::newRow("No: the road goes on") << false;
    QTest::newRow("Yes: nothing is sent") << true;
}

// The operator closes the cut dialog while the plot text is made, so the
// progress dialog asks "Abort the job?". The step ends meanwhile: the
// question stays until it is answered, and the road goes on only after No.
void tst_PlotRoad::questionDuringThePlotTextWaitsForItsAnswer()
{
    QFETCH(bool, abort);

    auto design = loadDesign(squareSvg(100, square(10, 10) + square(60, 10)));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 7 } });
    dialog->setPlotterFactory([&](const QJsonObject &record, const JobPtr &job, double edge,
                                  double frame, double overlap, QObject *) {
        m_calls.append({ record, job->readAll(), edge, frame, overlap });
        return std::unique_ptr<AbstractPlotter>(std::make_unique<RecordingPlotter>(job));
    });
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    m_prompt->confirmations << true;
    plotButton(*dialog)->click();
    dialog->reject();
    DialogProgress *asking = nullptr;
    for (auto *progress : dialog->findChildren<DialogProgress *>()) {
        if (progress->isVisible() && progress->isAsking())
            asking = progress;
    }
    QVERIFY(asking);
    QPointer<DialogProgress> question(asking);

    // The step ends on the dialog's thread; its end reaches the window.
    BackgroundQueue::waitForAllWork();
    QTest::qWait(300);
    QVERIFY(question);
    QVERIFY(question->isVisible());
    QCOMPARE(child<QLabel>(*question, "label")->text(), QStringLiteral("Abort the job?"));
    QCOMPARE(m_prompt->count(ScriptedPrompt::Kind::Confirm), 0);
    QVERIFY(dialog->isPlotRunning());

    question->findChild<QDialogButtonBox *>()
        ->button(abort ? QDialogButtonBox::Yes : QDialogButtonBox::No)
        ->click();
    waitForRun(*dialog);
    QCOMPARE(m_prompt->count(ScriptedPrompt::Kind::Confirm), abort ? 0 : 1);
    QCOMPARE(m_calls.size(), abort ? 0 : 1);
    QCOMPARE(dialog->isVisible(), true);
}

void tst_PlotRoad::eachStepsProgressGoesBeforeTheNextShows_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QStringList>("titles");
    const QString loading = QStringLiteral("Loading File Progress");
    const QString plotting = QStringLiteral("Plotting Progress");
    QTest::newRow("whole-file road") << 0 << QStringList { loading, loading, plotting };
    QTest::newRow("strips") << 2 << QStringList { loading, plotting, plotting };
}

// Each step of a run shows its own progress dialog, in the same order as
// ever; the one before it has gone when it shows (a dialog closed but left
// for the event loop would keep its window's memory beside the new one's).
void tst_PlotRoad::eachStepsProgressGoesBeforeTheNextShows()
{
    QFETCH(int, section);
    QFETCH(QStringList, titles);

    CSVGConfig::setCanvasSize(QSizeF(15000, 1520));
    auto design = loadDesign(squareSvg(1000, square(10, 10) + square(160, 10), 1000));
    QVERIFY(design);
    auto dialog = openDialog(design.get());
    choose(*dialog, { { "id", 40 }, { "section", section } });
    child<QGroupBox>(*dialog, "gb_segmented")->setChecked(section == 2);
    child<QDoubleSpinBox>(*dialog, "doubleSpinBox_frame")->setValue(100);

    struct Shows : QObject
    {
        QWidget *dialog = nullptr;
        QStringList titles;
        QVector<int> alive;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *progress = qobject_cast<DialogProgress *>(watched);
            if (progress && event->type() == QEvent::Show) {
                titles << progress->windowTitle();
                alive << dialog->findChildren<DialogProgress *>().size();
            }
            return false;
        }
    } shows;
    shows.dialog = dialog.get();
    qApp->installEventFilter(&shows);
    RecordingPlotter *plotter = plotRecorded(*dialog);
    qApp->removeEventFilter(&shows);
    QVERIFY(plotter);
    QVERIFY(!plotter->written.isEmpty());
    QCOMPARE(shows.titles, titles);
    QCOMPARE(shows.alive, QVector<int>(titles.size(), 1));
}

ZORBIX_TEST_MAIN(tst_PlotRoad)
#include "tst_plotroad.moc"
