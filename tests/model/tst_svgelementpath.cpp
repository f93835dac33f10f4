/*
 * Checks with Qt Test how a path element turns its d text into segments, a painter path, an
 * outline polygon, bounds and hit answers. The cases build a path through addPath or load a small
 * SVG string, then read derived values, change the path and read them again. The d text, the
 * segments and the cached geometry are separate states, and the calls under test touch different
 * ones of them. Reads count as steps too: localBounds clears the dirty flag, and pathData or
 * segmentCount asks for segments that may still be unread, so reordering calls can change what a
 * case proves.
 */
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "support/elementbuilder.h"
#include "support/fakeshapes.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <cmath>
#include <utility>

using ZorbixTest::AttributeList;

namespace {

// A path appended to parent with the id "p" and the attributes, matrices updated.
CSVGElementPath *addPath(CSVGElement *parent, const AttributeList &attributes)
{
    // A failed append and an element of another class both end as a null result, since
    // qobject_cast passes null through. Callers that go on to use the path can check it with
    // QVERIFY.
    CSVGElement *element = ZorbixTest::appendNewElement(parent, QStringLiteral("path"),
                                                        QStringLiteral("p"), attributes);
    // This runs after the attributes are in place, so a transform among them is part of the matrix
    // that bounds and hitTest work with.
    if (element)
        element->updateCTM(nullptr, false);
    return qobject_cast<CSVGElementPath *>(element);
}

// Compares x, y, width and height one by one, with a difference equal to the tolerance still
// accepted. A NaN in one of them makes its comparison false, so broken bounds can't pass as near.
bool near(const CSVGRect &r, const QRectF &expected, double tolerance)
{
    return std::fabs(r.x - expected.x()) <= tolerance && std::fabs(r.y - expected.y()) <= tolerance
        && std::fabs(r.width - expected.width()) <= tolerance
        && std::fabs(r.height - expected.height()) <= tolerance;
}

} // namespace

// Qt Test calls the private slots as test functions. A slot ending in _data isn't a test itself:
// it fills the table of rows for the function with the same name, which then runs once per row.
class TestSvgElementPath : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and again before each data row, so settings
    // changed by one run don't reach the next.
    void init() { ZorbixTest::resetSettings(); }

    void factoryMakesAnEmptyPath();
    void settingDReplacesSegmentsAndKeepsTheText();
    void notifyMarksTheAncestorsDirty();
    void appendingLeavesGeometryAndTextAlone();
    void segmentAccessFromBothEnds();
    void boundsComeFromTheOutlinePolygon();
    void boundsOfATransformedPath();
    void hitTest_data();
    void hitTest();
    void hitTestSeesANewDWithoutNotify();
    void localBoundsAreTheOutlinePolygonBox();
    void copiesAndLoadedPathsKeepTheirGeometry();
    void pathsFromAFrozenCopyChangeOnlyThemselves();
    void segmentsReadLaterAreWhatTheTextSays_data();
    void segmentsReadLaterAreWhatTheTextSays();
    void removingDEmptiesThePath();
};

// Looks at a path straight from the factory, which is held by the unique_ptr and has no parent.
// The document is declared first and so outlives the element.
void TestSvgElementPath::factoryMakesAnEmptyPath()
{
    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createElement(QStringLiteral("path"));
    auto *path = qobject_cast<CSVGElementPath *>(element.get());
    QVERIFY(path);
    QCOMPARE(path->tagId(), quint16(72));
    QCOMPARE(path->tagName(), QStringLiteral("path"));
    QVERIFY(path->isShape());
    QCOMPARE(path->segmentCount(), 0);
    QVERIFY(path->pathData().isEmpty());
    QVERIFY(path->path().isEmpty());
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 0, 0));
    // The marker text shows that a miss leaves the caller's id alone; an empty string here
    // couldn't tell "untouched" from "cleared".
    QString id = QStringLiteral("untouched");
    QVERIFY(!path->hitTest(QPointF(0, 0), id));
    QCOMPARE(id, QStringLiteral("untouched"));
}

