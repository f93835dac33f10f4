// The cut dialog as the operator opens and leaves it, for generated
// realistic designs (bench/realisticdesign.h) of about 20 and 66 MB:
//
// - The dialog opened: the longest the window did not answer (a timer of its
//   thread ticks every millisecond) from the dialog's construction until its
//   drawing is made (the design is frozen on the window's thread, a part at a
//   time), in wall time and in processor time of the window's thread within
//   that gap, and the time until the drawing is ready. Fails when that gap holds 100 ms of
//   processor time or more.
// - Escape while each step of the dialog's work is under way (its drawing,
//   the area sum, a preview, the plot text after Plot, the conversion after
//   the question), with Yes in the progress dialog's "Abort the job?" while
//   a run is on, and the dialog then destroyed as the view's exec() returns:
//   how long the window's thread is held, and the longest turn of its event
//   loop in the half second after. Fails when the window is held 100 ms or
//   more, at any step.
// - A new preview (the dialog resized): the time until it shows, the
//   processor time of the whole process meanwhile, and the memory it takes;
//   fails when that is the file's size or more.
// - Resident memory with the editor alone (its window shown and its network
//   client made, as in the program), with the dialog idle after a whole
//   Plot, and after Close once the dialog's work has ended; fails when more
//   than three times the file stays above the editor's.
//
// Every size and figure runs in a child process of its own, so that one
// design's memory does not colour the next figure.
//
// Usage: bench_cutdialog [PIECES ...] [--runs N]   (defaults 12200 40000, 3 runs)
//        bench_cutdialog --open|--close|--preview|--memory PIECES RUNS

#include "document/svgdocument.h"
#include "output/dialogprogress.h"
#include "output/dlgplot.h"

#include "answeringprompt.h"
#include "editorwindow.h"
#include "plotroadstandins.h"
#include "processfigures.h"
#include "realisticdesign.h"
#include "runfolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <malloc.h>
#include <memory>
#include <utility>

namespace {

using namespace ProcessFigures;

constexpr double kLongestHoldMs = 100.0;
// Resident memory after Close above the editor's alone, in file sizes.
constexpr double kMostKeptAfterClose = 3.0;

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The dialog's own log lines would bury the figures.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg
        && !message.startsWith(QLatin1String("This plugin")))
        QTextStream(stderr) << message << '\n';
}

// Spins the window's event loop until done() holds; false after a minute.
bool spinUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// Runs the window's event loop for ms.
void spinFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Everything the dialog's thread left behind has ended.
void waitForBackgroundWork()
{
    BackgroundQueue::waitForAllWork();
    QCoreApplication::processEvents();
}

// Accepts every question; after the question before the cut it runs a step,
// queued, as the operator's next action.
class ClosingPrompt : public AnsweringPrompt
{
public:
    std::function<void()> afterConfirm;
    bool confirm(const QString &title, const QString &text, const QString &acceptText,
                 Answer byDefault, Qt::TextFormat format) override
    {
        if (afterConfirm)
            QTimer::singleShot(0, qApp, std::exchange(afterConfirm, nullptr));
        return AnsweringPrompt::confirm(title, text, acceptText, byDefault, format);
    }
};

// The generated design in an editor document, as the view holds it, and the
// operator's answers.
struct Design
{
    ClosingPrompt prompt;
    const UserPrompt::Override answering { prompt };
    QTemporaryDir folder;
    CSVGDocument editor;
    qint64 fileBytes = 0;

    bool load(int pieces)
    {
        const QString path = folder.filePath(QStringLiteral("design.svg"));
        const QByteArray svg = RealisticDesign::generate(pieces);
        fileBytes = svg.size();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size())
            return false;
        file.close();
        if (!editor.loadFile(path))
            return false;
        editor.setCanvasRect(QRectF(0, 0, editor.documentWidth(), editor.documentHeight()));
        return true;
    }
};

// The dialog of the design with the bench model chosen, shown; previews counted.
class OpenDialog
{
public:
    explicit OpenDialog(CSVGDocument &editor)
        : dialog(std::make_unique<DlgPlot>(&editor, QStringLiteral("bench"), nullptr,
                                           std::make_unique<NoDeviceList>()))
    {
        QObject::connect(dialog.get(), &DlgPlot::previewShown, [this] {
            ++previews;
            if (dialog->isAreaSummed())
                ++previewsAfterSum;
        });
        auto *devices = dialog->findChild<QComboBox *>(QStringLiteral("comboBox_serialPort"));
        devices->clear();
        devices->addItem(QStringLiteral("Model"), benchRecord());
        devices->setCurrentIndex(0);
        dialog->handle_serialPortChanged(0);
        dialog->setPlotterFactory(
            [](const QJsonObject &, const JobPtr &made, double, double, double, QObject *) {
                return std::unique_ptr<AbstractPlotter>(std::make_unique<AcceptingPlotter>(made));
            });
        dialog->show();
    }

