#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/nodepicking.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementshape.h"
#include "support/compacttree.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QPainterPath>

#include <cmath>

namespace {

const char *const kSquare = R"(<svg width="1000mm" height="1000mm">
<path id="sq" d="M0 0 L100 0 L100 100 L0 100 Z" position_id="7"/>
</svg>)";

QPolygonF outlineOf(CSVGElement *element)
{
    return pathToPolygon(CSVGElementShape::fromElement(element)->outlinePath());
}

bool containsPoint(const QPolygonF &polygon, const QPointF &point)
{
    for (const QPointF &p : polygon) {
        if (std::fabs(p.x() - point.x()) < 1e-6 && std::fabs(p.y() - point.y()) < 1e-6)
            return true;
    }
    return false;
}

} // namespace

class tst_NodePicking : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void pickHandlesOfSelectedShape();
    void pickWithoutSelectionPicksNothing();
    void pickInDeleteFeatureTool();
    void dragPickedNodes();
    void dragHotHandle();
    void expandTopEdge();
    void expandWholeOutline();
    void expandRunThroughClosingPoint();
    void expandInsideGroup();
    void expandWithoutSelectionOrPicks();
};

void tst_NodePicking::pickHandlesOfSelectedShape()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        R"(<svg><rect id="r" x="0" y="0" width="100" height="50"/></svg>)"));
    CSVGElement *rect = document->getElementById(QStringLiteral("r"));
    document->selectElement(rect, Qt::green);
    ToolStateMachine::setTool(*document, Tool::MovePoint);

    QVERIFY(NodePicking::pickNodes(*document, QRectF(-2, -2, 4, 4), false).isEmpty());
    QCOMPARE(document->markerSet().pickedHandles().size(), 1);
    QCOMPARE(document->markerSet().pickedHandles().at(0).index, CSVGHandle::FrameTopLeft);
    const auto *shape = CSVGElementShape::fromElement(rect);
    QCOMPARE(shape->pickedPoints().size(), 1);

    // With Shift the bottom-right corner joins; without, it replaces.
    NodePicking::pickNodes(*document, QRectF(98, 48, 4, 4), true);
    QCOMPARE(document->markerSet().pickedHandles().size(), 2);
    QCOMPARE(document->markerSet().pickedHandles().at(1).index, CSVGHandle::FrameTopLeft + 4);
    QCOMPARE(shape->pickedPoints().size(), 2);
    NodePicking::pickNodes(*document, QRectF(98, 48, 4, 4), false);
    QCOMPARE(document->markerSet().pickedHandles().size(), 1);
    QCOMPARE(shape->pickedPoints().size(), 1);
}

void tst_NodePicking::pickWithoutSelectionPicksNothing()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(kSquare));
    ToolStateMachine::setTool(*document, Tool::MovePoint);
    NodePicking::pickNodes(*document, QRectF(-2, -2, 4, 4), false);
    QVERIFY(document->markerSet().pickedHandles().isEmpty());
    QVERIFY(CSVGElementShape::fromElement(document->getElementById(QStringLiteral("sq")))
                ->pickedPoints()
                .isEmpty());
}

void tst_NodePicking::pickInDeleteFeatureTool()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(R"(<svg>
<path id="a" d="M0 0 L10 0 L10 10 Z"/>
<path id="b" d="M12 0 L30 0 L30 10 Z"/>
<g id="g"><path id="inner" d="M11 20 L40 20 L40 40 Z"/></g>
<path id="far" d="M200 200 L210 200 L210 210 Z"/>
</svg>)"));
    ToolStateMachine::setTool(*document, Tool::DeleteFeature);
    NodePicking::pickNodes(*document, QRectF(9, -1, 4, 22), false);
    QStringList selected;
    for (const CSVGElement *element : document->getSelection())
        selected << element->id();
    // The group's leaf holds the picked vertex; the group is not selected.
    QCOMPARE(selected, QStringList({ "a", "b" }));
    const auto picks = [&](const char *id) {
        return CSVGElementShape::fromElement(document->getElementById(QLatin1String(id)))
            ->pickedPoints()
            .size();
    };
    QCOMPARE(picks("a"), 2);
    QCOMPARE(picks("b"), 1);
    QCOMPARE(picks("inner"), 1);
    QVERIFY(!document->markerSet().pickedHandles().isEmpty());

    // The next band without Shift starts afresh.
    NodePicking::pickNodes(*document, QRectF(199, 199, 2, 2), false);
    QCOMPARE(picks("a"), 0);
    QCOMPARE(picks("inner"), 0);
    QCOMPARE(picks("far"), 1);
}

