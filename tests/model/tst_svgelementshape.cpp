/*
 * Exercises the geometry that shapes and groups have in common: paths and boxes rebuilt when
 * dirty, container boxes and polygons gathered from children, offsetting through Clipper,
 * resizing, picking points, clipping on output and the signal for a removed shape. Most tests put
 * a FakeShape with a known painter path into the document or a group and compare the results with
 * worked-out coordinates. Reading a path or local box rebuilds what a change marked dirty, so
 * several tests read once to reach a clean state before changing something. After a transform is
 * written, updateCTM has to run before boxes are read.
 */
#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QGraphicsPathItem>
#include <QSignalSpy>

#include <cmath>

using ZorbixTest::addFakeShape;
using ZorbixTest::addShapeGroup;
using ZorbixTest::FakeShape;
using ZorbixTest::rectPath;

// Lets the Clipper enum serve as a column type in offsetPolygons_data.
Q_DECLARE_METATYPE(ClipperLib::JoinType)

namespace {

// An open path of two points. A horizontal one has a box of zero height, which the tests below use
// as an empty box with a real outline.
QPainterPath linePath(const QPointF &from, const QPointF &to)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

QRectF rectOf(const CSVGRect &r)
{
    return r.toQRectF();
}

// Compares the four edges rather than position and size, with an absolute tolerance. QRectF's own
// comparison is relative, which is too strict for coordinates that should be 0 but carry a
// rounding error.
bool near(const QRectF &a, const QRectF &b, double tolerance)
{
    return std::fabs(a.left() - b.left()) <= tolerance && std::fabs(a.top() - b.top()) <= tolerance
        && std::fabs(a.right() - b.right()) <= tolerance
        && std::fabs(a.bottom() - b.bottom()) <= tolerance;
}

} // namespace

class TestSvgElementShape : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void geometryIsRebuiltOncePerChange();
    void containerBoundsSkipEmptyChildBoxes();
    void containerBoundsFollowTransforms();
    void containerWithSingularMatrixKeepsItsBounds();
    void outlineOfGroupHoldsEveryDescendant();
    void boundsPreferTheExactOutlineBox();
    void containerBoxAndLargestPolygonFollowTheJoinedOutline_data();
    void containerBoxAndLargestPolygonFollowTheJoinedOutline();
    void containerBoxFollowsAChildChangedWithoutNotice();
    void containerPolygonKeepsItsChildren();
    void intersectsRectTestsCornersOnly();
    void pathToPolygonTakesTheLargestBox();
    void offsetPolygons_data();
    void offsetPolygons();
    void offsetTruncatesTowardZero();
    void offsetOfEmptyOrHugeOutlineIsEmpty();
    void resizeKeepsTheCentre();
    void resizeKeepsAnAxisOfZeroSize();
    void pickingAddsEachPointOnce();
    void releaseOnGroupEmptiesTheChildren();
    void releaseDropsPicksHoweverWritten_data();
    void releaseDropsPicksHoweverWritten();
    void fullPickRegionAddsDescendants();
    void elementOverrides();
    void clipWritesOnlyShapesInside();
    void removedShapeIsAnnounced();
    void realRectangleThroughTheFactory();
};

void TestSvgElementShape::geometryIsRebuiltOncePerChange()
{
    CSVGDocument document;
    FakeShape *shape = addFakeShape(document.getRootElement(), rectPath(0, 0, 10, 10));
    // A new shape starts dirty; nothing is built until something is read.
    QVERIFY(shape->isGeometryDirty());
    QCOMPARE(shape->path(), rectPath(0, 0, 10, 10));
    shape->localBounds();
    shape->outlinePath();
    // Path, local box and outline all came from the one rebuild started by the first read.
    QCOMPARE(shape->rebuildCount(), 1);
    QCOMPARE(shape->drawnOutline(), rectPath(0, 0, 10, 10));

    shape->setSource(rectPath(0, 0, 20, 5));
    QCOMPARE(rectOf(shape->localBounds()), QRectF(0, 0, 20, 5));
    QCOMPARE(shape->drawnOutline(), rectPath(0, 0, 20, 5));
    // Replacing the source only marks the shape. The count goes from 1 to 2 with the first read,
    // and the second read reuses the result.
    QCOMPARE(shape->rebuildCount(), 2);

    shape->invalidateGeometry(); // rebuilds at once
    QCOMPARE(shape->rebuildCount(), 3);
    QVERIFY(!shape->isGeometryDirty());
}

void TestSvgElementShape::containerBoundsSkipEmptyChildBoxes()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    addFakeShape(group, rectPath(0, 0, 10, 10));
    // 10 wide and 0 high, so its box counts as empty and does not stretch the group's local box to
    // x 30.
    addFakeShape(group, linePath(QPointF(20, 5), QPointF(30, 5)));
    QCOMPARE(rectOf(group->localBounds()), QRectF(0, 0, 10, 10));
    // The line still belongs to the outline and so to the document bounds.
    QCOMPARE(rectOf(group->bounds()), QRectF(0, 0, 30, 10));

    // A group of lines only has no box of its own.
    CSVGElementShape *lines = addShapeGroup(document.getRootElement());
    addFakeShape(lines, linePath(QPointF(0, 5), QPointF(30, 5)));
    // With each child skipped there is nothing to join, so the local box stays empty although the
    // outline has a line in it.
    QVERIFY(lines->localBounds().isEmpty());
}

