#include "geometry/bezierflattener.h"
#include "support/testenvironment.h"

#include <QLineF>

#include <cmath>
#include <limits>

namespace {

QPointF cubicAt(const QPointF &p0, const QPointF &p1, const QPointF &p2, const QPointF &p3,
                double t)
{
    const double s = 1 - t;
    return s * s * s * p0 + 3 * s * s * t * p1 + 3 * s * t * t * p2 + t * t * t * p3;
}

// Distance of p from the polyline.
double distanceToPolyline(const QPointF &p, const QPolygonF &polyline)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 1; i < polyline.size(); ++i) {
        const QPointF a = polyline.at(i - 1);
        const QPointF d = polyline.at(i) - a;
        const double len2 = QPointF::dotProduct(d, d);
        const double r = len2 > 0 ? qBound(0.0, QPointF::dotProduct(p - a, d) / len2, 1.0) : 0.0;
        best = std::min(best, QLineF(p, a + r * d).length());
    }
    return best;
}

} // namespace

class tst_BezierFlattener : public QObject
{
    Q_OBJECT

private slots:
    void nonPositiveToleranceAppendsNothing_data();
    void nonPositiveToleranceAppendsNothing();
    void collinearCubicGivesItsEnds();
    void curveStaysWithinTolerance_data();
    void curveStaysWithinTolerance();
    void depthIsLimited();
    void nonFiniteCurveGivesItsChord();
};

void tst_BezierFlattener::nonPositiveToleranceAppendsNothing_data()
{
    QTest::addColumn<double>("tolerance");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative") << -1.0;
    QTest::newRow("nan") << std::nan("");
}

void tst_BezierFlattener::nonPositiveToleranceAppendsNothing()
{
    QFETCH(double, tolerance);
    BezierFlattener flattener;
    flattener.setTolerance(tolerance);
    QCOMPARE(flattener.tolerance(), 0.0);
    QPolygonF polygon;
    polygon << QPointF(5, 5);
    flattener.flattenCubic({ 0, 0 }, { 10, 30 }, { 20, -30 }, { 30, 0 }, polygon);
    QCOMPARE(polygon.size(), 1);
}

void tst_BezierFlattener::collinearCubicGivesItsEnds()
{
    // Control points at one and two thirds of the chord: the curve is its chord.
    BezierFlattener flattener;
    flattener.setTolerance(0.05);
    QPolygonF polygon;
    flattener.flattenCubic({ 0, 0 }, { 10, 5 }, { 20, 10 }, { 30, 15 }, polygon);
    QCOMPARE(polygon, QPolygonF(QVector<QPointF> { { 0, 0 }, { 30, 15 } }));

    // A polygon already ending at the start does not get it twice.
    flattener.flattenCubic({ 30, 15 }, { 40, 15 }, { 50, 15 }, { 60, 15 }, polygon);
    QCOMPARE(polygon, QPolygonF(QVector<QPointF> { { 0, 0 }, { 30, 15 }, { 60, 15 } }));

    // One ending elsewhere does.
    polygon = QPolygonF(QVector<QPointF> { { -1, -1 } });
    flattener.flattenCubic({ 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 }, polygon);
    QCOMPARE(polygon, QPolygonF(QVector<QPointF> { { -1, -1 }, { 0, 0 }, { 3, 0 } }));
}

void tst_BezierFlattener::curveStaysWithinTolerance_data()
{
    QTest::addColumn<double>("tolerance");
    QTest::newRow("0.5") << 0.5;
    QTest::newRow("0.05") << 0.05;
    QTest::newRow("0.001") << 0.001;
}

void tst_BezierFlattener::curveStaysWithinTolerance()
{
    QFETCH(double, tolerance);
    const QPointF p0(0, 0), p1(0, 100), p2(100, 100), p3(100, 0);
    BezierFlattener flattener;
    flattener.setTolerance(tolerance);
    QPolygonF polygon;
    flattener.flattenCubic(p0, p1, p2, p3, polygon);

    QCOMPARE(polygon.first(), p0);
    QCOMPARE(polygon.last(), p3);
    // Emitted in order along the curve (x grows monotonically on this arch).
    for (int i = 1; i < polygon.size(); ++i)
        QVERIFY(polygon.at(i).x() > polygon.at(i - 1).x());
    // The curve stays within the tolerance of the polyline.
    for (int i = 0; i <= 1000; ++i) {
        const double d = distanceToPolyline(cubicAt(p0, p1, p2, p3, i / 1000.0), polygon);
        QVERIFY2(d <= tolerance, qPrintable(QString::number(d)));
    }
    // Not needlessly fine: ten times the tolerance gives clearly fewer points.
    BezierFlattener coarse;
    coarse.setTolerance(tolerance * 10);
    QPolygonF coarsePolygon;
    coarse.flattenCubic(p0, p1, p2, p3, coarsePolygon);
    QVERIFY(coarsePolygon.size() < polygon.size());
}

void tst_BezierFlattener::depthIsLimited()
{
    BezierFlattener flattener;
    flattener.setTolerance(1e-12);
    QPolygonF polygon;
    flattener.flattenCubic({ 0, 0 }, { 0, 1e6 }, { 1e6, 1e6 }, { 1e6, 0 }, polygon);
    QCOMPARE(polygon.size(), (1 << BezierFlattener::MaxDepth) + 1);
    QCOMPARE(polygon.last(), QPointF(1e6, 0));
}

void tst_BezierFlattener::nonFiniteCurveGivesItsChord()
{
    BezierFlattener flattener;
    flattener.setTolerance(0.05);
    QPolygonF polygon;
    const double inf = std::numeric_limits<double>::infinity();
    flattener.flattenCubic({ 0, 0 }, { inf, 1 }, { std::nan(""), 2 }, { 3, 0 }, polygon);
    QCOMPARE(polygon, QPolygonF(QVector<QPointF> { { 0, 0 }, { 3, 0 } }));
}

ZORBIX_TEST_MAIN(tst_BezierFlattener)
#include "tst_bezierflattener.moc"