void TestSvgElementPath::settingDReplacesSegmentsAndKeepsTheText()
{
    CSVGDocument document;
    CSVGElementPath *path = addPath(document.getRootElement(), {});
    QVERIFY(path);

    // The entity text is removed, not read as a blank: "20,0" and "0,20" join
    // into "20,00,20", and the lone last 20 makes a line of its own.
    const QString text = QStringLiteral("m10,10 20,0&#xA;0,20z");
    path->setAttribute(QStringLiteral("d"), text, true);
    QCOMPARE(path->getAttribute(QStringLiteral("d")), text);
    QCOMPARE(path->segmentCount(), 4);
    // The relative pairs come out absolute: 10 + 20 gives the line to (30, 10). The lone 20 counts
    // as an x step with y kept, so 30 + 20 gives (50, 10). With the Moveto and the Z that makes
    // the four segments counted above.
    QCOMPARE(path->pathData(), QStringLiteral("M10.00 10.00 L30.00 10.00 L50.00 10.00 Z"));
    QVERIFY(document.isModified());

    // A new text leaves nothing of the old segments; an empty one leaves none.
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M1 2"), true);
    QCOMPARE(path->pathData(), QStringLiteral("M1.00 2.00"));
    path->setAttribute(QStringLiteral("d"), QString(), true);
    QCOMPARE(path->segmentCount(), 0);
    QVERIFY(path->path().isEmpty());

    // Other names go to the styleable element.
    path->setAttribute(QStringLiteral("fill"), QStringLiteral("none"), false);
    // The value must be readable both as an attribute and as a style value, so handling d in the
    // path class must not swallow other names.
    QCOMPARE(path->getAttribute(QStringLiteral("fill")), QStringLiteral("none"));
    QCOMPARE(path->styleValue(QStringLiteral("fill")), QStringLiteral("none"));
}

void TestSvgElementPath::notifyMarksTheAncestorsDirty()
{
    CSVGDocument document;
    CSVGElementShape *group = ZorbixTest::addShapeGroup(document.getRootElement());
    CSVGElementPath *path
        = addPath(group, { { QStringLiteral("d"), QStringLiteral("M0 0 L10 10") } });
    // Reading the group's bounds measures the child as well and leaves both clean. The checks
    // below need that start, or a dirty flag seen later could be left over from building the tree.
    QCOMPARE(group->localBounds().toQRectF(), QRectF(0, 0, 10, 10));
    QVERIFY(!group->isGeometryDirty());
    QVERIFY(!path->isGeometryDirty());

    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L20 30"), true);
    QVERIFY(path->isGeometryDirty());
    QVERIFY(group->isGeometryDirty());
    // One read at the top is enough to clean both levels: the group takes its new box from the
    // path, whose own flag is clear afterwards.
    QCOMPARE(group->localBounds().toQRectF(), QRectF(0, 0, 20, 30));
    QVERIFY(!path->isGeometryDirty());

    // Without notify only the path's own cache follows; its group is not told.
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L5 5"), false);
    // The group was cleaned by the bounds read above and stays that way, while the path already
    // answers with the 5 x 5 box. A caller that passes false therefore has to deal with the
    // ancestors itself.
    QVERIFY(!group->isGeometryDirty());
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 5, 5));
}

