// Speed of the editor with a canvas attached, in a 1920 x 1080 view on the
// offscreen platform, as the operator waits for it: each figure is the wall
// time of a whole command as the canvas runs it, the event-loop turns that
// follow (queued checks, deferred refreshes) and the drawing until the
// picture is complete, the best of the runs. A second table gives the CPU
// time of the process for the same steps, which a loaded machine inflates
// less, and a third the CPU time of the window's thread alone, which every
// command must keep below 1 s. Under callgrind (bench/instructions.sh canvas) the
// instructions of each step are counted as well.
//
//   bench_canvas [-r RUNS] [--realistic] [--instructions[=REGEX]] [PIECES ...]
//                                         generated designs, default 4000 16000
//                                         (--realistic: the realistic one alone)
//   bench_canvas --file FILE [-r RUNS]    a design file, as it is and in one layer group
//   bench_canvas --generate FILE [MB]     writes a realistic design of about MB
//                                         megabytes (default 20) for --file
//
// The generated designs hold wavy pieces of cubic curves, every eighth a
// group of an outline and its hole, every eighth another a compound path
// with a hole, some of them moved by a transform; each size is timed with
// the pieces loose on the sheet and with all of them in one layer group, as
// files from other programs have them, and then with the realistic design of
// the same size (bench/realisticdesign.h: classes, gradients, clip paths,
// half the pieces in a layer group and half loose). Each loose size also times the
// autosave (the GUI thread's part, the whole write, and a drag release that
// meets one), also with a 12000 x 12000 picture in the design.
//
// Per size the table prints the ratio of each figure to the previous size's
// and, where the step has one, its target: a step that does work per piece
// for every piece shows a ratio near the square of the size step.
//
// bench/canvas.sh generates the 20 MB design and runs both modes.

#include "canvas/canvashost.h"
#include "canvas/piecelayer.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "closedcurve.h"
#include "document/svgcopypaste.h"
#include "editing/svgwriter.h"
#include "growthtable.h"
#include "realisticdesign.h"
#include "model/svgrect.h"
#include "services/pastebuffer.h"
#include "services/svgapplication.h"
#include "runfolder.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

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

class BenchHost : public CanvasHost
{
public:
    QRectF pageRect() const override { return QRectF(0, 0, 3200, 1700); }
    void updateActions() override { }
    void updateSizeFields(double, double) override { }
    void showPosition(const QPointF &) override { }
    void updateTabTitle(CSVGView *) override { }
    bool confirmCloseView(CSVGView *) override { return true; }
    void openSvgFile(const QString &) override { }
    QWidget *dialogParent() const override { return nullptr; }
};

double cpuMs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// CPU time of the calling thread alone.
double threadTimed(const std::function<void()> &step)
{
    const double start = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    step();
    return cpuMs(CLOCK_THREAD_CPUTIME_ID) - start;
}

struct Timing
{
    double wall = 0.0;
    double cpu = 0.0;
    // The window's (this) thread alone.
    double window = 0.0;
};

// Whether the figures are counted in instructions as well: under callgrind
// with --instr-atstart=no (bench/instructions.sh canvas) each timed step's
// instructions, of every thread, are dumped under the size and the row's
// name when the row matches this expression.
bool g_countInstructions = false;
QRegularExpression g_countedRows(QStringLiteral("."));

// Wall time, the CPU time of every thread of the process and of this one.
Timing timed(const std::function<void()> &step)
{
#ifdef ZORBIX_BENCH_CALLGRIND
    // What an untimed step left is not counted with this one. Instrumentation
    // bounds the count, not collection, which callgrind switches per thread.
    if (g_countInstructions) {
        CALLGRIND_ZERO_STATS;
        CALLGRIND_START_INSTRUMENTATION;
    }
#endif
    QElapsedTimer wall;
    const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double window = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    wall.start();
    step();
    const Timing timing { double(wall.nsecsElapsed()) / 1e6,
                          cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpu,
                          cpuMs(CLOCK_THREAD_CPUTIME_ID) - window };
#ifdef ZORBIX_BENCH_CALLGRIND
    if (g_countInstructions)
        CALLGRIND_STOP_INSTRUMENTATION;
#endif
    return timing;
}

