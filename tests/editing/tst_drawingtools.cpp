#include "document/svgactionstack.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/toolnumbers.h"
#include "editing/geometryroutines.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementpolyline.h"
#include "support/compacttree.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {

struct Gesture
{
    int tool;
    QPointF press;
    QList<QPointF> moves;
    bool ctrl;
};

// Press, moves with the button held, release.
CSVGElement *draw(CSVGDocument &document, const Gesture &gesture)
{
    ToolStateMachine::setTool(document, gesture.tool);
    ToolStateMachine::mousePress(document, gesture.press, gesture.ctrl, false);
    for (const QPointF &point : gesture.moves)
        ToolStateMachine::mouseMove(document, point, gesture.ctrl, false);
    const QPointF end = gesture.moves.isEmpty() ? gesture.press : gesture.moves.constLast();
    ToolStateMachine::mouseRelease(document, end, gesture.ctrl);
    return document.firstSelected();
}

const QStringList kGeometry = { "x1", "y1", "x2", "y2", "x", "y", "width", "height",
                                "cx", "cy", "r", "rx", "ry", "points" };

} // namespace

Q_DECLARE_METATYPE(Gesture)

class tst_DrawingTools : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void gestures_data();
    void gestures();
    void newShapeStyle();
    void signalOrder();
    void removalAtToolSwitch_data();
    void removalAtToolSwitch();
    void removalLeavesOtherShapesAlone();
    void removalKeepsShapeBelowLaterStep();
    void polylineVertices();
    void polylineWithOnePress();
    void regularPolygonWithAlt();
    void trailingVertexIgnoresItsOwnHandle();
};

void tst_DrawingTools::gestures_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("tree");
    QTest::newRow("line")
        << Gesture{ 1, { 10, 10 }, { { 20, 15 }, { 13, 10 } }, false }
        << "line[x1=10 y1=10 x2=13 y2=10]";
    QTest::newRow("line with ctrl is horizontal")
        << Gesture{ 1, { 10, 10 }, { { 40, 14 } }, true } << "line[x1=10 y1=10 x2=40 y2=10]";
    QTest::newRow("rectangle up and left")
        << Gesture{ 2, { 50, 50 }, { { 20, 30 } }, false }
        << "rect[x=50 y=50 width=-30 height=-20]";
    QTest::newRow("square with ctrl")
        << Gesture{ 2, { 50, 50 }, { { 20, 30 } }, true }
        << "rect[x=50 y=50 width=-30 height=-30]";
    QTest::newRow("circle") << Gesture{ 3, { 0, 0 }, { { 3, 4 } }, false }
                            << "circle[cx=0 cy=0 r=5]";
    QTest::newRow("ellipse") << Gesture{ 4, { 0, 0 }, { { 40, 10 } }, false }
                             << "ellipse[cx=20 cy=5 rx=20 ry=5]";
    QTest::newRow("flat ellipse") << Gesture{ 4, { 0, 0 }, { { 40, 1 } }, false }
                                  << "ellipse[cx=20 cy=0.500000 rx=20 ry=0.500000]";
}

void tst_DrawingTools::gestures()
{
    QFETCH(Gesture, gesture);
    QFETCH(QString, tree);
    CSVGDocument document;
    CSVGElement *made = draw(document, gesture);
    QVERIFY(made);
    // Compared without the automatic id.
    QString dump = ZorbixTest::compactTree(made, kGeometry);
    dump.remove(QRegularExpression(QStringLiteral("#[^\\[]*")));
    QCOMPARE(dump, tree);
    QCOMPARE(document.undoStack().count(), std::size_t(1));
    QVERIFY(document.isContentChanged());

    document.undoStack().undo();
    QCOMPARE(document.getRootElement()->childCount(), 0);
}

void tst_DrawingTools::newShapeStyle()
{
    CSVGDocument document;
    document.setDefaultStroke(QStringLiteral("#FF0000"));
    document.setDefaultDashArray(QStringLiteral("4,2"));
    const QStringList style = { "stroke", "stroke-width", "stroke-opacity", "stroke-dasharray",
                                "fill", "fill-opacity" };

    CSVGElement *rect = draw(document, { 2, { 0, 0 }, { { 10, 10 } }, false });
    QString dump = ZorbixTest::compactTree(rect, style);
    QVERIFY2(dump.endsWith("[stroke=#FF0000 stroke-width=1 stroke-opacity=1 stroke-dasharray=4,2 "
                           "fill=#FFFFFF fill-opacity=1.0]"),
             qPrintable(dump));

    // A line gets no fill of its own.
    CSVGElement *line = draw(document, { 1, { 0, 0 }, { { 10, 10 } }, false });
    dump = ZorbixTest::compactTree(line, style);
    QVERIFY2(dump.endsWith("[stroke=#FF0000 stroke-width=1 stroke-opacity=1 stroke-dasharray=4,2]"),
             qPrintable(dump));
    QCOMPARE(line->getAttribute(QStringLiteral("fill")), QString());
}

