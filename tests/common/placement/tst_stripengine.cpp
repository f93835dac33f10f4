#include "common/placement/bandfill.h"
#include "common/placement/layoutcheck.h"
#include "common/placement/minkowski.h"
#include "common/placement/overlapsearch.h"
#include "common/placement/searchcost.h"
#include "common/placement/searchschedule.h"
#include "common/placement/stripengine.h"

#include "support/testenvironment.h"

#include <QPolygon>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

#include <sched.h>

using namespace Orvix::Placement;
using namespace Orvix::Placement::Strip;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The larger searches here take up to half a minute of one core in the sanitizer build, and
// several times that in wall time with eight busy processes beside the suite (a 120 s bound ran
// out there). The bound only catches a search that never ends.
constexpr int kSearchEndsWithinMs = 600000;

PieceToPlace square(int id, double side)
{
    PieceToPlace piece;
    piece.id = id;
    piece.outline = QPolygonF({ { 0, 0 }, { side, 0 }, { side, side }, { 0, side } });
    piece.area = side * side;
    piece.quarterTurns = { 0, 1 };
    return piece;
}

// Concave stars, L shapes and slanted quadrilaterals of several sizes, on the 1e-4 mm grid:
// spans that end inside bands, edges that cross band lines, pockets.
// The distance from (x, y) to the nearest point of any edge of the paths, edge by edge.
double nearestRim(const Paths &paths, double x, double y)
{
    double least = std::numeric_limits<double>::max();
    for (const Path &path : paths) {
        for (size_t i = 0; i < path.size(); ++i) {
            const IntPoint &a = path[i];
            const IntPoint &b = path[(i + 1) % path.size()];
            const double dx = double(b.X - a.X), dy = double(b.Y - a.Y);
            const double length2 = dx * dx + dy * dy;
            const double t = length2 > 0
                ? std::clamp(((x - double(a.X)) * dx + (y - double(a.Y)) * dy) / length2, 0.0, 1.0)
                : 0.0;
            least = std::min(least, std::hypot(double(a.X) + t * dx - x, double(a.Y) + t * dy - y));
        }
    }
    return least;
}

// The outline on a grid a hundred times finer, as the search's coordinates are, each side cut
// into that many equal pieces on its line (every piece ends on the grid).
constexpr cInt kDepthScale = 100;
Path finelyCut(const QPolygon &outline, int pieces)
{
    Path path;
    for (int k = 0; k < outline.size(); ++k) {
        const QPoint a = outline[k], b = outline[(k + 1) % outline.size()];
        for (int piece = 0; piece < pieces; ++piece)
            path.emplace_back(
                cInt(a.x()) * kDepthScale + cInt(b.x() - a.x()) * kDepthScale * piece / pieces,
                cInt(a.y()) * kDepthScale + cInt(b.y() - a.y()) * kDepthScale * piece / pieces);
    }
    return path;
}

// The hand-worked depth of at (in the outline's units) in the polygon of path, by every way the
// search asks for it: exact, with the way out (as far off as the depth), and looked for only
// up to twice or half of it.
void verifyDepth(const Path &path, const QPoint &at, double depth)
{
    NoFitPolygon nfp;
    nfp.paths = { path };
    nfp.prepare();
    const cInt x = cInt(at.x()) * kDepthScale, y = cInt(at.y()) * kDepthScale;
    const double expected = depth * kDepthScale;
    QVERIFY2(std::abs(nfp.penetration(x, y) - expected) <= 1e-9 * expected,
             qPrintable(QString::number(nfp.penetration(x, y))));
    double exitX = 0, exitY = 0;
    QVERIFY(std::abs(nfp.penetration(x, y, exitX, exitY) - expected) <= 1e-9 * expected);
    if (expected == 0)
        return;
    QVERIFY(std::abs(std::hypot(exitX - double(x), exitY - double(y)) - expected)
            <= 1e-9 * expected);
    QVERIFY(std::abs(nfp.penetrationUpTo(x, y, expected * 2) - expected) <= 1e-9 * expected);
    const double upTo = nfp.penetrationUpTo(x, y, expected / 2);
    QVERIFY(upTo >= expected / 2 && upTo <= expected * (1 + 1e-9));
}

PlacementJob randomJob(int pieces, double width, const std::vector<int> &turns, quint32 seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto grid = [](double v) { return std::round(v * 1e4) / 1e4; };
    PlacementJob job;
    job.sheetWidthMm = width;
    for (int i = 0; i < pieces; ++i) {
        const double size = 3 + 9 * unit(random);
        QPolygonF outline;
        switch (i % 3) {
        case 0: {
            const int tips = 3 + i % 5;
            for (int k = 0; k < 2 * tips; ++k) {
                const double r = k % 2 ? size * (0.3 + 0.3 * unit(random)) : size;
                const double t = kPi * k / tips + unit(random) * 0.2;
                outline << QPointF(grid(size + r * std::cos(t)), grid(size + r * std::sin(t)));
            }
            break;
        }
        case 1: {
            const double arm = size * (0.25 + 0.4 * unit(random));
            outline << QPointF(0, 0) << QPointF(grid(size), 0) << QPointF(grid(size), grid(arm))
                    << QPointF(grid(arm), grid(arm)) << QPointF(grid(arm), grid(size * 1.3))
                    << QPointF(0, grid(size * 1.3));
            break;
        }
        default:
            outline << QPointF(0, grid(size * unit(random) * 0.5)) << QPointF(grid(size), 0)
                    << QPointF(grid(size * 1.2), grid(size * 0.7))
                    << QPointF(grid(size * 0.3), grid(size));
            break;
        }
        PieceToPlace piece;
        piece.id = i + 1;
        piece.outline = outline;
        piece.area = 1;
        piece.quarterTurns = turns;
        job.pieces.push_back(piece);
    }
    return job;
}