// The wall figures, the CPU figures beside them, and the window's share.
struct Tables
{
    GrowthTable wall { QStringLiteral("wall time, until drawn"), 38 };
    GrowthTable cpu { QStringLiteral("CPU time of the process"), 38 };
    GrowthTable window { QStringLiteral("CPU time of the window's thread"), 38 };

    void add(const QString &row, int size, const Timing &timing)
    {
#ifdef ZORBIX_BENCH_CALLGRIND
        if (g_countInstructions) {
            const QString name = QString::number(size) + QLatin1Char(' ') + row;
            if (g_countedRows.match(name).hasMatch())
                CALLGRIND_DUMP_STATS_AT(name.toUtf8().constData());
        }
#endif
        wall.add(row, size, timing.wall);
        cpu.add(row, size, timing.cpu);
        window.add(row, size, timing.window);
    }
    bool print(const QList<int> &sizes) const
    {
        const bool met = wall.print(sizes);
        cpu.print(sizes);
        return window.print(sizes) && met;
    }
};

// --- Generated designs -----------------------------------------------------------

constexpr double Pitch = 25.0;
constexpr double FilmWidth = 1500.0;
constexpr int PerColumn = static_cast<int>(FilmWidth / Pitch);

// A closed wavy outline of cubic curves about (cx, cy).
QString blob(double cx, double cy, double radius, int seed)
{
    constexpr int Nodes = 12;
    const double twoPi = 6.283185307179586;
    std::vector<QPointF> points;
    for (int i = 0; i < Nodes; ++i) {
        const double t = twoPi * i / Nodes;
        const double r = radius * (0.9 + 0.1 * std::sin(3 * t + seed * 0.7));
        points.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return closedCurveThrough(points, 2);
}

QString pathElement(const QString &d, const QString &extra = QString())
{
    return QStringLiteral("<path fill=\"none\" stroke=\"#000000\" stroke-width=\"0.5\"") + extra
        + QStringLiteral(" d=\"") + d + QStringLiteral("\"/>");
}

QString svgOpen(double width, double height)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%1mm\" "
                          "height=\"%2mm\" viewBox=\"0 0 %1 %2\">\n")
        .arg(width)
        .arg(height);
}

QString design(int pieces, bool layered)
{
    const double length = (pieces / PerColumn + 2) * Pitch;
    QString text = svgOpen(length, FilmWidth + Pitch);
    if (layered)
        text += QStringLiteral("<g id=\"layer1\">\n");
    for (int i = 0; i < pieces; ++i) {
        const double cx = Pitch * (i / PerColumn) + Pitch;
        const double cy = Pitch * (i % PerColumn) + Pitch;
        if (i % 8 == 7) {
            text += QStringLiteral("<g>") + pathElement(blob(cx, cy, 10.0, i))
                + pathElement(blob(cx, cy, 4.0, i + 1)) + QStringLiteral("</g>\n");
        } else if (i % 8 == 3) {
            text += pathElement(blob(cx, cy, 10.0, i) + QLatin1Char(' ') + blob(cx, cy, 3.0, i))
                + QLatin1Char('\n');
        } else if (i % 8 == 5) {
            // Drawn at the origin and moved into place, as nesting leaves pieces.
            text += pathElement(
                        blob(0, 0, 10.0, i),
                        QStringLiteral(" transform=\"matrix(1,0,0,1,%1,%2)\"").arg(cx).arg(cy))
                + QLatin1Char('\n');
        } else {
            text += pathElement(blob(cx, cy, 10.0, i)) + QLatin1Char('\n');
        }
    }
    if (layered)
        text += QStringLiteral("</g>\n");
    return text + QStringLiteral("</svg>\n");
}

// An image element holding a 12000 x 12000 grey picture as PNG data, the
// size of a scanned template.
QString bigPictureElement()
{
    QImage picture(12000, 12000, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y) {
        uchar *line = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x)
            line[x] = uchar(((x / 300) + (y / 300)) % 2 ? 230 : 40);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QStringLiteral("<image x=\"0\" y=\"0\" width=\"1200\" height=\"1200\" "
                          "xlink:href=\"data:image/png;base64,")
        + QString::fromLatin1(png.toBase64()) + QStringLiteral("\"/>");
}