void tst_NodePicking::dragPickedNodes()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        R"(<svg><polyline id="p" points="0 0 50 0 50 50" fill="none"/></svg>)"));
    CSVGElement *polyline = document->getElementById(QStringLiteral("p"));
    document->selectElement(polyline, Qt::green);
    ToolStateMachine::setTool(*document, Tool::MovePoint);
    NodePicking::pickNodes(*document, QRectF(-1, -1, 52, 2), false);
    QCOMPARE(document->markerSet().pickedHandles().size(), 2);

    // Each step moves both nodes by the pointer's own movement.
    ToolStateMachine::mousePress(*document, QPointF(25, 20), false, false);
    ToolStateMachine::mouseMove(*document, QPointF(25, 30), false, false);
    ToolStateMachine::mouseMove(*document, QPointF(27, 35), false, false);
    ToolStateMachine::mouseRelease(*document, QPointF(27, 35), false);
    QCOMPARE(polyline->getAttribute(QStringLiteral("points")), QStringLiteral("2 15 52 15 50 50"));
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    QVERIFY(document->isContentChanged());
    document->undoStack().undo();
    QCOMPARE(polyline->getAttribute(QStringLiteral("points")), QStringLiteral("0 0 50 0 50 50"));
}

void tst_NodePicking::dragHotHandle()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        R"(<svg><polyline id="p" points="0 0 50 0 50 50" fill="none"/></svg>)"));
    CSVGElement *polyline = document->getElementById(QStringLiteral("p"));
    document->selectElement(polyline, Qt::green);
    ToolStateMachine::setTool(*document, Tool::MovePoint);
    // Nothing picked: the press takes the node under it, moved by the
    // pointer's distance from the press.
    QCOMPARE(ToolStateMachine::mousePress(*document, QPointF(49, 48), false, false), 4);
    ToolStateMachine::mouseMove(*document, QPointF(55, 48), false, false);
    ToolStateMachine::mouseMove(*document, QPointF(59, 50), false, false);
    ToolStateMachine::mouseRelease(*document, QPointF(59, 50), false);
    QCOMPARE(polyline->getAttribute(QStringLiteral("points")), QStringLiteral("0 0 50 0 60 52"));
    QCOMPARE(document->undoStack().count(), std::size_t(1));
}

void tst_NodePicking::expandTopEdge()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(kSquare));
    CSVGElement *root = document->getRootElement();
    CSVGElement *square = document->getElementById(QStringLiteral("sq"));
    const QString before = ZorbixTest::compactTree(root, { "d", "position_id" });
    document->selectElement(square, Qt::green);
    ToolStateMachine::setTool(*document, Tool::PartialExpand);
    NodePicking::pickNodes(*document, QRectF(-1, -1, 102, 2), false);
    QCOMPARE(CSVGElementShape::fromElement(square)->pickedPoints().size(), 2);

    NodePicking::partialExpand(*document, QPainterPath(), 5);
    QCOMPARE(document->currentTool(), 0);
    QCOMPARE(root->childCount(), 1);
    CSVGElement *made = root->child(0);
    QCOMPARE(made->tagName(), QStringLiteral("path"));
    QCOMPARE(made->getAttribute(QStringLiteral("position_id")), QStringLiteral("7"));
    QCOMPARE(made->getAttribute(QStringLiteral("fill")), QStringLiteral("#FFFFFF"));
    QCOMPARE(made->getAttribute(QStringLiteral("stroke-opacity")), QStringLiteral("1"));

    const QPolygonF outline = outlineOf(made);
    const QRectF box = outline.boundingRect();
    QVERIFY2(std::fabs(box.top() + 5) < 1e-3, qPrintable(QString::number(box.top())));
    // The stretch is reached through the offset's round corners.
    QVERIFY(box.left() >= -5.001 && box.left() < 0.0);
    QVERIFY(box.right() <= 105.001 && box.right() > 100.0);
    QCOMPARE(box.bottom(), 100.0);
    // The corners stay; below the top edge only the square's own corners lie.
    for (const QPointF &corner : { QPointF(0, 0), QPointF(100, 0), QPointF(100, 100), QPointF(0, 100) })
        QVERIFY(containsPoint(outline, corner));
    int onTop = 0;
    for (const QPointF &p : outline) {
        QVERIFY(p.y() <= 0.0 || p == QPointF(100, 100) || p == QPointF(0, 100));
        if (std::fabs(p.y() + 5) < 1e-3)
            ++onTop;
    }
    QVERIFY(onTop >= 2);
    QCOMPARE(document->undoStack().count(), std::size_t(1));

    document->undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root, { "d", "position_id" }), before);
    QCOMPARE(root->child(0), square);
}

