/*
 * Exercises the repair of drawings that arrive as loose pieces: ends that meet are chained into
 * single paths, and closed outlines lying one inside another are put in a group. The tests load a
 * small SVG text, run repair() or autoGroup() on the document and compare the root's children
 * before and after. Points and chains are turned into short texts first, so a failure shows the
 * geometry that came out. The repair edits the document while it runs and returns a composite
 * action, which a test can push on the undo stack to take the change back in one go.
 */
#include "document/svgdatarepair.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "model/svgelementshape.h"
#include "support/compacttree.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QPainterPath>

namespace {

const QString positionId = QStringLiteral("position_id");

// The size of 100mm over a viewBox of 100 makes one path unit one millimetre, so the gaps and
// precisions in the tests can be read as millimetres.
QString svg(const QString &body)
{
    return QStringLiteral("<svg width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">")
        + body + QStringLiteral("</svg>");
}

QString pathElement(const QString &d, const QString &position = QString())
{
    QString text = QStringLiteral("<path d=\"") + d + QLatin1Char('"');
    if (!position.isEmpty())
        text += QStringLiteral(" position_id=\"") + position + QLatin1Char('"');
    return text + QStringLiteral("/>");
}

QPainterPath outlineOf(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    return shape ? shape->outlinePath() : QPainterPath();
}

// The points of a painter path as "x,y x,y ...", one subpath per "|".
QString pointsText(const QPainterPath &path)
{
    QStringList subpaths;
    QStringList points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // A move-to ends the subpath collected so far; the check for empty points keeps the first
        // move-to of the path from writing an empty part before it.
        if (e.isMoveTo() && !points.isEmpty()) {
            subpaths << points.join(QLatin1Char(' '));
            points.clear();
        }
        // QString::number keeps six significant digits here, so 10.00001 prints as 10 and tiny
        // rounding errors don't spoil the comparison, while 10.0004 stays visible.
        points << QString::number(e.x) + QLatin1Char(',') + QString::number(e.y);
    }
    subpaths << points.join(QLatin1Char(' '));
    return subpaths.join(QLatin1Char('|'));
}

// The region is kept as a bare pointer: it must point into a list that outlives the segment and
// isn't resized meanwhile.
RepairSegment segment(double x1, double y1, double x2, double y2, CSVGRegion *region)
{
    RepairSegment s;
    s.start = QPointF(x1, y1);
    s.end = QPointF(x2, y2);
    s.region = region;
    return s;
}

// The chains as region indices into the list, a reversed segment marked "'".
QString chainText(const std::vector<RepairChain> &chains, const CSVGRegionList &regions,
                  const std::vector<RepairSegment> &input)
{
    QStringList texts;
    for (const RepairChain &chain : chains) {
        QStringList names;
        for (const RepairSegment &s : chain) {
            // The distance of the pointer from the start of the list is the index, so the segments
            // must point into this very list, and input must hold its segments in the same order
            // as the regions.
            const int index = static_cast<int>(s.region - regions.data());
            // A turned segment starts where the input segment ended. A line from 0,0 to 10,0 as
            // region 0 prints as 0 while it starts at 0,0 and as 0' once it starts at 10,0.
            const bool reversed = s.start != input[static_cast<std::size_t>(index)].start;
            names << QString::number(index) + (reversed ? QStringLiteral("'") : QString());
        }
        texts << names.join(QLatin1Char(' '));
    }
    return texts.join(QStringLiteral(" | "));
}

QList<CSVGElement *> topLevel(CSVGDocument &document)
{
    return document.getRootElement()->childElements();
}

} // namespace

class tst_SVGDataRepair : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before each test function and each data row, so settings changed by one
    // can't reach the next.
    void init() { ZorbixTest::resetSettings(); }

    void chainSegments_data();
    void chainSegments();
    void fourLinesBecomeOneClosedSquare();
    void undoRestoresTheLooseLinesInOneStep();
    void precisionDecidesWhetherEndsMeet_data();
    void precisionDecidesWhetherEndsMeet();
    void closePathsFalseLeavesTheJoinOpen();
    void positionIdIsTheFirstNonEmpty_data();
    void positionIdIsTheFirstNonEmpty();
    void closedShapesAreReplaced();
    void listWithoutShapesWorksOnTheWholeDrawing();
    void givenElementsAreTheOnlyOnesTouched();
    void autoGroupReplacesItsSources();
};

