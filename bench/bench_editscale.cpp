// How ordinary commands scale with the size of a design: generated designs of
// curved pieces (every eighth a group of an outline and a hole in it), and for
// each size the time of the commands the canvas runs on every gesture.
//
//   bench_editscale [-r RUNS] [PIECES ...]   default: 1 run of 1000 4000 16000
//
// Prints one line per command and size in milliseconds of the thread's CPU
// time, then (the best of the runs for each) the ratio of
// each size's figure to the previous size's. A linear command doubles its
// time when the design doubles; a ratio near the square of the size step
// shows whole-document work per element. Each size also reports the peak
// memory of its load, measured in a fresh process, next to the text's size,
// and, when the build has QtSvg (the program never links it), QtSvg's load of
// the same text for scale, with the plot strips' time against it.

#include "closedcurve.h"
#include "document/svgaction.h"
#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "document/svgrendering.h"
#include "editing/curvetools.h"
#include "editing/flipnudge.h"
#include "editing/grouping.h"
#include "editing/redoandrepair.h"
#include "editing/selectioncommands.h"
#include "editing/svgwriter.h"
#include "editing/undoentry.h"
#include "growthtable.h"
#include "model/svgelement.h"
#include "model/svgrect.h"
#include "support/plotstrips.h"

#include <QFile>
#include <QGuiApplication>
#include <QLineF>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#ifdef ZORBIX_BENCH_QTSVG
#include <QSvgRenderer>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <time.h>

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
    document.clearSelection();
    for (CSVGElement *child : document.getRootElement()->childElements())
        document.selectElement(child, Qt::green);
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

const QString QtSvgLoad = QStringLiteral("QtSvg load, for scale");
const QString PlotStrips = QStringLiteral("plot text with strips");
// What the plot strips may take against QtSvg's load of the same design.
constexpr double PlotStripsPerQtSvgLoad = 3.0;

void run(int pieces, GrowthTable &table)
{
    const QString text = design(pieces);
    const CSVGRect canvas(0, 0, canvasLength(pieces), FilmWidth + Pitch);

#ifdef ZORBIX_BENCH_QTSVG
    {
        const QByteArray bytes = text.toUtf8();
        QSvgRenderer renderer;
        bool loaded = false;
        table.add(QtSvgLoad, pieces, timed([&] { loaded = renderer.load(bytes); }));
        if (!loaded)
            QTextStream(stdout) << "QtSvg did not load the design\n";
    }
#endif

    CSVGDocument document;
    table.add(QStringLiteral("load"), pieces,
              timed([&] { document.loadFromText(text, false, false); }));
    // Peak memory needs a fresh process: a heap that held a larger design
    // before would hide what this load takes.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--load-memory"), QString::number(pieces) });
    child.waitForFinished(-1);
    QTextStream(stdout) << QString::fromUtf8(child.readAllStandardOutput());

    table.add(QStringLiteral("select all"), pieces, timed([&] { selectAll(document); }));
    table.add(QStringLiteral("move"), pieces,
              timed([&] { FlipNudge::moveSelection(document, 3, 2); }));
    table.add(QStringLiteral("move undo"), pieces, timed([&] { UndoEntry::undo(document); }));
    table.add(QStringLiteral("move redo"), pieces, timed([&] { RedoAndRepair::redo(document); }));

    selectAll(document);
    table.add(QStringLiteral("delete all"), pieces,
              timed([&] { SelectionCommands::deleteSelection(document); }));
    table.add(QStringLiteral("delete undo"), pieces, timed([&] { UndoEntry::undo(document); }));

    selectAll(document);
    table.add(QStringLiteral("group all"), pieces,
              timed([&] { Grouping::groupSelection(document); }));
    document.clearSelection();
    document.selectElement(document.getRootElement()->childElements().constLast(), Qt::green);
    table.add(QStringLiteral("ungroup"), pieces, timed([&] { document.ungroupSelection(); }));
    table.add(QStringLiteral("ungroup undo"), pieces, timed([&] { UndoEntry::undo(document); }));
    table.add(QStringLiteral("group undo"), pieces, timed([&] { UndoEntry::undo(document); }));

    selectAll(document);
    QString copied;
    table.add(QStringLiteral("copy"), pieces,
              timed([&] { copied = document.copyPaste().selectionToSvgText(); }));
    table.add(QStringLiteral("paste"), pieces,
              timed([&] { document.copyPaste().pasteSvgText(copied); }));
    table.add(QStringLiteral("paste undo"), pieces, timed([&] { UndoEntry::undo(document); }));

    selectAll(document);
    table.add(QStringLiteral("mirror copy"), pieces,
              timed([&] { CurveTools::mirrorCopy(document, QLineF(0, 0, 0, 100)); }));
    UndoEntry::undo(document);
    document.clearSelection();

    table.add(QStringLiteral("cut preview"), pieces, timed([&] {
                  QString plot;
                  SvgWriter::exportSvg(document, plot, canvas, 0, 0, 0, 0, true);
                  int count = 0;
                  renderSvgPreview(count, plot, 800, 400, QRectF(), 0, 0, 0, QRectF());
              }));
    table.add(PlotStrips, pieces, timed([&] {
                  QString plot;
                  SvgWriter::exportSvg(document, plot, canvas, 1000, 5, 0, 99, true);
                  ZorbixTest::plotStripsOfCopy(document, 1000, true);
              }));
    table.add(QStringLiteral("repair"), pieces,
              timed([&] { RedoAndRepair::repairData(document, 1); }));
}

// Loads one design in this fresh process and prints the memory the load
// added at its peak next to the size of the text.
int loadMemory(int pieces)
{
    const QString text = design(pieces);
    const double textMb = text.toUtf8().size() / 1e6;
    CSVGDocument document;
    const qint64 before = statusKb("VmRSS:");
    resetPeak();
    document.loadFromText(text, false, false);
    const qint64 peak = statusKb("VmHWM:");
    const qint64 after = statusKb("VmRSS:");
    QTextStream(stdout) << QStringLiteral("%1 load memory: text %2 MB (UTF-8), peak added %3 MB, "
                                          "kept %4 MB\n")
                               .arg(pieces, 6)
                               .arg(number(textMb))
                               .arg(number((peak - before) / 1024.0))
                               .arg(number((after - before) / 1024.0));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings of a user of this machine stay out of the figures.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("ZORBIX-bench"));
    QCoreApplication::setApplicationName(QStringLiteral("bench_editscale"));

    QList<int> sizes;
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--load-memory"))
        return loadMemory(args.at(2).toInt());
    int runs = 1;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-r") && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
            continue;
        }
        const int size = args.at(i).toInt();
        if (size > 0)
            sizes.append(size);
    }
    if (sizes.isEmpty())
        sizes = { 1000, 4000, 16000 };

    GrowthTable table(QStringLiteral("command"), 22);
    for (int size : qAsConst(sizes)) {
        for (int i = 0; i < runs; ++i)
            run(size, table);
    }
    table.print(sizes);

    QTextStream out(stdout);
    for (int size : qAsConst(sizes)) {
        const double qtSvg = table.best(QtSvgLoad, size);
        if (qtSvg <= 0.0)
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