    // The drawing made, the area summed and the preview of the fields
    // shown after the sum (the picture shown already, or a new one).
    bool settle()
    {
        return spinUntil([this] { return dialog->consumptionArea() > 0.0 && previewsAfterSum > 0; });
    }

    void pressPlot() { dialog->findChild<QPushButton *>(QStringLiteral("okButton"))->click(); }

    // Escape, with Yes in the progress dialog that then asks "Abort the
    // job?" while a run is on, and Escape again; then the dialog goes as the
    // view's exec() returns. The window's wall time of all of it.
    double closeAndDestroy()
    {
        QElapsedTimer wall;
        wall.start();
        dialog->reject();
        if (dialog->isPlotRunning()) {
            for (DialogProgress *progress : dialog->findChildren<DialogProgress *>()) {
                auto *buttons = progress->findChild<QDialogButtonBox *>();
                if (QAbstractButton *yes = buttons->button(QDialogButtonBox::Yes))
                    yes->click();
            }
            dialog->reject();
        }
        dialog.reset();
        return wall.nsecsElapsed() / 1e6;
    }

    std::unique_ptr<DlgPlot> dialog;
    int previews = 0;
    int previewsAfterSum = 0;
};

enum class Step { Drawing, Area, Preview, PlotText, Conversion };

const char *stepName(Step step)
{
    switch (step) {
    case Step::Drawing:
        return "its drawing";
    case Step::Area:
        return "the area sum";
    case Step::Preview:
        return "a preview";
    case Step::PlotText:
        return "the plot text";
    case Step::Conversion:
        return "the conversion";
    }
    return "";
}

// The longest the window's thread did not answer: a timer of that thread ticks
// every millisecond, and the longest gap between two ticks (or from start()
// to the first) is kept, with the thread's processor time within it.
class AnswerWatch
{
public:
    AnswerWatch()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_longestWallMs = m_longestCpuMs = 0.0;
        m_clock.start();
        m_cpuAtTick = threadCpuNs();
        m_ticker.start(1);
    }
    void finish()
    {
        tick();
        m_ticker.stop();
    }
    double longestWallMs() const { return m_longestWallMs; }
    double longestCpuMs() const { return m_longestCpuMs; }

private:
    void tick()
    {
        const double wallMs = m_clock.nsecsElapsed() / 1e6;
        const qint64 cpu = threadCpuNs();
        if (wallMs > m_longestWallMs) {
            m_longestWallMs = wallMs;
            m_longestCpuMs = (cpu - m_cpuAtTick) / 1e6;
        }
        m_clock.restart();
        m_cpuAtTick = cpu;
    }

    QTimer m_ticker;
    QElapsedTimer m_clock;
    qint64 m_cpuAtTick = 0;
    double m_longestWallMs = 0.0;
    double m_longestCpuMs = 0.0;
};

int runOpen(int pieces, int runs)
{
    QTextStream out(stdout);
    Design design;
    if (!design.load(pieces))
        return 1;
    out << "design: " << pieces << " pieces, " << number(design.fileBytes / 1e6, 1) << " MB\n";
    {
        // What a process does once, at its first dialog (fonts, styles), is
        // done before the window that opens the cut dialog exists.
        Design first;
        if (!first.load(1))
            return 1;
        OpenDialog open(first.editor);
        if (!spinUntil([&] { return open.dialog->isDrawingReady(); }))
            return 1;
        open.closeAndDestroy();
        waitForBackgroundWork();
    }
    AnswerWatch answer;
    double bestWall = 1e300;
    double worstWall = 0.0;
    double cpuOfBest = 0.0;
    double cpuOfWorst = 0.0;
    double bestReady = 1e300;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer wall;
        wall.start();
        answer.start();
        {
            OpenDialog open(design.editor);
            if (!spinUntil([&] { return open.dialog->isDrawingReady(); }))
                return 1;
            answer.finish();
            bestReady = std::min(bestReady, wall.nsecsElapsed() / 1e6);
            open.closeAndDestroy();
        }
        if (answer.longestWallMs() < bestWall) {
            bestWall = answer.longestWallMs();
            cpuOfBest = answer.longestCpuMs();
        }
        if (answer.longestWallMs() > worstWall) {
            worstWall = answer.longestWallMs();
            cpuOfWorst = answer.longestCpuMs();
        }
        waitForBackgroundWork();
    }
    // On a machine others load, the rest of a gap was a wait for a processor.
    const bool met = cpuOfBest < kLongestHoldMs;
    out << "opening, best (worst) of " << runs
        << " runs: the longest the window did not answer until the drawing was made "
        << number(bestWall, 1) << " (" << number(worstWall, 1) << ") ms wall, of it "
        << number(cpuOfBest, 1) << " (" << number(cpuOfWorst, 1)
        << ") ms CPU of the window's thread; the drawing ready after " << number(bestReady, 0)
        << " ms" << (met ? "" : "  ABOVE 100 ms") << '\n';
    return met ? 0 : 2;
}