void tst_SVGDataRepair::chainSegments_data()
{
    QTest::addColumn<QVector<QLineF>>("segments");
    QTest::addColumn<QString>("chains");

    // Top, bottom, right, left of a square: the first pass gives
    // [left top right] and [bottom]; both start at (0,10), so the first is
    // reversed and put in front of the second.
    QTest::newRow("square") << QVector<QLineF>{{0, 0, 10, 0}, {0, 10, 10, 10}, {10, 0, 10, 10},
                                               {0, 10, 0, 0}}
                            << QStringLiteral("2' 0' 3' 1");
    QTest::newRow("three in a row")
        << QVector<QLineF>{{0, 0, 10, 0}, {20, 0, 30, 0}, {10, 0, 20, 0}}
        << QStringLiteral("0 2 1");
    QTest::newRow("start meets a chain's start")
        << QVector<QLineF>{{0, 0, 10, 0}, {0, 0, 0, 10}} << QStringLiteral("1' 0");
    QTest::newRow("end meets a chain's end")
        << QVector<QLineF>{{0, 0, 10, 0}, {10, 10, 10, 0}} << QStringLiteral("0 1'");
    QTest::newRow("apart") << QVector<QLineF>{{0, 0, 10, 0}, {20, 0, 30, 0}}
                           << QStringLiteral("0 | 1");
}

void tst_SVGDataRepair::chainSegments()
{
    QFETCH(QVector<QLineF>, segments);
    QFETCH(QString, chains);

    // The list gets its full size before pointers to its elements are taken; growing it inside the
    // loop could move the elements and leave the segments pointing at freed memory.
    CSVGRegionList regions(static_cast<std::size_t>(segments.size()));
    std::vector<RepairSegment> input;
    for (int i = 0; i < segments.size(); ++i) {
        const QLineF &line = segments.at(i);
        input.push_back(segment(line.x1(), line.y1(), line.x2(), line.y2(),
                                &regions[static_cast<std::size_t>(i)]));
    }
    QCOMPARE(chainText(::chainSegments(input), regions, input), chains);
}

void tst_SVGDataRepair::fourLinesBecomeOneClosedSquare()
{
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(pathElement(QStringLiteral("M0 0 L10 0"))
                      + pathElement(QStringLiteral("M0 10 L10 10"))
                      + pathElement(QStringLiteral("M10 0 L10 10"))
                      + pathElement(QStringLiteral("M0 10 L0 0")))));
    const QList<CSVGElement *> lines = topLevel(document);
    QCOMPARE(lines.size(), 4);

    CSVGDataRepair repair(&document, lines);
    // The document is already changed when repair() returns; the step isn't pushed anywhere, yet
    // the children counted below are the new ones.
    const std::unique_ptr<CActionComposite> step = repair.repair(1000);

    const QList<CSVGElement *> made = topLevel(document);
    QCOMPARE(made.size(), 1);
    QCOMPARE(made.front()->tagName(), QStringLiteral("path"));
    // With the lines numbered 0 to 3 in document order, the chain is 2 turned, 0 turned, 3 turned,
    // 1: (10,10) to (10,0), on to (0,0), on to (0,10) and back to (10,10).
    QCOMPARE(pointsText(outlineOf(made.front())),
             QStringLiteral("10,10 10,0 0,0 0,10 10,10"));
    // Ending at the start point isn't enough, as an open path could do that too; the Z shows that
    // the outline was written as closed.
    QVERIFY(made.front()->getAttribute(QStringLiteral("d")).contains(QLatin1Char('Z')));
    QCOMPARE(std::vector<CSVGElement *>(lines.begin(), lines.end()), repair.removedElements());
    QCOMPARE(repair.addedElements(), std::vector<CSVGElement *>{made.front()});
}

void tst_SVGDataRepair::undoRestoresTheLooseLinesInOneStep()
{
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(pathElement(QStringLiteral("M0 0 L10 0"))
                      + pathElement(QStringLiteral("M0 10 L10 10"))
                      + pathElement(QStringLiteral("M10 0 L10 10"))
                      + pathElement(QStringLiteral("M0 10 L0 0")))));
    const QString before = ZorbixTest::compactChildren(document.getRootElement(),
                                                       {QStringLiteral("d")});
    const std::size_t stepsBefore = document.undoStack().count();

    CSVGDataRepair repair(&document, {});
    // The stack takes over the action from the unique_ptr; the plain pointer is for looking at its
    // children while it stays on the stack.
    CActionComposite *step = document.undoStack().push(repair.repair(1000));

    // The removals come first, then the additions.
    QCOMPARE(step->count(), 5);
    for (int i = 0; i < 4; ++i)
        QVERIFY(dynamic_cast<CActionDel *>(step->child(i)));
    QVERIFY(dynamic_cast<CActionAdd *>(step->child(4)));
    // The five child actions sit in one composite, so the stack grows by one and a single undo()
    // brings back all four lines.
    QCOMPARE(document.undoStack().count(), stepsBefore + 1);
    const QString after = ZorbixTest::compactChildren(document.getRootElement(),
                                                      {QStringLiteral("d")});

    document.undoStack().undo();
    QCOMPARE(ZorbixTest::compactChildren(document.getRootElement(), {QStringLiteral("d")}),
             before);
    document.undoStack().redo();
    QCOMPARE(ZorbixTest::compactChildren(document.getRootElement(), {QStringLiteral("d")}),
             after);
}