// The placed search outlines of a grid layout, checked as any layout is.
OverlapFinding overlapsOf(const Problem &problem, const std::vector<Placed> &layout)
{
    std::vector<GridOutline> outlines;
    for (const Placed &p : layout) {
        GridOutline outline;
        outline.id = p.piece;
        outline.path = problem.types[size_t(problem.pieces[size_t(p.piece)].type)]
                           .variants[size_t(p.variant)]
                           .path;
        for (IntPoint &point : outline.path) {
            point.X += p.x;
            point.Y += p.y;
        }
        outlines.push_back(std::move(outline));
    }
    return findOverlaps(outlines);
}

// Every piece once, inside the strip up to length.
void verifyOnStrip(const Problem &problem, const std::vector<Placed> &layout, cInt length)
{
    QCOMPARE(layout.size(), problem.pieces.size());
    std::vector<bool> seen(problem.pieces.size(), false);
    for (const Placed &p : layout) {
        QVERIFY(!seen[size_t(p.piece)]);
        seen[size_t(p.piece)] = true;
        const Variant &v = problem.types[size_t(problem.pieces[size_t(p.piece)].type)]
                               .variants[size_t(p.variant)];
        QVERIFY(p.x >= 0 && p.y >= 0);
        QVERIFY(p.y + v.height <= problem.width);
        QVERIFY(problem.isFixed(p.piece) || p.x + v.width <= length);
    }
}

std::vector<Placed> stacked(const Problem &problem)
{
    std::vector<Placed> layout(problem.pieces.size());
    for (size_t i = 0; i < layout.size(); ++i)
        layout[i].piece = int(i);
    return layout;
}

} // namespace

class tst_StripEngine : public QObject
{
    Q_OBJECT
private slots:
    void scheduleCountsProcessorTime();
    void samePlanOnABusyCore();
    void noFitPolygonIsWhereOutlinesOverlap();
    void depthInAPolygonOfFewEdges_data();
    void depthInAPolygonOfFewEdges();
    void depthInAPolygonOfManyEdges_data();
    void depthInAPolygonOfManyEdges();
    void depthEverywhereInASquareOfManyEdges_data();
    void depthEverywhereInASquareOfManyEdges();
    void bandFillOnlyTouches_data();
    void bandFillOnlyTouches();
    void separationRemovesOverlap();
    void separationRemovesOverlapAmongManyPieces_data();
    void separationRemovesOverlapAmongManyPieces();
    void separationFindsExactFits_data();
    void separationFindsExactFits();
    void scatterLeavesTheLayoutOnTheStrip();
    void shrinkKeepsPiecesOnTheStrip();
    void searchShortensTheFirstLayout_data();
    void searchShortensTheFirstLayout();
    void searchGoesBelowATightLength();
    void sameCourseWhateverTheTime();
};

void tst_StripEngine::scheduleCountsProcessorTime()
{
    // A search thread that waits for a core (here: sleeps) has searched no further: its
    // schedule stays where it was, however long the wait on the wall.
    const SearchSchedule schedule(0.02, 0.0005, 30);
    const double before = threadProcessorSeconds();
    QThread::msleep(300);
    const double slept = threadProcessorSeconds() - before;
    QVERIFY2(schedule.progress(slept, 0) < 0.002, qPrintable(QString::number(slept)));
    QCOMPARE(schedule.progress(15, 0), 0.5);
    QCOMPARE(schedule.temperatureShare(0), 0.02);
}