void tst_DrawingTools::signalOrder()
{
    CSVGDocument document;
    QSignalSpy changed(&document, &CSVGDocument::changed);
    QSignalSpy tools(&document, &CSVGDocument::toolChanged);

    // A rectangle tells the scene at once; a line waits for the next change.
    ToolStateMachine::setTool(document, Tool::Rectangle);
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    QCOMPARE(changed.count(), 1);
    ToolStateMachine::setTool(document, Tool::Line);
    changed.clear();
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    QCOMPARE(changed.count(), 0);

    // The first polyline press moves on to the vertex tool, the next press
    // tells the scene.
    ToolStateMachine::setTool(document, Tool::Polyline);
    tools.clear();
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    QCOMPARE(document.currentTool(), 6);
    QCOMPARE(tools.count(), 1);
    ToolStateMachine::mouseRelease(document, QPointF(0, 0), false);
    changed.clear();
    ToolStateMachine::mousePress(document, QPointF(20, 0), false, false);
    QCOMPARE(changed.count(), 1);
    // The two clicks before it left nothing behind.
    QCOMPARE(document.undoStack().count(), std::size_t(1));
}

void tst_DrawingTools::removalAtToolSwitch_data()
{
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<bool>("removed");
    QTest::newRow("click in the rectangle tool") << Gesture{ 2, { 5, 5 }, {}, false } << true;
    QTest::newRow("rectangle 1 by 1") << Gesture{ 2, { 5, 5 }, { { 6, 4 } }, false } << true;
    QTest::newRow("rectangle 1.5 wide") << Gesture{ 2, { 5, 5 }, { { 6.5, 5 } }, false } << false;
    QTest::newRow("short line") << Gesture{ 1, { 10, 10 }, { { 11.5, 12 } }, false } << true;
    QTest::newRow("line 3 long") << Gesture{ 1, { 10, 10 }, { { 13, 10 } }, false } << false;
    QTest::newRow("circle r 1") << Gesture{ 3, { 0, 0 }, { { 1, 0 } }, false } << true;
    QTest::newRow("circle r 2") << Gesture{ 3, { 0, 0 }, { { 0, -2 } }, false } << false;
    QTest::newRow("flat ellipse") << Gesture{ 4, { 0, 0 }, { { 40, 1 } }, false } << true;
    QTest::newRow("ellipse") << Gesture{ 4, { 0, 0 }, { { 40, 10 } }, false } << false;
}

void tst_DrawingTools::removalAtToolSwitch()
{
    QFETCH(Gesture, gesture);
    QFETCH(bool, removed);
    CSVGDocument document;
    draw(document, gesture);
    QCOMPARE(document.getRootElement()->childCount(), 1);
    ToolStateMachine::setTool(document, Tool::Select);
    QCOMPARE(document.getRootElement()->childCount(), removed ? 0 : 1);
    QCOMPARE(document.undoStack().count(), std::size_t(removed ? 0 : 1));
    QCOMPARE(document.getSelection().isEmpty(), removed);
}

void tst_DrawingTools::removalLeavesOtherShapesAlone()
{
    // A tiny shape that no gesture made stays, and so does the newest step.
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        R"(<svg><circle id="dot" cx="5" cy="5" r="0.5"/><rect id="box" x="50" y="0" width="20" height="20"/></svg>)"));
    CSVGElement *box = document->getElementById(QStringLiteral("box"));
    CSVGElement *dot = document->getElementById(QStringLiteral("dot"));
    {
        auto step = std::make_unique<CActionComposite>(document.get());
        step->add(std::make_unique<CActionAttr>(document.get(), box, QStringLiteral("fill")));
        document->undoStack().push(std::move(step));
    }
    document->selectElement(dot, Qt::green);
    ToolStateMachine::setTool(*document, Tool::Circle);
    ToolStateMachine::setTool(*document, Tool::Select);
    QCOMPARE(ZorbixTest::childIds(document->getRootElement()), QStringLiteral("dot box"));
    QCOMPARE(document->undoStack().count(), std::size_t(1));
    QCOMPARE(document->firstSelected(), dot);
}

void tst_DrawingTools::removalKeepsShapeBelowLaterStep()
{
    CSVGDocument document;
    CSVGElement *tiny = draw(document, { 2, { 5, 5 }, {}, false });
    // A later step while still in the tool: the tiny rectangle is now part of
    // the history below it and stays.
    auto step = std::make_unique<CActionComposite>(&document);
    step->add(std::make_unique<CActionAttr>(&document, tiny, QStringLiteral("fill")));
    document.undoStack().push(std::move(step));
    ToolStateMachine::setTool(document, Tool::Select);
    QCOMPARE(document.getRootElement()->childCount(), 1);
    QCOMPARE(document.undoStack().count(), std::size_t(2));

    // Undoing the addition before the switch leaves nothing to remove.
    CSVGDocument other;
    draw(other, { 2, { 5, 5 }, {}, false });
    other.undoStack().undo();
    ToolStateMachine::setTool(other, Tool::Select);
    QCOMPARE(other.getRootElement()->childCount(), 0);
    QCOMPARE(other.undoStack().count(), std::size_t(1));
    other.undoStack().redo();
    QCOMPARE(other.getRootElement()->childCount(), 1);
}