int runClose(int pieces, int runs)
{
    QTextStream out(stdout);
    Design design;
    if (!design.load(pieces))
        return 1;
    out << "design: " << pieces << " pieces, " << number(design.fileBytes / 1e6, 1) << " MB\n"
        << "Escape during each step, the dialog then destroyed: the window held, wall ms,"
           " longest (best) of "
        << runs
        << " runs; the longest event turn in the 500 ms after; the longest time until the"
           " dialog's work had ended\n";
    BusyWatch busy;
    double longestHold = 0.0;
    for (Step step :
         { Step::Drawing, Step::Area, Step::Preview, Step::PlotText, Step::Conversion }) {
        double longest = 0.0;
        double best = 1e300;
        double after = 0.0;
        double workEnded = 0.0;
        for (int run = 0; run < runs; ++run) {
            OpenDialog open(design.editor);
            double hold = -1.0;
            switch (step) {
            case Step::Drawing:
                // Under way, not just queued.
                spinFor(100);
                if (open.dialog->isDrawingReady())
                    out << "  (the drawing was ready before the close)\n";
                break;
            case Step::Area:
                if (!spinUntil([&] { return open.dialog->isDrawingReady(); }))
                    return 1;
                break;
            case Step::Preview:
                // The sum's end asks for the preview with the area in it.
                if (!spinUntil([&] { return open.dialog->consumptionArea() > 0.0; }))
                    return 1;
                break;
            case Step::PlotText:
                if (!open.settle())
                    return 1;
                open.pressPlot();
                break;
            case Step::Conversion:
                if (!open.settle())
                    return 1;
                design.prompt.afterConfirm = [&] { hold = open.closeAndDestroy(); };
                open.pressPlot();
                if (!spinUntil([&] { return hold >= 0.0; }))
                    return 1;
                break;
            }
            if (hold < 0.0)
                hold = open.closeAndDestroy();
            // The window's turns meanwhile, and when the dialog's work ends.
            QElapsedTimer sinceClose;
            sinceClose.start();
            double ended = -1.0;
            QTimer look;
            QObject::connect(&look, &QTimer::timeout, [&] {
                if (ended < 0.0 && !BackgroundQueue::isAnyWorkRunning())
                    ended = sinceClose.nsecsElapsed() / 1e6;
            });
            look.start(1);
            busy.start();
            spinFor(500);
            busy.finish();
            look.stop();
            if (ended < 0.0) {
                BackgroundQueue::waitForAllWork();
                ended = sinceClose.nsecsElapsed() / 1e6;
            }
            workEnded = std::max(workEnded, ended);
            after = std::max(after, busy.longestWallMs());
            longest = std::max(longest, hold);
            best = std::min(best, hold);
            waitForBackgroundWork();
        }
        longestHold = std::max(longestHold, longest);
        out << QStringLiteral("  closed during %1 %2 (%3)   after: %4   work ended after %5\n")
                   .arg(QLatin1String(stepName(step)), -16)
                   .arg(number(longest, 1), 8)
                   .arg(number(best, 1))
                   .arg(number(after, 1))
                   .arg(number(workEnded, 1));
    }
    out << "window's longest hold on close: " << number(longestHold, 1) << " ms"
        << (longestHold < kLongestHoldMs ? "" : "  ABOVE 100 ms") << '\n';
    return longestHold < kLongestHoldMs ? 0 : 2;
}