void tst_StripEngine::noFitPolygonIsWhereOutlinesOverlap()
{
    // Built from convex parts; checked against its meaning: the moving outline's origin lies
    // inside exactly where the two outlines share area.
    Problem problem;
    QVERIFY(problem.build(randomJob(12, 60, { 0, 1 }, 21)));
    std::mt19937 random(8);
    int inside = 0;
    int manyEdges = 0;
    for (size_t a = 0; a < problem.types.size(); ++a) {
        for (size_t b = 0; b < problem.types.size(); b += 3) {
            const Path &fixed = problem.types[a].variants[0].path;
            const Path &moving = problem.types[b].variants[1].path;
            NoFitPolygon nfp;
            nfp.paths = noFitPolygon(fixed, moving);
            nfp.prepare();
            std::uniform_int_distribution<cInt> x(nfp.box.left - 1000, nfp.box.right + 1000);
            std::uniform_int_distribution<cInt> y(nfp.box.top - 1000, nfp.box.bottom + 1000);
            for (int sample = 0; sample < 60; ++sample) {
                const IntPoint p(x(random), y(random));
                Path placed = moving;
                for (IntPoint &point : placed) {
                    point.X += p.X;
                    point.Y += p.Y;
                }
                ClipperLib::Clipper clipper;
                clipper.AddPath(fixed, ClipperLib::ptSubject, true);
                clipper.AddPath(placed, ClipperLib::ptClip, true);
                Paths common;
                clipper.Execute(ClipperLib::ctIntersection, common);
                double area = 0;
                for (const Path &c : common)
                    area += std::abs(ClipperLib::Area(c));
                const double depth = nfp.penetration(p.X, p.Y);
                // Near the rim either answer is rounding; a sharp corner a little inside
                // shares very little area.
                if (depth > 0 && depth < 2000)
                    continue;
                QVERIFY2(depth > 0 ? area > 0 : area < 1e5,
                         qPrintable(QStringLiteral("types %1, %2 at %3, %4: depth %5, area %6")
                                        .arg(a)
                                        .arg(b)
                                        .arg(p.X)
                                        .arg(p.Y)
                                        .arg(depth)
                                        .arg(area)));
                inside += depth > 0 ? 1 : 0;
                if (depth <= 0) {
                    QCOMPARE(nfp.penetrationUpTo(p.X, p.Y, 1), 0.0);
                    continue;
                }
                // The depth is the way out to the nearest point of the rim, wherever it lies
                // (outlines of many edges are searched by height first).
                double exitX = 0, exitY = 0;
                const double rim = nearestRim(nfp.paths, double(p.X), double(p.Y));
                QVERIFY2(std::abs(nfp.penetration(p.X, p.Y, exitX, exitY) - rim) < 1e-6 * rim,
                         qPrintable(QStringLiteral("depth %1, rim %2").arg(depth).arg(rim)));
                QVERIFY(std::abs(std::hypot(exitX - double(p.X), exitY - double(p.Y)) - rim)
                        < 1e-6 * rim);
                QVERIFY(nearestRim(nfp.paths, exitX, exitY) < 1e-6 * rim);
                // Looked for up to a bound: exact below it; from there on at least the bound
                // and never more than the depth.
                for (const double enough : { rim / 3, rim * 0.999, rim * 1.001, rim * 3 }) {
                    const double upTo = nfp.penetrationUpTo(p.X, p.Y, enough);
                    QVERIFY2(rim < enough ? std::abs(upTo - rim) < 1e-6 * rim
                                          : upTo >= enough && upTo <= rim * (1 + 1e-6),
                             qPrintable(QStringLiteral("up to %1: %2, rim %3")
                                            .arg(enough)
                                            .arg(upTo)
                                            .arg(rim)));
                }
                size_t edges = 0;
                for (const Path &path : nfp.paths)
                    edges += path.size();
                manyEdges += edges >= 16 ? 1 : 0;
            }
        }
    }
    QVERIFY(inside > 50); // the samples did reach inside
    QVERIFY(manyEdges > 20); // also in outlines of many edges
}

void tst_StripEngine::depthInAPolygonOfFewEdges_data()
{
    // Polygons of fewer edges than are cut into slabs, of odd and even counts, around the
    // origin and not; depths worked by hand (distance to the nearest edge's line or corner).
    QTest::addColumn<QPolygon>("outline");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<double>("depth");
    const QPolygon square({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } });
    QTest::newRow("square, nearest the left") << square << QPoint(30, 50) << 30.0;
    QTest::newRow("square, middle") << square << QPoint(50, 50) << 50.0;
    QTest::newRow("square, by a corner") << square << QPoint(99, 1) << 1.0;
    QTest::newRow("square, on the rim") << square << QPoint(100, 50) << 0.0;
    QTest::newRow("square, outside") << square << QPoint(150, 50) << 0.0;
    const QPolygon triangle({ { 0, 0 }, { 120, 0 }, { 0, 90 } });
    QTest::newRow("triangle, by the right angle") << triangle << QPoint(10, 10) << 10.0;
    QTest::newRow("triangle, nearest the long side") << triangle << QPoint(60, 30) << 12.0;
    QTest::newRow("triangle, in its box but outside") << triangle << QPoint(100, 40) << 0.0;
    // The origin well inside: no phantom rim point there.
    const QPolygon aroundOrigin({ { -60, -40 }, { 60, -40 }, { 0, 50 } });
    QTest::newRow("triangle round the origin")
        << aroundOrigin << QPoint(5, 0) << 2550 / std::sqrt(11700.0);
    const QPolygon notched({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 50, 40 }, { 0, 100 } });
    QTest::newRow("notch, in it") << notched << QPoint(50, 60) << 0.0;
    QTest::newRow("notch, below its corner") << notched << QPoint(50, 20) << 20.0;
    QTest::newRow("notch, nearest its side")
        << notched << QPoint(20, 50) << 1300 / std::sqrt(6100.0);
}

void tst_StripEngine::depthInAPolygonOfFewEdges()
{
    QFETCH(QPolygon, outline);
    QFETCH(QPoint, at);
    QFETCH(double, depth);
    verifyDepth(finelyCut(outline, 1), at, depth);
}

