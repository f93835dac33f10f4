/*
 * Checks the union and splitting of shapes by the area and structure of what comes out, and the
 * conversion of millimetres to integer grid units. The shape tests build a small document, run one
 * operation into a result list, then read the "d" text of the resulting elements back into points
 * and compare polygon areas. Areas do not depend on the start point or direction of an outline, so
 * the expectations hold however the points are ordered. Other checks cover how results hang under
 * the root, the position id they carry and the order of children in a group.
 */
#include "document/svgdocument.h"
#include "editing/svgshapeboolean.h"
#include "geometry/clippergrid.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Needed before QPainterPath can be a test data column and be fetched back in split().
Q_DECLARE_METATYPE(QPainterPath)

using ZorbixTest::addFakeShape;
using ZorbixTest::addShapeGroup;
using ZorbixTest::rectPath;

namespace {

// The points of a "d" text written with absolute moves and lines.
QPolygonF pathPoints(const CSVGElement *element)
{
    // Splitting on the command letters as well as on whitespace leaves only numbers, read below as
    // x, y pairs. Subpaths are not kept apart: a "d" with two outlines would run together into one
    // polygon and give a meaningless area.
    const QStringList tokens = element->getAttribute(QStringLiteral("d"))
                                   .split(QRegularExpression(QStringLiteral("[\\sMLZ]+")),
                                          Qt::SkipEmptyParts);
    QPolygonF points;
    for (int i = 0; i + 1 < tokens.size(); i += 2)
        points << QPointF(tokens.at(i).toDouble(), tokens.at(i + 1).toDouble());
    return points;
}

// Shoelace formula: the cross products of neighbouring corners are summed and halved. A 10 x 10
// square sums to 200 or -200 depending on direction, and the absolute value makes both 100. No
// points give 0.
double polygonArea(const QPolygonF &points)
{
    double sum = 0.0;
    for (int i = 0; i < points.size(); ++i) {
        const QPointF &a = points.at(i);
        // The modulo joins the last point back to the first, so the outline need not repeat its
        // start.
        const QPointF &b = points.at((i + 1) % points.size());
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return std::fabs(sum) / 2.0;
}

// The areas of the result "path" elements, smallest first.
QList<double> pathAreas(const QList<CSVGElement *> &elements)
{
    QList<double> areas;
    for (const CSVGElement *element : elements) {
        // Groups are skipped, not descended into, so a ring adds nothing here and its children
        // have to be measured separately.
        if (element->tagName() == QLatin1String("path"))
            areas << polygonArea(pathPoints(element));
    }
    std::sort(areas.begin(), areas.end());
    return areas;
}

// True when each result element is a direct child of the root exactly once. An empty list also
// passes, so callers check the size as well.
bool eachOnceOnRoot(CSVGDocument &document, const QList<CSVGElement *> &result)
{
    const QList<CSVGElement *> &children = document.getRootElement()->childElements();
    return std::all_of(result.cbegin(), result.cend(), [&children](CSVGElement *element) {
        return children.count(element) == 1;
    });
}

QPainterPath segment(double x1, double y1, double x2, double y2)
{
    QPainterPath line;
    line.moveTo(x1, y1);
    line.lineTo(x2, y2);
    return line;
}

} // namespace

class tst_ShapeBoolean : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so settings changed by one
    // cannot reach the next.
    void init() { ZorbixTest::resetSettings(); }

    void coordinatesAreTruncated_data();
    void coordinatesAreTruncated();
    void overlappingSquaresUniteToOnePath();
    void shapeInsideShapeGivesTheOuterOnly();
    void touchingRingGivesGroupWithHoleFirst();
    void ringStaysRingBesideSmallShape();
    void split_data();
    void split();
    void emptyInputGivesNothing();
};

