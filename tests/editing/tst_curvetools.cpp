#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/curvetools.h"
#include "editing/flipnudge.h"
#include "geometry/outlineregion.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QLineF>
#include <QMap>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegularExpression>
#include <QTransform>

#include <cmath>

namespace {

QPainterPath guide(const QPointF &a, const QPointF &d, const QPointF &b)
{
    QPainterPath path(a);
    path.lineTo(d);
    path.lineTo(b);
    return path;
}

CSVGElement *lastChild(CSVGElement *parent)
{
    const QList<CSVGElement *> children = parent->childElements();
    return children.isEmpty() ? nullptr : children.last();
}

CSVGElementShape *shapeOf(CSVGElement *element)
{
    return CSVGElementShape::fromElement(element);
}

QRectF boundsOf(CSVGElement *element)
{
    return shapeOf(element)->bounds().toQRectF();
}

bool fuzzyEqual(const QPointF &a, const QPointF &b)
{
    return QLineF(a, b).length() < 1e-6;
}

// Whether every vertex of the expected polygon is a vertex of the actual one.
bool sameVertices(const QPolygonF &actual, const QPolygonF &expected)
{
    for (const QPointF &p : expected) {
        bool found = false;
        for (const QPointF &q : actual)
            found = found || fuzzyEqual(p, q);
        if (!found)
            return false;
    }
    return true;
}

QPointF reflect(const QPointF &p, const QLineF &axis)
{
    const QPointF d = axis.p2() - axis.p1();
    const QPointF v = p - axis.p1();
    const double t = (v.x() * d.x() + v.y() * d.y()) / (d.x() * d.x() + d.y() * d.y());
    const QPointF foot = axis.p1() + t * d;
    return 2 * foot - p;
}

const char *const Triangle = R"(<svg><path id="t" position_id="7" d="M40 10L60 10L40 30Z"/></svg>)";

// The elements after the first count children of the root, as text without
// their ids (automatic ids are numbered by the run).
QString textAfter(CSVGElement *root, int count)
{
    QString text;
    const QList<CSVGElement *> children = root->childElements();
    for (int i = count; i < children.size(); ++i)
        children.at(i)->writeXml(text, 0, CSVGRect());
    return text.remove(QRegularExpression(QStringLiteral(" id=\"[^\"]*\"")));
}

// The area of a path's fill, subpath by subpath.
double fillArea(const QPainterPath &path)
{
    double area = 0.0;
    for (const QPolygonF &polygon : path.toFillPolygons())
        area += std::abs(signedArea(polygon));
    return area;
}

// The area where exactly one of the two outlines lies.
double differenceArea(const QPainterPath &a, const QPainterPath &b)
{
    return fillArea(a.subtracted(b)) + fillArea(b.subtracted(a));
}

// The shown outlines of the leaf shapes under the element, one per "position_id".
void collectShownOutlines(CSVGElement *element, QMap<QString, QPainterPath> &outlines)
{
    for (CSVGElement *child : element->childElements())
        collectShownOutlines(child, outlines);
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    if (shape && element->childCount() == 0)
        outlines[element->getAttribute(QStringLiteral("position_id"))].addPath(
            shape->shownOutline());
}

} // namespace

class tst_CurveTools : public QObject
{
    Q_OBJECT

private slots:
    void segmentCurveApex();
    void segmentCurveInATransformedGroup();
    void segmentCurveChangesNothingWithoutMatch_data();
    void segmentCurveChangesNothingWithoutMatch();

    void mirrorCopy_data();
    void mirrorCopy();
    void mirrorCopyOfAGroup();
    void mirrorCopyIsOneUndoStep();
    void mirrorCopyWithoutAxisOrSelection();
    void mirrorCopyDropsTheUndoneStepOnlyWhenItAdds_data();
    void mirrorCopyDropsTheUndoneStepOnlyWhenItAdds();
    void mirrorCopyOfElementsAsOfTheirText();
    void mirrorCopyCutsTheMirroredOutlines_data();
    void mirrorCopyCutsTheMirroredOutlines();
};

