/*
 * Exercises polyline and polygon elements as part of a document: how the points text is parsed and
 * written back, when the painter path and boxes follow the point list, which positions hit, and
 * what a copy owns. Most tests build their element with addPolyline, which appends it and updates
 * its matrices, then read points, path, bounds or hitTest. A point edited in place reaches the hit
 * test directly, while path and group box change only once the points attribute is written, so the
 * order of the steps matters. The _data functions supply the rows for the tests they are named
 * after.
 */
#include "document/svgdocument.h"
#include "model/svgelementpolyline.h"
#include "support/elementbuilder.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

using ZorbixTest::AttributeList;
using PointList = QVector<QPointF>;

// Lets the list travel in a QVariant, which the "attributes" column of hitTest needs. PointList
// needs no such line, because Qt registers a QVector of a known type by itself.
Q_DECLARE_METATYPE(AttributeList)

namespace {

// A polyline or polygon appended to parent with the id "p" and the
// attributes, matrices updated.
CSVGElementPolyline *addPolyline(CSVGElement *parent, const QString &tag,
                                 const AttributeList &attributes)
{
    CSVGElement *element
        = ZorbixTest::appendNewElement(parent, tag, QStringLiteral("p"), attributes);
    // A failed append gives null, which the cast below passes on. Only hitTest checks the result;
    // the other tests dereference it straight away.
    if (element)
        element->updateCTM(nullptr, false);
    // Also succeeds for a polygon, since its class derives from the polyline class. An element of
    // another class gives null.
    return qobject_cast<CSVGElementPolyline *>(element);
}

// Whether the painter path ends where it starts with a closing line.
bool isClosed(const QPainterPath &path)
{
    // An open path of three points has 3 elements, a move and two lines; closing it adds a fourth
    // that returns to the start. The count is tested first, so elementAt is never called on an
    // empty path.
    const int count = path.elementCount();
    return count > 2 && QPointF(path.elementAt(0)) == QPointF(path.elementAt(count - 1));
}

} // namespace

class TestSvgElementPolyline : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row
    // inherits settings from the one before.
    void init() { ZorbixTest::resetSettings(); }

    void factoryMakesBothClasses();
    void parsePoints_data();
    void parsePoints();
    void settingPointsRemovesEntityTextsAndKeepsTheText();
    void pointsText();
    void editingInPlaceThenWritingBack();
    void bounds();
    void polygonClosesFromThreePoints();
    void hitTest_data();
    void hitTest();
    void copiesKeepTheirPoints();
};

void TestSvgElementPolyline::factoryMakesBothClasses()
{
    CSVGDocument document;
    std::unique_ptr<CSVGElement> polyline = document.createElement(QStringLiteral("polyline"));
    std::unique_ptr<CSVGElement> polygon = document.createElement(QStringLiteral("polygon"));
    QVERIFY(qobject_cast<CSVGElementPolyline *>(polyline.get()));
    // The negative cast is what tells the two apart: a polygon also passes as a polyline, as the
    // last check of this test relies on.
    QVERIFY(!qobject_cast<CSVGElementPolygon *>(polyline.get()));
    QVERIFY(qobject_cast<CSVGElementPolygon *>(polygon.get()));
    // QCOMPARE needs the same type on both sides, hence the quint16.
    QCOMPARE(polyline->tagId(), quint16(75));
    QCOMPARE(polygon->tagId(), quint16(74));
    QCOMPARE(polygon->tagName(), QStringLiteral("polygon"));
    QVERIFY(qobject_cast<CSVGElementPolyline *>(polygon.get())->points().isEmpty());
}

void TestSvgElementPolyline::parsePoints_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<PointList>("points");

    QTest::newRow("pairs") << "0,0 10,0 10,10" << PointList { { 0, 0 }, { 10, 0 }, { 10, 10 } };
    // The third number has no partner, so only (0, 0) remains; a point is never completed with a
    // made-up y.
    QTest::newRow("lone last number dropped") << "0,0 10" << PointList { { 0, 0 } };
    QTest::newRow("one number") << "5" << PointList {};
    QTest::newRow("two characters") << "1 " << PointList {};
    // The shortest text that can hold a point: two digits and a separator.
    QTest::newRow("three characters") << "1 2" << PointList { { 1, 2 } };
    // A run of commas and spaces counts as one separator, and those at either end add nothing, so
    // the numbers are 1, 2, 3, 4.
    QTest::newRow("runs of separators") << " 1, ,2 ,, 3  4 " << PointList { { 1, 2 }, { 3, 4 } };
    QTest::newRow("line break separates") << "0,0\n10,10" << PointList { { 0, 0 }, { 10, 10 } };
    QTest::newRow("tabs and carriage returns separate")
        << "0\t0\r\n\t5,6" << PointList { { 0, 0 }, { 5, 6 } };
    QTest::newRow("decimals, signs and exponents")
        << "-1.5,2e1 .25,-0" << PointList { { -1.5, 20 }, { 0.25, 0 } };
    // An unreadable number still takes its place in the sequence. Were it skipped, the pairs after
    // it would shift.
    QTest::newRow("unreadable numbers read as 0") << "a,b 1,2" << PointList { { 0, 0 }, { 1, 2 } };
    QTest::newRow("empty") << "" << PointList {};
}