void tst_StripEngine::depthInAPolygonOfManyEdges_data()
{
    // The outlines of few edges again, each side cut into equal pieces on the same line: the
    // depths stay the hand-worked ones, now asked of polygons of many edges (searched by grid
    // cells and slabs). Sides cut finely put more edges near a cell than it holds in place.
    QTest::addColumn<QPolygon>("outline");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<double>("depth");
    const QPolygon square({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 0, 100 } });
    for (const int pieces : { 5, 50 }) {
        const auto row = [&](const char *name) -> QTestData & {
            return QTest::addRow("square in %d-piece sides, %s", pieces, name);
        };
        row("nearest the left") << square << pieces << QPoint(30, 50) << 30.0;
        row("middle") << square << pieces << QPoint(50, 50) << 50.0;
        row("by a corner") << square << pieces << QPoint(99, 1) << 1.0;
        row("near the top") << square << pieces << QPoint(41, 97) << 3.0;
        row("near the right") << square << pieces << QPoint(98, 63) << 2.0;
        row("on the rim") << square << pieces << QPoint(100, 50) << 0.0;
        row("outside") << square << pieces << QPoint(150, 50) << 0.0;
    }
    const QPolygon triangle({ { 0, 0 }, { 120, 0 }, { 0, 90 } });
    QTest::newRow("triangle, by the right angle") << triangle << 6 << QPoint(10, 10) << 10.0;
    QTest::newRow("triangle, nearest the long side") << triangle << 6 << QPoint(60, 30) << 12.0;
    QTest::newRow("triangle, in its box but outside") << triangle << 6 << QPoint(100, 40) << 0.0;
    const QPolygon aroundOrigin({ { -60, -40 }, { 60, -40 }, { 0, 50 } });
    QTest::newRow("triangle round the origin")
        << aroundOrigin << 6 << QPoint(5, 0) << 2550 / std::sqrt(11700.0);
    const QPolygon notched({ { 0, 0 }, { 100, 0 }, { 100, 100 }, { 50, 40 }, { 0, 100 } });
    QTest::newRow("notch, in it") << notched << 4 << QPoint(50, 60) << 0.0;
    QTest::newRow("notch, below its corner") << notched << 4 << QPoint(50, 20) << 20.0;
    QTest::newRow("notch, nearest its side")
        << notched << 4 << QPoint(20, 50) << 1300 / std::sqrt(6100.0);
    QTest::newRow("notch finely cut, below its corner") << notched << 40 << QPoint(50, 37) << 3.0;
}

void tst_StripEngine::depthInAPolygonOfManyEdges()
{
    QFETCH(QPolygon, outline);
    QFETCH(int, pieces);
    QFETCH(QPoint, at);
    QFETCH(double, depth);
    verifyDepth(finelyCut(outline, pieces), at, depth);
}

void tst_StripEngine::depthEverywhereInASquareOfManyEdges_data()
{
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("bottomPieces");
    QTest::addColumn<cInt>("offset"); // of the square's corner on both axes
    QTest::newRow("sides in 4 pieces") << 4 << 4 << cInt(0);
    QTest::newRow("sides in 25 pieces") << 25 << 25 << cInt(0);
    QTest::newRow("sides in 50 pieces") << 50 << 50 << cInt(0);
    // Edges past the 256th (a byte's count) where cells list only a few.
    QTest::newRow("bottom in 300 pieces, the others in 4") << 4 << 300 << cInt(0);
    // Edges kept in 32-bit integers up to their limits, and polygons beyond them.
    const cInt most = std::numeric_limits<std::int32_t>::max();
    const cInt least = std::numeric_limits<std::int32_t>::min();
    QTest::newRow("ending at the greatest 32-bit value") << 25 << 25 << most - 10000;
    QTest::newRow("starting at the least 32-bit value") << 25 << 25 << least;
    QTest::newRow("past the greatest 32-bit value") << 25 << 25 << most - 5000;
    QTest::newRow("before the least 32-bit value") << 25 << 25 << least - 5000;
    QTest::newRow("far past 32 bits") << 25 << 25 << cInt(3) * most;
}

void tst_StripEngine::depthEverywhereInASquareOfManyEdges()
{
    // A square of side 10,000 with its sides cut into equal pieces (the first side, y = 0, into
    // bottomPieces): at every point of a lattice over and around it the depth is the distance
    // to the nearest side, whichever cell, slab or edge of a cell's list holds it.
    QFETCH(int, pieces);
    QFETCH(int, bottomPieces);
    QFETCH(cInt, offset);
    constexpr cInt side = 10000;
    Path path;
    const IntPoint corners[4] = { { offset, offset },
                                  { offset + side, offset },
                                  { offset + side, offset + side },
                                  { offset, offset + side } };
    for (int k = 0; k < 4; ++k) {
        const IntPoint a = corners[k], b = corners[(k + 1) % 4];
        const int count = k == 0 ? bottomPieces : pieces;
        for (int piece = 0; piece < count; ++piece)
            path.emplace_back(a.X + (b.X - a.X) * piece / count,
                              a.Y + (b.Y - a.Y) * piece / count);
    }
    NoFitPolygon nfp;
    nfp.paths = { path };
    nfp.prepare();
    for (cInt x = -1000; x <= side + 1000; x += 137) {
        for (cInt y = -1000; y <= side + 1000; y += 131) {
            const bool inside = x > 0 && x < side && y > 0 && y < side;
            const double expected = inside ? double(std::min({ x, side - x, y, side - y })) : 0.0;
            const double depth = nfp.penetration(offset + x, offset + y);
            QVERIFY2(std::abs(depth - expected) <= 1e-9 * expected,
                     qPrintable(QStringLiteral("at %1, %2: %3, not %4")
                                    .arg(x)
                                    .arg(y)
                                    .arg(depth)
                                    .arg(expected)));
            if (expected > 0) {
                const double upTo = nfp.penetrationUpTo(offset + x, offset + y, expected / 2);
                QVERIFY(upTo >= expected / 2 && upTo <= expected * (1 + 1e-9));
            }
        }
    }
}