// Follows the editing sequence of appending segments, closing and writing the data back, and shows
// at which point the text and the bounds catch up with the segments.
void TestSvgElementPath::appendingLeavesGeometryAndTextAlone()
{
    CSVGDocument document;
    const QString text = QStringLiteral("M0 0 L10 0");
    CSVGElementPath *path = addPath(document.getRootElement(), { { QStringLiteral("d"), text } });
    // This read makes the geometry clean before anything is appended. The checks on the dirty flag
    // and the unchanged box depend on it. A flat line is a valid box with height 0.
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 10, 0));

    CSVGPathSegLineto *line = path->lineTo(10, 10);
    QVERIFY(line);
    QCOMPARE(path->segmentFromEnd(0), line);
    // The arguments have the order of the C command: both control points, then the end point. The
    // third one, 0, is therefore x2.
    CSVGPathSegCurvetoCubic *curve = path->curveTo(10, 20, 0, 20, 0, 10);
    QCOMPARE(curve->x2, 0.0);
    QVERIFY(path->moveTo(50, 50));
    QVERIFY(!path->isGeometryDirty());
    QCOMPARE(path->getAttribute(QStringLiteral("d")), text);
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 10, 0));

    // closePath updates, but the geometry was not dirty: nothing is rebuilt.
    path->closePath();
    QCOMPARE(path->segmentFromEnd(0)->type(), CSVGPathSegType::ClosePath);
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 10, 0));

    // The caller finishes by writing the data back with notify.
    path->setAttribute(QStringLiteral("d"), path->pathData(), true);
    QCOMPARE(path->getAttribute(QStringLiteral("d")),
             QStringLiteral("M0.00 0.00 L10.00 0.00 L10.00 10.00 C10.00 20.00 0.00 20.00 0.00 "
                            "10.00 M50.00 50.00 Z"));
    const CSVGRect bounds = path->localBounds();
    // The 50 x 50 size comes from the last subpath, which is just the point (50, 50). The lines
    // and the curve stay within x 10 and y 20, the limits of their control points.
    QCOMPARE(bounds.x, 0.0);
    QCOMPARE(bounds.y, 0.0);
    QCOMPARE(bounds.width, 50.0);
    QCOMPARE(bounds.height, 50.0);

    // closePath on a dirty path rebuilds at once.
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L4 0 L4 4"), true);
    QVERIFY(path->isGeometryDirty());
    path->closePath();
    QVERIFY(!path->isGeometryDirty());
    // The outline returns to the start (0, 0) and then has the corner (4, 4) as its final point.
    // Code reading the polygon here can't take the last point for the closing one.
    QCOMPARE(path->outlinePolygon().last(), QPointF(4, 4));
    QCOMPARE(path->outlinePolygon().at(path->outlinePolygon().size() - 2), QPointF(0, 0));
}

// Covers reading, editing and removing segments by index and by pointer. Counting from the end
// mirrors the normal index: with four segments, index 3 is 0 from the end and the other way round.
void TestSvgElementPath::segmentAccessFromBothEnds()
{
    CSVGDocument document;
    CSVGElementPath *path = addPath(
        document.getRootElement(), { { QStringLiteral("d"), QStringLiteral("M0 0 L5 5 L9 1 Z") } });
    QCOMPARE(path->segmentCount(), 4);
    QCOMPARE(path->segment(0)->type(), CSVGPathSegType::Moveto);
    QCOMPARE(path->segment(3), path->segmentFromEnd(0));
    QCOMPARE(path->segmentFromEnd(3), path->segment(0));
    // An index outside 0 to count - 1 gives null from either end, so callers may probe past the
    // ends but must check the result before using it.
    QVERIFY(!path->segment(-1));
    QVERIFY(!path->segment(4));
    QVERIFY(!path->segmentFromEnd(-1));
    QVERIFY(!path->segmentFromEnd(4));

    CSVGPathSeg *close = path->segmentFromEnd(0);
    QCOMPARE(close->type(), CSVGPathSegType::ClosePath);
    // A ClosePath read from text holds -100000 in both x and y. Code that walks the segments has
    // to look at the type before it uses the coordinates, or this value would end up in a box or a
    // drawing.
    QCOMPARE(close->x, -100000.0);
    QCOMPARE(close->y, -100000.0);

    // Editing in place, then removing: the rest keep their order.
    path->segment(1)->x = 6;
    path->removeSegment(path->segment(2));
    QCOMPARE(path->pathData(), QStringLiteral("M0.00 0.00 L6.00 5.00 Z"));

    // A segment of another path changes nothing.
    CSVGElementPath *other = addPath(document.getRootElement(),
                                     { { QStringLiteral("d"), QStringLiteral("M1 1 L2 2") } });
    // removeSegment looks for the given pointer among its own segments. A foreign pointer and null
    // are both ignored, and the other path keeps its two segments.
    path->removeSegment(other->segment(1));
    path->removeSegment(nullptr);
    QCOMPARE(path->segmentCount(), 3);
    QCOMPARE(other->segmentCount(), 2);

    // parsePathData replaces the segments but not the stored text.
    path->parsePathData(QStringLiteral("M3 3"));
    QCOMPARE(path->segmentCount(), 1);
    QCOMPARE(path->getAttribute(QStringLiteral("d")), QStringLiteral("M0 0 L5 5 L9 1 Z"));
    path->parsePathData(QString());
    QCOMPARE(path->segmentCount(), 0);
}