void TestSvgElementShape::containerBoundsFollowTransforms()
{
    CSVGDocument document;
    CSVGElementShape *group
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(100,0)"));
    FakeShape *child
        = addFakeShape(group, rectPath(0, 0, 10, 10), QStringLiteral("translate(5,5)"));
    // The local box includes the child's transform but not the group's own; bounds() adds that,
    // moving x from 5 to 105.
    QCOMPARE(rectOf(group->localBounds()), QRectF(5, 5, 10, 10));
    QCOMPARE(rectOf(group->bounds()), QRectF(105, 5, 10, 10));

    // A rotated, scaled group still expresses the child in its own coordinates.
    group->setAttribute(QStringLiteral("transform"), QStringLiteral("rotate(90) scale(2)"), true);
    // Matrices first, then the invalidation, so that a rebuild works with the new matrix and not
    // the old one.
    group->updateCTM(nullptr, false);
    group->invalidateGeometryUpward();
    // (The matrix's rotation is good to about 1e-6.)
    QVERIFY(near(rectOf(group->localBounds()), QRectF(5, 5, 10, 10), 1e-5));
    // Scaling takes the box from 5..15 to 10..30 on both axes. Turning by 90 degrees maps (x, y)
    // to (-y, x), which gives x from -30 to -10 and y from 10 to 30.
    QVERIFY(near(rectOf(group->bounds()), QRectF(-30, 10, 20, 20), 1e-5));

    // A child moved without invalidating the group still moves its box.
    child->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(7,5)"), true);
    // Only the child's matrix is updated here. The group is not told, and still its box moves from
    // x 5 to 7.
    child->updateCTM(nullptr, false);
    QVERIFY(near(rectOf(group->localBounds()), QRectF(7, 5, 10, 10), 1e-5));
}

void TestSvgElementShape::containerWithSingularMatrixKeepsItsBounds()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    addFakeShape(group, rectPath(0, 0, 10, 10));
    // This read, made while the matrix can still be inverted, gives the group a box to keep.
    QCOMPARE(rectOf(group->localBounds()), QRectF(0, 0, 10, 10));
    group->setAttribute(QStringLiteral("transform"), QStringLiteral("scale(0,1)"), true);
    // scale(0,1) has determinant 0, so document coordinates cannot be taken back into the group.
    // The box found earlier has to stand in for one that cannot be computed.
    group->updateCTM(nullptr, false);
    const CSVGRect bounds = group->localBounds();
    QCOMPARE(rectOf(bounds), QRectF(0, 0, 10, 10));
    // A division by the zero determinant would show up here as infinity or NaN.
    QVERIFY(std::isfinite(group->bounds().x));
}

void TestSvgElementShape::outlineOfGroupHoldsEveryDescendant()
{
    CSVGDocument document;
    CSVGElementShape *group
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(100,0)"));
    addFakeShape(group, rectPath(0, 0, 10, 10));
    CSVGElementShape *inner = addShapeGroup(group, QStringLiteral("translate(0,50)"));
    // Its 4 by 4 square is doubled to 8 by 8 and moved by both groups, to (100, 50).
    addFakeShape(inner, rectPath(0, 0, 4, 4), QStringLiteral("scale(2)"));

    const QPainterPath outline = group->outlinePath();
    const QList<QPolygonF> pieces = outline.toSubpathPolygons();
    // One piece for each shape, in tree order and in document coordinates; the inner group adds
    // none of its own.
    QCOMPARE(pieces.size(), 2);
    QCOMPARE(pieces.at(0).boundingRect(), QRectF(100, 0, 10, 10));
    QCOMPARE(pieces.at(1).boundingRect(), QRectF(100, 50, 8, 8));
    // path() holds only what an element draws itself, which for a group is nothing. Code that
    // needs the descendants has to ask for outlinePath().
    QVERIFY(group->path().isEmpty());
}

void TestSvgElementShape::boundsPreferTheExactOutlineBox()
{
    CSVGDocument document;
    // A curve whose control points reach far beyond its extreme.
    QPainterPath arch;
    arch.moveTo(0, 0);
    // The curve peaks at three quarters of its control height, at y -30. A box around the control
    // points would reach -40.
    arch.cubicTo(0, -40, 30, -40, 30, 0);
    FakeShape *shape
        = addFakeShape(document.getRootElement(), arch, QStringLiteral("translate(5,0)"));
    const QRectF box = rectOf(shape->bounds());
    QVERIFY(near(box, QRectF(5, -30, 30, 30), 1e-9));

    // Without an outline, the local bounds mapped through the matrix count.
    CSVGElementShape *group
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(1,2)"));
    // The empty local box is mapped as a point, so the group reports its own origin at (1, 2) with
    // no size.
    QCOMPARE(rectOf(group->bounds()), QRectF(1, 2, 0, 0));
}