void TestSvgElementPolyline::parsePoints()
{
    QFETCH(QString, text);
    QFETCH(PointList, points);
    QCOMPARE(CSVGElementPolyline::parsePoints(text), points);
}

void TestSvgElementPolyline::settingPointsRemovesEntityTextsAndKeepsTheText()
{
    CSVGDocument document;
    CSVGElementPolyline *polyline
        = addPolyline(document.getRootElement(), QStringLiteral("polyline"), {});
    // The entity text is removed, not read as a separator: "0,010,10".
    const QString text = QStringLiteral("0,0&#xA;10,10");
    polyline->setAttribute(QStringLiteral("points"), text, true);
    // 010 reads as 10 and the last 10 is left without a partner, so the three numbers give the
    // single point (0, 10).
    QCOMPARE(polyline->points(), PointList { QPointF(0, 10) });
    // The attribute keeps the text as given; the entity is taken out only for parsing.
    QCOMPARE(polyline->getAttribute(QStringLiteral("points")), text);
    QVERIFY(document.isModified());

    // A new text replaces the whole list.
    polyline->setAttribute(QStringLiteral("points"), QStringLiteral("1 2 3 4"), true);
    QCOMPARE(polyline->points(), (PointList { { 1, 2 }, { 3, 4 } }));
    polyline->setAttribute(QStringLiteral("points"), QString(), true);
    QVERIFY(polyline->points().isEmpty());

    // Points are set again first, so that the removal has something to clear.
    polyline->setAttribute(QStringLiteral("points"), QStringLiteral("1 2 3 4"), true);
    polyline->removeAttribute(QStringLiteral("points"));
    QVERIFY(polyline->points().isEmpty());
    QVERIFY(polyline->path().isEmpty());
}

void TestSvgElementPolyline::pointsText()
{
    // Whole numbers are written without decimals, others with six.
    QCOMPARE(CSVGElementPolyline::pointsText({ { 0, 0 }, { 10.5, 3 } }),
             QStringLiteral("0 0 10.500000 3"));
    QCOMPARE(CSVGElementPolyline::pointsText({}), QString());
    // Reading and writing back keeps the points but not the separators: commas become spaces.
    QCOMPARE(CSVGElementPolyline::pointsText(
                 CSVGElementPolyline::parsePoints(QStringLiteral("0,0 10,0 10,10"))),
             QStringLiteral("0 0 10 0 10 10"));
    // Six decimals would give -2.000010 and 0.000010, so numbers this close to a whole one are
    // snapped to it. A written list can therefore differ slightly from the one in memory.
    QCOMPARE(CSVGElementPolyline::pointsText({ { -2.00001, 1e-5 } }), QStringLiteral("-2 0"));
}

void TestSvgElementPolyline::editingInPlaceThenWritingBack()
{
    CSVGDocument document;
    CSVGElementShape *group = ZorbixTest::addShapeGroup(document.getRootElement());
    CSVGElementPolyline *polyline
        = addPolyline(group, QStringLiteral("polyline"),
                      { { QStringLiteral("points"), QStringLiteral("0,0 10,0 10,10") },
                        { QStringLiteral("fill"), QStringLiteral("none") } });
    // Reading the box also leaves the group clean, without which the dirty check further down
    // would prove nothing.
    QCOMPARE(group->localBounds().toQRectF(), QRectF(0, 0, 10, 10));

    // In place: the hit test sees the point at once, the painter path does not.
    polyline->points()[2] = QPointF(10, 40);
    QString id;
    // The last segment now runs from (10, 0) to (10, 40), and the point is 1 beside it. The old
    // segment ended at y 10, so only the edited list can give this hit.
    QVERIFY(polyline->hitTest(QPointF(11, 30), id));
    QCOMPARE(polyline->path().elementAt(2).y, 10.0);

    // Writing the list back as text is what brings path, attribute and containers into line with
    // an edit in place.
    polyline->setAttribute(QStringLiteral("points"),
                           CSVGElementPolyline::pointsText(polyline->points()), true);
    QCOMPARE(polyline->getAttribute(QStringLiteral("points")), QStringLiteral("0 0 10 0 10 40"));
    // Has to come before the group's box is read, because that read rebuilds it and clears the
    // mark.
    QVERIFY(group->isGeometryDirty());
    QCOMPARE(polyline->path().elementAt(2).y, 40.0);
    QCOMPARE(group->localBounds().toQRectF(), QRectF(0, 0, 10, 40));
}