void tst_CurveTools::segmentCurveApex()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(
            R"(<svg><rect id="r" position_id="12" x="0" y="0" width="100" height="50"/></svg>)"));
    CSVGElement *rect = document->getElementById(QStringLiteral("r"));
    document->selectElement(rect, Qt::green);
    document->setCurrentTool(Tool::MovePoint);

    // The middle of the 100 mm top edge pulled 20 mm outwards.
    CurveTools::applySegmentCurve(*document,
                                  guide(QPointF(0, 0), QPointF(50, -20), QPointF(100, 0)));

    CSVGElement *root = document->getRootElement();
    QCOMPARE(root->childCount(), 1);
    CSVGElement *path = lastChild(root);
    QCOMPARE(path->tagName(), QStringLiteral("path"));
    QCOMPARE(path->getAttribute(QStringLiteral("position_id")), QStringLiteral("12"));
    QCOMPARE(path->getAttribute(QStringLiteral("stroke-opacity")), QStringLiteral("1"));
    const QString d = path->getAttribute(QStringLiteral("d"));
    // Control points (A + 2D) / 3 and (B + 2D) / 3; the other edges stay
    // straight and the outline stays closed.
    QVERIFY2(d.contains(QStringLiteral("C33.33 -13.33 66.67 -13.33 100.00 0.00")), qPrintable(d));
    QCOMPARE(d.count(QLatin1Char('C')), 1);
    QVERIFY2(d.endsWith(QLatin1Char('Z')), qPrintable(d));
    // The apex lies 10 mm from the old edge (to the two decimals of "d").
    QVERIFY(std::abs(boundsOf(path).top() + 10.0) < 0.01);
    QCOMPARE(boundsOf(path).bottom(), 50.0);

    QCOMPARE(document->getSelection(), QList<CSVGElement *>{ path });
    QCOMPARE(document->currentTool(), 27);
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    document->undoStack().undo();
    QCOMPARE(root->childCount(), 1);
    QCOMPARE(lastChild(root), rect);
}

void tst_CurveTools::segmentCurveInATransformedGroup()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(
            R"x(<svg><g id="g" transform="translate(10,20)">)x"
            R"(<rect id="a" x="0" y="0" width="100" height="50"/>)"
            R"(<rect id="b" x="200" y="0" width="10" height="10"/></g></svg>)"));
    CSVGElement *group = document->getElementById(QStringLiteral("g"));
    document->selectElement(group, Qt::green);

    // The edge in document coordinates.
    CurveTools::applySegmentCurve(*document,
                                  guide(QPointF(10, 20), QPointF(60, 0), QPointF(110, 20)));

    QCOMPARE(group->childCount(), 2);
    CSVGElement *path = lastChild(group);
    QCOMPARE(path->tagName(), QStringLiteral("path"));
    QVERIFY(!document->getElementById(QStringLiteral("a")));
    // The new path's own transform cancels the group's.
    QCOMPARE(path->ctm().toQTransform(), QTransform());
    const QRectF bounds = boundsOf(path);
    QVERIFY(std::abs(bounds.top() - 10.0) < 0.01);
    QCOMPARE(bounds.left(), 10.0);
    QCOMPARE(bounds.bottom(), 70.0);
}

void tst_CurveTools::segmentCurveChangesNothingWithoutMatch_data()
{
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::newRow("two points") << QVector<QPointF>{ { 0, 0 }, { 100, 0 } };
    QTest::newRow("no such segment") << QVector<QPointF>{ { 0, 0 }, { 50, -20 }, { 90, 0 } };
    QTest::newRow("reversed segment") << QVector<QPointF>{ { 100, 0 }, { 50, -20 }, { 0, 0 } };
}

void tst_CurveTools::segmentCurveChangesNothingWithoutMatch()
{
    QFETCH(QVector<QPointF>, points);
    QPainterPath guide(points.first());
    for (int i = 1; i < points.size(); ++i)
        guide.lineTo(points.at(i));
    auto document = ZorbixTest::loadSvg(
            QString::fromLatin1(R"(<svg><rect id="r" x="0" y="0" width="100" height="50"/></svg>)"));
    CSVGElement *rect = document->getElementById(QStringLiteral("r"));
    document->selectElement(rect, Qt::green);
    document->setContentChanged(false, false);

    CurveTools::applySegmentCurve(*document, guide);
    QCOMPARE(lastChild(document->getRootElement()), rect);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
    QVERIFY(document->isContentChanged());
}