void tst_SVGDataRepair::precisionDecidesWhetherEndsMeet_data()
{
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("precision");
    QTest::addColumn<int>("pieces");

    QTest::newRow("0.0004 mm at 1000") << 0.0004 << 1000 << 1;
    QTest::newRow("0.002 mm at 1000") << 0.002 << 1000 << 2;
    QTest::newRow("0.002 mm at 1") << 0.002 << 1 << 1;
    QTest::newRow("0.6 mm at 1") << 0.6 << 1 << 2;
}

void tst_SVGDataRepair::precisionDecidesWhetherEndsMeet()
{
    QFETCH(double, gap);
    QFETCH(int, precision);
    QFETCH(int, pieces);

    const QString x = QString::number(10 + gap, 'f', 4);
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(pathElement(QStringLiteral("M0 0 L5 5 L10 0"))
                      + pathElement(QStringLiteral("M") + x
                                    + QStringLiteral(" 0 L15 -5 L20 0")))));

    CSVGDataRepair repair(&document, {});
    repair.repair(precision);
    QCOMPARE(topLevel(document).size(), pieces);
    // Two lines put side by side in one path element would also count as one piece, so the outline
    // must be a single subpath as well.
    for (CSVGElement *child : topLevel(document))
        QCOMPARE(outlineOf(child).toSubpathPolygons().size(), 1);
}

void tst_SVGDataRepair::closePathsFalseLeavesTheJoinOpen()
{
    // One open piece whose end misses its start by less than the precision.
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(document,
                                svg(pathElement(QStringLiteral("M0 0 L10 0 L5 8 L0.0004 0")))));

    for (const bool close : {true, false}) {
        CSVGRegionList open;
        CSVGRegion region;
        region.source = topLevel(document).front();
        region.path = outlineOf(region.source);
        open.push_back(region);

        CSVGDataRepair repair(&document, {});
        repair.setClosePaths(close);
        const CSVGRegionList joined = repair.joinOpenPaths(open, 1000);
        QCOMPARE(joined.size(), std::size_t(1));
        const QPainterPath &path = joined.front().path;
        QCOMPARE(path.toSubpathPolygons().size(), 1);
        // The piece has four path elements, a move and three lines. Closing adds a line back to
        // (0,0) as the fifth; without it the end stays at (0.0004,0).
        QCOMPARE(path.elementCount(), close ? 5 : 4);
        QCOMPARE(QPointF(path.elementAt(path.elementCount() - 1)),
                 close ? QPointF(0, 0) : QPointF(0.0004, 0));
        // The flag stays false in both rounds, so it doesn't tell whether the join closed the
        // path.
        QVERIFY(!joined.front().closed);
    }
}

void tst_SVGDataRepair::positionIdIsTheFirstNonEmpty_data()
{
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none, 12, 15") << QStringList{QString(), QStringLiteral("12"),
                                                 QStringLiteral("15")}
                                  << QStringLiteral("12");
    QTest::newRow("none at all") << QStringList{QString(), QString(), QString()} << QString();
}

// The three lines run end to end through (0,0), (10,0), (10,10) and (20,10), so they become one
// path with room for a single id. The first piece has none, so 12 wins over the later 15.
void tst_SVGDataRepair::positionIdIsTheFirstNonEmpty()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, expected);

    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(pathElement(QStringLiteral("M0 0 L10 0"), ids.at(0))
                      + pathElement(QStringLiteral("M10 0 L10 10"), ids.at(1))
                      + pathElement(QStringLiteral("M10 10 L20 10"), ids.at(2)))));

    CSVGDataRepair repair(&document, {});
    repair.repair(1000);
    QCOMPARE(topLevel(document).size(), 1);
    CSVGElement *made = topLevel(document).front();
    QCOMPARE(made->getAttribute(positionId), expected);
}

