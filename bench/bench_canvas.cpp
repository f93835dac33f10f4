// Speed of the editor with a canvas attached, in a 1920 x 1080 view on the
// offscreen platform. Figures are CPU milliseconds of the GUI thread: each
// step is the command as the canvas runs it, the event-loop turn that
// follows (queued checks, deferred refreshes) and the repaint of the view.
//
//   bench_canvas [-r RUNS] [PIECES ...]   generated designs, default 1000 4000 16000
//   bench_canvas --file FILE [-r RUNS]    a design file, as it is and in one layer group
//
// The generated designs hold wavy pieces of cubic curves, every eighth a
// group of an outline and its hole, every eighth another a compound path
// with a hole, some of them moved by a transform; each size is timed with
// the pieces loose on the sheet and with all of them in one layer group, as
// files from other programs have them. Each size also times the autosave
// (the window's part, the whole write, and a drag release that meets one),
// also with a 12000 x 12000 picture in the design.
//
// Per size the table prints the ratio of each figure to the previous size's:
// a step that does work per piece for every piece shows a ratio near the
// square of the size step.
//
// bench/canvas.sh generates the 20 MB design and runs both modes.

#include "canvas/canvashost.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"
#include "closedcurve.h"
#include "growthtable.h"
#include "model/svgrect.h"
#include "services/svgapplication.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMap>
#include <QMouseEvent>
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

// CPU time of the calling thread: offscreen painting runs on it alone, and
// the figure does not depend on what else the machine is doing.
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

// Everything the event loop has queued, then the repaint the user waits for.
void settle(CSVGView &view)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    view.viewport()->repaint();
}

