// How ordinary commands scale with the size of a design: generated designs of
// curved pieces (every eighth a group of an outline and a hole in it), and
// beside them designs as drawing programs hand them over (classes, gradients,
// clip paths, half the pieces in a layer group; bench/realisticdesign.h,
// rows "realistic ..."), and for each size the time of the commands the
// canvas runs on every gesture.
//
//   bench_editscale [-r RUNS] [--plain | --realistic] [--instructions[=REGEX]] [PIECES ...]
//                                            default: 1 run of 1000 4000 16000, both designs
//
// --instructions[=REGEX]: under callgrind (bench/instructions.sh)
// each row's instructions (of the rows whose size and name REGEX matches) are
// dumped under the size and the row's name.
//
// Prints one line per command and size in milliseconds of the thread's CPU
// time, then (the best of the runs for each) the ratio of
// each size's figure to the previous size's. A linear command doubles its
// time when the design doubles; a ratio near the square of the size step
// shows whole-document work per element. Every command must stay below 1 s
// at the largest size and grow at most 5 times per 4 times the pieces; the
// table marks those that do not. Each size also reports the peak
// memory of its load, measured in a fresh process, next to the text's size,
// and, when the build has QtSvg (the program never links it), QtSvg's load of
// the same text for scale, with the plot strips' time against it.

#include "closedcurve.h"
#include "document/svgaction.h"
#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "editing/curvetools.h"
#include "editing/flipnudge.h"
#include "editing/grouping.h"
#include "editing/plotcut.h"
#include "editing/redoandrepair.h"
#include "editing/selectioncommands.h"
#include "editing/svgwriter.h"
#include "editing/undoentry.h"
#include "growthtable.h"
#include "realisticdesign.h"
#include "model/svgelement.h"
#include "model/svgrect.h"
#include "support/plotstrips.h"
#include "runfolder.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineF>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <QtConcurrent>

#ifdef ZORBIX_BENCH_QTSVG
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <time.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZORBIX_BENCH_CALLGRIND
#endif

namespace {

constexpr double Pitch = 25.0;
constexpr double FilmWidth = 1500.0;
constexpr int PerColumn = static_cast<int>(FilmWidth / Pitch);

QString number(double value)
{
    return QString::number(value, 'f', 2);
}

// A closed wavy outline of cubic curves about (cx, cy).
QString blob(double cx, double cy, double radius, int seed)
{
    constexpr int Nodes = 8;
    const double twoPi = 6.283185307179586;
    std::vector<QPointF> points;
    for (int i = 0; i < Nodes; ++i) {
        const double t = twoPi * i / Nodes;
        const double r = radius * (0.9 + 0.1 * std::sin(3 * t + seed * 0.7));
        points.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return closedCurveThrough(points, 2);
}

QString pathElement(const QString &d)
{
    return QStringLiteral("<path fill=\"none\" stroke=\"#000000\" stroke-width=\"0.5\" d=\"") + d
        + QStringLiteral("\"/>");
}

double canvasLength(int pieces)
{
    return (pieces / PerColumn + 2) * Pitch;
}

QString design(int pieces)
{
    QString text = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                  "height=\"%2\" viewBox=\"0 0 %1 %2\">\n")
                       .arg(canvasLength(pieces))
                       .arg(FilmWidth + Pitch);
    for (int i = 0; i < pieces; ++i) {
        const double cx = Pitch * (i / PerColumn) + Pitch;
        const double cy = Pitch * (i % PerColumn) + Pitch;
        if (i % 8 == 7) {
            text += QStringLiteral("<g>") + pathElement(blob(cx, cy, 10.0, i))
                + pathElement(blob(cx, cy, 4.0, i + 1)) + QStringLiteral("</g>\n");
        } else {
            text += pathElement(blob(cx, cy, 10.0, i)) + QLatin1Char('\n');
        }
    }
    return text + QStringLiteral("</svg>\n");
}

// Resident and peak resident memory of the process in kB; writing 5 to
// clear_refs starts the peak again from the current size.
qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void selectAll(CSVGDocument &document)
{
    // As Ctrl+A selects: the pieces, never the definitions beside them.
    document.selectAll();
}

// CPU time of the calling thread, user and system (page faults included):
// what one core spends, however many other programs share the machine.
double threadCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double timed(const std::function<void()> &step)
{
    const double start = threadCpuMs();
    step();
    return threadCpuMs() - start;
}

// Whether the rows of this run are counted in instructions as well: under
// callgrind with --instr-atstart=no (bench/instructions.sh), each row's
// instructions are dumped under its name.
bool g_countInstructions = false;
// With --instructions=REGEX only the rows it matches are counted; the others
// run uninstrumented, which is several times faster under callgrind.
QRegularExpression g_countedRows(QStringLiteral("."));

// The step's own figure into the row (work it hands to another thread
// times itself there); counted in instructions when asked, on every thread.
// Instrumentation alone bounds the count: callgrind's collection switch
// belongs to the thread that flips it, and the step's work on other threads
// would go uncounted (the count then follows how the work fell to threads).
void measureFigure(GrowthTable &table, const QString &row, int pieces,
                   const std::function<double()> &step)
{
    const bool counted = g_countInstructions
        && g_countedRows.match(QString::number(pieces) + QLatin1Char(' ') + row).hasMatch();
#ifdef ZORBIX_BENCH_CALLGRIND
    if (counted) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
    }
#endif
    const double ms = step();
#ifdef ZORBIX_BENCH_CALLGRIND
    if (counted) {
        CALLGRIND_STOP_INSTRUMENTATION;
        const QByteArray name = (QString::number(pieces) + QLatin1Char(' ') + row).toUtf8();
        CALLGRIND_DUMP_STATS_AT(name.constData());
    }
#endif
    table.add(row, pieces, ms);
}