void tst_CurveTools::mirrorCopy_data()
{
    QTest::addColumn<QLineF>("axis");
    QTest::addColumn<QPointF>("centre");

    // The triangle's box is centred at (50, 20).
    QTest::newRow("vertical axis x = 0") << QLineF(0, -10, 0, 10) << QPointF(-50, 20);
    QTest::newRow("horizontal axis y = 0") << QLineF(-10, 0, 10, 0) << QPointF(50, -20);
    QTest::newRow("axis drawn right to left") << QLineF(10, 0, -10, 0) << QPointF(50, -20);
    QTest::newRow("diagonal") << QLineF(0, 0, 100, 100) << QPointF(20, 50);
    QTest::newRow("other diagonal") << QLineF(0, 100, 100, 0) << QPointF(80, 50);
}

void tst_CurveTools::mirrorCopy()
{
    QFETCH(QLineF, axis);
    QFETCH(QPointF, centre);

    auto document = ZorbixTest::loadSvg(QString::fromLatin1(Triangle));
    CSVGElement *source = document->getElementById(QStringLiteral("t"));
    document->selectElement(source, Qt::green);
    document->setCurrentTool(Tool::Mirror);

    CurveTools::mirrorCopy(*document, axis);

    CSVGElement *root = document->getRootElement();
    QCOMPARE(root->childCount(), 2);
    CSVGElement *copy = lastChild(root);
    QVERIFY(copy != source);
    QCOMPARE(copy->tagName(), QStringLiteral("path"));
    QCOMPARE(copy->getAttribute(QStringLiteral("position_id")), QStringLiteral("7"));
    QVERIFY(fuzzyEqual(boundsOf(copy).center(), centre));
    // A reflection, not a turn: every corner lands on its mirror image.
    const QPolygonF expected(QVector<QPointF>{ reflect(QPointF(40, 10), axis),
                                               reflect(QPointF(60, 10), axis),
                                               reflect(QPointF(40, 30), axis) });
    const QPolygonF actual = shapeOf(copy)->outlinePath().toFillPolygon();
    QVERIFY2(sameVertices(actual, expected), qPrintable(copy->getAttribute("d")));
    // Repaired outlines all run one way round (the knife follows it); the
    // reflection must not leave the copy running the other way.
    QVERIFY2(signedArea(actual) > 0.0, qPrintable(copy->getAttribute("d")));
    // The source and the selection stay; the tool returns to select.
    QCOMPARE(boundsOf(source), QRectF(40, 10, 20, 20));
    QCOMPARE(document->getSelection(), QList<CSVGElement *>{ source });
    QCOMPARE(document->currentTool(), 0);
    QVERIFY(document->isContentChanged());
}

void tst_CurveTools::mirrorCopyOfAGroup()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(
            R"(<svg><g id="g">)"
            R"(<path position_id="1" d="M0 0L100 0L100 100L0 100Z"/>)"
            R"(<path position_id="2" d="M10 10L20 10L20 20L10 20Z"/>)"
            R"(<path position_id="3" d="M70 70L80 70L80 80L70 80Z"/>)"
            R"(</g></svg>)"));
    CSVGElement *group = document->getElementById(QStringLiteral("g"));
    document->selectElement(group, Qt::green);

    CurveTools::mirrorCopy(*document, QLineF(0, -10, 0, 10));

    CSVGElement *root = document->getRootElement();
    QCOMPARE(root->childCount(), 2);
    CSVGElement *copy = lastChild(root);
    QCOMPARE(copy->tagName(), QStringLiteral("g"));
    // The group takes the outer outline's "position_id", as a repair's group does.
    QCOMPARE(copy->getAttribute(QStringLiteral("position_id")), QStringLiteral("1"));
    QCOMPARE(copy->childCount(), 3);
    QStringList ids;
    for (CSVGElement *child : copy->childElements()) {
        QCOMPARE(child->tagName(), QStringLiteral("path"));
        ids << child->getAttribute(QStringLiteral("position_id"));
    }
    ids.sort();
    QCOMPARE(ids, (QStringList{ "1", "2", "3" }));
    QVERIFY(fuzzyEqual(boundsOf(copy).center(), QPointF(-50, 50)));
    // The small square at (10..20) lands at (-20..-10).
    bool found = false;
    for (CSVGElement *child : copy->childElements())
        found = found || boundsOf(child) == QRectF(-20, 10, 10, 10);
    QVERIFY(found);
}