// A container's box and largest polygon are taken from its children without
// joining their outlines; they must be what the joined outline gives.
void TestSvgElementShape::containerBoxAndLargestPolygonFollowTheJoinedOutline_data()
{
    // The layout text selects a branch in the test. "own outline" has no comparison there and is
    // taken by the final else, so a new row without its own branch would run as that one.
    QTest::addColumn<QString>("layout");
    QTest::newRow("nested groups, transforms and a curve") << QStringLiteral("nested");
    QTest::newRow("equal largest boxes: the first wins") << QStringLiteral("twins");
    QTest::newRow("children without an outline are skipped") << QStringLiteral("empty children");
    QTest::newRow("no outline anywhere") << QStringLiteral("nothing");
    QTest::newRow("own outline ending in a move, then children") << QStringLiteral("own outline");
}

void TestSvgElementShape::containerBoxAndLargestPolygonFollowTheJoinedOutline()
{
    QFETCH(QString, layout);
    CSVGDocument document;
    CSVGElementShape *top
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(3.3,-7.1)"));
    // A path with nothing but a move is empty to Qt, yet it has a position. Counted by mistake,
    // (500, 500) would stretch the box far beyond the real shapes.
    QPainterPath lonePoint;
    lonePoint.moveTo(500, 500);
    if (layout == QLatin1String("nested")) {
        QPainterPath arch;
        arch.moveTo(0.1, 0.7);
        arch.cubicTo(0, -40, 30.3, -40, 30.7, 0.2);
        addFakeShape(top, arch, QStringLiteral("rotate(17)"));
        CSVGElementShape *inner = addShapeGroup(top, QStringLiteral("translate(0,50)"));
        addFakeShape(inner, rectPath(0.3, 0.9, 4.1, 4.7), QStringLiteral("scale(2.7)"));
        // One child with two subpaths, so choosing the largest polygon has to look at the pieces
        // and not just at whole children.
        QPainterPath holed = rectPath(-20, -20, 9, 9);
        holed.addPath(rectPath(-18, -18, 2, 2));
        addFakeShape(inner, holed);
    } else if (layout == QLatin1String("twins")) {
        addFakeShape(top, rectPath(0, 0, 5, 5));
        // Puts the second of the three equal squares one level deeper, so the tie is settled in
        // tree order across levels.
        CSVGElementShape *inner = addShapeGroup(top);
        addFakeShape(inner, rectPath(20, 0, 5, 5));
        addFakeShape(top, rectPath(40, 0, 5, 5));
    } else if (layout == QLatin1String("empty children")) {
        addFakeShape(top, QPainterPath());
        addFakeShape(top, rectPath(1, 2, 3, 4));
        addFakeShape(top, lonePoint);
        addShapeGroup(top);
    } else if (layout == QLatin1String("nothing")) {
        addFakeShape(top, QPainterPath());
        addFakeShape(top, lonePoint);
    } else {
        // A shape with an outline of its own and a shape child: joining
        // them drops its trailing move, which must not count.
        QPainterPath own = rectPath(0, 0, 2, 2);
        // The stray position lies far off, so including it would be plain to see in the box.
        own.moveTo(900, 900);
        FakeShape *parent = addFakeShape(top, own);
        addFakeShape(parent, rectPath(10, 10, 1, 1));
        // The checks below are to run on the shape that has both an outline and a child, not on
        // the group around it.
        top = parent;
    }

    const QPainterPath joined = top->outlinePath();
    QRectF box;
    // The result tells whether there was any outline; box is looked at only when there was.
    QCOMPARE(top->outlineBox(box), !joined.isEmpty());
    if (!joined.isEmpty()) {
        // The message prints the box found, as a bare QVERIFY would show only the expression.
        QVERIFY2(near(box, joined.boundingRect(), 1e-12),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())));
        QVERIFY(near(rectOf(top->bounds()), joined.boundingRect(), 1e-12));
    } else {
        // With no outline, bounds() falls back to the local box taken through the matrix.
        QCOMPARE(rectOf(top->bounds()), rectOf(top->localBounds().transformed(top->ctm())));
    }
    // Compares point by point, so the same piece with the same starting point must be chosen. When
    // there is no outline, both sides are empty.
    QCOMPARE(top->largestOutlinePolygon(), pathToPolygon(joined));
}

// A child may change without marking its group dirty; the group's box is
// still asked of the children every time.
void TestSvgElementShape::containerBoxFollowsAChildChangedWithoutNotice()
{
    CSVGDocument document;
    CSVGElementShape *group
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(10,0)"));
    std::unique_ptr<CSVGElement> made = document.createElement(QStringLiteral("path"));
    CSVGElement *path = made.get();
    QVERIFY(path && group->appendChild(path, true, false));
    // Given up only once the append has succeeded. When it fails, QVERIFY leaves the function and
    // the unique_ptr still deletes the element.
    made.release();
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L5 0 L5 5 Z"), false);
    path->updateCTM(nullptr, false);
    QCOMPARE(rectOf(group->bounds()), QRectF(10, 0, 5, 5));
    // The read above left the group clean. It stays so after the next change, which shows that the
    // new box does not depend on the dirty mark.
    QVERIFY(!group->isGeometryDirty());

    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L20 0 L20 30 Z"), false);
    QVERIFY(!group->isGeometryDirty());
    // The triangle's box is now 20 by 30, moved by the group's 10. A box remembered from the first
    // read would still be 5 by 5.
    QCOMPARE(rectOf(group->bounds()), QRectF(10, 0, 20, 30));
    QCOMPARE(group->largestOutlinePolygon().boundingRect(), QRectF(10, 0, 20, 30));

    // Without any outline the group's own bounds count, rebuilt from the child.
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M3 4"), false);
    // "M3 4" is a single move and draws nothing, so the fallback to the local box applies.
    QCOMPARE(rectOf(group->bounds()), rectOf(group->localBounds().transformed(group->ctm())));
}