void tst_DrawingTools::polylineVertices()
{
    CSVGDocument document;
    ToolStateMachine::setTool(document, Tool::Polyline);
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(0, 0), false);
    ToolStateMachine::mouseMove(document, QPointF(10, 0), false, false);
    ToolStateMachine::mousePress(document, QPointF(10, 0), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(10, 0), false);
    ToolStateMachine::mouseMove(document, QPointF(10, 10), false, false);
    ToolStateMachine::mousePress(document, QPointF(10, 10), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(10, 10), false);
    CSVGElement *polyline = document.firstSelected();
    QCOMPARE(polyline->getAttribute(QStringLiteral("points")),
             QStringLiteral("0 0 10 0 10 10 10 10"));

    // Escape: the canvas resets the pointer and switches to the select tool.
    ToolStateMachine::resetNudge(document);
    ToolStateMachine::setTool(document, Tool::Select);
    QCOMPARE(polyline->getAttribute(QStringLiteral("points")), QStringLiteral("0 0 10 0 10 10"));
    QCOMPARE(document.undoStack().count(), std::size_t(1));

    // The trailing vertex of a polygon keeps the Ctrl direction.
    ToolStateMachine::setTool(document, Tool::Polygon);
    ToolStateMachine::mousePress(document, QPointF(100, 100), false, false);
    ToolStateMachine::mouseMove(document, QPointF(130, 104), true, false);
    QCOMPARE(document.firstSelected()->getAttribute(QStringLiteral("points")),
             QStringLiteral("100 100 130 100"));
}

void tst_DrawingTools::polylineWithOnePress()
{
    CSVGDocument document;
    ToolStateMachine::setTool(document, Tool::Polyline);
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(0, 0), false);
    ToolStateMachine::resetNudge(document);
    ToolStateMachine::setTool(document, Tool::Select);
    QCOMPARE(document.getRootElement()->childCount(), 0);
    QCOMPARE(document.undoStack().count(), std::size_t(0));

    // A polygon of two points goes too; a polyline of two stays.
    ToolStateMachine::setTool(document, Tool::Polygon);
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    ToolStateMachine::mouseMove(document, QPointF(30, 0), false, false);
    ToolStateMachine::mousePress(document, QPointF(30, 0), false, false);
    ToolStateMachine::setTool(document, Tool::Select);
    QCOMPARE(document.getRootElement()->childCount(), 0);
    ToolStateMachine::setTool(document, Tool::Polyline);
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    ToolStateMachine::mouseMove(document, QPointF(30, 0), false, false);
    ToolStateMachine::mousePress(document, QPointF(30, 0), false, false);
    ToolStateMachine::setTool(document, Tool::Select);
    QCOMPARE(document.getRootElement()->childCount(), 1);
}

void tst_DrawingTools::regularPolygonWithAlt()
{
    CSVGDocument document;
    ToolStateMachine::setTool(document, Tool::Polygon);
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    ToolStateMachine::mouseMove(document, QPointF(10, 0), false, false);
    ToolStateMachine::mousePress(document, QPointF(10, 0), false, false);
    auto *polygon = document.firstSelected();
    // Alt keeps the trailing edge at 45 degrees and makes the three points
    // a regular triangle.
    ToolStateMachine::mouseMove(document, QPointF(5, 5), false, true);
    const QVector<QPointF> expected
        = GeometryRoutines::regularPolygon({ QPointF(0, 0), QPointF(10, 0), QPointF(5, 5) });
    QCOMPARE(expected.size(), 3);
    QCOMPARE(polygon->getAttribute(QStringLiteral("points")),
             CSVGElementPolyline::pointsText(expected));
    // A press with Alt replaces the points as well.
    ToolStateMachine::mousePress(document, QPointF(5, 5), false, true);
    QCOMPARE(polygon->getAttribute(QStringLiteral("points")),
             CSVGElementPolyline::pointsText(GeometryRoutines::regularPolygon(
                 { expected.at(0), expected.at(1), expected.at(2), QPointF(5, 5) })));
}

void tst_DrawingTools::trailingVertexIgnoresItsOwnHandle()
{
    CSVGDocument document;
    ToolStateMachine::setTool(document, Tool::Polyline);
    ToolStateMachine::mousePress(document, QPointF(0, 0), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(0, 0), false);
    // Small steps, as a real pointer makes them: each follows the pointer.
    for (int x = 20; x <= 26; x += 2)
        QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(x, 0), false, false), 1);
    QCOMPARE(document.firstSelected()->getAttribute(QStringLiteral("points")),
             QStringLiteral("0 0 26 0"));
    // Back near the first vertex it snaps there.
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(3, -2), false, false), 4);
    QCOMPARE(document.firstSelected()->getAttribute(QStringLiteral("points")),
             QStringLiteral("0 0 0 0"));
}

ZORBIX_TEST_MAIN(tst_DrawingTools)
#include "tst_drawingtools.moc"