void tst_StripEngine::bandFillOnlyTouches_data()
{
    QTest::addColumn<std::vector<int>>("turns");
    QTest::addColumn<bool>("chooseTurns");
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("obstacles");
    QTest::newRow("no turns") << std::vector<int> { 0 } << false << 40.0 << false;
    QTest::newRow("quarter turns chosen")
        << std::vector<int> { 0, 1, 2, 3 } << true << 40.0 << false;
    QTest::newRow("film just wider than the pieces")
        << std::vector<int> { 0, 2 } << true << 26.0 << false;
    QTest::newRow("around obstacles") << std::vector<int> { 0, 1 } << true << 40.0 << true;
}

void tst_StripEngine::bandFillOnlyTouches()
{
    QFETCH(std::vector<int>, turns);
    QFETCH(bool, chooseTurns);
    QFETCH(double, width);
    QFETCH(bool, obstacles);
    PlacementJob job = randomJob(60, width, turns, 5);
    if (obstacles) {
        // A slanted bar across the film at its start, a triangle cut by the film's edge and a
        // square beyond it, which takes nothing.
        job.obstacles.push_back(QPolygonF({ { 2, 0 }, { 9, 0 }, { 29, 40 }, { 22, 40 } }));
        job.obstacles.push_back(QPolygonF({ { 60, 30 }, { 90, 30 }, { 75, 55 } }));
        job.obstacles.push_back(QPolygonF({ { 40, 50 }, { 50, 50 }, { 50, 60 }, { 40, 60 } }));
    }
    Problem problem;
    QVERIFY(problem.build(job));
    QCOMPARE(int(problem.pieces.size()) - problem.movable, obstacles ? 2 : 0);
    BandFill packer(problem);
    std::vector<int> order(size_t(problem.movable));
    std::iota(order.begin(), order.end(), 0);
    const std::vector<int> variants(order.size(), 0);
    Layout layout;
    const std::atomic<bool> stop { false };
    QVERIFY(packer.pack(order, variants, chooseTurns, layout, stop));
    verifyOnStrip(problem, layout.placed, layout.length);
    const OverlapFinding found = overlapsOf(problem, layout.placed);
    QVERIFY2(found.overlaps == 0,
             qPrintable(QStringLiteral("%1 and %2").arg(found.firstA).arg(found.firstB)));
    // The pieces are packed, not just set apart: well under a row of them.
    cInt rowLength = 0;
    for (const Placed &p : layout.placed)
        rowLength += problem.isFixed(p.piece)
            ? 0
            : problem.types[size_t(problem.pieces[size_t(p.piece)].type)]
                  .variants[size_t(p.variant)]
                  .width;
    QVERIFY(layout.length < rowLength * 2 / 3);
}

void tst_StripEngine::separationRemovesOverlap()
{
    // Every piece starts at the origin, on top of all others.
    Problem problem;
    QVERIFY(problem.build(randomJob(24, 30, { 0, 1, 2, 3 }, 9)));
    NfpCache cache(problem);
    BottomLeftDecoder decoder(problem, cache);
    std::vector<int> order(problem.pieces.size());
    std::iota(order.begin(), order.end(), 0);
    Layout bottomLeft;
    const std::atomic<bool> stop { false };
    QVERIFY(decoder.decode(Genome { order, std::vector<int>(order.size(), 0) }, nullptr, bottomLeft,
                           stop, true));

    OverlapSearch search(problem, cache, 3);
    search.reset(stacked(problem));
    QVERIFY(overlapsOf(problem, search.layout()).overlaps > 0);
    qint64 moves = 0;
    const cInt length = bottomLeft.length + bottomLeft.length / 5;
    QVERIFY(search.separate(length, [&moves] { return ++moves < 2000000; }));
    verifyOnStrip(problem, search.layout(), length);
    QCOMPARE(overlapsOf(problem, search.layout()).overlaps, 0);

    // Sliding left keeps it valid and never makes it longer.
    const cInt before = search.usedLength();
    search.compact();
    QVERIFY(search.usedLength() <= before);
    verifyOnStrip(problem, search.layout(), before);
    QCOMPARE(overlapsOf(problem, search.layout()).overlaps, 0);
}

void tst_StripEngine::separationRemovesOverlapAmongManyPieces_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("corners");
    // The pair weights live in a table for a few hundred pieces and in a map past some
    // thousand; they fade each round for outlines of many vertices and do not for few.
    for (const int side : { 20, 41 })
        for (const int corners : { 4, 24 })
            QTest::addRow("%d x %d pieces of %d corners", side, side, corners) << side << corners;
}