void TestSvgElementPath::boundsComeFromTheOutlinePolygon()
{
    CSVGDocument document;
    // The cubic's control points reach y = 20, the curve itself only 15, and
    // the coarse outline stops short of that.
    CSVGElementPath *path
        = addPath(document.getRootElement(),
                  { { QStringLiteral("d"), QStringLiteral("M0 0 C0 20 10 20 10 0") } });
    // The true top of the curve is 0.75 * 20 = 15. The outline is made of chords between points on
    // the curve, so its box may fall a little short but must not exceed 15.
    const CSVGRect local = path->localBounds();
    QCOMPARE(local.x, 0.0);
    QCOMPARE(local.y, 0.0);
    QCOMPARE(local.width, 10.0);
    QVERIFY(local.height > 14.0 && local.height <= 15.0);
    QCOMPARE(path->outlinePolygon().first(), QPointF(0, 0));

    // The painter path keeps Qt's exact cubic.
    QCOMPARE(path->path().elementCount(), 4);
    // bounds gives the exact 15 where localBounds stays below it or at most reaches it, so the two
    // calls are not interchangeable even when no transform is set.
    QVERIFY(std::fabs(path->bounds().height - 15.0) < 1e-9);

    // A zero-radius arc adds nothing: only the Moveto is left.
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 A0 5 0 0 1 10 0"), true);
    // The polygon is empty although the painter path still has its Moveto, so the emptiness of one
    // says nothing about the other. Without outline points the local box falls back to zeros.
    QVERIFY(path->outlinePolygon().isEmpty());
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 0, 0));
    QCOMPARE(path->path().elementCount(), 1);
}

void TestSvgElementPath::boundsOfATransformedPath()
{
    CSVGDocument document;
    // A half circle of radius 5 over a 10 x 20 box, turned by 90 degrees and
    // moved: (x, y) goes to (100 - y, 50 + x).
    CSVGElementPath *path = addPath(
        document.getRootElement(),
        { { QStringLiteral("d"), QStringLiteral("M0 0 A5 5 0 0 1 10 0 L10 20 L0 20 Z") },
          { QStringLiteral("transform"), QStringLiteral("translate(100,50) rotate(90)") } });
    // The arc bulges up to y = -5, so the local box spans x 0 to 10 and y -5 to 20. Under the
    // mapping, x becomes 100 - 20 = 80 to 100 + 5 = 105 and y becomes 50 to 60, which is the 25 x
    // 10 box at (80, 50).
    const CSVGRect bounds = path->bounds();
    QVERIFY2(near(bounds, QRectF(80, 50, 25, 10), 5e-3),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(bounds.x)
                            .arg(bounds.y)
                            .arg(bounds.width)
                            .arg(bounds.height)));
    // The local bounds stay in the path's own coordinates.
    const CSVGRect local = path->localBounds();
    // The tolerance is much wider than for bounds because this box comes from the coarse outline,
    // whose chords can miss the top of the arc.
    QVERIFY(near(local, QRectF(0, -5, 10, 25), 0.2));
}