void TestSvgElementPolyline::bounds()
{
    CSVGDocument document;
    CSVGElementPolyline *polyline
        = addPolyline(document.getRootElement(), QStringLiteral("polyline"),
                      { { QStringLiteral("points"), QStringLiteral("5,5 -5,10") } });
    // The box runs from the smallest to the largest coordinate whatever the order of the points: x
    // from -5 to 5, y from 5 to 10.
    const CSVGRect local = polyline->localBounds();
    QCOMPARE(local.x, -5.0);
    QCOMPARE(local.y, 5.0);
    QCOMPARE(local.width, 10.0);
    QCOMPARE(local.height, 5.0);

    polyline->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(100,0)"), true);
    // The new transform counts in bounds() once the matrices are updated: x -5 moves to 95, while
    // the size stays.
    polyline->updateCTM(nullptr, false);
    QCOMPARE(polyline->bounds().toQRectF(), QRectF(95, 5, 10, 5));

    polyline->setAttribute(QStringLiteral("points"), QString(), true);
    QCOMPARE(polyline->localBounds().toQRectF(), QRectF(0, 0, 0, 0));
}

void TestSvgElementPolyline::polygonClosesFromThreePoints()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    const AttributeList triangle { { QStringLiteral("points"), QStringLiteral("0,0 10,0 10,10") } };
    const AttributeList two { { QStringLiteral("points"), QStringLiteral("0,0 10,0") } };

    CSVGElementPolyline *polygon = addPolyline(root, QStringLiteral("polygon"), triangle);
    QVERIFY(isClosed(polygon->path()));
    QVERIFY(isClosed(polygon->drawnOutline()));
    QVERIFY(isClosed(polygon->outlinePath()));

    // A closed pair would have three elements with equal ends and so pass isClosed, which means
    // this check would notice it.
    QVERIFY(!isClosed(addPolyline(root, QStringLiteral("polygon"), two)->path()));
    QVERIFY(!isClosed(addPolyline(root, QStringLiteral("polyline"), triangle)->path()));
    QCOMPARE(addPolyline(root, QStringLiteral("polyline"), triangle)->path().elementCount(), 3);

    // The closing follows a new "points".
    polygon->setAttribute(QStringLiteral("points"), QStringLiteral("0,0 10,0"), true);
    QVERIFY(!isClosed(polygon->path()));
    QVERIFY(addPolyline(root, QStringLiteral("polygon"), {})->path().isEmpty());
}