void tst_StripEngine::separationRemovesOverlapAmongManyPieces()
{
    // Pieces 10 mm across on an 11 mm grid, each pushed up to 3 mm off its place in x and y:
    // many neighbours overlap, and the film has room for all of them only a millimetre apart.
    QFETCH(int, side);
    QFETCH(int, corners);
    PlacementJob job;
    job.sheetWidthMm = 11.0 * side;
    for (int i = 0; i < side * side; ++i) {
        PieceToPlace piece = square(i + 1, 10);
        if (corners != 4) {
            QPolygonF round;
            for (int k = 0; k < corners; ++k) {
                const double t = 2 * kPi * k / corners;
                round << QPointF(std::round((5 + 5 * std::cos(t)) * 1e4) / 1e4,
                                 std::round((5 + 5 * std::sin(t)) * 1e4) / 1e4);
            }
            piece.outline = round;
        }
        job.pieces.push_back(piece);
    }
    Problem problem;
    QVERIFY(problem.build(job));
    QCOMPARE(int(problem.pieces.size()), side * side);
    const cInt mm = cInt(kScale);
    const cInt length = 11 * side * mm;
    std::mt19937 random(17);
    std::uniform_int_distribution<cInt> off(-3 * mm, 3 * mm);
    std::vector<Placed> start = stacked(problem);
    for (int i = 0; i < side * side; ++i) {
        const cInt x = (i % side) * 11 * mm + mm / 2 + off(random);
        const cInt y = (i / side) * 11 * mm + mm / 2 + off(random);
        start[size_t(i)].x = std::clamp<cInt>(x, 0, length - 10 * mm);
        start[size_t(i)].y = std::clamp<cInt>(y, 0, length - 10 * mm);
    }
    NfpCache cache(problem);
    OverlapSearch search(problem, cache, 7);
    search.reset(start);
    QVERIFY(overlapsOf(problem, search.layout()).overlaps > side * side / 8);
    qint64 moves = 0;
    QVERIFY(search.separate(length, [&moves] { return ++moves < 4000000; }));
    verifyOnStrip(problem, search.layout(), length);
    QCOMPARE(overlapsOf(problem, search.layout()).overlaps, 0);
}

void tst_StripEngine::separationFindsExactFits_data()
{
    QTest::addColumn<int>("moved");
    QTest::addColumn<quint64>("seed");
    for (int moved = 0; moved < 5; ++moved)
        for (quint64 seed = 1; seed <= 3; ++seed)
            QTest::addRow("piece %d moved, seed %llu", moved, seed) << moved << seed;
}

void tst_StripEngine::separationFindsExactFits()
{
    // Rectangles and two triangles that tile the film across its whole width, in three
    // columns: on a strip as long as the tiling every valid layout has each piece flush against
    // its neighbours, the middle ones against pieces on both sides. One piece is put on top of
    // the others; the separation must find exact places again, which random positions and
    // halving steps only come near.
    PlacementJob job;
    job.sheetWidthMm = 10;
    const auto piece = [](int id, const QPolygonF &outline, double area) {
        PieceToPlace p;
        p.id = id;
        p.outline = outline;
        p.area = area;
        p.quarterTurns = { 0 };
        return p;
    };
    job.pieces = { piece(1, QPolygonF({ { 0, 0 }, { 4, 0 }, { 4, 10 }, { 0, 10 } }), 40),
                   piece(2, QPolygonF({ { 0, 0 }, { 3, 0 }, { 3, 10 }, { 0, 10 } }), 30),
                   piece(3, QPolygonF({ { 0, 0 }, { 5, 0 }, { 0, 7 } }), 17.5),
                   piece(4, QPolygonF({ { 5, 0 }, { 5, 7 }, { 0, 7 } }), 17.5),
                   piece(5, QPolygonF({ { 0, 0 }, { 5, 0 }, { 5, 3 }, { 0, 3 } }), 15) };
    Problem problem;
    QVERIFY(problem.build(job));
    const cInt mm = cInt(kScale);
    // Columns 0-4, 4-9 (the triangles, bottom, and a bar above them), 9-12.
    const std::vector<Placed> tiling = { { 0, 0, 0, 0 },
                                         { 1, 0, 9 * mm, 0 },
                                         { 2, 0, 4 * mm, 0 },
                                         { 3, 0, 4 * mm, 0 },
                                         { 4, 0, 4 * mm, 7 * mm } };
    const cInt length = 12 * mm;
    NfpCache cache(problem);
    QFETCH(int, moved);
    QFETCH(quint64, seed);
    OverlapSearch search(problem, cache, seed);
    search.reset(tiling);
    QCOMPARE(overlapsOf(problem, search.layout()).overlaps, 0);
    QCOMPARE(search.usedLength(), length);
    std::vector<Placed> start = tiling;
    start[size_t(moved)].x = 2 * mm;
    start[size_t(moved)].y = mm;
    search.reset(start);
    QVERIFY(overlapsOf(problem, search.layout()).overlaps > 0);
    qint64 moves = 0;
    QVERIFY(search.separate(length, [&moves] { return ++moves < 100000; }));
    verifyOnStrip(problem, search.layout(), length);
    QCOMPARE(overlapsOf(problem, search.layout()).overlaps, 0);
}

