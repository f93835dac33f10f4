// Speed of the canvas on a large design: item build, first paint, full-view
// repaints at fit, a wheel zoom step and a pan step, in a 1920 x 1080 view
// on the offscreen platform. Figures are CPU milliseconds of the GUI thread.
//
//   bench_canvas FILE [RUNS] [CACHE_MB]   FILE from "bench_svgload generate FILE 12000"
//
// CACHE_MB sets the pixmap cache that holds the items' device caches (Qt's
// default is 10 MB); it shows how far the per-item caches carry.
//
// bench/canvas.sh generates the design and runs this.

#include "canvas/canvashost.h"
#include "canvas/svgscene.h"
#include "canvas/svgview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QScrollBar>
#include <QTextStream>

#include <algorithm>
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
double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double millisecondsOf(const std::function<void()> &step)
{
    const double start = threadCpuMilliseconds();
    step();
    return threadCpuMilliseconds() - start;
}

double median(const std::function<void()> &step, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(millisecondsOf(step));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void waitForExposure(QWidget &widget)
{
    QElapsedTimer timer;
    timer.start();
    while (!widget.isVisible() && timer.elapsed() < 5000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (args.size() < 2) {
        QTextStream(stderr) << "usage: bench_canvas FILE [RUNS] [CACHE_MB]\n";
        return 2;
    }
    const int runs = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 20;
    if (args.size() > 3)
        QPixmapCache::setCacheLimit(args.at(3).toInt() * 1024);
    out << "pixmap cache: " << QPixmapCache::cacheLimit() / 1024 << " MB\n";

    BenchHost host;
    CSVGView view(&host);
    view.resize(1920, 1080);
    view.show();
    waitForExposure(view);

    bool loaded = false;
    const double loadWithItems
        = millisecondsOf([&] { loaded = view.document().loadFile(args.at(1)); });
    if (!loaded) {
        QTextStream(stderr) << "cannot read " << args.at(1) << '\n';
        return 1;
    }
    CSVGScene &scene = *view.svgScene();
    out << "pieces with items: " << scene.itemCount() << '\n';
    out << "load including the item build: " << loadWithItems << " ms\n";

    // A second scene on the same document: every item made afresh.
    const double fresh = millisecondsOf([&] {
        CSVGScene other(&host);
        other.setDocument(&view.document());
    });
    out << "item build (fresh scene, includes tearing it down): " << fresh << " ms\n";
    out << "item rebuild (all reused), median: "
        << median([&] { view.document().emitChanged(); }, runs) << " ms\n";

    view.zoomToFit();
    out << "zoom at fit: " << view.zoomFactor() << '\n';
    out << "first paint at fit: " << millisecondsOf([&] { view.viewport()->repaint(); }) << " ms\n";
    out << "full-view repaint at fit, median of " << runs << ": "
        << median([&] { view.viewport()->repaint(); }, runs) << " ms\n";

    const QPoint centre = view.viewport()->rect().center();
    int step = 0;
    out << "wheel zoom step with repaint, median: "
        << median(
               [&] {
                   const double f = (step++ % 2) ? 0.8911 : 1.122208506340478;
                   view.zoomBy(f, f, centre);
                   view.viewport()->repaint();
               },
               runs)
        << " ms\n";

    view.zoomToFit();
    view.zoomBy(4.0, 4.0, centre);
    const QRectF visible = view.mapToScene(view.viewport()->rect()).boundingRect();
    out << "items in view at 4 x fit: " << view.items(view.viewport()->rect()).size() << " of "
        << scene.itemCount() << " (" << visible.width() << " x " << visible.height() << " mm)\n";
    int pan = 0;
    out << "pan step (100 px) with repaint at 4 x fit, median: "
        << median(
               [&] {
                   QScrollBar *bar = view.horizontalScrollBar();
                   bar->setValue(bar->value() + ((pan++ % 2) ? -100 : 100));
                   view.viewport()->repaint();
               },
               runs)
        << " ms\n";
    return 0;
}