// The progressive drawing has finished when a turn of the event loop leaves
// nothing to draw.
void finishDrawing(CSVGView &view)
{
    QElapsedTimer timer;
    timer.start();
    while (view.isDrawingPending() && timer.elapsed() < 120000) {
        QCoreApplication::processEvents();
        view.viewport()->repaint();
    }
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

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// First paint at fit, a wheel zoom step and a pan step at 4 x fit, each with
// the drawing the view completes without input.
void timePainting(CSVGView &view, const QString &kind, int pieces, int runs, GrowthTable &table)
{
    table.add(kind + QStringLiteral(" first paint"), pieces,
              timed([&] { view.viewport()->repaint(); }));
    table.add(kind + QStringLiteral(" first paint complete"), pieces,
              timed([&] { finishDrawing(view); }));
    const QPoint centre = view.viewport()->rect().center();
    std::vector<double> zoom, zoomComplete, pan, panComplete;
    for (int i = 0; i < runs * 2; ++i) {
        const double f = (i % 2) ? 0.8911 : 1.122208506340478;
        zoom.push_back(timed([&] {
            view.zoomBy(f, f, centre);
            view.viewport()->repaint();
        }));
        zoomComplete.push_back(zoom.back() + timed([&] { finishDrawing(view); }));
    }
    table.add(kind + QStringLiteral(" zoom step"), pieces, median(zoom));
    table.add(kind + QStringLiteral(" zoom step complete"), pieces, median(zoomComplete));
    view.zoomToFit();
    view.zoomBy(4.0, 4.0, centre);
    view.viewport()->repaint();
    finishDrawing(view);
    for (int i = 0; i < runs * 2; ++i) {
        pan.push_back(timed([&] {
            QScrollBar *bar = view.horizontalScrollBar();
            bar->setValue(bar->value() + ((i % 2) ? -100 : 100));
            view.viewport()->repaint();
        }));
        panComplete.push_back(pan.back() + timed([&] { finishDrawing(view); }));
    }
    table.add(kind + QStringLiteral(" pan step at 4x"), pieces, median(pan));
    table.add(kind + QStringLiteral(" pan step at 4x complete"), pieces, median(panComplete));
    view.zoomToFit();
    view.viewport()->repaint();
    finishDrawing(view);
}

double wallMs(const std::function<void()> &step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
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

// The autosave of the design as it is: the window's part (thread CPU), the
// file written (wall clock), and a drag release of every piece right after
// an autosave started against one without it (wall clock: the write runs on
// another thread and competes for the processor, one core under taskset).
void timeAutosave(CSVGView &view, const QString &what, int pieces, int runs, GrowthTable &table)
{
    const QString name = QStringLiteral("autosave") + what;
    // One the timer started meanwhile would make the first timed one return at once.
    waitForAutosave(view);
    std::vector<double> window, written;
    for (int i = 0; i < runs; ++i) {
        view.document().setModified(true);
        written.push_back(wallMs([&] {
            window.push_back(timed([&] { view.autoSave(); }));
            waitForAutosave(view);
        }));
    }
    table.add(name + QStringLiteral(" (window)"), pieces, median(window));
    table.add(name + QStringLiteral(" written (wall)"), pieces, median(written));
    // What the window spent when it made the text itself, for comparison.
    std::vector<double> exported;
    for (int i = 0; i < runs; ++i) {
        QString text;
        exported.push_back(timed([&] {
            view.document().exportSvgDocument(text, CSVGRect(), -1, 0.0, -1, -1, false);
        }));
    }
    table.add(QStringLiteral("export on the window") + what, pieces, median(exported));

    sendKey(view, Qt::Key_A, Qt::ControlModifier);
    settle(view);
    finishDrawing(view);
    const QPoint grab = view.mapFromScene(QPointF(Pitch, Pitch));
    std::vector<double> alone, meeting;
    for (int i = 0; i < runs * 2; ++i) {
        const bool withAutosave = i % 2 == 1;
        sendMouse(view, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
        sendMouse(view, QEvent::MouseMove, grab + QPoint(8, 4), Qt::NoButton, Qt::LeftButton);
        settle(view);
        if (withAutosave) {
            view.document().setModified(true);
            view.autoSave();
        }
        const double ms = wallMs([&] {
            sendMouse(view, QEvent::MouseButtonRelease, grab + QPoint(8, 4), Qt::LeftButton,
                      Qt::NoButton);
            settle(view);
        });
        (withAutosave ? meeting : alone).push_back(ms);
        waitForAutosave(view);
        view.OnUndo();
        settle(view);
        finishDrawing(view);
    }
    if (what.isEmpty()) {
        table.add(QStringLiteral("drag release of all (wall)"), pieces, median(alone));
        table.add(QStringLiteral("drag release meeting an autosave"), pieces, median(meeting));
    }
    view.discardAutosave();
}

// The centre of the first piece on the sheet, in viewport coordinates.
QPoint firstPieceAt(CSVGView &view)
{
    return view.mapFromScene(QPointF(Pitch, Pitch));
}

void runDesign(int pieces, bool layered, int runs, GrowthTable &table)
{
    const QString kind = layered ? QStringLiteral("layer") : QStringLiteral("loose");
    const QByteArray text = design(pieces, layered).toUtf8();
    BenchHost host;
    CSVGView view(&host);
    view.resize(1920, 1080);
    view.show();
    waitForExposure(view);

    table.add(kind + QStringLiteral(" load"), pieces, timed([&] {
                  view.loadData(text);
                  QCoreApplication::processEvents();
              }));
    timePainting(view, kind, pieces, runs, table);

    // A command as the canvas runs it, with the turn and the paint that
    // follow; "complete" adds the drawing that completes the picture after.
    const auto command = [&](const QString &name, const std::function<void()> &step) {
        const double first = timed([&] {
            step();
            settle(view);
        });
        table.add(kind + QLatin1Char(' ') + name, pieces, first);
        table.add(kind + QLatin1Char(' ') + name + QStringLiteral(" complete"), pieces,
                  first + timed([&] { finishDrawing(view); }));
    };
    const auto selectAll = [&] { sendKey(view, Qt::Key_A, Qt::ControlModifier); };

    command(QStringLiteral("select all"), selectAll);

    // One drag step of everything: press on a selected piece, then each move
    // of the held button moves the selection.
    const QPoint grab = firstPieceAt(view);
    sendMouse(view, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    std::vector<double> drag;
    for (int i = 1; i <= runs * 2 + 1; ++i) {
        drag.push_back(timed([&] {
            sendMouse(view, QEvent::MouseMove, grab + QPoint(2 * i, i), Qt::NoButton,
                      Qt::LeftButton);
            settle(view);
        }));
    }
    table.add(kind + QStringLiteral(" drag step of all"), pieces, median(drag));
    command(QStringLiteral("drag release"), [&] {
        sendMouse(view, QEvent::MouseButtonRelease, grab + QPoint(2 * runs * 2 + 2, 0),
                  Qt::LeftButton, Qt::NoButton);
    });
    command(QStringLiteral("drag undo"), [&] { view.OnUndo(); });

    selectAll();
    settle(view);
    finishDrawing(view);
    command(QStringLiteral("delete all"), [&] { view.OnDel(); });
    command(QStringLiteral("undo of delete all"), [&] { view.OnUndo(); });

    selectAll();
    settle(view);
    finishDrawing(view);
    command(QStringLiteral("copy all"), [&] { view.OnCopy(); });
    command(QStringLiteral("paste of all"), [&] { view.OnPaste(); });
    command(QStringLiteral("paste undo"), [&] { view.OnUndo(); });

    if (layered)
        return;
    timeAutosave(view, QString(), pieces, runs, table);
    // The picture arrives like any pasted design; every autosave afterwards
    // writes the whole design with it.
    static const QString picture = bigPictureElement();
    view.document().pasteSvgText(svgOpen(100, 100) + picture + QStringLiteral("</svg>"));
    settle(view);
    finishDrawing(view);
    timeAutosave(view, QStringLiteral(" with a 12000 x 12000 picture"), pieces, runs, table);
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

    GrowthTable table(QStringLiteral("step"), 34);
    const int size = int(text.size() / 1000000);
    for (const bool inLayer : { false, true }) {
        const QString kind = inLayer ? QStringLiteral("file in layer") : QStringLiteral("file");
        BenchHost host;
        CSVGView view(&host);
        view.resize(1920, 1080);
        view.show();
        waitForExposure(view);
        table.add(kind + QStringLiteral(" load"), size, timed([&] {
                      view.loadData(inLayer ? layered : text);
                      QCoreApplication::processEvents();
                  }));
        timePainting(view, kind, size, runs, table);
        if (!inLayer)
            timeAutosave(view, QStringLiteral(" of the file"), size, runs, table);
        view.discardAutosave();
    }
    QTextStream(stdout) << "\n(the size column is the file's size in MB)";
    table.print({ size });
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, autosave files and services of a user of this machine stay
    // out of the figures.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("ZORBIX_SERVICE_CONFIG", (home.path() + QStringLiteral("/no-services.ini")).toUtf8());
    SVGApplication app(argc, argv);
    // The autosave is timed on its own; its timer must not fire inside the
    // other steps.
    QSettings().setValue(QStringLiteral("hpgl/AutoSaveInterval"), 24 * 3600);

    const QStringList args = QCoreApplication::arguments();
    int runs = 5;
    QString file;
    QList<int> sizes;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("-r") && i + 1 < args.size()) {
            runs = std::max(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--file") && i + 1 < args.size()) {
            file = args.at(++i);
        } else if (args.at(i).toInt() > 0) {
            sizes.append(args.at(i).toInt());
        } else {
            QTextStream(stderr) << "usage: bench_canvas [-r RUNS] [PIECES ...]\n"
                                   "       bench_canvas --file FILE [-r RUNS]\n";
            return 2;
        }
    }
    if (!file.isEmpty())
        return runFile(file, runs);
    if (sizes.isEmpty())
        sizes = { 1000, 4000, 16000 };
    GrowthTable table(QStringLiteral("step"), 34);
    for (const bool layered : { false, true }) {
        for (int size : qAsConst(sizes))
            runDesign(size, layered, runs, table);
    }
    table.print(sizes);
    return 0;
}