void TestSvgElementPolyline::hitTest_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<AttributeList>("attributes");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("hit");

    // An L: along the top, then down the right side.
    const QString points = QStringLiteral("0,0 100,0 100,100");
    // An empty width leaves the attribute out altogether, which is a case of its own in the rows
    // below.
    const auto unfilled = [&](const QString &strokeWidth) {
        AttributeList list { { QStringLiteral("points"), points },
                             { QStringLiteral("fill"), QStringLiteral("none") } };
        if (!strokeWidth.isEmpty())
            list.append({ QStringLiteral("stroke-width"), strokeWidth });
        return list;
    };
    const AttributeList filled { { QStringLiteral("points"), points },
                                 { QStringLiteral("fill"), QStringLiteral("red") } };
    const QString polyline = QStringLiteral("polyline");
    const QString polygon = QStringLiteral("polygon");

    // Unfilled polyline, stroke-width 1: a band of 3 on each side of a segment.
    QTest::newRow("band, below the segment")
        << polyline << unfilled("1") << QPointF(50, 2.9) << true;
    QTest::newRow("band, above the segment")
        << polyline << unfilled("1") << QPointF(50, -2.9) << true;
    QTest::newRow("beyond the band") << polyline << unfilled("1") << QPointF(50, 3.1) << false;
    // The second segment runs down x 100, so this point is 2.5 to its right.
    QTest::newRow("band of the second segment")
        << polyline << unfilled("1") << QPointF(102.5, 50) << true;
    // Only 1 from the first point but past the end of the segment: the band has flat ends, not
    // round ones.
    QTest::newRow("not beyond the segment's end")
        << polyline << unfilled("1") << QPointF(-1, 0) << false;
    QTest::newRow("inside but away from the segments")
        << polyline << unfilled("1") << QPointF(70, 30) << false;
    // (50, 50) lies exactly on the line from (100, 100) back to (0, 0), which a polyline does not
    // draw.
    QTest::newRow("no band from the last point to the first")
        << polyline << unfilled("1") << QPointF(50, 50) << false;
    QTest::newRow("no stroke width: a band of 2")
        << polyline << unfilled(QString()) << QPointF(50, 1.9) << true;
    QTest::newRow("no stroke width, beyond 2")
        << polyline << unfilled(QString()) << QPointF(50, 2.1) << false;
    // The rows fit a band of the stroke width plus 2 on each side: 2 without a width, 3 for 1 and
    // 12 for 10, so 11.5 still hits.
    QTest::newRow("wide stroke") << polyline << unfilled("10") << QPointF(50, 11.5) << true;

    // Filled polyline: the polygon through its points, no band.
    QTest::newRow("filled, inside") << polyline << filled << QPointF(70, 30) << true;
    // The closing side is the diagonal where y equals x, and the inside has y below x, so 49 at x
    // 50 is just within.
    QTest::newRow("filled, on the closing side's inside")
        << polyline << filled << QPointF(50, 49) << true;
    QTest::newRow("filled, outside next to a segment")
        << polyline << filled << QPointF(50, -1) << false;

    AttributeList faint = filled;
    faint.append({ QStringLiteral("fill-opacity"), QStringLiteral("0.1") });
    // Inside the triangle but 30 from both segments: with the fill ignored, nothing is left to
    // hit.
    QTest::newRow("fill-opacity 0.1 counts as unfilled")
        << polyline << faint << QPointF(70, 30) << false;
    QTest::newRow("fill-opacity 0.1, band") << polyline << faint << QPointF(50, 1) << true;

    // Polygon: inside only, whatever the paint.
    QTest::newRow("polygon unfilled, inside")
        << polygon << unfilled("1") << QPointF(70, 30) << true;
    // The same point and paint would hit on a polyline, whose band reaches 3 here.
    QTest::newRow("polygon, no band outside")
        << polygon << unfilled("1") << QPointF(50, -1) << false;
    QTest::newRow("polygon filled, outside") << polygon << filled << QPointF(30, 70) << false;

    // The tested point is in document coordinates and is taken back through the matrix: (50, 202)
    // becomes (50, 2), within the band of 3.
    AttributeList moved = unfilled("1");
    moved.append({ QStringLiteral("transform"), QStringLiteral("translate(0,200)") });
    QTest::newRow("through the matrix") << polyline << moved << QPointF(50, 202) << true;
    QTest::newRow("through the matrix, own coordinates miss")
        << polyline << moved << QPointF(50, 2) << false;
    AttributeList flat = filled;
    flat.append({ QStringLiteral("transform"), QStringLiteral("scale(0)") });
    // scale(0) has no inverse, so no point can be taken back to the element's coordinates. The
    // answer is a miss, even at (0, 0) where the whole shape collapses.
    QTest::newRow("flat matrix") << polygon << flat << QPointF(0, 0) << false;

    // A single point makes neither a segment nor an area.
    QTest::newRow("one point has no band")
        << polyline << AttributeList { { QStringLiteral("points"), QStringLiteral("5 5") } }
        << QPointF(5, 5) << false;
}

void TestSvgElementPolyline::hitTest()
{
    QFETCH(QString, tag);
    QFETCH(AttributeList, attributes);
    QFETCH(QPointF, point);
    QFETCH(bool, hit);

    CSVGDocument document;
    CSVGElementPolyline *element = addPolyline(document.getRootElement(), tag, attributes);
    QVERIFY(element);
    // Starting from a value that is no element's id shows that a miss leaves the caller's string
    // untouched.
    QString id = QStringLiteral("none");
    QCOMPARE(element->hitTest(point, id), hit);
    QCOMPARE(id, hit ? QStringLiteral("p") : QStringLiteral("none"));
}

void TestSvgElementPolyline::copiesKeepTheirPoints()
{
    CSVGDocument document;
    CSVGElementPolyline *polygon
        = addPolyline(document.getRootElement(), QStringLiteral("polygon"),
                      { { QStringLiteral("points"), QStringLiteral("0,0 10,0 10,10") } });
    // Runs once for each way of copying, clone and duplicate; the copy is destroyed at the end of
    // each round.
    for (const bool keepId : { false, true }) {
        std::unique_ptr<CSVGElement> copy
            = keepId ? polygon->duplicate(true) : polygon->clone(true);
        auto *copied = qobject_cast<CSVGElementPolygon *>(copy.get());
        QVERIFY(copied);
        QCOMPARE(copied->points(), polygon->points());
        QVERIFY(isClosed(copied->path()));
        // points() gives the live list, so clearing the copy's would also empty the original's if
        // the two shared it.
        copied->points().clear();
        QCOMPARE(polygon->points().size(), 3);
    }
}

// The class with Q_OBJECT is defined in this source and not in a header, so the moc output has to
// be included here, after the class.
ZORBIX_TEST_MAIN(TestSvgElementPolyline)
#include "tst_svgelementpolyline.moc"
