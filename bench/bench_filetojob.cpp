// The cut dialog's own road from the operator's SVG file to the HPGL job,
// stage by stage, for generated realistic designs of growing size (curved
// pieces with corners and holes in a layer group, cut with the knife offset
// of 0.25 mm that the device records use): the file opened in an editor
// document, the design frozen and cut (pieces in cut order, measured from
// each outline flattened) as the dialog opens, the cut of one Plot, its plot
// text in the plot file, the conversion worker (the encoder, given the
// cut's polygons shape by shape, each outline flattened as it comes to it)
// and the model's finishing of the job. The editor and the
// dialog's cut stay through the road, as in the program. Prints the best of
// several runs per stage, the peak memory of the road and, for scale,
// QtSvg's load of the same file (when the build has QtSvg; the program
// never links it).
//
// Two designs of each size: the plain one, and the same pieces filled with a
// gradient and stroked by a style sheet's class, both defined in the "defs",
// as the fill command and imported designs leave them.
//
// Every design runs in a child process of its own, so that one design's peak
// memory (and what malloc keeps of it) does not colour the next one.
//
// Then, per design, the cut dialog itself: the window's thread time while
// the dialog opens and while Plot takes the design to the back-end (the rest
// runs on the dialog's own thread), the longest the window went without
// handling its events, and the peak memory of the dialog from its opening to
// the end of Plot (its drawing, the first preview and the area sum included)
// above the editor holding the design.
//
// Each figure is given for the first run in a fresh process beside the best
// of the runs: a first run pays for memory the process has not used yet.
// Instructions are counted by the processor where the kernel lets a program
// read its counter; with --callgrind each design's road and QtSvg's load run
// twice more under valgrind's callgrind, which counts every stage's
// instructions of the second run on any machine (slowly: about fifty times
// the run).
//
// Usage: bench_filetojob [pieces ...] [--runs N] [--design plain|filled] [--callgrind]
//                                     (defaults 500 3100 12200 40000, 3 runs, both designs)
//        bench_filetojob --one PIECES RUNS DESIGN     (one design's road, in this process)
//        bench_filetojob --qtsvg PIECES RUNS DESIGN   (QtSvg's load of that design)
//        bench_filetojob --dialog PIECES RUNS DESIGN  (the cut dialog's window time and peak)

#include "document/svgdocument.h"
#include "editing/plotcut.h"
#include "output/abstractplotter.h"
#include "output/devicelistsource.h"
#include "output/dlgplot.h"
#include "output/extloadfile.h"
#include "output/hpgldesign.h"

#include "answeringprompt.h"
#include "editorwindow.h"
#include "plotroadstandins.h"
#include "processfigures.h"
#include "realisticdesign.h"
#include "runfolder.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMap>
#include <QPointF>
#include <QProcess>
#include <QPushButton>
#include <QRectF>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#ifdef ZORBIX_BENCH_QTSVG
#include <QSvgRenderer>
#endif

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZORBIX_CALLGRIND 1
#else
// Without valgrind's header a stage is counted by the processor alone.
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

using namespace ProcessFigures;

RealisticDesign::Fill fillNamed(const QString &name)
{
    return name == QLatin1String("filled") ? RealisticDesign::Fill::Gradient
                                           : RealisticDesign::Fill::None;
}