void TestSvgElementPath::hitTest_data()
{
    QTest::addColumn<QString>("d");
    QTest::addColumn<QString>("transform");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("hit");

    const QString square = QStringLiteral("M0 0 L10 0 L10 10 L0 10 Z");
    QTest::newRow("inside") << square << QString() << QPointF(5, 5) << true;
    QTest::newRow("outside") << square << QString() << QPointF(15, 5) << false;
    // The point lies half a unit outside the right side. It must miss, so hitTest adds no margin
    // around the shape.
    QTest::newRow("no band along the outline") << square << QString() << QPointF(10.5, 5) << false;
    // The closing line of this triangle runs from (10, 10) back to (0, 0), along y = x. The point
    // (8, 2) is on the side of the corner (10, 0) and hits; (2, 8) in the next row is across the
    // line and misses.
    QTest::newRow("an open path hits inside its closing line")
        << QStringLiteral("M0 0 L10 0 L10 10") << QString() << QPointF(8, 2) << true;
    QTest::newRow("beyond the closing line of an open path")
        << QStringLiteral("M0 0 L10 0 L10 10") << QString() << QPointF(2, 8) << false;
    // The point is taken back through the matrix: (118 - 100) / 2 = 9 and 18 / 2 = 9, inside the
    // square. In the next row (5, 5) goes back to (-47.5, 2.5), which is outside.
    QTest::newRow("through the matrix, inside")
        << square << QStringLiteral("translate(100,0) scale(2)") << QPointF(118, 18) << true;
    QTest::newRow("through the matrix, own coordinates miss")
        << square << QStringLiteral("translate(100,0) scale(2)") << QPointF(5, 5) << false;
    // A scale of 0 has no inverse, so no point can be taken back to the path's own coordinates.
    // The answer is a miss even at the origin, where the whole shape has collapsed.
    QTest::newRow("a flat matrix hits nothing")
        << square << QStringLiteral("scale(0)") << QPointF(0, 0) << false;
    QTest::newRow("empty path") << QString() << QString() << QPointF(0, 0) << false;
    // On the square's sides and corner the path answers as the polygon test
    // does on the square's own corners.
    const QPolygonF corners({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } });
    // The expected value is computed rather than written down, because a point on a side may count
    // as in or out by the polygon test's own rule. If that rule changes, these rows change with
    // it.
    for (const QPointF &edge : { QPointF(10, 5), QPointF(5, 10), QPointF(10, 10), QPointF(0, 5) })
        QTest::addRow("on the outline at %g,%g", edge.x(), edge.y())
            << square << QString() << edge << CSVGConfig::pointInPolygon(corners, edge);
}

void TestSvgElementPath::hitTest()
{
    QFETCH(QString, d);
    QFETCH(QString, transform);
    QFETCH(QPointF, point);
    QFETCH(bool, hit);

    CSVGDocument document;
    AttributeList attributes { { QStringLiteral("d"), d } };
    // The d attribute is passed even when it is empty, as in the "empty path" row, but an empty
    // transform is left out, so those rows have no transform attribute.
    if (!transform.isEmpty())
        attributes.append({ QStringLiteral("transform"), transform });
    CSVGElementPath *path = addPath(document.getRootElement(), attributes);
    QString id = QStringLiteral("none");
    QCOMPARE(path->hitTest(point, id), hit);
    // On a hit the path writes its own id, which addPath set to "p". On a miss the caller's text
    // must survive.
    QCOMPARE(id, hit ? QStringLiteral("p") : QStringLiteral("none"));
}