void tst_SVGDataRepair::closedShapesAreReplaced()
{
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(QStringLiteral("<circle id=\"c\" cx=\"20\" cy=\"20\" r=\"5\" "
                                     "position_id=\"7\"/>"))));
    CSVGElement *circle = document.getElementById(QStringLiteral("c"));
    QVERIFY(circle);
    const QRectF box = outlineOf(circle).boundingRect();

    CSVGDataRepair repair(&document, {circle});
    const std::unique_ptr<CActionComposite> step = repair.repair(1000);

    QCOMPARE(topLevel(document).size(), 1);
    CSVGElement *made = topLevel(document).front();
    QCOMPARE(made->tagName(), QStringLiteral("path"));
    QCOMPARE(made->getAttribute(positionId), QStringLiteral("7"));
    const QRectF madeBox = outlineOf(made).boundingRect();
    QVERIFY(qAbs(madeBox.left() - box.left()) < 0.01);
    QVERIFY(qAbs(madeBox.right() - box.right()) < 0.01);
    // The new path doesn't take over the id of the shape it replaces, though it does take the
    // position id.
    QVERIFY(!document.getElementById(QStringLiteral("c")));
}

void tst_SVGDataRepair::listWithoutShapesWorksOnTheWholeDrawing()
{
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(QStringLiteral("<defs id=\"d\"/>") + pathElement(QStringLiteral("M0 0 L10 0"))
                      + pathElement(QStringLiteral("M10 0 L5 8 L0 0")))));
    CSVGElement *defs = document.getElementById(QStringLiteral("d"));
    QVERIFY(defs);

    // The list holds an element but no shape. It is treated like an empty list, so the two paths
    // are picked up and defs is not.
    CSVGDataRepair repair(&document, {defs});
    QCOMPARE(repair.elements().size(), std::size_t(2));
    repair.repair(1000);
    // The definitions stay, the two open pieces became one outline.
    QCOMPARE(topLevel(document).size(), 2);
    QCOMPARE(topLevel(document).front(), defs);
}

// Piece c touches both open ends of the pair a and b and would close the triangle, so its survival
// shows that the repair doesn't reach beyond the list.
void tst_SVGDataRepair::givenElementsAreTheOnlyOnesTouched()
{
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(QStringLiteral("<path id=\"a\" d=\"M0 0 L10 0\"/>"
                                     "<path id=\"b\" d=\"M10 0 L5 8\"/>"
                                     "<path id=\"c\" d=\"M5 8 L0 0\"/>"))));
    CSVGElement *a = document.getElementById(QStringLiteral("a"));
    CSVGElement *b = document.getElementById(QStringLiteral("b"));
    CSVGElement *c = document.getElementById(QStringLiteral("c"));

    // A repeated element counts once.
    CSVGDataRepair repair(&document, {a, b, a});
    const std::unique_ptr<CActionComposite> step = repair.repair(1000);
    QCOMPARE(step->count(), 3);
    QCOMPARE(topLevel(document).size(), 2);
    QCOMPARE(topLevel(document).front(), c);
    QCOMPARE(outlineOf(topLevel(document).back()).toSubpathPolygons().size(), 1);
}

// Here inner lies within outer, so the two go into one group; lone lies apart and becomes a path
// of its own; the rectangle already in a group is left as it is.
void tst_SVGDataRepair::autoGroupReplacesItsSources()
{
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document, svg(QStringLiteral("<rect id=\"outer\" x=\"0\" y=\"0\" width=\"30\" "
                                     "height=\"30\" position_id=\"3\"/>"
                                     "<rect id=\"inner\" x=\"10\" y=\"10\" width=\"5\" "
                                     "height=\"5\"/>"
                                     "<rect id=\"lone\" x=\"50\" y=\"0\" width=\"10\" "
                                     "height=\"10\"/>"
                                     "<g id=\"group\"><rect x=\"80\" y=\"0\" width=\"5\" "
                                     "height=\"5\"/></g>"))));
    const QString before = ZorbixTest::childIds(document.getRootElement());

    CSVGDataRepair repair(&document, {});
    CActionComposite *step = document.undoStack().push(repair.autoGroup());

    // The group stays; the three rectangles became one path and one group of
    // two paths, so every outline exists once.
    const QList<CSVGElement *> made = topLevel(document);
    QCOMPARE(made.size(), 3);
    QCOMPARE(made.at(0)->id(), QStringLiteral("group"));
    QCOMPARE(repair.addedElements().size(), std::size_t(2));
    int paths = 0;
    for (CSVGElement *element : repair.addedElements()) {
        QCOMPARE(element->parent(), document.getRootElement());
        // A new group counts by its children and a new path as one: 2 plus 1 gives 3, the number
        // of loose rectangles.
        paths += element->tagName() == QLatin1String("g") ? element->childCount() : 1;
    }
    QCOMPARE(paths, 3);
    QVERIFY(!document.getElementById(QStringLiteral("outer")));
    QCOMPARE(step->count(), 5);

    document.undoStack().undo();
    QCOMPARE(ZorbixTest::childIds(document.getRootElement()), before);
}

ZORBIX_TEST_MAIN(tst_SVGDataRepair)
#include "tst_svgdatarepair.moc"