// The cut order asks for a layer's polygon and then for each piece in it: the
// pieces' polygons are kept on the way and taken from there.
void TestSvgElementShape::containerPolygonKeepsItsChildren()
{
    CSVGDocument document;
    CSVGElementShape *group
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(10,0)"));
    QList<CSVGElementShape *> pieces;
    for (const char *d : { "M0 0 L5 0 L5 5 Z", "M0 0 L20 0 L20 30 Z" }) {
        std::unique_ptr<CSVGElement> made = document.createElement(QStringLiteral("path"));
        QVERIFY(made && group->appendChild(made.get(), true, false));
        made->setAttribute(QStringLiteral("d"), QLatin1String(d), false);
        made->updateCTM(nullptr, false);
        // The group has the element by now, so the list keeps a plain pointer that must not be
        // deleted here.
        pieces << CSVGElementShape::fromElement(made.release());
    }

    CSVGElementShape::OutlinePolygons known;
    // Filling the map must not alter the answer, so the call without a map serves as the
    // reference.
    QCOMPARE(group->largestOutlinePolygon(known), group->largestOutlinePolygon());
    // One entry for the group and one for each of its two pieces.
    QCOMPARE(known.size(), 3);
    for (CSVGElementShape *piece : qAsConst(pieces))
        QCOMPARE(known.value(piece), piece->largestOutlinePolygon());

    // What is kept is not measured again.
    const QPolygonF kept(QRectF(0, 0, 100, 100));
    // Deliberately not the first piece's real polygon, which is 5 wide. Getting the 100 by 100
    // square back proves that the entry was used. A map must therefore not outlive a change of
    // geometry.
    CSVGElementShape::OutlinePolygons given { { pieces.first(), kept } };
    // The kept square is larger than the other piece's 20 by 30 box, so it also becomes the
    // group's polygon.
    QCOMPARE(group->largestOutlinePolygon(given), kept);
    QCOMPARE(pieces.first()->largestOutlinePolygon(given), kept);
}

void TestSvgElementShape::intersectsRectTestsCornersOnly()
{
    CSVGDocument document;
    FakeShape *shape = addFakeShape(document.getRootElement(), rectPath(0, 0, 100, 100));
    // Needed because intersectsRect does not rebuild anything; without it the local box would not
    // have been built yet.
    shape->updateGeometry();
    QVERIFY(!shape->intersectsRect(CSVGRect(20, 20, 10, 10))); // inside, no corner in it
    QVERIFY(shape->intersectsRect(CSVGRect(90, 90, 20, 20))); // holds the corner (100, 100)
    QVERIFY(shape->intersectsRect(CSVGRect(100, 0, 5, 5))); // a corner on its edge
    QVERIFY(!shape->intersectsRect(CSVGRect(150, 150, 10, 10)));

    // Local bounds as they are: a change not yet rebuilt is not seen.
    shape->setSource(rectPath(200, 200, 10, 10));
    // The shape now lies at (200, 200), yet the old corner (100, 100) still answers. Callers who
    // need the current state have to update first.
    QVERIFY(shape->intersectsRect(CSVGRect(90, 90, 20, 20)));
}

void TestSvgElementShape::pathToPolygonTakesTheLargestBox()
{
    QPainterPath ring = rectPath(0, 0, 4, 4);
    // The larger square is added second, so the choice goes by size of the box and not by order.
    ring.addPath(rectPath(-3, -3, 10, 10));
    QCOMPARE(pathToPolygon(ring).boundingRect(), QRectF(-3, -3, 10, 10));

    QPainterPath twins = rectPath(0, 0, 5, 5);
    twins.addPath(rectPath(20, 0, 5, 5));
    // Both boxes are 5 by 5; the first keeps its place because an equal one does not replace it.
    QCOMPARE(pathToPolygon(twins).first(), QPointF(0, 0));

    QVERIFY(pathToPolygon(QPainterPath()).isEmpty());
    QPainterPath lonePoint;
    lonePoint.moveTo(3, 3);
    QVERIFY(pathToPolygon(lonePoint).isEmpty());
}