void tst_StripEngine::scatterLeavesTheLayoutOnTheStrip()
{
    Problem problem;
    QVERIFY(problem.build(randomJob(24, 30, { 0, 1, 2, 3 }, 9)));
    NfpCache cache(problem);
    BottomLeftDecoder decoder(problem, cache);
    std::vector<int> order(problem.pieces.size());
    std::iota(order.begin(), order.end(), 0);
    Layout bottomLeft;
    const std::atomic<bool> stop { false };
    QVERIFY(decoder.decode(Genome { order, std::vector<int>(order.size(), 0) }, nullptr, bottomLeft,
                           stop, true));
    std::vector<Placed> before(problem.pieces.size());
    for (const Placed &p : bottomLeft.placed)
        before[size_t(p.piece)] = p;

    // A few pieces leave their places, all stay on a strip a little longer, and the separation
    // makes the layout valid again from there.
    OverlapSearch search(problem, cache, 5);
    search.reset(bottomLeft.placed);
    const cInt wider = bottomLeft.length + bottomLeft.length / 100;
    search.scatter(5, wider);
    int moved = 0;
    for (const Placed &p : search.layout()) {
        const Placed &old = before[size_t(p.piece)];
        moved += p.x != old.x || p.y != old.y || p.variant != old.variant;
    }
    QVERIFY(moved >= 1 && moved <= 5);
    verifyOnStrip(problem, search.layout(), wider);
    qint64 moves = 0;
    QVERIFY(search.separate(wider, [&moves] { return ++moves < 2000000; }));
    verifyOnStrip(problem, search.layout(), wider);
    QCOMPARE(overlapsOf(problem, search.layout()).overlaps, 0);
}

void tst_StripEngine::shrinkKeepsPiecesOnTheStrip()
{
    PlacementJob job;
    job.sheetWidthMm = 10;
    job.pieces = { square(1, 4), square(2, 3) };
    job.pieces[0].outline = QPolygonF({ { 0, 0 }, { 8, 0 }, { 8, 2 }, { 0, 2 } });
    Problem problem;
    QVERIFY(problem.build(job));
    NfpCache cache(problem);
    OverlapSearch search(problem, cache, 1);
    std::vector<Placed> layout = stacked(problem);
    layout[1].x = 80000; // the 3 x 3 square behind the 8 x 2 bar
    search.reset(layout);
    QCOMPARE(search.usedLength(), cInt(110000));
    // Too short for the bar lying: it stands up; the square comes back onto the strip.
    QVERIFY(search.shrink(50000));
    verifyOnStrip(problem, search.layout(), 50000);
    QCOMPARE(search.layout()[0].variant, 1);
    // Too short for the bar in any turn.
    QVERIFY(!search.shrink(15000));
}

void tst_StripEngine::searchShortensTheFirstLayout_data()
{
    QTest::addColumn<std::vector<int>>("turns");
    QTest::addColumn<int>("pieces");
    QTest::newRow("few shapes: bottom-left start") << std::vector<int> { 0, 2 } << 16;
    // Shapes and turns whose no-fit polygons together take too long for the bottom-left fill:
    // a band fill starts.
    QTest::newRow("many shapes: band fill start") << std::vector<int> { 0, 1, 2, 3 } << 48;
}

void tst_StripEngine::searchShortensTheFirstLayout()
{
    QFETCH(std::vector<int>, turns);
    QFETCH(int, pieces);
    // One thread and a step limit: the search repeats, so the two runs differ only in how
    // long they search.
    const auto efficiency = [&](qint64 steps) {
        PlacementJob job = randomJob(pieces, 30, turns, 11);
        job.timeS = 9999;
        job.threads = 1;
        job.seed = 4;
        job.stepLimit = steps;
        StripEngine engine;
        if (!engine.start(job)
            || !QTest::qWaitFor([&engine] { return !engine.isSearching(); }, kSearchEndsWithinMs))
            return -1.0;
        engine.stop({});
        return engine.info().efficiency;
    };
    const double first = efficiency(1);
    const double searched = efficiency(3000);
    QVERIFY(first > 0);
    QVERIFY2(searched > first * 1.02,
             qPrintable(QStringLiteral("%1 after %2").arg(searched).arg(first)));
}