void TestSvgElementPath::hitTestSeesANewDWithoutNotify()
{
    CSVGDocument document;
    CSVGElementPath *path
        = addPath(document.getRootElement(),
                  { { QStringLiteral("d"), QStringLiteral("M0 0 L10 0 L10 10 L0 10 Z") } });
    QString id;
    // The first hit makes the path work out its outline for the old square. Without it, the test
    // couldn't show that an outline already in use is dropped when d changes.
    QVERIFY(path->hitTest(QPointF(5, 5), id));
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M20 0 L30 0 L30 10 L20 10 Z"), false);
    QVERIFY(!path->hitTest(QPointF(5, 5), id));
    QVERIFY(path->hitTest(QPointF(25, 5), id));
}

// The bounds are taken while the outline is walked, the polygon only made
// when asked for: both must come from the same points.
void TestSvgElementPath::localBoundsAreTheOutlinePolygonBox()
{
    // The path mixes cubic, smooth, quadratic and arc commands over two subpaths, so a walker that
    // treats one kind differently from the polygon would show up as a different box.
    CSVGDocument document;
    CSVGElementPath *path
        = addPath(document.getRootElement(),
                  { { QStringLiteral("d"),
                      QStringLiteral("M3.7 9.1 C-20 -31 44 -12 30.2 8.8 S12 40 5 33 Q-9 20 -4.4 14 "
                                     "A7 11 30 1 0 3.7 9.1 Z M50 50 L61.3 47.9 T70 70") } });
    QVERIFY(path);
    const QRectF box = path->localBounds().toQRectF();
    QCOMPARE(box, CSVGPathData::outlineBounds(path->outlinePolygon()));
    // This keeps the comparison from passing on two empty boxes. The end points alone span x -4.4
    // to 70 and y 8.8 to 70, that is 74.4 by 61.2.
    QVERIFY(box.width() > 60.0 && box.height() > 60.0);

    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 C0 -10 10 -10 10 0"), false);
    QCOMPARE(path->localBounds().toQRectF(), CSVGPathData::outlineBounds(path->outlinePolygon()));
    // The control points have x 0 and 10 only, so neither the curve nor its outline can pass x =
    // 10.
    QVERIFY(path->localBounds().toQRectF().right() <= 10.0);
}

void TestSvgElementPath::copiesAndLoadedPathsKeepTheirGeometry()
{
    std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                       "<path id=\"a\" d=\"M0 0 L10 0 L10 10 L0 10 z\" fill=\"none\"/></svg>"));
    QVERIFY(document);
    auto *loaded = qobject_cast<CSVGElementPath *>(document->getElementById(QStringLiteral("a")));
    QVERIFY(loaded);
    QCOMPARE(loaded->getAttribute(QStringLiteral("d")),
             QStringLiteral("M0 0 L10 0 L10 10 L0 10 z"));
    QCOMPARE(loaded->localBounds().toQRectF(), QRectF(0, 0, 10, 10));

    for (const bool keepId : { false, true }) {
        // Both ways of copying go through the same checks. The copy belongs to the unique_ptr, so
        // path is valid only within this round of the loop.
        std::unique_ptr<CSVGElement> copy = keepId ? loaded->duplicate(true) : loaded->clone(true);
        auto *path = qobject_cast<CSVGElementPath *>(copy.get());
        QVERIFY(path);
        QCOMPARE(path->segmentCount(), 5);
        QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 10, 10));
        QCOMPARE(path->getAttribute(QStringLiteral("fill")), QStringLiteral("none"));
        // The copy's segments are its own.
        path->removeSegment(path->segment(0));
        QCOMPARE(loaded->segmentCount(), 5);
    }
}