void TestSvgElementShape::offsetPolygons_data()
{
    QTest::addColumn<double>("delta");
    QTest::addColumn<ClipperLib::JoinType>("join");
    QTest::addColumn<int>("count");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<bool>("roundCorners");

    // The square is 10 by 10 at the origin. Growing it by 1 moves each side out, from -1 to 11, so
    // the box is 12 wide.
    QTest::newRow("grow round") << 1.0 << ClipperLib::jtRound << 1 << QRectF(-1, -1, 12, 12)
                                << true;
    // The box is the same as for round joins; the corners are what differ, and the last column
    // tells the test which to expect.
    QTest::newRow("grow square") << 1.0 << ClipperLib::jtMiter << 1 << QRectF(-1, -1, 12, 12)
                                 << false;
    // Moving inwards leaves the corners of a square sharp even with round joins, hence false.
    QTest::newRow("shrink") << -2.0 << ClipperLib::jtRound << 1 << QRectF(2, 2, 6, 6) << false;
    // 6 is more than half the side of 10, so the sides pass each other and nothing is left.
    QTest::newRow("shrink to nothing") << -6.0 << ClipperLib::jtRound << 0 << QRectF() << false;
}

void TestSvgElementShape::offsetPolygons()
{
    QFETCH(double, delta);
    QFETCH(ClipperLib::JoinType, join);
    QFETCH(int, count);
    QFETCH(QRectF, box);
    QFETCH(bool, roundCorners);

    CSVGDocument document;
    FakeShape *square = addFakeShape(document.getRootElement(), rectPath(0, 0, 10, 10));
    const std::vector<QPolygonF> result
        = square->offsetPolygons(delta, 0.01, join, ClipperLib::etClosedPolygon);
    QCOMPARE(int(result.size()), count);
    // The vector is empty in this case, and front() on it would be undefined.
    if (count == 0)
        return;
    const QPolygonF &polygon = result.front();
    QVERIFY(polygon.isClosed());
    QVERIFY(near(polygon.boundingRect(), box, 1e-3));
    // Straight edges keep only their end points.
    if (roundCorners) {
        // A square with sharp corners has 5 points, so more than 12 means that the corners are
        // made of arcs.
        QVERIFY(polygon.size() > 12);
        // Measures the distance to the square by how far the point sticks out on each axis. (10.6,
        // 10.8) gives 0.6 and 0.8, so exactly 1; a sharp corner at (11, 11) would give 1.41 and
        // fail.
        for (const QPointF &p : polygon) // no point beyond 1 from the square
            QVERIFY(std::hypot(std::max({ -p.x(), p.x() - 10, 0.0 }),
                               std::max({ -p.y(), p.y() - 10, 0.0 }))
                    <= 1.0001);
    } else {
        // Four corners, and the first one again to close the polygon.
        QCOMPARE(polygon.size(), 5);
    }
}

void TestSvgElementShape::offsetTruncatesTowardZero()
{
    CSVGDocument document;
    FakeShape *square
        = addFakeShape(document.getRootElement(), rectPath(-0.00019, 0.00019, 10, 10));
    // With a delta of 0 the sides do not move, so the box shows only what the conversion to
    // Clipper's integers does.
    const std::vector<QPolygonF> result
        = square->offsetPolygons(0.0, 0.01, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    QCOMPARE(int(result.size()), 1);
    const QRectF box = result.front().boundingRect();
    // Four decimals are kept and the rest is cut off: -0.00019 is -1.9 steps and becomes -1.
    // Rounding down would make it -2.
    QCOMPARE(box.left(), -0.0001); // not -0.0002
    // Cutting off and rounding down agree for positive numbers, so only the left edge tells them
    // apart.
    QCOMPARE(box.top(), 0.0001);
}

void TestSvgElementShape::offsetOfEmptyOrHugeOutlineIsEmpty()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    // The group has no children and so no outline to offset.
    QVERIFY(
        group->offsetPolygons(1, 0.01, ClipperLib::jtRound, ClipperLib::etClosedPolygon).empty());

    // 1e300 is far beyond what Clipper's integer coordinates can hold. The answer is an empty
    // result and not a polygon of overflowed numbers.
    FakeShape *huge = addFakeShape(document.getRootElement(), rectPath(0, 0, 1e300, 10));
    QVERIFY(
        huge->offsetPolygons(1, 0.01, ClipperLib::jtRound, ClipperLib::etClosedPolygon).empty());
    FakeShape *square = addFakeShape(document.getRootElement(), rectPath(0, 0, 10, 10));
    // The outline is fine here; the delta that is not a number is what empties the result.
    QVERIFY(square->offsetPolygons(qQNaN(), 0.01, ClipperLib::jtRound, ClipperLib::etClosedPolygon)
                .empty());
}