// --- Driving the canvas ---------------------------------------------------------

// Starts a design's reading off the window's thread and turns the event loop
// until it has landed; the longest the window did not answer meanwhile (a
// timer of its thread ticks every 10 ms: ticking oftener, it would add more
// than the landing to the window's time), in milliseconds.
double untilLoaded(CSVGView &view, const std::function<void()> &start)
{
    QEventLoop loop;
    const QMetaObject::Connection ended
        = QObject::connect(&view, &CSVGView::loadEnded, &loop, &QEventLoop::quit);
    QElapsedTimer gap;
    double longest = 0.0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed() / 1e6);
        gap.restart();
    });
    ticks.start(10);
    gap.start();
    start();
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    gap.restart();
    if (view.isLoading())
        loop.exec();
    longest = std::max(longest, gap.nsecsElapsed() / 1e6);
    QObject::disconnect(ended);
    return longest;
}

// The longest a picture may take to complete before the figure counts as
// "never": a step that never completes shows as this.
constexpr int kDrawingLimitMs = 60000;

// Everything the event loop has queued, then the repaint the user waits for.
void settle(CSVGView &view)
{
    // A large paste is read off the window's thread: its step ends once it
    // is in, the window's thread waiting in its event loop meanwhile.
    while (view.isBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    view.viewport()->repaint();
}

// The progressive drawing has finished when a turn of the event loop leaves
// nothing to draw; false when it had not within the limit. The canvas draws
// and shows the rest by itself, as it does for the operator; a repaint is
// forced only should it stand still.
bool finishDrawing(CSVGView &view)
{
    QElapsedTimer timer;
    timer.start();
    qint64 lastRepaint = 0;
    while (view.isDrawingPending()) {
        if (timer.elapsed() > kDrawingLimitMs)
            return false;
        QCoreApplication::processEvents();
        if (timer.elapsed() - lastRepaint > 500) {
            view.viewport()->repaint();
            lastRepaint = timer.elapsed();
        }
    }
    return true;
}

// The step, the turns that follow and the drawing until the picture is
// complete. incomplete (when given) is set when it did not complete.
Timing untilDrawn(CSVGView &view, const std::function<void()> &step, bool *incomplete = nullptr)
{
    bool complete = true;
    const Timing timing = timed([&] {
        step();
        settle(view);
        complete = finishDrawing(view);
    });
    if (incomplete)
        *incomplete = *incomplete || !complete;
    return timing;
}

void sendKey(CSVGView &view, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&view, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&view, &release);
}