QByteArray designOf(int pieces, const QString &name)
{
    return RealisticDesign::generate(pieces, 20261214, fillNamed(name));
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// Instructions retired by this thread, a figure that a busy machine does not
// disturb; -1 where the kernel gives no counter.
class InstructionCounter
{
public:
    InstructionCounter()
    {
        perf_event_attr attr {};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof(attr);
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        m_fd = int(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (m_fd >= 0)
            ioctl(m_fd, PERF_EVENT_IOC_ENABLE, 0);
    }
    ~InstructionCounter()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    InstructionCounter(const InstructionCounter &) = delete;
    InstructionCounter &operator=(const InstructionCounter &) = delete;

    qint64 read() const
    {
        qint64 value = -1;
        if (m_fd < 0 || ::read(m_fd, &value, sizeof(value)) != sizeof(value))
            return -1;
        return value;
    }

private:
    int m_fd = -1;
};

struct Stage
{
    QString name;
    std::function<void()> run;
    qint64 bestNs = std::numeric_limits<qint64>::max();
    qint64 bestCpuNs = std::numeric_limits<qint64>::max();
    qint64 firstCpuNs = -1; // of the first run, in the fresh process
    qint64 instructions = -1; // of the first run
    qint64 peakBytes = 0; // highest resident size during the first run
};

// Counts what measure() does in the run given: under callgrind the stage's
// instructions go into a dump of their own, named after the stage.
template<class Measure> void counted(const QString &name, bool count, Measure measure)
{
    if (count)
        CALLGRIND_ZERO_STATS;
    measure();
    if (count)
        CALLGRIND_DUMP_STATS_AT(name.toUtf8().constData());
}

// The run whose instructions callgrind counts: the second when there is one,
// so that what a process does once (QtSvg's and the editor's first use of
// their parts) is not counted as the load's.
bool countedRun(int run, int runs)
{
    return run == (runs > 1 ? 1 : 0);
}

// The QtSvg load of the same design, in a process of its own.
int runQtSvg(int pieces, int runs, const QString &design)
{
    QTextStream out(stdout);
#ifdef ZORBIX_BENCH_QTSVG
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("design.svg"));
    {
        const QByteArray svg = designOf(pieces, design);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
            return 1;
    }
    const qint64 before = statusBytes("VmRSS");
    resetPeak();
    qint64 best = std::numeric_limits<qint64>::max();
    qint64 bestCpu = std::numeric_limits<qint64>::max();
    qint64 firstCpu = -1;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const qint64 startCpu = threadCpuNs();
        counted(QStringLiteral("QtSvg load"), countedRun(run, runs), [&] {
            QSvgRenderer renderer;
            if (!renderer.load(path))
                out << "QtSvg did not load the design\n";
        });
        best = std::min(best, timer.nsecsElapsed());
        bestCpu = std::min(bestCpu, threadCpuNs() - startCpu);
        if (run == 0)
            firstCpu = threadCpuNs() - startCpu;
    }
    out << "  QtSvg load (same file)   " << number(best / 1e6, 1).rightJustified(9) << " ms ("
        << number(bestCpu / 1e6, 1) << " ms CPU, first run " << number(firstCpu / 1e6, 1)
        << "), peak " << number(mib(statusBytes("VmHWM") - before), 1)
        << " MiB above the process before it\n";
    out << "#\tQtSvg load\t" << number(bestCpu / 1e6, 3) << '\n';
    out << "#\tfirst:QtSvg load\t" << number(firstCpu / 1e6, 3) << '\n';
#else
    Q_UNUSED(pieces)
    Q_UNUSED(runs)
    Q_UNUSED(design)
    out << "  (no QtSvg in this build)\n";
#endif
    return 0;
}

// Spins the window's event loop until done() holds.
template<class Done> void spinUntil(Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The dialog's own log lines would bury the figures.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg
        && !message.startsWith(QLatin1String("This plugin")))
        QTextStream(stderr) << message << '\n';
}