void tst_ShapeBoolean::coordinatesAreTruncated_data()
{
    QTest::addColumn<double>("millimetres");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");

    // One unit is 0.0001 mm, so 0.00019 mm is 1.9 units and must give 1; rounding would give 2.
    QTest::newRow("0.00019 mm") << 0.00019 << true << qint64(1);
    QTest::newRow("-0.00019 mm toward zero") << -0.00019 << true << qint64(-1);
    QTest::newRow("12.34567 mm") << 12.34567 << true << qint64(123456);
    QTest::newRow("not a number") << std::nan("") << false << qint64(0);
    // 1e16 mm would be 1e20 units, beyond the 64-bit limit of about 9.2e18.
    QTest::newRow("off the grid") << 1e16 << false << qint64(0);
}

void tst_ShapeBoolean::coordinatesAreTruncated()
{
    QFETCH(double, millimetres);
    QFETCH(bool, valid);
    QFETCH(qint64, units);

    // Starting from 99 proves that a rejected value is overwritten with 0 and not just left alone.
    ClipperLib::cInt result = 99;
    QCOMPARE(ClipperGrid::toUnits(millimetres, result), valid);
    QCOMPARE(qint64(result), units);
}

void tst_ShapeBoolean::overlappingSquaresUniteToOnePath()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addFakeShape(root, rectPath(0, 0, 10, 10));
    CSVGElement *b = addFakeShape(root, rectPath(5, 5, 10, 10));
    a->setAttribute(QStringLiteral("position_id"), QStringLiteral("1"), false);
    b->setAttribute(QStringLiteral("position_id"), QStringLiteral("2"), false);

    QList<CSVGElement *> result { a }; // replaced, not extended
    CSVGShapeBoolean(&document).unite(result, { a, b }, true);
    QCOMPARE(result.size(), 1);
    QCOMPARE(result.first()->tagName(), QStringLiteral("path"));
    // 100 + 100 less the shared 5 x 5 corner is 175.
    QCOMPARE(pathAreas(result), QList<double>({ 175.0 }));
    // The last shape's largest outline gives the position id.
    QCOMPARE(result.first()->getAttribute(QStringLiteral("position_id")), QStringLiteral("2"));
    QVERIFY(eachOnceOnRoot(document, result));
    QCOMPARE(root->childCount(), 3); // the inputs stay for the caller
}

void tst_ShapeBoolean::shapeInsideShapeGivesTheOuterOnly()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *outer = addFakeShape(root, rectPath(0, 0, 20, 20));
    CSVGElement *inner = addFakeShape(root, rectPath(5, 5, 5, 5));

    QList<CSVGElement *> result;
    CSVGShapeBoolean(&document).unite(result, { outer, inner }, true);
    QCOMPARE(pathAreas(result), QList<double>({ 400.0 }));
    QCOMPARE(result.size(), 1);
}

void tst_ShapeBoolean::touchingRingGivesGroupWithHoleFirst()
{
    // Four bars around a 10 x 10 square, touching along their edges.
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    const QList<CSVGElement *> bars { addFakeShape(root, rectPath(0, 0, 30, 10)),
                                      addFakeShape(root, rectPath(0, 20, 30, 10)),
                                      addFakeShape(root, rectPath(0, 10, 10, 10)),
                                      addFakeShape(root, rectPath(20, 10, 10, 10)) };

    QList<CSVGElement *> result;
    CSVGShapeBoolean(&document).unite(result, bars, true);
    QCOMPARE(result.size(), 1);
    CSVGElement *group = result.first();
    QCOMPARE(group->tagName(), QStringLiteral("g"));
    QVERIFY(eachOnceOnRoot(document, result));
    QCOMPARE(group->childCount(), 2);
    // The hole is 10 x 10 and the outer outline 30 x 30, so the areas also prove which child comes
    // first.
    QCOMPARE(polygonArea(pathPoints(group->child(0))), 100.0);
    QCOMPARE(polygonArea(pathPoints(group->child(1))), 900.0);
}