void TestSvgElementShape::resizeKeepsTheCentre()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    FakeShape *piece = addFakeShape(group, rectPath(0, 0, 100, 50));
    // Builds the group, so that the dirty mark found later can only come from the resize.
    group->localBounds();
    QVERIFY(!group->isGeometryDirty());

    // From 100 by 50 to 200 by 100 is a factor of 2 on both axes.
    piece->resize(200, 100);
    CSVGMatrix written;
    // Resizing leaves the path alone and writes a matrix into the attribute, which is read back
    // here to check it.
    written.parse(piece->getAttribute(QStringLiteral("transform")));
    QCOMPARE(written.a, 2.0);
    QCOMPARE(written.d, 2.0);
    // The centre is the one point that stays: 2 * 50 - 50 is 50 and 2 * 25 - 25 is 25. The corner
    // at 0, 0 moves to -50, -25.
    QCOMPARE(written.map(QPointF(50, 25)), QPointF(50, 25));
    QCOMPARE(rectOf(piece->bounds()), QRectF(-50, -25, 200, 100));
    // The container follows.
    QVERIFY(group->isGeometryDirty());
    // Read only after the dirty check, since reading rebuilds the group and clears the mark.
    QCOMPARE(rectOf(group->localBounds()), QRectF(-50, -25, 200, 100));
    QVERIFY(document.isModified());
}

void TestSvgElementShape::resizeKeepsAnAxisOfZeroSize()
{
    CSVGDocument document;
    FakeShape *line
        = addFakeShape(document.getRootElement(), linePath(QPointF(0, 5), QPointF(10, 5)));
    // The height is 0, so no factor can turn it into 100 and that axis is left alone. The width
    // grows from 10 to 40 around x 5, from -15 to 25.
    line->resize(40, 100);
    QCOMPARE(rectOf(line->bounds()), QRectF(-15, 5, 40, 0));
}

void TestSvgElementShape::pickingAddsEachPointOnce()
{
    CSVGDocument document;
    FakeShape *square = addFakeShape(document.getRootElement(), rectPath(0, 0, 10, 10));
    QSignalSpy changed(square, &CSVGElement::changed);

    QVERIFY(square->pickPointsInRect(CSVGRect(8, -2, 4, 4)).isEmpty());
    // This band holds (10, 0) as the one before did, and the index must not be added again.
    square->pickPointsInRect(CSVGRect(9, -1, 2, 2));
    QCOMPARE(square->pickedPoints(), QList<int>({ 1 }));
    // The closing point repeats index 0 and is never picked on its own.
    square->pickPointsInRect(CSVGRect(-1, -1, 12, 2));
    // The list keeps the order of picking: 1 came first, and this band adds 0 although it holds
    // both corners.
    QCOMPARE(square->pickedPoints(), QList<int>({ 1, 0 }));
    // One signal for each call, including the second, which found no new point.
    QCOMPARE(changed.count(), 3);
    // This position lies only in the first band, the next in the third alone: the region collects
    // the bands instead of keeping the last.
    QVERIFY(square->pickRegion().contains(QPointF(11.5, 1.5)));
    QVERIFY(square->pickRegion().contains(QPointF(0, 0.5)));

    // An empty outline: nothing happens, nothing is emitted.
    const auto lone = std::make_unique<CSVGElementShape>(&document, QStringLiteral("rect"),
                                                         quint16(CSVGElementTag::Rect));
    QSignalSpy quiet(lone.get(), &CSVGElement::changed);
    lone->pickPointsInRect(CSVGRect(-1, -1, 2, 2));
    QVERIFY(lone->pickRegion().isEmpty());
    QCOMPARE(quiet.count(), 0);

    // Drops both halves of the selection, the indices and the region.
    square->releaseGraphics();
    QVERIFY(square->pickedPoints().isEmpty());
    QVERIFY(square->pickRegion().isEmpty());
}

void TestSvgElementShape::releaseOnGroupEmptiesTheChildren()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    FakeShape *a = addFakeShape(group, rectPath(0, 0, 10, 10));
    FakeShape *b = addFakeShape(group, rectPath(20, 0, 10, 10));
    QSignalSpy changed(group, &CSVGElement::changed);

    // The band runs from x 5 to 25 along the top. It meets the right corner of the first square,
    // at x 10, and the left corner of the second, at x 20.
    group->pickPointsInRect(CSVGRect(5, -1, 20, 2));
    // The group signals once for the whole band, not once for each child that was picked.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(a->pickedPoints(), QList<int>({ 1 }));
    QCOMPARE(b->pickedPoints(), QList<int>({ 0 }));
    QVERIFY(group->pickRegion().isEmpty()); // the group keeps no picks itself

    group->setPickRegion(rectPath(0, 0, 1, 1)); // kept by the group's release
    group->releaseGraphics();
    QVERIFY(a->pickedPoints().isEmpty() && a->pickRegion().isEmpty());
    QVERIFY(b->pickedPoints().isEmpty() && b->pickRegion().isEmpty());
    QVERIFY(!group->pickRegion().isEmpty());
}

void TestSvgElementShape::releaseDropsPicksHoweverWritten_data()
{
    // Each name stands for one way to write picks. The two inner rows share the final else in the
    // test, so a new row needs a branch before it.
    QTest::addColumn<QString>("writer");
    QTest::newRow("picked in a band") << QStringLiteral("band");
    QTest::newRow("picked through its group") << QStringLiteral("group");
    QTest::newRow("region set") << QStringLiteral("region");
    QTest::newRow("points written") << QStringLiteral("points");
    QTest::newRow("picked again after a release") << QStringLiteral("again");
    QTest::newRow("picked, then grouped") << QStringLiteral("grouped");
    QTest::newRow("picked, then put first in the group") << QStringLiteral("first");
    QTest::newRow("picked in an inner group") << QStringLiteral("inner");
    QTest::newRow("inner group picked after the outer's release") << QStringLiteral("inner again");
}