int runDialog(int pieces, int runs, const QString &design)
{
    qInstallMessageHandler(quiet);
    QTextStream out(stdout);
    QTemporaryDir work;
    qputenv("TMPDIR", QFile::encodeName(work.path()));
    const QString path = work.filePath(QStringLiteral("design.svg"));
    qint64 fileSize = 0;
    {
        const QByteArray svg = designOf(pieces, design);
        fileSize = svg.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
            return 1;
    }
    AnsweringPrompt prompt;
    const UserPrompt::Override answering(prompt);
    CSVGDocument editor;
    if (!editor.loadFile(path))
        return 1;
    editor.setCanvasRect(QRectF(0, 0, editor.documentWidth(), editor.documentHeight()));
    // The editor's own window is up when the dialog opens, and the
    // program's network client.
    const EditorWindow window;

    BusyWatch busy;
    JobPtr job;
    struct Best
    {
        double sum = 1e300, longestCpu = 1e300, longestWall = 1e300, wall = 1e300;
        void take(const BusyWatch &watch, double wallMs)
        {
            sum = std::min(sum, watch.sumCpuMs());
            longestCpu = std::min(longestCpu, watch.longestCpuMs());
            longestWall = std::min(longestWall, watch.longestWallMs());
            wall = std::min(wall, wallMs);
        }
    } opening, plot;
    // The dialog's memory over the editor's, from its opening to the end of
    // the first Plot, and the part of it before Plot.
    const qint64 editorBytes = statusBytes("VmRSS");
    qint64 peakBeforePlot = 0;
    qint64 peakToPlotEnd = 0;
    resetPeak();
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer wall;
        wall.start();
        busy.start();

        DlgPlot dialog(&editor, QStringLiteral("bench"), nullptr, std::make_unique<NoDeviceList>());
        bool previewShown = false;
        QObject::connect(&dialog, &DlgPlot::previewShown, [&previewShown] { previewShown = true; });
        dialog.show();
        spinUntil([&] { return dialog.isDrawingReady(); });
        busy.finish();
        opening.take(busy, wall.nsecsElapsed() / 1e6);
        // The area sum and the first preview, untimed.
        spinUntil([&] { return dialog.isAreaSummed() && previewShown; });
        QThread::msleep(100);
        QCoreApplication::processEvents();
        if (run == 0)
            peakBeforePlot = statusBytes("VmHWM");

        auto *devices = dialog.findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
        devices->clear();
        devices->addItem(QStringLiteral("Model"), benchRecord());
        devices->setCurrentIndex(0);
        dialog.handle_serialPortChanged(0);
        dialog.setPlotterFactory(
            [&](const QJsonObject &, const JobPtr &made, double, double, double, QObject *) {
                job = made;
                // The back-end's writing is its own road: the watch stops here.
                busy.finish();
                return std::unique_ptr<AbstractPlotter>(std::make_unique<AcceptingPlotter>(made));
            });
        wall.restart();
        busy.start();
        dialog.findChild<QPushButton *>(QStringLiteral("okButton"))->click();
        spinUntil([&] { return !dialog.isPlotRunning(); });
        plot.take(busy, wall.nsecsElapsed() / 1e6);
        if (run == 0)
            peakToPlotEnd = statusBytes("VmHWM");
        if (!job || job->isEmpty()) {
            out << "no job: " << prompt.messages.join(QStringLiteral("; ")) << '\n';
            return 1;
        }
    }
    out << "cut dialog on the window's thread, best of " << runs
        << ": CPU ms in all (longest single turn), longest turn in wall ms, whole wall ms\n"
        << "  opening to the drawing   " << number(opening.sum, 1) << " ("
        << number(opening.longestCpu, 1) << ")  " << number(opening.longestWall, 1) << "  "
        << number(opening.wall, 0) << '\n'
        << "  Plot to the back-end     " << number(plot.sum, 1) << " ("
        << number(plot.longestCpu, 1) << ")  " << number(plot.longestWall, 1) << "  "
        << number(plot.wall, 0) << "   job " << job->size() << " bytes, sha1 "
        << jobSha1(*job).toHex().left(16) << '\n';
    const auto share = [&](qint64 peak) {
        return number(mib(peak - editorBytes), 1) + QStringLiteral(" MiB = ")
            + number(double(peak - editorBytes) / fileSize, 1) + QLatin1Char('x');
    };
    out << "cut dialog from opening to the end of Plot (drawing, preview and area sum included),"
           " above the editor's "
        << number(mib(editorBytes), 1) << " MiB: peak " << share(peakToPlotEnd)
        << " the file; before Plot " << share(peakBeforePlot) << '\n';
    out << "#\tdialog peak / file\t" << number(double(peakToPlotEnd - editorBytes) / fileSize, 3)
        << '\n';
    return 0;
}