void tst_ShapeBoolean::ringStaysRingBesideSmallShape()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *ring = addShapeGroup(root);
    addFakeShape(ring, rectPath(0, 0, 10, 10));
    addFakeShape(ring, rectPath(3, 3, 4, 4));
    CSVGElement *small = addFakeShape(root, rectPath(100, 100, 2, 2));

    QList<CSVGElement *> result;
    CSVGShapeBoolean(&document).unite(result, { ring, small }, true);
    QCOMPARE(result.size(), 2);
    QVERIFY(eachOnceOnRoot(document, result));
    // Searched for by tag, so the test does not depend on the order of the two results.
    const auto group = std::find_if(result.cbegin(), result.cend(), [](const CSVGElement *e) {
        return e->tagName() == QLatin1String("g");
    });
    QVERIFY(group != result.cend());
    QCOMPARE((*group)->childCount(), 2);
    QCOMPARE(polygonArea(pathPoints((*group)->child(0))), 16.0);
    QCOMPARE(pathAreas(result), QList<double>({ 4.0 }));
}

void tst_ShapeBoolean::split_data()
{
    QTest::addColumn<QPainterPath>("line");
    QTest::addColumn<QList<double>>("areas");

    // A 100 x 50 rectangle at the origin.
    QTest::newRow("horizontal across")
        << segment(-10, 25, 110, 25) << QList<double>({ 2500.0, 2500.0 });
    // The line enters at (0, 0) and leaves at (50, 50), cutting off a triangle of 50 * 50 / 2 =
    // 1250 from the 5000.
    QTest::newRow("45 degrees across a corner")
        << segment(-10, -10, 60, 60) << QList<double>({ 1250.0, 3750.0 });
    QTest::newRow("45 degrees drawn backwards")
        << segment(60, 60, -10, -10) << QList<double>({ 1250.0, 3750.0 });
    QTest::newRow("vertical ending on the edges")
        << segment(40, 0, 40, 50) << QList<double>({ 2000.0, 3000.0 });
    QTest::newRow("missing the shape") << segment(-10, 80, 110, 80) << QList<double>({ 5000.0 });

    // A closed cutter removes what it covers, here x from 90 to 100 over the full height, or 500;
    // that part is not returned as a piece.
    QPainterPath cutter = rectPath(90, -10, 20, 70);
    QTest::newRow("polygon cut off the end") << cutter << QList<double>({ 4500.0 });
}

void tst_ShapeBoolean::split()
{
    QFETCH(QPainterPath, line);
    QFETCH(QList<double>, areas);

    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *shape = addFakeShape(root, rectPath(0, 0, 100, 50));
    shape->setAttribute(QStringLiteral("position_id"), QStringLiteral("4"), false);

    QList<CSVGElement *> result;
    CSVGShapeBoolean(&document).splitByLine(result, shape, line, true);
    QCOMPARE(result.size(), areas.size());
    QVERIFY(eachOnceOnRoot(document, result));
    const QList<double> got = pathAreas(result);
    // Differs from the size check above if a piece is not a "path", and keeps the index into both
    // lists valid below.
    QCOMPARE(got.size(), areas.size());
    // Areas get a tolerance because coordinates lie on a grid: an edge 100 long that shifts by
    // 0.0001 already changes the area by 0.01.
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(std::fabs(got.at(i) - areas.at(i)) < 0.05,
                 qPrintable(QString::number(got.at(i))));
    for (const CSVGElement *piece : qAsConst(result))
        QCOMPARE(piece->getAttribute(QStringLiteral("position_id")), QStringLiteral("4"));
}

void tst_ShapeBoolean::emptyInputGivesNothing()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *emptyGroup = addShapeGroup(root);
    QList<CSVGElement *> result;
    // Covers both a group without shapes and a null entry in the list.
    CSVGShapeBoolean(&document).unite(result, { emptyGroup, nullptr }, true);
    QVERIFY(result.isEmpty());
    CSVGShapeBoolean(&document).splitByLine(result, emptyGroup, segment(0, 0, 1, 1), true);
    QVERIFY(result.isEmpty());
    // Only the empty group itself is left under the root, so neither call added a stray element.
    QCOMPARE(root->childCount(), 1);
}

ZORBIX_TEST_MAIN(tst_ShapeBoolean)
#include "tst_shapeboolean.moc"