// Release skips a shape that never held picks; whichever way the picks were
// written, read back only through const access, they are gone after it.
void TestSvgElementShape::releaseDropsPicksHoweverWritten()
{
    QFETCH(QString, writer);
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    FakeShape *shape = addFakeShape(group, rectPath(0, 0, 10, 10));
    // The plain accessor returns a list that can be written to, so reading through it could itself
    // count as writing picks and hide a failure.
    const CSVGElementShape &read = *shape;
    if (writer == QLatin1String("band")) {
        shape->pickPointsInRect(CSVGRect(-1, -1, 2, 2));
    } else if (writer == QLatin1String("group")) {
        group->pickPointsInRect(CSVGRect(-1, -1, 2, 2));
    } else if (writer == QLatin1String("region")) {
        shape->setPickRegion(rectPath(0, 0, 1, 1));
    } else if (writer == QLatin1String("points")) {
        // Goes straight to the list through the writable accessor, past every method that picks.
        shape->pickedPoints() = QList<int>({ 2 });
    } else if (writer == QLatin1String("again")) {
        shape->pickPointsInRect(CSVGRect(-1, -1, 2, 2));
        // Release has to work a second time: what it remembers about a shape without picks must be
        // undone by the next pick.
        group->releaseGraphics();
        QVERIFY(read.pickedPoints().isEmpty());
        shape->pickPointsInRect(CSVGRect(9, -1, 2, 2));
    } else if (writer == QLatin1String("grouped") || writer == QLatin1String("first")) {
        // Picked while outside the group, which never held a pick before.
        group->removeChild(shape, false);
        addFakeShape(group, rectPath(50, 0, 10, 10));
        // The shape has no parent at this moment, so the pick cannot be passed up to the group.
        // The group has to learn of it when the shape is put in.
        shape->pickPointsInRect(CSVGRect(-1, -1, 2, 2));
        // Appending and inserting are separate ways into the group, and each has to take the
        // child's picks into account.
        if (writer == QLatin1String("grouped"))
            QVERIFY(group->appendChild(shape, false, false));
        else
            QVERIFY(group->insertBefore(shape, group->child(0), false, false));
    } else {
        // Two levels below the released group.
        CSVGElementShape *inner = addShapeGroup(group);
        // Takes the shape out without deleting it, as it is used again right after.
        group->removeChild(shape, false);
        QVERIFY(inner->appendChild(shape, false, false));
        if (writer == QLatin1String("inner again")) {
            // A pick on another child followed by a release brings the outer group back to the
            // state without picks. The inner pick that follows then has to be noticed two levels
            // up.
            addFakeShape(group, rectPath(50, 0, 10, 10))->pickPointsInRect(CSVGRect(49, -1, 2, 2));
            group->releaseGraphics();
        }
        inner->pickPointsInRect(CSVGRect(-1, -1, 2, 2));
    }
    // Makes sure there is something to release. Either half is enough, because one row sets only a
    // region and another only points.
    QVERIFY(!read.pickedPoints().isEmpty() || !read.pickRegion().isEmpty());

    group->releaseGraphics();
    QVERIFY(read.pickedPoints().isEmpty());
    QVERIFY(read.pickRegion().isEmpty());
}

void TestSvgElementShape::fullPickRegionAddsDescendants()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    FakeShape *a = addFakeShape(group, rectPath(0, 0, 10, 10));
    CSVGElementShape *inner = addShapeGroup(group);
    FakeShape *b = addFakeShape(inner, rectPath(20, 0, 10, 10));
    // Takes the corner at (0, 0), leaving a region from -1 to 1 on both axes.
    a->pickPointsInRect(CSVGRect(-1, -1, 2, 2));
    b->pickPointsInRect(CSVGRect(29, 9, 2, 2));
    const QPainterPath region = group->fullPickRegion();
    // The first point comes from a direct child, the next from a shape inside the nested group.
    QVERIFY(region.contains(QPointF(0.5, 0.5)));
    QVERIFY(region.contains(QPointF(30.5, 10.5)));
    // Between the two bands and in neither, so the result joins the regions and is not a box
    // around them.
    QVERIFY(!region.contains(QPointF(15, 5)));
}