int runOne(int pieces, int runs, const QString &designName)
{
    QTextStream out(stdout);
    QTemporaryDir work;
    const QString path = work.filePath(QStringLiteral("design.svg"));
    qint64 fileSize = 0;
    {
        const QByteArray svg = designOf(pieces, designName);
        fileSize = svg.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
            out << "cannot write " << path << '\n';
            return 1;
        }
    }
    const QString plotPath = work.filePath(QStringLiteral("plot.svg"));

    const QJsonObject record = benchRecord();
    std::unique_ptr<CSVGDocument> editor;
    std::shared_ptr<PlotCut::Source> source;
    std::unique_ptr<PlotCut> cut;
    double rightEdge = 0.0;
    std::unique_ptr<PlotCut::Run> plot;
    HpglDesign design;
    JobPtr job;
    std::vector<Stage> stages {
        { QStringLiteral("load file into editor"),
          [&] {
              editor = std::make_unique<CSVGDocument>();
              if (!editor->loadFile(path))
                  throw std::runtime_error("design not loaded");
              // The canvas the view gives a design it shows: the file's own page.
              editor->setCanvasRect(
                  QRectF(0, 0, editor->documentWidth(), editor->documentHeight()));
          } },
        // What the cut dialog does as it opens: the design frozen on the
        // window's thread, then on the dialog's own its cut, whose right
        // edge is kept and which every Plot cuts from.
        { QStringLiteral("design frozen"), [&] { source = PlotCut::freeze(*editor); } },
        { QStringLiteral("dialog's cut"),
          [&] {
              cut = PlotCut::prepare(*source, editor->canvasRect());
              source.reset();
              if (!cut)
                  throw std::runtime_error("no cut");
              rightEdge = cut->rightEdge();
          } },
        // Plot pressed: the cut of the run, whole (no frames); its plot text
        // into the plot file as it is written; its polygons to the encoder,
        // a shape at a time, as the dialog hands them over.
        { QStringLiteral("cut of the Plot"),
          [&] {
              plot = cut->run(PlotCut::Frames());
              if (!plot)
                  throw std::runtime_error("no run");
          } },
        { QStringLiteral("plot file written"),
          [&] {
              QFile file(plotPath);
              if (!file.open(QIODevice::WriteOnly) || !plot->writePlotText(file))
                  throw std::runtime_error("no plot file written");
              const std::shared_ptr<const PlotCut::Run> run(std::move(plot));
              design = HpglDesign(cut->height(), {});
              design.parts = run->parts();
              design.part = [run](int k) { return run->part(k); };
          } },
        // The conversion worker: the encoder, flattening each shape's
        // outline as it comes to it and writing the job in the model's form
        // as it makes it.
        { QStringLiteral("conversion"),
          [&] {
              job.reset();
              ExtLoadFile worker(plotPath, record, std::exchange(design, HpglDesign()));
              worker.finishForModel(-1, rightEdge);
              QObject::connect(&worker, &ExtLoadFile::jobMade,
                               [&job](const JobPtr &made) { job = made; });
              worker.process();
              if (!job || job->isEmpty())
                  throw std::runtime_error("no job: " + worker.errorText().toStdString());
          } },
    };

    const qint64 before = statusBytes("VmRSS");
    qint64 peak = 0;
    const InstructionCounter counter;
    for (int run = 0; run < runs; ++run) {
        for (Stage &stage : stages) {
            if (run == 0)
                resetPeak();
            const qint64 startInstructions = counter.read();
            const qint64 startCpu = threadCpuNs();
            QElapsedTimer timer;
            timer.start();
            try {
                counted(stage.name, countedRun(run, runs), stage.run);
            } catch (const std::exception &error) {
                out << stage.name << " failed: " << error.what() << '\n';
                return 1;
            }
            stage.bestNs = std::min(stage.bestNs, timer.nsecsElapsed());
            stage.bestCpuNs = std::min(stage.bestCpuNs, threadCpuNs() - startCpu);
            if (run == 0)
                stage.firstCpuNs = threadCpuNs() - startCpu;
            if (run == 0 && startInstructions >= 0)
                stage.instructions = counter.read() - startInstructions;
            if (run == 0) {
                stage.peakBytes = statusBytes("VmHWM");
                peak = std::max(peak, stage.peakBytes);
            }
        }
        // After the road, untimed: the dialog closes, then the design.
        cut.reset();
        editor.reset();
    }

    qint64 roadNs = 0;
    qint64 roadCpuNs = 0;
    qint64 roadFirstCpuNs = 0;
    qint64 roadInstructions = -1;
    for (const Stage &stage : stages) {
        roadNs += stage.bestNs;
        roadCpuNs += stage.bestCpuNs;
        roadFirstCpuNs += stage.firstCpuNs;
        if (stage.instructions >= 0)
            roadInstructions = std::max<qint64>(0, roadInstructions) + stage.instructions;
    }
    const double megabytes = fileSize / 1e6;
    out << "design: " << pieces << " pieces, " << designName << ", " << number(megabytes, 2)
        << " MB; job " << job->size() << " bytes, sha1 " << jobSha1(*job).toHex().left(16) << '\n';
    out << "best of " << runs
        << " runs: wall ms (MB/s of the file), thread CPU ms (first run), millions of"
           " instructions, peak resident MiB in the stage above the road's start\n";
    const auto line = [&](const QString &name, qint64 ns, qint64 cpuNs, qint64 firstCpuNs,
                          qint64 instructions, qint64 peakBytes) {
        out << QStringLiteral("  %1 %2  (%3) %4 (%5)  %6 %7\n")
                   .arg(name, -24)
                   .arg(number(ns / 1e6, 1), 9)
                   .arg(number(megabytes / (ns / 1e9), 1), 7)
                   .arg(number(cpuNs / 1e6, 1), 9)
                   .arg(number(firstCpuNs / 1e6, 1), 9)
                   .arg(instructions >= 0 ? number(instructions / 1e6, 0) : QStringLiteral("-"), 7)
                   .arg(number(mib(peakBytes - before), 1), 8);
    };
    for (const Stage &stage : stages)
        line(stage.name, stage.bestNs, stage.bestCpuNs, stage.firstCpuNs, stage.instructions,
             stage.peakBytes);
    line(QStringLiteral("cut dialog's road"), roadNs, roadCpuNs, roadFirstCpuNs, roadInstructions,
         peak);
    // The same without the editor's load: what the dialog does with a design
    // the editor holds already.
    const Stage &load = stages.front();
    line(QStringLiteral("  of it after the load"), roadNs - load.bestNs, roadCpuNs - load.bestCpuNs,
         roadFirstCpuNs - load.firstCpuNs,
         roadInstructions >= 0 && load.instructions >= 0 ? roadInstructions - load.instructions
                                                         : -1,
         peak);
    // For the parent's tables: name, best and first thread CPU ms, and the
    // instructions where the processor counted them.
    const auto figures
        = [&out](const QString &name, qint64 cpuNs, qint64 firstCpuNs, qint64 instructions) {
              out << "#\t" << name << '\t' << number(cpuNs / 1e6, 3) << '\n';
              out << "#\tfirst:" << name << '\t' << number(firstCpuNs / 1e6, 3) << '\n';
              if (instructions >= 0)
                  out << "#\tinstructions:" << name << '\t' << instructions << '\n';
          };
    for (const Stage &stage : stages)
        figures(stage.name, stage.bestCpuNs, stage.firstCpuNs, stage.instructions);
    figures(QStringLiteral("cut dialog's road"), roadCpuNs, roadFirstCpuNs, roadInstructions);
    out << "peak memory of the road: " << number(mib(peak - before), 1) << " MiB above the "
        << number(mib(before), 1)
        << " MiB before it = " << number(double(peak - before) / fileSize, 1)
        << "x the file (process peak " << number(mib(peak), 1) << " MiB)";
    out << '\n';
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // A widget application, as the program is: the cut dialog and QtSvg's
    // renderer want one.
    // Default settings only, never the user's file.
    const RunFolder home;
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    QSettings::setDefaultFormat(QSettings::IniFormat);

    QStringList args = app.arguments();
    args.removeFirst();
    if (args.size() == 4) {
        const int pieces = std::max(1, args.at(1).toInt());
        const int runs = std::max(1, args.at(2).toInt());
        if (args.at(0) == QLatin1String("--one"))
            return runOne(pieces, runs, args.at(3));
        if (args.at(0) == QLatin1String("--qtsvg"))
            return runQtSvg(pieces, runs, args.at(3));
        if (args.at(0) == QLatin1String("--dialog"))
            return runDialog(pieces, runs, args.at(3));
    }

    int runs = 3;
    QList<int> sizes;
    QStringList designs { QStringLiteral("filled"), QStringLiteral("plain") };
    bool callgrind = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--design") && i + 1 < args.size())
            designs = QStringList { args.at(++i) };
        else if (args.at(i) == QLatin1String("--callgrind"))
            callgrind = true;
        else if (args.at(i).toInt() > 0)
            sizes.append(args.at(i).toInt());
    }
    if (sizes.isEmpty())
        sizes = { 500, 3100, 12200, 40000 };

    int status = 0;
    QTextStream out(stdout);
    for (const QString &design : qAsConst(designs)) {
        // Figure name -> value per size: "stage" the best thread CPU ms,
        // "first:stage" that of the first run, "instructions:stage" the
        // instructions; stage names in the order first seen.
        QStringList stageNames;
        QMap<QString, QMap<int, double>> figures;
        const auto take = [&](const QByteArray &output, int pieces) {
            for (const QByteArray &line : output.split('\n')) {
                const QList<QByteArray> fields = line.split('\t');
                if (fields.size() == 3 && fields.at(0) == "#") {
                    const QString name = QString::fromUtf8(fields.at(1));
                    if (!name.contains(QLatin1Char(':')) && !stageNames.contains(name))
                        stageNames << name;
                    figures[name][pieces] = fields.at(2).toDouble();
                } else if (!line.isEmpty() && !line.startsWith("QStandardPaths")
                           && !line.startsWith("==")) {
                    out << line << '\n';
                }
            }
            out.flush();
        };
        for (int pieces : qAsConst(sizes)) {
            for (const char *mode : { "--one", "--qtsvg", "--dialog" }) {
                QProcess child;
                child.setProcessChannelMode(QProcess::MergedChannels);
                child.start(QCoreApplication::applicationFilePath(),
                            { QLatin1String(mode), QString::number(pieces), QString::number(runs),
                              design });
                if (!child.waitForFinished(-1) || child.exitCode() != 0)
                    status = 1;
                take(child.readAll(), pieces);
            }
            if (!callgrind)
                continue;
            // Once more under callgrind, each stage's instructions in a dump
            // of its own.
            for (const char *mode : { "--one", "--qtsvg" }) {
                QTemporaryDir dumps;
                QProcess child;
                child.setProcessChannelMode(QProcess::MergedChannels);
                child.start(QStringLiteral("valgrind"),
                            { QStringLiteral("--tool=callgrind"),
                              QStringLiteral("--callgrind-out-file=") + dumps.filePath("cg"),
                              QCoreApplication::applicationFilePath(), QLatin1String(mode),
                              QString::number(pieces), QStringLiteral("2"), design });
                if (!child.waitForFinished(-1) || child.exitCode() != 0) {
                    out << "callgrind did not run (" << child.errorString() << ")\n";
                    status = 1;
                    continue;
                }
                child.readAll();
                for (const QFileInfo &dump : QDir(dumps.path()).entryInfoList(QDir::Files)) {
                    QFile file(dump.filePath());
                    if (!file.open(QIODevice::ReadOnly))
                        continue;
                    QString stage;
                    qint64 total = -1;
                    for (const QByteArray &line : file.readAll().split('\n')) {
                        if (line.startsWith("desc: Trigger: Client Request: "))
                            stage = QString::fromUtf8(line.mid(31).trimmed());
                        else if (line.startsWith("totals: "))
                            total = line.mid(8).trimmed().split(' ').value(0).toLongLong();
                    }
                    if (!stage.isEmpty() && total >= 0)
                        figures[QStringLiteral("instructions:") + stage][pieces] = double(total);
                }
            }
            // The road's instructions are its stages'.
            double road = 0.0;
            for (const QString &name : qAsConst(stageNames)) {
                if (name != QLatin1String("cut dialog's road")
                    && name != QLatin1String("QtSvg load") && !name.contains(QLatin1Char('/')))
                    road += figures.value(QStringLiteral("instructions:") + name).value(pieces);
            }
            figures[QStringLiteral("instructions:cut dialog's road")][pieces] = road;
        }
        out << "== " << design << " design\n";
        const QString qtSvgLoad = QStringLiteral("QtSvg load");
        const auto ratioRow = [&](const QString &label, const QString &name,
                                  const QString &against) {
            QString row = QStringLiteral("  %1").arg(label, -24);
            for (int pieces : qAsConst(sizes)) {
                const double base = figures.value(against).value(pieces);
                const double value = figures.value(name).value(pieces);
                row += QStringLiteral("  %1: %2")
                           .arg(pieces)
                           .arg(base > 0 && value > 0 ? number(value / base, 2) + QLatin1Char('x')
                                                      : QStringLiteral("-"),
                                7);
            }
            out << row << '\n';
        };
        if (figures.contains(qtSvgLoad)) {
            out << "thread CPU time of each stage / QtSvg load of the same file, best of " << runs
                << "\n";
            for (const QString &name : qAsConst(stageNames)) {
                if (name != qtSvgLoad && !name.contains(QLatin1Char('/')))
                    ratioRow(name, name, qtSvgLoad);
            }
            out << "the same for the first run in a fresh process\n";
            for (const QString &name : qAsConst(stageNames)) {
                if (name != qtSvgLoad && !name.contains(QLatin1Char('/')))
                    ratioRow(name, QStringLiteral("first:") + name,
                             QStringLiteral("first:") + qtSvgLoad);
            }
            if (figures.contains(QStringLiteral("instructions:") + qtSvgLoad)) {
                out << "instructions of each stage / those of QtSvg's load\n";
                for (const QString &name : qAsConst(stageNames)) {
                    if (name != qtSvgLoad && !name.contains(QLatin1Char('/')))
                        ratioRow(name, QStringLiteral("instructions:") + name,
                                 QStringLiteral("instructions:") + qtSvgLoad);
                }
            }
        }
        out << "dialog's peak from opening to the end of Plot / file:";
        for (int pieces : qAsConst(sizes))
            out << "  " << pieces << ": "
                << number(figures[QStringLiteral("dialog peak / file")].value(pieces), 1) << 'x';
        out << '\n';
        // Against the targets: the road within 3x QtSvg's load, the dialog
        // within 10x the file.
        const QString road = QStringLiteral("cut dialog's road");
        out << "targets (road <= 3x QtSvg's load in CPU time, dialog peak <= 10x the file):\n";
        for (int pieces : qAsConst(sizes)) {
            const auto ratio = [&](const QString &name, const QString &against) {
                const double base = figures.value(against).value(pieces);
                return base > 0 ? number(figures.value(name).value(pieces) / base, 2) + 'x'
                                : QStringLiteral("-");
            };
            out << "  " << pieces << ": road " << ratio(road, qtSvgLoad) << " best, "
                << ratio(QStringLiteral("first:") + road, QStringLiteral("first:") + qtSvgLoad)
                << " first run, "
                << ratio(QStringLiteral("instructions:") + road,
                         QStringLiteral("instructions:") + qtSvgLoad)
                << " in instructions; dialog peak "
                << number(figures[QStringLiteral("dialog peak / file")].value(pieces), 1)
                << "x the file\n";
        }
        // A linear stage grows as the pieces do: time per piece stays put.
        if (sizes.size() > 1) {
            for (const QString &kind : { QString(), QStringLiteral("instructions:") }) {
                if (!kind.isEmpty() && !figures.contains(kind + road))
                    continue;
                out << "growth of " << (kind.isEmpty() ? "thread CPU time" : "instructions")
                    << " per piece from each size to the next (1.00 = linear)\n";
                for (const QString &name : qAsConst(stageNames)) {
                    if (name.contains(QLatin1Char('/')))
                        continue;
                    QString row = QStringLiteral("  %1").arg(name, -24);
                    for (int i = 1; i < sizes.size(); ++i) {
                        const double before
                            = figures.value(kind + name).value(sizes.at(i - 1)) / sizes.at(i - 1);
                        const double after
                            = figures.value(kind + name).value(sizes.at(i)) / sizes.at(i);
                        row += QStringLiteral("  %1->%2: %3")
                                   .arg(sizes.at(i - 1))
                                   .arg(sizes.at(i))
                                   .arg(before > 0 ? number(after / before, 2)
                                                   : QStringLiteral("-"));
                    }
                    out << row << '\n';
                }
            }
        }
    }
    return status;
}