// Times the step into the row; counted in instructions when asked.
void measure(GrowthTable &table, const QString &row, int pieces, const std::function<void()> &step)
{
    measureFigure(table, row, pieces, [&] { return timed(step); });
}

const QString QtSvgLoad = QStringLiteral("QtSvg load, for scale");
const QString PlotStrips = QStringLiteral("plot text with strips");
// What the plot strips may take against QtSvg's load of the same design.
constexpr double PlotStripsPerQtSvgLoad = 3.0;

// The plain generated design, or the realistic one.
enum class Kind { Plain, Realistic };

QString designText(Kind kind, int pieces)
{
    return kind == Kind::Plain ? design(pieces)
                               : QString::fromUtf8(RealisticDesign::generateDrawn(pieces));
}

CSVGRect canvasOf(Kind kind, int pieces)
{
    return kind == Kind::Plain ? CSVGRect(0, 0, canvasLength(pieces), FilmWidth + Pitch)
                               : CSVGRect(0, 0, RealisticDesign::lengthFor(pieces),
                                          RealisticDesign::FilmWidth);
}

QString prefixOf(Kind kind)
{
    return kind == Kind::Plain ? QString() : QStringLiteral("realistic ");
}

// Peak memory needs a fresh process: a heap that held a larger design
// before would hide what a load takes. Every such process is started before
// this one builds any design: after a fork each page the parent then writes
// to once faults again (copy on write), which the commands' figures would
// count, the more the larger the heap the earlier sizes left.
QString loadMemoryInChild(Kind kind, int pieces)
{
    if (g_countInstructions)
        return QString();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--load-memory"), QString::number(pieces),
                  kind == Kind::Plain ? QStringLiteral("plain") : QStringLiteral("realistic") });
    child.waitForFinished(-1);
    return QString::fromUtf8(child.readAllStandardOutput());
}