void TestSvgElementShape::elementOverrides()
{
    CSVGDocument document;
    FakeShape *shape = addFakeShape(document.getRootElement(), rectPath(0, 0, 10, 10));
    QVERIFY(shape->isShape());
    // The cast to the base class makes sure the element is recognised from a plain element pointer
    // and handed back unchanged.
    QCOMPARE(CSVGElementShape::fromElement(static_cast<CSVGElement *>(shape)), shape);
    const std::unique_ptr<CSVGElement> desc = document.createElement(QStringLiteral("desc"));
    // A desc element is no shape, and the result is null rather than a wrong cast.
    QVERIFY(!CSVGElementShape::fromElement(desc.get()));
    QVERIFY(shape->attributeNames().count(QStringLiteral("transform")));
    QVERIFY(shape->attributeNames().count(QStringLiteral("fill")));
    QString id;
    // Misses even at the middle of the square, so a hit cannot be taken for granted from a shape
    // having an outline.
    QVERIFY(!shape->hitTest(QPointF(5, 5), id));

    shape->setAttribute(QStringLiteral("stroke"), QStringLiteral("#FF0000"), true);
    QCOMPARE(shape->styleValue(QStringLiteral("stroke")), QStringLiteral("#FF0000"));
    // fill was never set, so its default is given. stroke-dasharray below has none and comes back
    // empty.
    QCOMPARE(shape->styleValue(QStringLiteral("fill")), QStringLiteral("#000000"));
    QVERIFY(shape->styleValue(QStringLiteral("stroke-dasharray")).isEmpty());

    const std::unique_ptr<QGraphicsItem> item = shape->createGraphicsItem();
    // QGraphicsItem is not a QObject, so qobject_cast cannot be used here.
    const auto *pathItem = dynamic_cast<const QGraphicsPathItem *>(item.get());
    QVERIFY(pathItem);
    QCOMPARE(pathItem->path(), rectPath(0, 0, 10, 10));
}

void TestSvgElementShape::clipWritesOnlyShapesInside()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    FakeShape *inside = addFakeShape(root, rectPath(0, 0, 10, 10));
    // Runs from x 15 to 25 and crosses the clip's right side at 20; a shape partly inside is left
    // out whole.
    FakeShape *across = addFakeShape(root, rectPath(15, 0, 10, 10));
    QVERIFY(inside->liesInsideClip(CSVGRect(0, 0, 20, 20))); // edges count as inside
    QVERIFY(!across->liesInsideClip(CSVGRect(0, 0, 20, 20)));
    QString out;
    root->writeXml(out, 0, CSVGRect(0, 0, 20, 20));
    // The id stands for the element in the text, so the test does not depend on how the rest of
    // the XML is laid out.
    QVERIFY(out.contains(inside->id()));
    QVERIFY(!out.contains(across->id()));
}

void TestSvgElementShape::removedShapeIsAnnounced()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    FakeShape *shape = addFakeShape(root, rectPath(0, 0, 10, 10));
    std::unique_ptr<CSVGElement> plain = document.createElement(QStringLiteral("desc"));
    QVERIFY(root->appendChild(plain.get(), true, false));
    // The tree has the element now. The removal below hands it back without deleting it, which is
    // why the test deletes it itself.
    CSVGElement *plainRaw = plain.release();

    QSignalSpy removed(&document, &CSVGDocument::elementRemoved);
    QVERIFY(root->removeChild(plainRaw, false));
    // A desc element is no shape, and taking it out is not announced.
    QCOMPARE(removed.count(), 0);
    delete plainRaw;
    // Copied beforehand, because the pointer is not valid once the child is deleted.
    const QString id = shape->id();
    QVERIFY(root->deleteChild(shape));
    QCOMPARE(removed.count(), 1);
    // The document must also forget the id, or a lookup would return a deleted element.
    QVERIFY(!document.getElementById(id));
}

void TestSvgElementShape::realRectangleThroughTheFactory()
{
    CSVGDocument document;
    CSVGElementShape *group
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(100,0)"));
    std::unique_ptr<CSVGElement> made = document.createElement(QStringLiteral("rect"));
    // Points to the same element that made owns, and stays valid after the release because the
    // group then holds it.
    CSVGElementShape *rect = CSVGElementShape::fromElement(made.get());
    QVERIFY(rect);
    QVERIFY(group->appendChild(made.release(), true, false));
    // Only the first pair names its type; the compiler takes the element type of the list from it.
    for (const auto &[name, value] :
         { std::pair { "x", "0" }, { "y", "0" }, { "width", "10" }, { "height", "10" } })
        rect->setAttribute(QLatin1String(name), QLatin1String(value), true);
    rect->updateCTM(nullptr, false);

    // The group's own shift of 100 is left out here and appears in the rectangle's document bounds
    // on the next line.
    QCOMPARE(rectOf(group->localBounds()), QRectF(0, 0, 10, 10));
    QCOMPARE(rectOf(rect->bounds()), QRectF(100, 0, 10, 10));
    // The offset works in document coordinates: x from 100 to 110 becomes 99 to 111 without any
    // further mapping.
    const std::vector<QPolygonF> grown
        = rect->offsetPolygons(1.0, 0.01, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    QCOMPARE(int(grown.size()), 1);
    QVERIFY(near(grown.front().boundingRect(), QRectF(99, -1, 12, 12), 1e-3));

    // A geometry change reaches the container through the attribute alone.
    rect->setAttribute(QStringLiteral("width"), QStringLiteral("30"), true);
    // Neither updateCTM nor an invalidation is called after the change, and the width still goes
    // from 10 to 30 in the group.
    QCOMPARE(rectOf(group->bounds()), QRectF(100, 0, 30, 10));
}

ZORBIX_TEST_MAIN(TestSvgElementShape)
#include "tst_svgelementshape.moc"