void tst_CurveTools::mirrorCopyIsOneUndoStep()
{
    // Two open strokes meeting at (40, 20): their mirror images meet too and
    // are joined into one outline; the copies and the join are one step.
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(
            R"(<svg><path id="a" d="M10 0L40 20"/><path id="b" d="M40 20L10 40"/></svg>)"));
    CSVGElement *a = document->getElementById(QStringLiteral("a"));
    CSVGElement *b = document->getElementById(QStringLiteral("b"));
    document->selectElement(a, Qt::green);
    document->selectElement(b, Qt::green);

    CurveTools::mirrorCopy(*document, QLineF(0, -10, 0, 10));
    CSVGElement *root = document->getRootElement();
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    QCOMPARE(root->childCount(), 3);
    CSVGElement *joined = lastChild(root);
    QCOMPARE(boundsOf(joined), QRectF(-40, 0, 30, 40));
    const QPainterPath outline = shapeOf(joined)->outlinePath();
    QVERIFY(outline.pointAtPercent(0.0) != outline.pointAtPercent(1.0)); // kept open

    document->undoStack().undo();
    QCOMPARE(root->childElements(), (QList<CSVGElement *>{ a, b }));
    document->undoStack().redo();
    QCOMPARE(root->childCount(), 3);
    QCOMPARE(boundsOf(lastChild(root)), QRectF(-40, 0, 30, 40));
}

void tst_CurveTools::mirrorCopyWithoutAxisOrSelection()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(Triangle));
    CSVGElement *source = document->getElementById(QStringLiteral("t"));
    document->setCurrentTool(Tool::Mirror);

    CurveTools::mirrorCopy(*document, QLineF(0, -10, 0, 10)); // nothing selected
    QCOMPARE(document->getRootElement()->childCount(), 1);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
    QCOMPARE(document->currentTool(), 0);

    document->setCurrentTool(Tool::Mirror);
    document->selectElement(source, Qt::green);
    CurveTools::mirrorCopy(*document, QLineF(5, 5, 5, 5)); // both presses at one point
    QCOMPARE(document->getRootElement()->childCount(), 1);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
    QCOMPARE(document->currentTool(), 19);
}

void tst_CurveTools::mirrorCopyDropsTheUndoneStepOnlyWhenItAdds_data()
{
    QTest::addColumn<QString>("mirrored");
    QTest::addColumn<bool>("adds");

    QTest::newRow("an outline: its copy is the newest step") << QStringLiteral("t") << true;
    QTest::newRow("a path without outline: the redo stays") << QStringLiteral("e") << false;
}

// The command drops the undone step itself, before it makes its copies: it
// must do so exactly when it then pushes its own step, as a push would.
void tst_CurveTools::mirrorCopyDropsTheUndoneStepOnlyWhenItAdds()
{
    QFETCH(QString, mirrored);
    QFETCH(bool, adds);

    auto document = ZorbixTest::loadSvg(QString::fromLatin1(
        R"(<svg><path id="t" position_id="7" d="M40 10L60 10L40 30Z"/><path id="e" d=""/></svg>)"));
    CSVGElement *triangle = document->getElementById(QStringLiteral("t"));
    document->selectElement(triangle, Qt::green);
    FlipNudge::moveSelection(*document, 3, 2);
    document->undoStack().undo();
    QCOMPARE(boundsOf(triangle), QRectF(40, 10, 20, 20));
    document->clearSelection();
    document->selectElement(document->getElementById(mirrored), Qt::green);

    CurveTools::mirrorCopy(*document, QLineF(0, -10, 0, 10));
    CSVGElement *root = document->getRootElement();
    QCOMPARE(root->childCount(), adds ? 3 : 2);
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    QCOMPARE(document->undoStack().canRedo(), !adds);
    document->undoStack().redo();
    // Redone, the move that was undone; otherwise nothing is left to redo.
    QCOMPARE(boundsOf(triangle), adds ? QRectF(40, 10, 20, 20) : QRectF(43, 12, 20, 20));
    QCOMPARE(root->childCount(), adds ? 3 : 2);
    if (adds) {
        document->undoStack().undo();
        QCOMPARE(root->childCount(), 2);
        QCOMPARE(boundsOf(triangle), QRectF(40, 10, 20, 20));
    }
}