void run(Kind kind, int pieces, const QString &loadMemoryLine, GrowthTable &table)
{
    const QString text = designText(kind, pieces);
    const CSVGRect canvas = canvasOf(kind, pieces);
    const QString prefix = prefixOf(kind);
    const auto row = [&](const char *name) { return prefix + QLatin1String(name); };
    const auto step = [&](const char *name, const std::function<void()> &work) {
        measure(table, row(name), pieces, work);
    };

#ifdef ZORBIX_BENCH_QTSVG
    {
        const QByteArray bytes = text.toUtf8();
        QSvgRenderer renderer;
        bool loaded = false;
        table.add(prefix + QtSvgLoad, pieces, timed([&] { loaded = renderer.load(bytes); }));
        if (!loaded)
            QTextStream(stdout) << "QtSvg did not load the design\n";
    }
#endif

    QTextStream(stdout) << loadMemoryLine;

    CSVGDocument document;
    step("load", [&] { document.loadFromText(text, false, false); });
    // The canvas's first picture numbers the loaded elements before any
    // command (prepareForPainting): the commands find the numbering made.
    document.numberAll();

    step("select all", [&] { selectAll(document); });
    step("move", [&] { FlipNudge::moveSelection(document, 3, 2); });
    step("move undo", [&] { UndoEntry::undo(document); });
    step("move redo", [&] { RedoAndRepair::redo(document); });

    selectAll(document);
    step("delete all", [&] { SelectionCommands::deleteSelection(document); });
    step("delete undo", [&] { UndoEntry::undo(document); });

    selectAll(document);
    step("group all", [&] { Grouping::groupSelection(document); });
    document.clearSelection();
    document.selectElement(document.getRootElement()->childElements().constLast(), Qt::green);
    step("ungroup", [&] { document.ungroupSelection(); });
    step("ungroup undo", [&] { UndoEntry::undo(document); });
    step("group undo", [&] { UndoEntry::undo(document); });

    if (kind == Kind::Realistic) {
        // The layer group the drawing program left, dissolved and back.
        document.clearSelection();
        document.selectElement(document.getElementById(QStringLiteral("layer1")), Qt::green);
        step("ungroup of the layer", [&] { document.ungroupSelection(); });
        step("ungroup of the layer undo", [&] { UndoEntry::undo(document); });
    }

    // As the canvas copies and pastes: the copy keeps the pieces, and the
    // text only when they do not read back as they stand.
    selectAll(document);
    CSVGCopy copied;
    step("copy", [&] {
        copied = document.copyPaste().selectionCopy(CSVGCopyPaste::CopyText::WhenNeeded);
    });
    // As the canvas pastes a large copy: read and built on a thread of the
    // pool (its own row), then moved in on the window's thread.
    const auto readApart = [&](const char *name, const std::function<CSVGDocument *()> &read) {
        std::unique_ptr<CSVGDocument> incoming;
        measureFigure(table, row(name), pieces, [&] {
            const auto made = QtConcurrent::run([&] {
                                  const double start = threadCpuMs();
                                  CSVGDocument *const built = read();
                                  return std::make_pair(built, threadCpuMs() - start);
                              }).result();
            incoming.reset(made.first);
            // This thread only waited: the row is the pool thread's time.
            return made.second;
        });
        return incoming;
    };
    QThread *const window = QThread::currentThread();
    const auto readCopy = [&] {
        return CSVGCopyPaste::readApart(copied, window).release();
    };
    std::unique_ptr<CSVGDocument> incoming = readApart("paste, read apart", readCopy);
    step("paste", [&] { document.copyPaste().pasteRead(*incoming); });
    step("paste undo", [&] { UndoEntry::undo(document); });
    selectAll(document);
    incoming = readApart("paste at a point, read apart", readCopy);
    step("paste at a point", [&] { document.copyPaste().pasteReadAt(*incoming, QPointF(50, 50)); });
    step("paste at a point undo", [&] { UndoEntry::undo(document); });
    // The copy as text, as a drop or another program hands it over.
    selectAll(document);
    QString copiedText;
    step("copy text", [&] { copiedText = document.copyPaste().selectionToSvgText(); });
    incoming = readApart("paste of the text, read apart", [&] {
        return CSVGCopyPaste::readTextApart(copiedText, window).release();
    });
    step("paste of the text", [&] { document.copyPaste().pasteRead(*incoming); });
    step("paste of the text undo", [&] { UndoEntry::undo(document); });

    selectAll(document);
    step("mirror copy", [&] { CurveTools::mirrorCopy(document, QLineF(0, 0, 0, 100)); });
    UndoEntry::undo(document);
    document.clearSelection();

    // What the cut command does before the dialog opens: count the pieces.
    step("cut count", [&] { PlotCut::countPieces(document, canvas.toQRectF()); });
    measure(table, prefix + PlotStrips, pieces, [&] {
        QString plot;
        SvgWriter::exportSvg(document, plot, canvas, 1000, 5, 0, 99, true);
        ZorbixTest::plotStripsOfCopy(document, 1000, true);
    });
    step("repair", [&] { RedoAndRepair::repairData(document, 1); });
}