void tst_NodePicking::expandWholeOutline()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(kSquare));
    CSVGElement *square = document->getElementById(QStringLiteral("sq"));
    document->selectElement(square, Qt::green);
    ToolStateMachine::setTool(*document, Tool::PartialExpand);
    NodePicking::pickNodes(*document, QRectF(-1, -1, 102, 102), false);
    NodePicking::partialExpand(*document, QPainterPath(), 5);
    const QRectF box = outlineOf(document->getRootElement()->child(0)).boundingRect();
    QVERIFY(std::fabs(box.left() + 5) < 1e-3 && std::fabs(box.top() + 5) < 1e-3);
    QVERIFY(std::fabs(box.width() - 110) < 1e-3 && std::fabs(box.height() - 110) < 1e-3);
    // Round corners: nothing reaches the corners of the grown box.
    QVERIFY(!containsPoint(outlineOf(document->getRootElement()->child(0)), QPointF(-5, -5)));
}

void tst_NodePicking::expandRunThroughClosingPoint()
{
    // The left edge from (0, 100) through the start (0, 0): one stretch.
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(kSquare));
    CSVGElement *square = document->getElementById(QStringLiteral("sq"));
    document->selectElement(square, Qt::green);
    ToolStateMachine::setTool(*document, Tool::PartialExpand);
    NodePicking::pickNodes(*document, QRectF(-1, -1, 2, 102), false);
    QCOMPARE(CSVGElementShape::fromElement(square)->pickedPoints().size(), 2);
    NodePicking::partialExpand(*document, QPainterPath(), 4);
    const QPolygonF outline = outlineOf(document->getRootElement()->child(0));
    const QRectF box = outline.boundingRect();
    QVERIFY(std::fabs(box.left() + 4) < 1e-3);
    QVERIFY(box.top() >= -4.001 && box.top() < 0.0);
    QVERIFY(box.bottom() <= 104.001 && box.bottom() > 100.0);
    QCOMPARE(box.right(), 100.0);
    for (const QPointF &p : outline)
        QVERIFY(p.x() <= 0.0 || p == QPointF(100, 0) || p == QPointF(100, 100));
}

void tst_NodePicking::expandInsideGroup()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(R"svg(<svg>
<g id="g" transform="translate(10,0)"><path id="sq" d="M0 0 L100 0 L100 100 L0 100 Z"/></g>
</svg>)svg"));
    CSVGElement *group = document->getElementById(QStringLiteral("g"));
    document->selectElement(group, Qt::green);
    ToolStateMachine::setTool(*document, Tool::PartialExpand);
    NodePicking::pickNodes(*document, QRectF(9, -1, 102, 2), false);
    NodePicking::partialExpand(*document, QPainterPath(), 5);
    QCOMPARE(group->childCount(), 1);
    CSVGElement *made = group->child(0);
    QCOMPARE(made->getAttribute(QStringLiteral("transform")),
             QStringLiteral("matrix(1,0,0,1,-10,0)"));
    const QRectF box = outlineOf(made).boundingRect();
    // Where the outline was: the group's matrix and the new path's cancel.
    QVERIFY(std::fabs(box.top() + 5) < 1e-3);
    QVERIFY(box.left() >= 4.999 && box.left() < 10.0);
    QCOMPARE(box.bottom(), 100.0);
    QCOMPARE(box.right() <= 115.001, true);
}

void tst_NodePicking::expandWithoutSelectionOrPicks()
{
    auto document = ZorbixTest::loadSvg(QString::fromLatin1(kSquare));
    CSVGElement *root = document->getRootElement();
    const QString before = ZorbixTest::compactTree(root, { "d" });
    ToolStateMachine::setTool(*document, Tool::PartialExpand);
    NodePicking::partialExpand(*document, QPainterPath(), 5);
    QCOMPARE(document->currentTool(), 0);
    QVERIFY(document->isContentChanged());

    document->selectElement(document->getElementById(QStringLiteral("sq")), Qt::green);
    ToolStateMachine::setTool(*document, Tool::PartialExpand);
    NodePicking::partialExpand(*document, QPainterPath(), 5);
    QCOMPARE(document->currentTool(), 0);

    // An inward offset that leaves nothing changes nothing either.
    ToolStateMachine::setTool(*document, Tool::PartialExpand);
    NodePicking::pickNodes(*document, QRectF(-1, -1, 102, 2), false);
    NodePicking::partialExpand(*document, QPainterPath(), -60);
    QCOMPARE(ZorbixTest::compactTree(root, { "d" }), before);
    QCOMPARE(document->undoStack().count(), std::size_t(0));
}

ZORBIX_TEST_MAIN(tst_NodePicking)
#include "tst_nodepicking.moc"