// A selection of shapes and groups that refer to nothing is copied from its
// elements, any other from its text: the mirrored pieces are the same. A
// description in the selection sends it the way of its text and adds no piece.
void tst_CurveTools::mirrorCopyOfElementsAsOfTheirText()
{
    const QString pieces = QStringLiteral(
        R"x(<path position_id="a1" d="M10 10 L50 10 L50 50"/>)x"
        R"x(<path position_id="a2" d="M50 50 L10 50 L10 10"/>)x"
        R"x(<path d="M100 10 C120 30 140 30 160 10"/>)x"
        R"x(<g transform="translate(200,20) rotate(15)"><rect x="0" y="0" width="40" height="30"/>)x"
        R"x(<circle cx="20" cy="15" r="5"/></g>)x"
        R"x(<ellipse cx="300" cy="200" rx="30" ry="12" transform="scale(1.5,0.5)"/>)x"
        R"x(<polyline points="10,200 40,220 70,200 100,230"/>)x"
        R"x(<g><path d="M300 20 h40 v40 h-40 z"/><path d="M310 30 h10 v10 h-10 z"/></g>)x");
    QString texts[2];
    for (int withText = 0; withText < 2; ++withText) {
        const QString description
            = withText ? QStringLiteral("<desc>selected too</desc>") : QString();
        auto document = ZorbixTest::loadSvg(QStringLiteral("<svg>") + pieces + description
                                            + QStringLiteral("</svg>"));
        CSVGElement *root = document->getRootElement();
        const int count = root->childCount();
        for (CSVGElement *child : root->childElements())
            document->selectElement(child, Qt::green);
        QCOMPARE(document->copyPaste().selectionCopy().standsAlone, withText == 0);

        CurveTools::mirrorCopy(*document, QLineF(3, 7, 40, 100));
        QVERIFY(root->childCount() > count);
        texts[withText] = textAfter(root, count);
    }
    QCOMPARE(texts[0], texts[1]);
}

void tst_CurveTools::mirrorCopyCutsTheMirroredOutlines_data()
{
    QTest::addColumn<QLineF>("axis");
    QTest::newRow("vertical") << QLineF(0, -10, 0, 10);
    QTest::newRow("slanted") << QLineF(3, 7, 40, 100);
}

// What the knife cuts of each mirrored piece is what it cuts of its source,
// mirrored: paths, basic shapes, transforms, nested outlines and a clip path.
void tst_CurveTools::mirrorCopyCutsTheMirroredOutlines()
{
    QFETCH(QLineF, axis);
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        R"x(<svg><defs><clipPath id="c"><circle cx="250" cy="40" r="25"/></clipPath></defs>)x"
        R"x(<path position_id="p" d="M10 10 L60 10 L60 40 Q40 70 10 40 Z"/>)x"
        R"x(<rect position_id="r" x="80" y="10" width="40" height="30" transform="rotate(20 100 25)"/>)x"
        R"x(<ellipse position_id="e" cx="170" cy="30" rx="25" ry="12"/>)x"
        R"x(<g transform="translate(20,100) scale(1.5)"><rect position_id="g" width="40" height="30"/>)x"
        R"x(<circle position_id="h" cx="28" cy="15" r="6"/></g>)x"
        R"x(<rect position_id="k" x="220" y="10" width="60" height="40" clip-path="url(#c)"/>)x"
        R"x(</svg>)x"));
    CSVGElement *root = document->getRootElement();
    const QList<CSVGElement *> sources = root->childElements().mid(1);
    QMap<QString, QPainterPath> expected;
    for (CSVGElement *source : sources) {
        document->selectElement(source, Qt::green);
        collectShownOutlines(source, expected);
    }

    CurveTools::mirrorCopy(*document, axis);

    QMap<QString, QPainterPath> actual;
    for (CSVGElement *copy : root->childElements().mid(1 + sources.size()))
        collectShownOutlines(copy, actual);
    QCOMPARE(actual.keys(), expected.keys());
    // The true reflection, built from a turn and a flip.
    const double angle = std::atan2(axis.dy(), axis.dx()) * 180.0 / M_PI;
    QTransform mirror;
    mirror.translate(axis.x1(), axis.y1());
    mirror.rotate(angle);
    mirror.scale(1, -1);
    mirror.rotate(-angle);
    mirror.translate(-axis.x1(), -axis.y1());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QPainterPath mirrored = mirror.map(it.value());
        // Two-decimal coordinates shift an outline by at most 0.005 mm.
        QVERIFY2(differenceArea(actual.value(it.key()), mirrored) < 0.01 * fillArea(mirrored),
                 qPrintable(it.key()));
    }
}

ZORBIX_TEST_MAIN(tst_CurveTools)
#include "tst_curvetools.moc"
