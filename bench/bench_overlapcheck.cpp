// Speed of the overlap check on real-looking pieces: closed outlines of
// cubic curves (200 nodes each, wavy rounded blobs) packed in staggered rows
// as nesting leaves them, so that neighbouring boxes overlap while the
// outlines keep a gap; every 50th piece is pushed into its neighbour. With
// --stacked every piece lies on the same spot, as pieces pasted many times
// over each other do: every pair overlaps.
//
//   bench_overlapcheck [--stacked] [PIECES ...] [-r RUNS]
//
// Prints, per piece count, the milliseconds of one optimized and one plain
// check (median of RUNS after a first run that builds the geometry caches)
// and the number of flagged pieces.

#include "closedcurve.h"
#include "document/svgdocument.h"
#include "document/svgoverlapcheck.h"
#include "model/svgelementshape.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int Nodes = 200;
constexpr double Radius = 40.0;
constexpr double Gap = 4.0;

// A closed blob about (cx, cy): the radius wavers a little, and each node
// joins the next by a cubic whose handles follow the tangent.
QString blobPath(double cx, double cy, int seed)
{
    const double twoPi = 6.283185307179586;
    const double phase = seed * 0.37;
    std::vector<QPointF> points;
    points.reserve(Nodes);
    for (int i = 0; i < Nodes; ++i) {
        const double t = twoPi * i / Nodes;
        const double r = Radius
            * (1.0 - 0.05 - 0.03 * std::sin(5 * t + phase) - 0.02 * std::sin(11 * t + 2 * phase));
        points.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
    }
    return closedCurveThrough(points, 3);
}

// Staggered rows across a film 1520 mm wide: centres 2R + gap apart, rows
// closer than 2R, so each piece's box overlaps four neighbours' boxes.
void fillDocument(CSVGDocument &document, int pieces, bool stacked)
{
    CSVGElement *root = document.getRootElement();
    const double pitch = 2 * Radius + Gap;
    const double rowHeight = pitch * std::sqrt(3.0) / 2;
    const int perColumn = static_cast<int>((1520 - 2 * Radius) / rowHeight) + 1;
    double right = 0;
    for (int i = 0; i < pieces; ++i) {
        const int column = i / perColumn;
        const int row = i % perColumn;
        double cx = Radius + column * pitch + (row % 2 ? pitch / 2 : 0);
        const double cy = Radius + row * rowHeight;
        if (i % 50 == 49)
            cx -= Gap + 10; // into its neighbour
        if (stacked)
            cx = Radius;
        std::unique_ptr<CSVGElement> path = document.createElement(QStringLiteral("path"));
        path->setAttribute(QStringLiteral("d"), blobPath(cx, stacked ? Radius : cy, i), false);
        root->appendChild(path.release(), false, false);
        right = std::max(right, cx + Radius);
    }
    root->registerIds();
    root->updateCTM(nullptr, false);
    document.setCanvasRect(QRectF(0, 0, right + 100, 1520));
}

double medianRun(CSVGDocument &document, bool optimized, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        document.overlapCheck().checkNow(optimized);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("zorbix.document.overlap.debug=false"));
    QStringList args = app.arguments();
    args.removeFirst();
    int runs = 5;
    bool stacked = false;
    std::vector<int> counts;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--stacked"))
            stacked = true;
        else if (args.at(i) == QLatin1String("-r") && i + 1 < args.size())
            runs = std::max(1, args.at(++i).toInt());
        else
            counts.push_back(args.at(i).toInt());
    }
    if (counts.empty())
        counts = { 500, 1000, 2000, 4000 };

    QTextStream out(stdout);
    out << "pieces  first(ms)  optimized(ms)  plain(ms)  flagged  ms/1000 pieces\n";
    for (const int count : counts) {
        CSVGDocument document;
        fillDocument(document, count, stacked);
        QElapsedTimer timer;
        timer.start();
        document.overlapCheck().checkNow(true); // builds the geometry caches
        const double first = timer.nsecsElapsed() / 1e6;
        const double optimized = medianRun(document, true, runs);
        const auto pieces = document.getRootElement()->childElements();
        const auto flagged
            = std::count_if(pieces.cbegin(), pieces.cend(), [&document](const CSVGElement *piece) {
                  return document.overlapCheck().isFlagged(piece);
              });
        const double plain = medianRun(document, false, runs);
        out << qSetFieldWidth(6) << count << qSetFieldWidth(11) << QString::number(first, 'f', 1)
            << qSetFieldWidth(15) << QString::number(optimized, 'f', 1) << qSetFieldWidth(11)
            << QString::number(plain, 'f', 1) << qSetFieldWidth(9) << flagged << qSetFieldWidth(16)
            << QString::number(optimized * 1000 / count, 'f', 1) << qSetFieldWidth(0) << "\n";
        out.flush();
    }
    return 0;
}