// Two paths and a frozen copy start from one source and are then changed in turn. After each
// change the others are read again, so storage shared between them must be separated before a
// write.
void TestSvgElementPath::pathsFromAFrozenCopyChangeOnlyThemselves()
{
    std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                       "<path id=\"a\" d=\"M0 0 L10 0 L10 10 L0 10 z\"/></svg>"));
    QVERIFY(document);
    auto *source = qobject_cast<CSVGElementPath *>(document->getElementById(QStringLiteral("a")));
    QVERIFY(source);
    const QString asRead = source->pathData();
    // std::as_const selects the const call, so this is a read and not a request for a segment to
    // edit. The pointer is kept across the freezes below and used for the removal at the end.
    const CSVGPathSeg *sourceCorner = std::as_const(*source).segment(2);
    const auto frozen = source->freezeGeometry();
    QVERIFY(frozen);
    // Two paths built from the frozen copy, as a paste builds them.
    const auto built = [&] {
        CSVGElementPath *path = addPath(document->getRootElement(), {});
        // The frozen copy is handed over before d is set, and d gets exactly that copy's text.
        // Both paths have the id "p", so they are told apart by pointer and not looked up.
        path->expectGeometry(frozen);
        path->setAttribute(QStringLiteral("d"), frozen->text, true);
        return path;
    };
    CSVGElementPath *first = built();
    CSVGElementPath *second = built();
    QCOMPARE(first->pathData(), source->pathData());
    QCOMPARE(first->localBounds().toQRectF(), QRectF(0, 0, 10, 10));

    // A segment read before the first change is still the one removed, and
    // stays readable.
    const CSVGPathSeg *corner = std::as_const(*first).segment(2);
    first->removeSegment(corner);
    QCOMPARE(first->segmentCount(), 4);
    // The removed segment is read after it has left the path, so removing must not free it while
    // the frozen copy and the second path still use it.
    QCOMPARE(corner->x, 10.0);
    first->segment(1)->x = 20.0;
    first->setAttribute(QStringLiteral("d"), first->pathData(), true);
    // With (10, 10) gone and the first line moved to (20, 0), the points are (0, 0), (20, 0) and
    // (0, 10), which gives the 20 x 10 box.
    QCOMPARE(first->localBounds().toQRectF(), QRectF(0, 0, 20, 10));

    // The copy and the other path built from it are as they were.
    for (const CSVGElementPath *other : { source, second })
        QCOMPARE(other->segmentCount(), 5);
    QCOMPARE(frozen->data.segmentCount(), 5);
    QCOMPARE(second->pathData(), source->pathData());
    QCOMPARE(second->localBounds().toQRectF(), QRectF(0, 0, 10, 10));

    // The source, frozen again and then changed, changes alone; a segment it
    // gave out before it was frozen is still the one removed.
    QCOMPARE(source->freezeGeometry()->data.pathData(), asRead);
    // The pointer was taken before either freeze, yet it must still identify the corner in the
    // source's own segments. The source drops from five to four, and the frozen copy keeps five.
    source->removeSegment(sourceCorner);
    QCOMPARE(source->segmentCount(), 4);
    QCOMPARE(frozen->data.segmentCount(), 5);
    QCOMPARE(frozen->data.pathData(), asRead);
    QCOMPARE(second->pathData(), asRead);
    QCOMPARE(first->segmentCount(), 4);
}

// Each row gives the text in the file, the absolute form that pathData writes and the box. The box
// is checked before the segments are read, so it must not depend on them.
void TestSvgElementPath::segmentsReadLaterAreWhatTheTextSays_data()
{
    QTest::addColumn<QString>("d");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QRectF>("box");
    QTest::newRow("relative square") << "m0 0 l10 0 0 10 -10 0 z"
                                     << "M0.00 0.00 L10.00 0.00 L10.00 10.00 L0.00 10.00 Z"
                                     << QRectF(0, 0, 10, 10);
    // Entity texts left in the value are not part of the data.
    QTest::newRow("entity texts") << "M0 0&amp;#xA;L20 0&amp;#xA;L20 5"
                                  << "M0.00 0.00 L20.00 0.00 L20.00 5.00" << QRectF(0, 0, 20, 5);
    // The written form has a Z after the first subpath that the text doesn't have, so pathData
    // isn't always a mere reformatting of d.
    QTest::newRow("two subpaths") << "M0 0 L10 0 M20 0 L30 5"
                                  << "M0.00 0.00 L10.00 0.00 Z M20.00 0.00 L30.00 5.00"
                                  << QRectF(0, 0, 30, 5);
    QTest::newRow("empty") << "" << "" << QRectF(0, 0, 0, 0);
}

