#include "document/svgdocument.h"
#include "editing/geometryroutines.h"
#include "support/testenvironment.h"

using Points = QVector<QPointF>;
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(QList<QPolygonF>)

namespace {

QPolygonF poly(const QVector<QPointF> &points)
{
    return QPolygonF(points);
}

bool samePoints(const Points &a, const Points &b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > tolerance || std::abs(a[i].y() - b[i].y()) > tolerance)
            return false;
    }
    return true;
}

QString describe(const Points &points)
{
    QStringList parts;
    for (const QPointF &p : points)
        parts << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_GeometryRoutines : public QObject
{
    Q_OBJECT

private slots:
    void regularPolygon_data();
    void regularPolygon();
    void octagonUsesWholeDegrees();
    void clipPolyline_data();
    void clipPolyline();
    void bisectPickBoundary();
    void negativeArea();
};

void tst_GeometryRoutines::regularPolygon_data()
{
    QTest::addColumn<Points>("drawn");
    QTest::addColumn<Points>("expected");
    const double h = 8.660254;
    QTest::newRow("triangle on the side of the third point")
        << Points {{0, 0}, {10, 0}, {5, 8}} << Points {{0, 0}, {10, 0}, {5, h}};
    QTest::newRow("triangle on the other side")
        << Points {{0, 0}, {10, 0}, {5, -8}} << Points {{0, 0}, {5, -h}, {10, 0}};
    QTest::newRow("square from (10,0)")
        << Points {{10, 0}, {0, 0}, {5, 5}, {1, 1}} << Points {{10, 0}, {10, 10}, {0, 10}, {0, 0}};
    QTest::newRow("square from (0,0)")
        << Points {{0, 0}, {10, 0}, {5, 5}, {1, 1}} << Points {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    QTest::newRow("two points unchanged") << Points {{0, 0}, {10, 0}} << Points {{0, 0}, {10, 0}};
    QTest::newRow("zero-length first edge unchanged")
        << Points {{3, 3}, {3, 3}, {5, 5}} << Points {{3, 3}, {3, 3}, {5, 5}};
}

void tst_GeometryRoutines::regularPolygon()
{
    QFETCH(Points, drawn);
    QFETCH(Points, expected);
    const Points result = GeometryRoutines::regularPolygon(drawn);
    QVERIFY2(samePoints(result, expected, 1e-4), qPrintable(describe(result)));
}

void tst_GeometryRoutines::octagonUsesWholeDegrees()
{
    // 67 degrees, not 67.5: corner 1 misses the second drawn point by about 0.22 mm.
    Points drawn {{0, 0}, {10, 0}, {5, 5}};
    for (int i = 3; i < 8; ++i)
        drawn.append(QPointF(i, i));
    const Points octagon = GeometryRoutines::regularPolygon(drawn);
    QCOMPARE(octagon.size(), 8);
    QCOMPARE(octagon.first(), QPointF(0, 0));
    const double miss = QLineF(octagon.at(1), QPointF(10, 0)).length();
    QVERIFY2(miss > 0.15 && miss < 0.3, qPrintable(QString::number(miss)));
    // All corners lie on one circle.
    const double apothem = 5.0 * std::tan(67 * 3.1415926 / 180.0);
    const QPointF centre(5, apothem);
    for (const QPointF &corner : octagon)
        QVERIFY(std::abs(QLineF(centre, corner).length() - QLineF(centre, octagon.first()).length()) < 1e-9);
}

void tst_GeometryRoutines::clipPolyline_data()
{
    QTest::addColumn<QPolygonF>("polyline");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<double>("margin");
    QTest::addColumn<QList<QPolygonF>>("expected");
    const QRectF box(0, 0, 10, 10);
    QTest::newRow("enters and leaves")
        << poly({{-10, 5}, {5, 5}, {5, 20}, {20, 20}}) << box << 0.0
        << QList<QPolygonF> {poly({{0, 5}, {5, 5}, {5, 10}})};
    QTest::newRow("leaves and comes back")
        << poly({{2, 2}, {2, 20}, {8, 20}, {8, 2}}) << box << 0.0
        << QList<QPolygonF> {poly({{2, 2}, {2, 10}}), poly({{8, 10}, {8, 2}})};
    QTest::newRow("wholly outside")
        << poly({{20, 20}, {30, 30}}) << box << 0.0 << QList<QPolygonF> {};
    QTest::newRow("margin widens the right edge only")
        << poly({{5, 5}, {13, 5}}) << box << 2.0 << QList<QPolygonF> {poly({{5, 5}, {12, 5}})};
    QTest::newRow("one point") << poly({{5, 5}}) << box << 0.0 << QList<QPolygonF> {};
    QTest::newRow("diagonal through a corner region")
        << poly({{-5, 5}, {5, -5}}) << box << 0.0 << QList<QPolygonF> {poly({{0, 0}, {0, 0}})};
    // NaN lies in no rectangle: strip export kept finding it in the rest.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("NaN point is outside")
        << poly({{nan, 5}, {2, 5}, {8, 5}, {5, nan}}) << box << 0.0
        << QList<QPolygonF> {poly({{2, 5}, {8, 5}})};
    QTest::newRow("NaN only") << poly({{nan, nan}, {nan, 1}}) << box << 0.0 << QList<QPolygonF> {};
}

void tst_GeometryRoutines::clipPolyline()
{
    QFETCH(QPolygonF, polyline);
    QFETCH(QRectF, rect);
    QFETCH(double, margin);
    QFETCH(QList<QPolygonF>, expected);
    QCOMPARE(clipPolylineToRect(polyline, rect, margin), expected);
}

void tst_GeometryRoutines::bisectPickBoundary()
{
    PickRecord record;
    record.outline = poly({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
    record.picked = {1, 2};
    record.region.addRect(QRectF(12.3, -5, 20, 30)); // the band reached from x = 12.3

    QPointF out(-1, -1);
    QVERIFY(::bisectPickBoundary(record, 0, 1, out));
    QCOMPARE(out.y(), 0.0);
    QVERIFY2(std::abs(out.x() - 12.3) <= 1.0, qPrintable(QString::number(out.x())));

    // Index -1 is the last point, which is unpicked; 2 is picked.
    QVERIFY(::bisectPickBoundary(record, -1, 2, out));

    // Both picked, or both unpicked: nothing, out unchanged.
    out = QPointF(-1, -1);
    QVERIFY(!::bisectPickBoundary(record, 1, 2, out));
    QVERIFY(!::bisectPickBoundary(record, 3, 0, out));
    QCOMPARE(out, QPointF(-1, -1));
}

void tst_GeometryRoutines::negativeArea()
{
    const QPolygonF square({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    QPolygonF reversed;
    for (int i = square.size() - 1; i >= 0; --i)
        reversed.append(square.at(i));
    QVERIFY(!isNegativeArea(square));
    QVERIFY(isNegativeArea(reversed));
    QVERIFY(!isNegativeArea(QPolygonF()));
}

ZORBIX_TEST_MAIN(tst_GeometryRoutines)
#include "tst_geometryroutines.moc"