// Loads one design in this fresh process and prints the memory the load
// added at its peak next to the size of the text.
int loadMemory(int pieces, Kind kind)
{
    const QString text = designText(kind, pieces);
    const double textMb = text.toUtf8().size() / 1e6;
    CSVGDocument document;
    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    document.loadFromText(text, false, false);
    const qint64 peak = statusKb("VmHWM:");
    const qint64 after = statusKb("VmRSS:");
    QTextStream(stdout) << QStringLiteral("%1 %2load memory: text %3 MB (UTF-8), peak added %4 MB, "
                                          "kept %5 MB\n")
                               .arg(pieces, 6)
                               .arg(prefixOf(kind))
                               .arg(number(textMb))
                               .arg(number((peak - before) / 1024.0))
                               .arg(number((after - before) / 1024.0));
    return 0;
}

// Every command of either design below 1 s at the largest size, growing at
// most 5 times per 4 times the pieces.
void setTargets(GrowthTable &table, const QList<Kind> &kinds)
{
    static const char *const commands[]
        = { "load", "select all", "move", "move undo", "move redo", "delete all", "delete undo",
            "group all", "ungroup", "ungroup undo", "group undo", "ungroup of the layer",
            "ungroup of the layer undo", "copy", "paste", "paste undo", "paste at a point",
            "paste at a point undo", "copy text", "paste of the text", "paste of the text undo",
            "mirror copy", "cut count", "repair" };
    for (Kind kind : kinds) {
        for (const char *command : commands)
            table.setTarget(prefixOf(kind) + QLatin1String(command), 1000.0, 5.0);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of a user of this machine stay out of the figures.
    const RunFolder home;
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_editscale"));

    QList<int> sizes;
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--load-memory"))
        return loadMemory(args.at(2).toInt(),
                          args.at(3) == QLatin1String("plain") ? Kind::Plain : Kind::Realistic);
    int runs = 1;
    QList<Kind> kinds { Kind::Plain, Kind::Realistic };
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-r") && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
            continue;
        }
        if (args.at(i) == QLatin1String("--realistic")) {
            kinds = { Kind::Realistic };
            continue;
        }
        if (args.at(i) == QLatin1String("--plain")) {
            kinds = { Kind::Plain };
            continue;
        }
        if (args.at(i) == QLatin1String("--instructions")) {
            g_countInstructions = true;
            continue;
        }
        if (args.at(i).startsWith(QLatin1String("--instructions="))) {
            g_countInstructions = true;
            g_countedRows.setPattern(args.at(i).mid(int(qstrlen("--instructions="))));
            continue;
        }
        const int size = args.at(i).toInt();
        if (size > 0)
            sizes.append(size);
    }
    if (sizes.isEmpty())
        sizes = { 1000, 4000, 16000 };

    GrowthTable table(QStringLiteral("command"), 38);
    QMap<QPair<int, int>, QString> loadMemoryLines;
    for (Kind kind : qAsConst(kinds)) {
        for (int size : qAsConst(sizes))
            loadMemoryLines.insert({ int(kind), size }, loadMemoryInChild(kind, size));
    }
    for (Kind kind : qAsConst(kinds)) {
        for (int size : qAsConst(sizes)) {
            for (int i = 0; i < runs; ++i)
                run(kind, size, i == 0 ? loadMemoryLines.value({ int(kind), size }) : QString(),
                    table);
        }
    }
    setTargets(table, kinds);
    table.print(sizes);

    QTextStream out(stdout);
    for (int size : qAsConst(sizes)) {
        const double qtSvg = table.best(QtSvgLoad, size);
        if (qtSvg <= 0.0 || !kinds.contains(Kind::Plain))
            continue;
        const double ratio = table.best(PlotStrips, size) / qtSvg;
        out << QStringLiteral("%1 %2 / QtSvg load: %3x (target <= %4x) %5\n")
                   .arg(size, 6)
                   .arg(PlotStrips)
                   .arg(QString::number(ratio, 'f', 2))
                   .arg(PlotStripsPerQtSvgLoad)
                   .arg(ratio <= PlotStripsPerQtSvgLoad ? "met" : "MISSED");
    }
    return 0;
}