void tst_StripEngine::searchGoesBelowATightLength()
{
    // Rectangles and right triangles cut from a 12 x 10 mm sheet, on a film 10 mm wide: every
    // layout 13 mm long leaves a whole millimetre, and any shorter one has pieces flush on two
    // sides. A search that can only come near exact places stays at 13 mm.
    struct Cut
    {
        int width, height;
        char kind; // 'R' rectangle, 'A' and 'B' the two halves of one
    };
    const Cut cuts[] = { { 2, 2, 'A' }, { 2, 2, 'B' }, { 2, 4, 'R' }, { 2, 2, 'R' }, { 2, 2, 'R' },
                         { 3, 2, 'R' }, { 3, 2, 'R' }, { 3, 2, 'R' }, { 3, 2, 'R' }, { 3, 2, 'R' },
                         { 4, 2, 'R' }, { 2, 2, 'R' }, { 2, 2, 'A' }, { 2, 2, 'B' }, { 2, 2, 'A' },
                         { 2, 2, 'B' }, { 2, 2, 'A' }, { 2, 2, 'B' }, { 3, 2, 'A' }, { 3, 2, 'B' },
                         { 3, 2, 'A' }, { 3, 2, 'B' }, { 3, 2, 'R' }, { 2, 2, 'R' }, { 2, 2, 'R' },
                         { 2, 2, 'R' }, { 2, 2, 'R' }, { 3, 4, 'R' } };
    PlacementJob job;
    job.sheetWidthMm = 10;
    job.timeS = 9999;
    job.threads = 1;
    job.seed = 1;
    job.stepLimit = 30000;
    double area = 0;
    for (const Cut &cut : cuts) {
        const double w = cut.width, h = cut.height;
        PieceToPlace piece;
        piece.id = int(job.pieces.size()) + 1;
        if (cut.kind == 'A')
            piece.outline = QPolygonF({ { 0, 0 }, { w, 0 }, { 0, h } });
        else if (cut.kind == 'B')
            piece.outline = QPolygonF({ { w, 0 }, { w, h }, { 0, h } });
        else
            piece.outline = QPolygonF({ { 0, 0 }, { w, 0 }, { w, h }, { 0, h } });
        piece.area = cut.kind == 'R' ? w * h : w * h / 2;
        piece.quarterTurns = { 0, 1, 2, 3 };
        area += piece.area;
        job.pieces.push_back(piece);
    }
    QCOMPARE(area, 120.0);
    StripEngine engine;
    QVERIFY(engine.start(job));
    QVERIFY(QTest::qWaitFor([&engine] { return !engine.isSearching(); }, kSearchEndsWithinMs));
    engine.stop({});
    const double length = area / (10 * engine.info().efficiency);
    QVERIFY2(length < 12.99, qPrintable(QString::number(length)));
}

void tst_StripEngine::sameCourseWhateverTheTime()
{
    // How the search goes about a job follows from the job alone, never from the time it is
    // given: until the shorter time is up, a search given a minute and one given a day are the
    // same search. These shapes are many and detailed enough that their no-fit polygons would
    // take longer than a quarter of the minute.
    const auto placementAfter = [](double seconds) {
        PlacementJob job = randomJob(96, 30, { 0, 1, 2, 3 }, 11);
        job.timeS = seconds;
        job.threads = 1;
        job.seed = 4;
        job.stepLimit = 600;
        StripEngine engine;
        if (!engine.start(job)
            || !QTest::qWaitFor([&engine] { return !engine.isSearching(); }, kSearchEndsWithinMs))
            return std::map<int, Matrix4x4>();
        engine.stop({});
        return engine.placement();
    };
    const std::map<int, Matrix4x4> minute = placementAfter(60);
    QCOMPARE(minute.size(), size_t(96));
    QVERIFY(minute == placementAfter(86400));
}

void tst_StripEngine::samePlanOnABusyCore()
{
    // Ten distinct smooth pieces of 120 points: their no-fit polygons take long enough that a
    // plan chosen from timings changes with the machine's load.
    PlacementJob job;
    job.sheetWidthMm = 1000;
    job.threads = 1;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 10; ++i) {
        const double radius = 10 + 30 * unit(random);
        const double a = 0.05 + 0.25 * unit(random), b = 0.05 + 0.2 * unit(random);
        const int lobes = 2 + int(5 * unit(random));
        const double phase = 2 * kPi * unit(random);
        PieceToPlace piece;
        piece.id = i + 1;
        for (int k = 0; k < 120; ++k) {
            const double t = 2 * kPi * k / 120;
            const double r = radius * (1 + a * std::sin(lobes * t + phase) + b * std::cos(3 * t));
            piece.outline << QPointF(std::round((r * std::cos(t) + 50) * 1e4) / 1e4,
                                     std::round((r * std::sin(t) + 50) * 1e4) / 1e4);
        }
        piece.area = 1;
        piece.quarterTurns = { 0, 1, 2, 3 };
        job.pieces.push_back(piece);
    }
    const auto planOf = [](PlacementJob job) {
        StripEngine engine;
        if (!engine.start(job)
            || !QTest::qWaitFor([&engine] { return engine.info().valid; }, kSearchEndsWithinMs))
            return std::optional<SearchPlan>();
        const SearchPlan plan = engine.plan();
        engine.stop({});
        return std::optional<SearchPlan>(plan);
    };

    // Repeatable runs go by their steps: the plan the job itself calls for.
    PlacementJob counted = job;
    counted.stepLimit = 1;
    const std::optional<SearchPlan> quiet = planOf(counted);
    QVERIFY(quiet);
    QVERIFY(quiet->overlapSearch);

    // The same job given a time, its search sharing one core with seven busy threads.
    cpu_set_t saved;
    QCOMPARE(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    std::atomic<bool> busy { true };
    std::vector<std::thread> spinners;
    for (int i = 0; i < 7; ++i)
        spinners.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) { }
        });
    PlacementJob timed = job;
    timed.timeS = 600;
    const std::optional<SearchPlan> loaded = planOf(timed);
    busy = false;
    for (std::thread &spinner : spinners)
        spinner.join();
    sched_setaffinity(0, sizeof saved, &saved);
    QVERIFY(loaded);
    QVERIFY(*loaded == *quiet);
}

ZORBIX_TEST_MAIN(tst_StripEngine)
#include "tst_stripengine.moc"