// A path read from a file is measured and copied before anything asks for
// its segments; they are read when asked, from the text as it stands then.
void TestSvgElementPath::segmentsReadLaterAreWhatTheTextSays()
{
    QFETCH(QString, d);
    QFETCH(QString, written);
    QFETCH(QRectF, box);
    std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\">"
                       "<path id=\"a\" d=\"%1\"/></svg>")
            .arg(d));
    QVERIFY(document);
    auto *source = qobject_cast<CSVGElementPath *>(document->getElementById(QStringLiteral("a")));
    QVERIFY(source);
    // The box has to be asked for first. A call to pathData or segmentCount before this line would
    // read the segments and the late reading would no longer be tested.
    QCOMPARE(source->localBounds().toQRectF(), box);

    // Frozen and pasted before the source's segments were read.
    const auto frozen = source->freezeGeometry();
    QVERIFY(frozen);
    CSVGElementPath *pasted = addPath(document->getRootElement(), {});
    pasted->expectGeometry(frozen);
    pasted->setAttribute(QStringLiteral("d"), frozen->text, true);
    // The same order holds for the pasted path: box first, then its data. The source's data is
    // read last, so the paste can't rely on the source having been read.
    QCOMPARE(pasted->localBounds().toQRectF(), box);
    QCOMPARE(pasted->pathData(), written);
    QCOMPARE(source->pathData(), written);
    QCOMPARE(pasted->segmentCount(), source->segmentCount());

    // A change to the pasted path is its own.
    if (pasted->segmentCount() > 0) {
        pasted->segment(0)->x = -5.0;
        pasted->setAttribute(QStringLiteral("d"), pasted->pathData(), true);
        QCOMPARE(pasted->localBounds().toQRectF().left(), -5.0);
    }
    QCOMPARE(source->pathData(), written);
    QCOMPARE(source->localBounds().toQRectF(), box);

    // New text, measured before its segments are read, and measured the same
    // after a rebuild.
    source->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L40 30"), false);
    QCOMPARE(source->localBounds().toQRectF(), QRectF(0, 0, 40, 30));
    // Forces the geometry to be built a second time while the segments are still unread. pathData
    // comes after both measurements for the same reason.
    source->invalidateGeometryUpward();
    QCOMPARE(source->localBounds().toQRectF(), QRectF(0, 0, 40, 30));
    QCOMPARE(source->pathData(), QStringLiteral("M0.00 0.00 L40.00 30.00"));
}

// Removing d must clear the segments and the cached box along with the text, whether it goes by
// name or together with the other attributes.
void TestSvgElementPath::removingDEmptiesThePath()
{
    CSVGDocument document;
    CSVGElementPath *path = addPath(document.getRootElement(),
                                    { { QStringLiteral("d"), QStringLiteral("M0 0 L10 10") } });
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 10, 10));
    path->removeAttribute(QStringLiteral("d"));
    QCOMPARE(path->segmentCount(), 0);
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 0, 0));

    // The path is filled again first, since removeAllAttributes would prove nothing on a path that
    // is already empty.
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L10 10"), true);
    path->removeAllAttributes();
    QCOMPARE(path->segmentCount(), 0);
    QVERIFY(path->path().isEmpty());
}

// The moc file is included at the end because the Q_OBJECT class is defined in this source file,
// and the generated code needs to see that definition before it.
ZORBIX_TEST_MAIN(TestSvgElementPath)
#include "tst_svgelementpath.moc"