void sendMouse(CSVGView &view, QEvent::Type type, const QPoint &at, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

void waitForExposure(QWidget &widget)
{
    QElapsedTimer timer;
    timer.start();
    while (!widget.isVisible() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The first picture at fit (drawn from nothing), wheel zoom steps and pan
// steps at 4 x fit, each until the picture is complete.
void timePainting(CSVGView &view, const QString &kind, int size, int runs, Tables &tables)
{
    for (int i = 0; i < runs; ++i) {
        view.pieceLayer().release();
        tables.add(kind + QStringLiteral(" first picture"), size, untilDrawn(view, [] {}));
    }
    // Wheel steps in, each to a zoom not drawn before, then back out through
    // the zooms whose pictures the canvas kept.
    const QPoint centre = view.viewport()->rect().center();
    for (int i = 0; i < runs; ++i) {
        tables.add(kind + QStringLiteral(" zoom step"), size, untilDrawn(view, [&] {
                       view.zoomBy(1.122208506340478, 1.122208506340478, centre);
                   }));
    }
    for (int i = 0; i < runs; ++i) {
        tables.add(kind + QStringLiteral(" zoom step back"), size,
                   untilDrawn(view, [&] { view.zoomBy(0.8911, 0.8911, centre); }));
    }
    view.zoomToFit();
    view.zoomBy(4.0, 4.0, centre);
    settle(view);
    finishDrawing(view);
    for (int i = 0; i < runs * 2; ++i) {
        tables.add(kind + QStringLiteral(" pan step at 4x"), size, untilDrawn(view, [&] {
                       QScrollBar *bar = view.horizontalScrollBar();
                       bar->setValue(bar->value() + ((i % 2) ? -100 : 100));
                   }));
    }
    view.zoomToFit();
    settle(view);
    finishDrawing(view);
}

// Untimed repeats of the editing steps before the timed ones: at 16,000
// loose pieces the repeats slow down over the first three or four and then
// hold.
constexpr int kSettlingRepeats = 3;

// The generated designs: loose pieces, pieces in one layer group, and the
// realistic design.
enum class Design { Loose, Layer, Realistic };

// A point on the first piece of the design (clear of its hole), in viewport
// coordinates.
QPoint firstPieceAt(CSVGView &view, Design design)
{
    if (design == Design::Realistic)
        return view.mapFromScene(QPointF(RealisticDesign::Pitch / 2 + 8, RealisticDesign::Pitch / 2));
    return view.mapFromScene(QPointF(Pitch, Pitch));
}

// Until the view's autosave has written its file and come back.
void waitForAutosave(CSVGView &view)
{
    QElapsedTimer timer;
    timer.start();
    // The window sleeps between events as it does when idle: a loop that
    // spun here would take the one core from the writer of low priority.
    while (view.isSaveRunning() && timer.elapsed() < 120000) {
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents();
}

// The autosave of the design as it is: the GUI thread's part, the file
// written, the export the GUI thread made itself before for comparison, and a
// drag release of every piece right after an autosave started against one
// without it (the write runs on another thread and competes for the
// processor, one core under taskset).
void timeAutosave(CSVGView &view, const QString &what, int pieces, int runs, Tables &tables)
{
    const QString name = QStringLiteral("autosave") + what;
    // One the timer started meanwhile would make the first timed one return at once.
    waitForAutosave(view);
    for (int i = 0; i < runs; ++i) {
        view.document().setModified(true);
        double gui = 0.0;
        tables.add(name + QStringLiteral(" written"), pieces, timed([&] {
                       gui = threadTimed([&] { view.autoSave(); });
                       waitForAutosave(view);
                   }));
        tables.wall.add(name + QStringLiteral(" (GUI thread)"), pieces, gui);
    }
    for (int i = 0; i < runs; ++i) {
        QString text;
        tables.wall.add(QStringLiteral("export on the GUI thread") + what, pieces, threadTimed([&] {
                            SvgWriter::exportSvgDocument(view.document(), text, CSVGRect(), -1, 0.0,
                                                         -1, -1, false);
                        }));
    }

    sendKey(view, Qt::Key_A, Qt::ControlModifier);
    settle(view);
    finishDrawing(view);
    const QPoint grab = view.mapFromScene(QPointF(Pitch, Pitch));
    for (int i = 0; i < runs * 2; ++i) {
        const bool withAutosave = i % 2 == 1;
        sendMouse(view, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseMove, grab + QPoint(8, 4), Qt::NoButton, Qt::LeftButton);
        settle(view);
        if (withAutosave) {
            view.document().setModified(true);
            view.autoSave();
        }
        tables.add(QStringLiteral("drag release of all") + what
                       + (withAutosave ? QStringLiteral(" meeting an autosave") : QString()),
                   pieces, untilDrawn(view, [&] {
                       sendMouse(view, QEvent::MouseButtonRelease, grab + QPoint(8, 4),
                                 Qt::LeftButton, Qt::NoButton);
                   }));
        waitForAutosave(view);
        view.OnUndo();
        settle(view);
        finishDrawing(view);
    }
}

// The loose design's autosave, then again with a 12000 x 12000 picture in it.
void timeAutosaves(CSVGView &view, int pieces, int runs, Tables &tables)
{
    timeAutosave(view, QString(), pieces, runs, tables);
    // The picture arrives like any pasted design; every autosave afterwards
    // writes the whole design with it.
    static const QString picture = bigPictureElement();
    view.document().copyPaste().pasteSvgText(svgOpen(100, 100) + picture
                                             + QStringLiteral("</svg>"));
    settle(view);
    finishDrawing(view);
    timeAutosave(view, QStringLiteral(" with a 12000 x 12000 picture"), pieces, runs, tables);
}

void runDesign(int pieces, Design which, int runs, Tables &tables)
{
    const QString kind = which == Design::Loose ? QStringLiteral("loose")
        : which == Design::Layer                ? QStringLiteral("layer")
                                                : QStringLiteral("realistic");
    const QByteArray text = which == Design::Realistic
        ? RealisticDesign::generateDrawn(pieces)
        : design(pieces, which == Design::Layer).toUtf8();
    BenchHost host;
    CSVGView view(&host);
    view.resize(1920, 1080);
    view.show();
    waitForExposure(view);

    // Read as a recovered design is, off the window's thread.
    double windowMs = 0.0;
    double pauseMs = 0.0;
    tables.add(kind + QStringLiteral(" load"), pieces, timed([&] {
                   windowMs = threadTimed(
                       [&] { pauseMs = untilLoaded(view, [&] { view.recoverData(text); }); });
                   QCoreApplication::processEvents();
               }));
    tables.wall.add(kind + QStringLiteral(" load (window's thread)"), pieces, windowMs);
    tables.wall.add(kind + QStringLiteral(" load, longest pause of the window"), pieces, pauseMs);
    timePainting(view, kind, pieces, runs, tables);

    const auto row
        = [&](const char *name) { return kind + QLatin1Char(' ') + QLatin1String(name); };
    const auto selectAll = [&] { sendKey(view, Qt::Key_A, Qt::ControlModifier); };
    const auto untimed = [&](const std::function<void()> &step) {
        step();
        settle(view);
        finishDrawing(view);
    };

    // One repeat of the editing steps; record takes each figure.
    const auto repeat = [&](const std::function<void(const QString &, const Timing &)> &record) {
        untimed([&] { view.document().clearSelection(); });
        record(row("select all"), untilDrawn(view, selectAll));

        // Dragging everything: press on a selected piece, then each move of
        // the held button moves the selection; a zoom while the button is
        // held completes the new picture without waiting for the release.
        const QPoint grab = firstPieceAt(view, which);
        sendMouse(view, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        QPoint at = grab;
        for (int i = 1; i <= 3; ++i) {
            at = grab + QPoint(2 * i, i);
            record(row("drag step of all"), timed([&] {
                       sendMouse(view, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
                       settle(view);
                   }));
        }
        bool neverDrawn = false;
        record(
            row("zoom while dragging"),
            untilDrawn(
                view, [&] { view.zoomBy(1.122208506340478, 1.122208506340478, at); }, &neverDrawn));
        if (neverDrawn)
            QTextStream(stdout) << "  the picture never completed while the button was held\n";
        record(row("drag release"), untilDrawn(view, [&] {
                   sendMouse(view, QEvent::MouseButtonRelease, at + QPoint(4, 0), Qt::LeftButton,
                             Qt::NoButton);
               }));
        record(row("drag undo"), untilDrawn(view, [&] { view.OnUndo(); }));
        untimed([&] { view.zoomToFit(); });

        untimed(selectAll);
        record(row("delete all"), untilDrawn(view, [&] { view.OnDel(); }));
        record(row("undo of delete all"), untilDrawn(view, [&] { view.OnUndo(); }));

        // Copy, the ghost following the pointer, the click that places the
        // copy, and the undo of both its steps.
        untimed(selectAll);
        record(row("copy all"), untilDrawn(view, [&] { view.OnCopy(); }));
        const QPoint place = view.viewport()->rect().center();
        for (int i = 0; i < 5; ++i) {
            record(row("pointer move with the copy"), timed([&] {
                       sendMouse(view, QEvent::MouseMove, place + QPoint(i * 7, i * 3),
                                 Qt::NoButton, Qt::NoButton);
                       view.viewport()->repaint();
                   }));
        }
        record(row("paste of all"), untilDrawn(view, [&] {
                   sendMouse(view, QEvent::MouseButtonPress, place, Qt::LeftButton, Qt::LeftButton);
                   sendMouse(view, QEvent::MouseButtonRelease, place, Qt::LeftButton, Qt::NoButton);
               }));
        // Placed at a point, a paste is one step.
        record(row("paste undo"), untilDrawn(view, [&] { view.OnUndo(); }));
        if (which == Design::Realistic) {
            // The layer group the drawing program left, dissolved and back.
            untimed([&] {
                view.document().clearSelection();
                view.document().selectElement(
                    view.document().getElementById(QStringLiteral("layer1")), Qt::green);
            });
            record(row("ungroup of the layer"), untilDrawn(view, [&] { view.ungroup(); }));
            record(row("ungroup of the layer undo"), untilDrawn(view, [&] { view.OnUndo(); }));
        }
    };
    // The drags, pastes and undos after the load build the pieces' geometry
    // anew in a heap the load had filled in order: the repeats timed straight
    // after the load ran faster than the later ones, which all do the same
    // work. Untimed repeats first, so that every timed one starts from the
    // same settled state.
    for (int run = 0; run < kSettlingRepeats; ++run)
        repeat([](const QString &, const Timing &) {});
    for (int run = 0; run < runs; ++run)
        repeat(
            [&](const QString &name, const Timing &timing) { tables.add(name, pieces, timing); });

    if (which == Design::Loose)
        timeAutosaves(view, pieces, runs, tables);
    view.discardAutosave();
}

void setTargets(GrowthTable &table)
{
    for (const char *kind : { "loose", "layer", "realistic" }) {
        for (const char *step : { "delete all", "undo of delete all", "copy all", "paste of all",
                                  "drag release", "drag undo" })
            table.setTarget(QLatin1String(kind) + QLatin1Char(' ') + QLatin1String(step), 1000.0,
                            5.0);
        table.setTarget(QLatin1String(kind) + QStringLiteral(" pointer move with the copy"), 16.0);
        // A step of the held button moves a picture: the pieces are written
        // at the release.
        table.setTarget(QLatin1String(kind) + QStringLiteral(" drag step of all"), 16.0, 5.0);
    }
    for (const char *kind : { "loose", "layer", "realistic" })
        table.setTarget(QLatin1String(kind) + QStringLiteral(" load (window's thread)"), 0.0, 5.0);
    for (const char *kind : { "file", "file in layer" }) {
        for (const char *step : { " open (window's thread)", " recovery (window's thread)" })
            table.setTarget(QLatin1String(kind) + QLatin1String(step), 1000.0);
    }
    table.setTarget(QStringLiteral("file first picture"), 2000.0);
    table.setTarget(QStringLiteral("file zoom step"), 1000.0);
    table.setTarget(QStringLiteral("autosave (GUI thread)"), 50.0);
    table.setTarget(QStringLiteral("autosave of the file (GUI thread)"), 50.0);
}

// Writes the realistic design with as many pieces as make about megabytes.
int generateRealistic(const QString &path, double megabytes)
{
    const double perPiece = RealisticDesign::generateDrawn(1000).size() / 1000.0;
    const QByteArray text = RealisticDesign::generateDrawn(int(megabytes * 1e6 / perPiece));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        return 1;
    }
    return 0;
}

// The design file as it is and with all its pieces in one layer group.
int runFile(const QString &path, int runs)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "cannot read " << path << '\n';
        return 1;
    }
    const QByteArray text = file.readAll();
    QByteArray layered = text;
    const int rootEnd = layered.indexOf('>', layered.indexOf("<svg")) + 1;
    layered.insert(rootEnd, "<g id=\"layer1\">");
    layered.insert(layered.lastIndexOf("</svg>"), "</g>");
    QTemporaryDir folder;
    const QString layeredPath = folder.filePath(QStringLiteral("layered.svg"));
    QFile layeredFile(layeredPath);
    if (!layeredFile.open(QIODevice::WriteOnly) || layeredFile.write(layered) != layered.size()) {
        QTextStream(stderr) << "cannot write " << layeredPath << '\n';
        return 1;
    }
    layeredFile.close();

    Tables tables;
    setTargets(tables.wall);
    setTargets(tables.window);
    const int size = int(text.size() / 1000000);
    for (const bool inLayer : { false, true }) {
        const QString kind = inLayer ? QStringLiteral("file in layer") : QStringLiteral("file");
        BenchHost host;
        CSVGView view(&host);
        view.resize(1920, 1080);
        view.show();
        waitForExposure(view);
        // Opened from its file as the operator opens it, then recovered as
        // the autosave's text is (the text put into an empty tab).
        const QString opened = inLayer ? layeredPath : path;
        // The window's thread time is all it spent from the click until the
        // design is there, its own event loop's turns included.
        double windowMs = 0.0;
        double pauseMs = 0.0;
        tables.add(kind + QStringLiteral(" open"), size, timed([&] {
                       windowMs = threadTimed([&] {
                           pauseMs = untilLoaded(view, [&] { view.openFile(opened); });
                       });
                       QCoreApplication::processEvents();
                   }));
        tables.wall.add(kind + QStringLiteral(" open (window's thread)"), size, windowMs);
        tables.wall.add(kind + QStringLiteral(" open, longest pause of the window"), size, pauseMs);
        BenchHost recoveredHost;
        CSVGView recovered(&recoveredHost);
        tables.add(kind + QStringLiteral(" recovery"), size, timed([&] {
                       windowMs = threadTimed([&] {
                           pauseMs = untilLoaded(recovered, [&] {
                               recovered.recoverData(inLayer ? layered : text);
                           });
                       });
                       QCoreApplication::processEvents();
                   }));
        tables.wall.add(kind + QStringLiteral(" recovery (window's thread)"), size, windowMs);
        tables.wall.add(kind + QStringLiteral(" recovery, longest pause of the window"), size,
                        pauseMs);
        recovered.discardAutosave();
        timePainting(view, kind, size, runs, tables);
        if (!inLayer)
            timeAutosave(view, QStringLiteral(" of the file"), size, runs, tables);
        view.discardAutosave();
    }
    QTextStream(stdout) << "\n(the size column is the file's size in MB)";
    tables.print({ size });
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, autosave files and services of a user of this machine stay
    // out of the figures.
    RunFolder home;
    home.withoutServices();
    SVGApplication app(argc, argv);
    // The autosave is timed on its own; its timer must not fire inside the
    // other steps.
    QSettings().setValue(QStringLiteral("hpgl/AutoSaveInterval"), 24 * 3600);

    const QStringList args = QCoreApplication::arguments();
    int runs = 3;
    QString file;
    QList<int> sizes;
    QList<Design> designs { Design::Loose, Design::Layer, Design::Realistic };
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-r") && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--realistic")) {
            designs = { Design::Realistic };
        } else if (args.at(i) == QLatin1String("--instructions")) {
            g_countInstructions = true;
        } else if (args.at(i).startsWith(QLatin1String("--instructions="))) {
            g_countInstructions = true;
            g_countedRows.setPattern(args.at(i).mid(int(qstrlen("--instructions="))));
        } else if (args.at(i) == QLatin1String("--file") && i + 1 < args.size()) {
            file = args.at(++i);
        } else if (args.at(i) == QLatin1String("--generate") && i + 1 < args.size()) {
            const QString path = args.at(++i);
            const double megabytes = i + 1 < args.size() ? args.at(++i).toDouble() : 20.0;
            return generateRealistic(path, megabytes > 0.0 ? megabytes : 20.0);
        } else if (args.at(i).toInt() > 0) {
            sizes.append(args.at(i).toInt());
        } else {
            QTextStream(stderr) << "usage: bench_canvas [-r RUNS] [--realistic] "
                                   "[--instructions[=REGEX]] [PIECES ...]\n"
                                   "       bench_canvas --file FILE [-r RUNS]\n"
                                   "       bench_canvas --generate FILE [MB]\n";
            return 2;
        }
    }
    if (!file.isEmpty())
        return runFile(file, runs);
    if (sizes.isEmpty())
        sizes = { 4000, 16000 };
    Tables tables;
    setTargets(tables.wall);
    setTargets(tables.window);
    for (const Design which : qAsConst(designs)) {
        for (int size : qAsConst(sizes))
            runDesign(size, which, runs, tables);
    }
    tables.print(sizes);
    return 0;
}