int runPreview(int pieces, int runs)
{
    QTextStream out(stdout);
    Design design;
    if (!design.load(pieces))
        return 1;
    OpenDialog open(design.editor);
    if (!open.settle())
        return 1;
    double wallBest = 1e300;
    double cpuBest = 1e300;
    qint64 memoryMost = 0;
    for (int run = 0; run < runs; ++run) {
        const int before = open.previews;
        // What malloc kept of earlier work would hide what the preview takes.
        malloc_trim(0);
        resetPeak();
        const qint64 resident = statusBytes("VmRSS");
        const qint64 cpu = processCpuNs();
        QElapsedTimer wall;
        wall.start();
        // A resize asks for a picture of the new size.
        open.dialog->resize(run % 2 == 0 ? QSize(1000, 600) : QSize(1170, 658));
        if (!spinUntil([&] { return open.previews > before; }))
            return 1;
        wallBest = std::min(wallBest, wall.nsecsElapsed() / 1e6);
        cpuBest = std::min(cpuBest, (processCpuNs() - cpu) / 1e6);
        memoryMost = std::max(memoryMost, statusBytes("VmHWM") - resident);
    }
    // Painted from the drawing the dialog holds, a preview needs far less
    // than the design read again would.
    const bool met = memoryMost < design.fileBytes;
    out << "a new preview, best of " << runs << ": " << number(wallBest, 1) << " ms until shown, "
        << number(cpuBest, 1) << " ms CPU of the process, peak " << number(mib(memoryMost), 1)
        << " MiB above the resident size before it" << (met ? "" : "  ABOVE THE FILE'S SIZE")
        << '\n';
    return met ? 0 : 2;
}

int runMemory(int pieces)
{
    QTextStream out(stdout);
    Design design;
    if (!design.load(pieces))
        return 1;
    // The editor as the program has it when the dialog opens: its window
    // painted and its network client made. Without them the code, fonts and
    // style pictures any first window loads counted as the dialog's keeping.
    const EditorWindow window;
    waitForBackgroundWork();
    spinFor(500);
    const qint64 editorAlone = statusBytes("VmRSS");
    qint64 idle = 0;
    {
        OpenDialog open(design.editor);
        if (!open.settle())
            return 1;
        open.pressPlot();
        if (!spinUntil([&] { return !open.dialog->isPlotRunning(); }))
            return 1;
        if (open.dialog->plotJob().isEmpty()) {
            out << "no job: " << design.prompt.messages.join(QStringLiteral("; ")) << '\n';
            return 1;
        }
        spinFor(500);
        idle = statusBytes("VmRSS");
        open.closeAndDestroy();
    }
    waitForBackgroundWork();
    spinFor(500);
    const qint64 closed = statusBytes("VmRSS");

    // What the dialog's work took is given back once it has ended.
    const double aboveEditor = double(closed - editorAlone) / design.fileBytes;
    const bool met = aboveEditor <= kMostKeptAfterClose;
    out << "resident MiB: the editor alone " << number(mib(editorAlone), 1)
        << ", the dialog idle after a whole Plot " << number(mib(idle), 1) << ", after Close "
        << number(mib(closed), 1) << " (" << number(aboveEditor, 1) << "x the file above the editor"
        << (met ? "" : ", ABOVE 3x") << ")\n";
    return met ? 0 : 2;
}

} // namespace

int main(int argc, char *argv[])
{
    // Default settings only, never the user's file; plot files go to a
    // folder of the benchmark's own.
    RunFolder home;
    home.withTemporaryFiles();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX"));
    QCoreApplication::setApplicationName(QStringLiteral("ZORBIX"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    qInstallMessageHandler(quiet);

    QStringList args = app.arguments();
    args.removeFirst();
    if (args.size() == 3) {
        const int pieces = std::max(1, args.at(1).toInt());
        const int runs = std::max(1, args.at(2).toInt());
        if (args.at(0) == QLatin1String("--open"))
            return runOpen(pieces, runs);
        if (args.at(0) == QLatin1String("--close"))
            return runClose(pieces, runs);
        if (args.at(0) == QLatin1String("--preview"))
            return runPreview(pieces, runs);
        if (args.at(0) == QLatin1String("--memory"))
            return runMemory(pieces);
    }

    int runs = 3;
    QList<int> sizes;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else if (args.at(i).toInt() > 0)
            sizes.append(args.at(i).toInt());
    }
    if (sizes.isEmpty())
        sizes = { 12200, 40000 };

    int status = 0;
    QTextStream out(stdout);
    for (int pieces : qAsConst(sizes)) {
        for (const char *mode : { "--open", "--close", "--preview", "--memory" }) {
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        { QLatin1String(mode), QString::number(pieces), QString::number(runs) });
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
                || child.exitCode() != 0)
                status = 1;
            for (const QByteArray &line : child.readAll().split('\n')) {
                if (!line.isEmpty() && !line.startsWith("QStandardPaths"))
                    out << line << '\n';
            }
            out.flush();
        }
    }
    return status;
}
