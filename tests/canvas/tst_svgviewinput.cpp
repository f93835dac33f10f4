#include "canvas/canvasfixture.h"
#include "canvas/selectrubberband.h"
#include "canvas/svgcurveitem.h"
#include "canvas/svgpathitem.h"
#include "canvas/svgruleritem.h"
#include "document/svgactionstack.h"
#include "document/toolnumbers.h"
#include "editing/arrowkeys.h"
#include "editing/tearlines.h"
#include "editing/undoentry.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "support/testenvironment.h"

#include <QGraphicsLineItem>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

using ZorbixTest::CanvasFixture;

namespace {

const QByteArray kTwoRects = "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                             "<rect id=\"a\" x=\"0\" y=\"0\" width=\"100\" height=\"50\"/>"
                             "<rect id=\"b\" x=\"200\" y=\"100\" width=\"50\" height=\"50\"/>"
                             "</svg>";

QRectF boundsOf(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    return shape ? shape->bounds().toQRectF() : QRectF();
}

bool near(const QPointF &a, const QPointF &b, double tolerance = 0.5)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

void sendWheel(CanvasFixture &f, int delta)
{
    const QPointF pos(400.0, 300.0);
    QWheelEvent event(pos, f.viewport()->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.viewport(), &event);
}

} // namespace

class tst_SvgViewInput : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ZorbixTest::resetSettings(); }
    void movePointCurveReplacesSegment();
    void movePointPressOnNodeEditsIt();
    void dragInsideSelectionMovesItAsOneStep();
    void rubberBandSelects_data();
    void rubberBandSelects();
    void wheelZooms_data();
    void wheelZooms();
    void wheelIgnoredWhilePressing();
    void middleButtonPans();
    void escapeEndsPenPathWithoutRubber();
    void pathClosingOnItsStartEndsTheTool();
    void movePointToolTipAfterEveryKey_data();
    void movePointToolTipAfterEveryKey();
    void ctrlASelectsAll();
    void rightReleaseEndsInSelectTool_data();
    void rightReleaseEndsInSelectTool();
    void rightDragRotatesAsOneStep();
    void getPositionFillsTheTextDialogOnly();
    void textToolTwiceLeavesOneDialog();
    void mirrorAxis_data();
    void mirrorAxis();
    void rulerFollowsAndConstrains();
    void pickToolsActOnRightPress_data();
    void pickToolsActOnRightPress();
    void addNodeToolInsertsAVertex();
    void splitAxis();
    void hoverShowsPositionAndSize();
    void viewMutexOnlyAroundForwarding();
    void degenerateZoomLeavesSnapDistance();
    void cursorCodes_data();
    void cursorCodes();
    void keysNeverReachTheScene();
};

void tst_SvgViewInput::movePointCurveReplacesSegment()
{
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.view->setDrawTool(Tool::MovePoint);
    QCOMPARE(f.document().currentTool(), 27);
    const std::size_t steps = f.document().undoStack().count();

    // Away from every handle but on the top edge.
    f.press(QPointF(25.0, 0.0));
    QVERIFY(f.view->curveItem());
    QCOMPARE(f.view->curveItem()->path().elementCount(), 3);
    QVERIFY(!f.view->rubberBand());
    f.move(QPointF(25.0, -30.0), Qt::LeftButton);
    const QPainterPath guide = f.view->curveItem()->path();
    QVERIFY(near(QPointF(guide.elementAt(1).x, guide.elementAt(1).y), QPointF(25.0, -30.0)));
    f.release(QPointF(25.0, -30.0));

    QVERIFY(!f.view->curveItem());
    QCOMPARE(f.document().undoStack().count(), steps + 1);
    const QList<CSVGElement *> selection = f.document().getSelection();
    QCOMPARE(selection.size(), 1);
    QCOMPARE(selection.first()->tagName(), QStringLiteral("path"));
    // The curve bends toward the pointer: the outline now reaches above the edge.
    QVERIFY(boundsOf(selection.first()).top() < -5.0);
    QCOMPARE(f.document().getRootElement()->childCount(), 2);
}

void tst_SvgViewInput::movePointPressOnNodeEditsIt()
{
    CanvasFixture f(kTwoRects);
    CSVGElement *a = f.byId("a");
    f.document().selectElement(a, Qt::green);
    f.view->setDrawTool(Tool::MovePoint);

    // The top-left frame handle.
    f.press(QPointF(0.0, 0.0));
    QVERIFY(!f.view->curveItem());
    QVERIFY(!f.view->rubberBand());
    f.move(QPointF(-10.0, -10.0), Qt::LeftButton);
    f.move(QPointF(-20.0, -20.0), Qt::LeftButton);
    f.release(QPointF(-20.0, -20.0));

    QVERIFY(near(boundsOf(f.byId("a")).topLeft(), QPointF(-20.0, -20.0), 1.0));
    QVERIFY(f.document().undoStack().canUndo());
}

void tst_SvgViewInput::dragInsideSelectionMovesItAsOneStep()
{
    CanvasFixture f(kTwoRects);
    f.click(QPointF(50.0, 25.0));
    QCOMPARE(f.document().getSelection(), QList<CSVGElement *> { f.byId("a") });
    const std::size_t steps = f.document().undoStack().count();

    f.press(QPointF(50.0, 25.0));
    f.move(QPointF(60.0, 30.0), Qt::LeftButton);
    QVERIFY(!f.view->rubberBand());
    f.move(QPointF(80.0, 45.0), Qt::LeftButton);
    f.release(QPointF(80.0, 45.0));

    QVERIFY(near(boundsOf(f.byId("a")).topLeft(), QPointF(30.0, 20.0)));
    QVERIFY(near(boundsOf(f.byId("b")).topLeft(), QPointF(200.0, 100.0)));
    QCOMPARE(f.document().undoStack().count(), steps + 1);
    UndoEntry::undo(f.document());
    QVERIFY(near(boundsOf(f.byId("a")).topLeft(), QPointF(0.0, 0.0)));
}

void tst_SvgViewInput::rubberBandSelects_data()
{
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QStringList>("selected");
    QTest::newRow("replaces the selection") << false << QStringList { "a" };
    QTest::newRow("adds with Shift") << true << QStringList { "b", "a" };
}

void tst_SvgViewInput::rubberBandSelects()
{
    QFETCH(bool, shift);
    QFETCH(QStringList, selected);
    CanvasFixture f(kTwoRects);
    f.click(QPointF(225.0, 125.0));
    QCOMPARE(f.document().getSelection(), QList<CSVGElement *> { f.byId("b") });

    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    f.press(QPointF(-20.0, -20.0), Qt::LeftButton, modifiers);
    QVERIFY(f.view->rubberBand());
    f.move(QPointF(120.0, 70.0), Qt::LeftButton, modifiers);
    QVERIFY(f.view->rubberBand()->geometry().contains(f.at(QPointF(50.0, 25.0))));
    f.release(QPointF(120.0, 70.0), Qt::LeftButton, modifiers);

    QVERIFY(!f.view->rubberBand());
    QStringList ids;
    for (CSVGElement *element : f.document().getSelection())
        ids << element->id();
    QCOMPARE(ids, selected);
    // Nothing moved.
    QVERIFY(near(boundsOf(f.byId("a")).topLeft(), QPointF(0.0, 0.0)));
}

void tst_SvgViewInput::wheelZooms_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("factor");
    QTest::newRow("two notches in") << 240 << 1.122208506340478 * 1.122208506340478;
    QTest::newRow("one notch out") << -120 << 0.8911;
    QTest::newRow("three notches out") << -360 << 0.8911 * 0.8911 * 0.8911;
    QTest::newRow("half a notch") << 60 << 1.0;
    QTest::newRow("one and a half notches") << 180 << 1.122208506340478;
    QTest::newRow("half a notch out") << -60 << 1.0;
}

void tst_SvgViewInput::wheelZooms()
{
    QFETCH(int, delta);
    QFETCH(double, factor);
    CanvasFixture f(kTwoRects);
    const double before = f.view->zoomFactor();
    const QPointF pointed = f.view->mapToScene(QPoint(400, 300));
    sendWheel(f, delta);
    QVERIFY(std::abs(f.view->zoomFactor() - before * factor) < 1e-9);
    // About the pointer.
    QVERIFY(near(f.view->mapFromScene(pointed), QPointF(400.0, 300.0), 1.5));
}

void tst_SvgViewInput::wheelIgnoredWhilePressing()
{
    CanvasFixture f(kTwoRects);
    const double before = f.view->zoomFactor();
    f.press(QPointF(150.0, 80.0));
    sendWheel(f, 240);
    QCOMPARE(f.view->zoomFactor(), before);
    f.release(QPointF(150.0, 80.0));
    f.press(QPointF(150.0, 80.0), Qt::RightButton);
    QVERIFY(f.view->isRotating());
    sendWheel(f, 240);
    QCOMPARE(f.view->zoomFactor(), before);
    f.release(QPointF(150.0, 80.0), Qt::RightButton);
    sendWheel(f, 120);
    QVERIFY(f.view->zoomFactor() > before);
}

void tst_SvgViewInput::middleButtonPans()
{
    CanvasFixture f(kTwoRects);
    f.press(QPointF(150.0, 80.0), Qt::MiddleButton);
    QVERIFY(f.view->isPanning());
    QVERIFY(f.document().isPanning());
    f.release(QPointF(150.0, 80.0), Qt::MiddleButton);
    QVERIFY(!f.view->isPanning());
    QVERIFY(!f.document().isPanning());

    TearLines::createTearLine(f.document(), true);
    QVERIFY(f.document().hasTearLine());
    f.press(QPointF(150.0, 80.0), Qt::MiddleButton);
    QVERIFY(!f.view->isPanning());
    QVERIFY(!f.document().isPanning());
    f.release(QPointF(150.0, 80.0), Qt::MiddleButton);
}

void tst_SvgViewInput::escapeEndsPenPathWithoutRubber()
{
    CanvasFixture f;
    f.view->setDrawTool(Tool::Pen);
    f.click(QPointF(10.0, 10.0));
    QVERIFY(f.view->penItem());
    f.move(QPointF(60.0, 10.0));
    f.click(QPointF(60.0, 10.0));
    f.move(QPointF(60.0, 60.0));
    QVERIFY(f.view->penItem()->isRubber());

    QTest::keyClick(f.view.get(), Qt::Key_Escape);
    QVERIFY(!f.view->penItem());
    QCOMPARE(f.document().currentTool(), 0);
    CSVGElement *root = f.document().getRootElement();
    QCOMPARE(root->childCount(), 1);
    auto *path = qobject_cast<CSVGElementPath *>(root->childElements().first());
    QVERIFY(path);
    // The move and the one line fixed by the second press; no rubber segment.
    QCOMPARE(path->segmentCount(), 2);
    QVERIFY(near(boundsOf(path).bottomRight(), QPointF(60.0, 10.0)));
}

void tst_SvgViewInput::pathClosingOnItsStartEndsTheTool()
{
    CanvasFixture f;
    f.view->setDrawTool(Tool::Pen);
    const QVector<QPointF> corners { { 10.0, 10.0 }, { 60.0, 10.0 }, { 60.0, 60.0 } };
    for (const QPointF &corner : corners) {
        f.move(corner);
        f.click(corner);
    }
    QVERIFY(f.view->penItem());
    // A press within the snap distance (2 mm at this zoom) of the start closes the path there.
    f.move(QPointF(11.0, 11.0));
    f.click(QPointF(11.0, 11.0));
    QVERIFY(!f.view->penItem());
    QCOMPARE(f.document().currentTool(), 0);
    QCOMPARE(f.document().getRootElement()->childCount(), 1);
    QVERIFY(near(boundsOf(f.document().getRootElement()->childElements().first()).topLeft(),
                 QPointF(10.0, 10.0)));
}

void tst_SvgViewInput::movePointToolTipAfterEveryKey_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("scale");
    QTest::newRow("millimetres") << 0 << 1.0;
    QTest::newRow("inches") << 1 << 1.0 / 25.4;
}

void tst_SvgViewInput::movePointToolTipAfterEveryKey()
{
    QFETCH(int, unit);
    QFETCH(double, scale);
    CSVGConfig::setUnit(unit);
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.view->setDrawTool(Tool::MovePoint);
    ArrowKeys::setNudgeOffset(QPointF());
    const int updates = f.host.actionUpdates;

    QTest::keyClick(f.view.get(), Qt::Key_Right);
    QTest::keyClick(f.view.get(), Qt::Key_Right);
    QTest::keyClick(f.view.get(), Qt::Key_Down);
    const QPointF offset = ArrowKeys::nudgeOffset();
    QVERIFY(offset.x() > 0.0 && offset.y() > 0.0);
    const QString expected = QStringLiteral("%1,%2")
                                 .arg(offset.x() * scale, 0, 'f', 3)
                                 .arg(offset.y() * scale, 0, 'f', 3);
    QCOMPARE(QToolTip::text(), expected);
    QCOMPARE(f.host.actionUpdates, updates + 3);

    // Any key shows it again.
    QToolTip::hideText();
    QTest::keyClick(f.view.get(), Qt::Key_X);
    QCOMPARE(QToolTip::text(), expected);
    QToolTip::hideText();
}

void tst_SvgViewInput::ctrlASelectsAll()
{
    CanvasFixture f(kTwoRects);
    QTest::keyClick(f.view.get(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(f.document().getSelection().size(), 2);
    QCOMPARE(f.host.sizeFields.last(), QSizeF(250.0, 150.0));
    // A plain A selects nothing; every key press refreshes once.
    f.document().clearSelection();
    const int sizes = f.host.sizeFields.size();
    QTest::keyClick(f.view.get(), Qt::Key_A);
    QVERIFY(f.document().getSelection().isEmpty());
    QCOMPARE(f.host.sizeFields.size(), sizes + 1);
}

void tst_SvgViewInput::rightReleaseEndsInSelectTool_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("line") << 1;
    QTest::newRow("measure") << 18;
    QTest::newRow("move point") << 27;
    QTest::newRow("add node") << 31;
    QTest::newRow("pen") << 9;
}

void tst_SvgViewInput::rightReleaseEndsInSelectTool()
{
    QFETCH(int, tool);
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("b"), Qt::green);
    f.view->setDrawTool(tool);
    QCOMPARE(f.document().currentTool(), tool);
    if (tool == Tool::Pen) {
        f.click(QPointF(10.0, 80.0));
        f.move(QPointF(40.0, 80.0));
        f.click(QPointF(40.0, 80.0));
        f.move(QPointF(40.0, 90.0));
    }
    f.view->setCursorCode(CSVGDocument::CursorSelect);
    f.press(QPointF(150.0, 80.0), Qt::RightButton);
    f.release(QPointF(150.0, 80.0), Qt::RightButton);
    QCOMPARE(f.document().currentTool(), 0);
    QCOMPARE(f.view->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!f.view->isRotating());
    if (tool == Tool::Pen) {
        // The pen path ends without its rubber segment.
        QVERIFY(!f.view->penItem());
        CSVGElement *last = f.document().getRootElement()->childElements().last();
        auto *path = qobject_cast<CSVGElementPath *>(last);
        QVERIFY(path);
        QCOMPARE(path->segmentCount(), 2);
    }
}

void tst_SvgViewInput::rightDragRotatesAsOneStep()
{
    CanvasFixture f(kTwoRects);
    f.click(QPointF(50.0, 25.0));
    const std::size_t steps = f.document().undoStack().count();
    f.press(QPointF(150.0, 25.0), Qt::RightButton);
    QVERIFY(f.view->isRotating());
    QCOMPARE(f.view->rotationPivot(), QPointF(50.0, 25.0));
    f.move(QPointF(50.0, 125.0), Qt::RightButton);
    f.release(QPointF(50.0, 125.0), Qt::RightButton);
    QVERIFY(!f.view->isRotating());
    // A quarter turn about the centre: 50 wide and 100 high.
    const QRectF turned = boundsOf(f.byId("a"));
    QVERIFY(near(turned.topLeft(), QPointF(25.0, -25.0), 1.0));
    QVERIFY(near(turned.bottomRight(), QPointF(75.0, 75.0), 1.0));
    QCOMPARE(f.document().undoStack().count(), steps + 1);
}

void tst_SvgViewInput::getPositionFillsTheTextDialogOnly()
{
    CanvasFixture f(kTwoRects);
    f.click(QPointF(50.0, 25.0));
    f.view->setDrawTool(Tool::Text);
    QVERIFY(f.view->textDialog());
    const std::size_t steps = f.document().undoStack().count();
    const int updates = f.host.actionUpdates;

    f.view->setPickingPosition(true);
    f.click(QPointF(225.0, 125.0));

    QCOMPARE(f.launcher.positions.size(), 1);
    QVERIFY(near(f.launcher.positions.first(), QPointF(225.0, 125.0)));
    QVERIFY(!f.view->isPickingPosition());
    QCOMPARE(f.document().getSelection(), QList<CSVGElement *> { f.byId("a") });
    QCOMPARE(f.document().currentTool(), 11);
    QCOMPARE(f.document().undoStack().count(), steps);
    QVERIFY(!f.view->rubberBand());
    QVERIFY(!f.document().isButtonDown());
    // The release still reaches the document (its button state), nothing more.
    QCOMPARE(f.host.actionUpdates, updates + 1);

    // Without the dialog armed, the next press goes nowhere near it.
    f.click(QPointF(225.0, 125.0));
    QCOMPARE(f.launcher.positions.size(), 1);
}

void tst_SvgViewInput::textToolTwiceLeavesOneDialog()
{
    CanvasFixture f;
    f.view->setDrawTool(Tool::Text);
    const QPointer<QDialog> first = f.view->textDialog();
    QVERIFY(first);
    f.view->setDrawTool(Tool::Text);
    QVERIFY(!first);
    QVERIFY(f.view->textDialog());
    QCOMPARE(f.launcher.textDialogsOpened, 2);
    QCOMPARE(f.view->findChildren<QDialog *>().size(), 1);
}

void tst_SvgViewInput::mirrorAxis_data()
{
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<int>("pieces");
    QTest::newRow("vertical axis") << QPointF(150.0, 200.0) << 3;
    QTest::newRow("zero length") << QPointF(150.0, 0.0) << 2;
}

void tst_SvgViewInput::mirrorAxis()
{
    QFETCH(QPointF, end);
    QFETCH(int, pieces);
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.view->mirrorRightTool();
    QCOMPARE(f.document().currentTool(), 19);

    f.click(QPointF(150.0, 0.0));
    QVERIFY(f.view->axisLine());
    f.move(end);
    QCOMPARE(f.view->axisLine()->line(),
             QLineF(QPointF(150.0, 0.0), f.view->mapToScene(f.at(end))));
    f.click(end);
    QVERIFY(!f.view->axisLine());
    QCOMPARE(f.document().getRootElement()->childCount(), pieces);
    if (pieces == 3) {
        const QRectF mirrored = boundsOf(f.document().getRootElement()->childElements().last());
        QVERIFY(near(mirrored.topLeft(), QPointF(200.0, 0.0), 1.0));
    }
}

void tst_SvgViewInput::rulerFollowsAndConstrains()
{
    CanvasFixture f;
    f.view->setDrawTool(Tool::Measure);
    f.click(QPointF(10.0, 10.0));
    CSVGRulerItem *ruler = f.view->currentRuler();
    QVERIFY(ruler);
    f.move(QPointF(60.0, 20.0));
    QVERIFY(near(ruler->line().p2(), QPointF(60.0, 20.0)));
    // Ctrl snaps a shallow direction onto the horizontal.
    f.move(QPointF(60.0, 20.0), Qt::NoButton, Qt::ControlModifier);
    QVERIFY(near(ruler->line().p2(), QPointF(60.0, 10.0)));
    f.click(QPointF(60.0, 20.0));
    QVERIFY(!f.view->currentRuler());
    QCOMPARE(f.view->rulers().size(), 1);
    QCOMPARE(f.view->rulers().first(), ruler);
}

void tst_SvgViewInput::pickToolsActOnRightPress_data()
{
    QTest::addColumn<int>("tool");
    QTest::newRow("cut curve") << 21;
    QTest::newRow("delete points") << 22;
    QTest::newRow("partial expand") << 23;
}

void tst_SvgViewInput::pickToolsActOnRightPress()
{
    QFETCH(int, tool);
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    if (tool == 21)
        f.view->cutCurveTool();
    else if (tool == 22)
        f.view->deletePointTool();
    else
        f.view->partialExpandTool(5.0);
    QCOMPARE(f.document().currentTool(), tool);
    const std::size_t steps = f.document().undoStack().count();

    // A band over the top-left corner picks it.
    f.drag(QPointF(-10.0, -10.0), QPointF(10.0, 10.0));
    QVERIFY(!f.view->rubberBand());
    QVERIFY(!f.document().markerSet().pickedHandles().isEmpty());

    f.press(QPointF(150.0, 80.0), Qt::RightButton);
    f.release(QPointF(150.0, 80.0), Qt::RightButton);
    QCOMPARE(f.document().currentTool(), 0);
    QCOMPARE(f.document().undoStack().count(), steps + 1);
    QVERIFY(f.view->pickedRegion().isEmpty());
    // The rectangle went; what replaced it is no longer a rectangle.
    QVERIFY(!f.byId("a"));
    QVERIFY(f.byId("b"));
}

void tst_SvgViewInput::addNodeToolInsertsAVertex()
{
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.view->addNodeTool();
    QCOMPARE(f.document().currentTool(), 31);
    f.click(QPointF(30.0, 50.0));
    QVERIFY(!f.view->rubberBand());
    const QList<CSVGElement *> selection = f.document().getSelection();
    QCOMPARE(selection.size(), 1);
    auto *path = qobject_cast<CSVGElementPath *>(selection.first());
    QVERIFY(path);
    // Four corners, the new vertex, and the closing.
    QVERIFY(path->segmentCount() >= 5);
    QVERIFY(near(boundsOf(path).topLeft(), QPointF(0.0, 0.0)));

    // The right button leaves the tool.
    f.press(QPointF(150.0, 80.0), Qt::RightButton);
    QCOMPARE(f.document().currentTool(), 0);
    f.release(QPointF(150.0, 80.0), Qt::RightButton);
}

void tst_SvgViewInput::splitAxis()
{
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("a"), Qt::green);
    f.view->splitShapeTool();
    QCOMPARE(f.document().currentTool(), 20);
    f.click(QPointF(50.0, -20.0));
    QVERIFY(f.view->axisLine());
    f.move(QPointF(50.0, 80.0));
    // The right press ends the axis at the pointer and splits.
    f.press(QPointF(50.0, 80.0), Qt::RightButton);
    QVERIFY(!f.view->axisLine());
    f.release(QPointF(50.0, 80.0), Qt::RightButton);
    QCOMPARE(f.document().getRootElement()->childCount(), 3);
    QCOMPARE(f.document().currentTool(), 0);
}

void tst_SvgViewInput::hoverShowsPositionAndSize()
{
    CanvasFixture f(kTwoRects);
    f.document().selectElement(f.byId("b"), Qt::green);
    f.move(QPointF(120.0, 70.0));
    QVERIFY(!f.host.positions.isEmpty());
    QVERIFY(near(f.host.positions.last(), QPointF(120.0, 70.0)));
    QCOMPARE(f.host.sizeFields.last(), QSizeF(50.0, 50.0));
    // One screen millimetre, in design millimetres.
    QCOMPARE(f.document().snapDistance(), 1.0 / f.view->zoomFactor());
}

namespace {

// Records whether the view's mutex was held when the view called back.
class MutexProbeHost : public ZorbixTest::FakeCanvasHost
{
public:
    CSVGView *view = nullptr;
    QVector<bool> heldOnUpdate;
    void updateActions() override
    {
        FakeCanvasHost::updateActions();
        const bool free = view->viewMutex().tryLock();
        if (free)
            view->viewMutex().unlock();
        heldOnUpdate.append(!free);
    }
};

} // namespace

void tst_SvgViewInput::viewMutexOnlyAroundForwarding()
{
    FixedScreenMetrics metrics { 4.0 };
    ScreenMetrics::Override metricsInUse { metrics };
    ZorbixTest::ScriptedPrompt prompt;
    MutexProbeHost host;
    CSVGView view(&host);
    host.view = &view;
    view.resize(800, 600);
    view.loadData(kTwoRects);

    view.pressToDocument(QPointF(50.0, 25.0));
    view.releaseToDocument(QPointF(50.0, 25.0));
    QCOMPARE(host.heldOnUpdate, (QVector<bool> { true, true }));
    // Keys and commands run without it.
    QTest::keyClick(&view, Qt::Key_X);
    view.OnRedo();
    QCOMPARE(host.heldOnUpdate, (QVector<bool> { true, true, false, false }));
    QVERIFY(view.viewMutex().tryLock());
    view.viewMutex().unlock();
}

void tst_SvgViewInput::degenerateZoomLeavesSnapDistance()
{
    CanvasFixture f(kTwoRects);
    f.document().setSnapDistance(5.0);
    f.view->setTransform(QTransform::fromScale(0.0, 0.0));
    QTest::mousePress(f.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseRelease(f.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QCOMPARE(f.document().snapDistance(), 5.0);
    QCOMPARE(f.document().getRootElement()->childCount(), 2);
}

void tst_SvgViewInput::cursorCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("shape");
    QTest::addColumn<QPoint>("hotSpot");
    QTest::newRow("arrow") << int(CSVGDocument::CursorArrow) << int(Qt::ArrowCursor) << QPoint();
    QTest::newRow("draw") << int(CSVGDocument::CursorDraw) << int(Qt::BitmapCursor)
                          << QPoint(10, 10);
    QTest::newRow("move") << int(CSVGDocument::CursorMove) << int(Qt::BitmapCursor)
                          << QPoint(12, 12);
    QTest::newRow("open hand") << int(CSVGDocument::CursorOpenHand) << int(Qt::BitmapCursor)
                               << QPoint(12, 12);
    QTest::newRow("select") << int(CSVGDocument::CursorSelect) << int(Qt::BitmapCursor)
                            << QPoint(8, 8);
    QTest::newRow("closed hand") << int(CSVGDocument::CursorClosedHand) << int(Qt::BitmapCursor)
                                 << QPoint(12, 12);
    QTest::newRow("draw copy") << int(CSVGDocument::CursorDrawCopy) << int(Qt::BitmapCursor)
                               << QPoint(12, 12);
    QTest::newRow("size horizontal")
        << int(CSVGDocument::CursorSizeHorizontal) << int(Qt::SizeHorCursor) << QPoint();
    QTest::newRow("size vertical")
        << int(CSVGDocument::CursorSizeVertical) << int(Qt::SizeVerCursor) << QPoint();
    QTest::newRow("size /") << int(CSVGDocument::CursorSizeBackDiagonal) << int(Qt::SizeBDiagCursor)
                            << QPoint();
    QTest::newRow("size \\") << int(CSVGDocument::CursorSizeForwardDiagonal)
                             << int(Qt::SizeFDiagCursor) << QPoint();
    // Unknown codes keep the cursor (here the cross set before).
    QTest::newRow("unknown 2") << 2 << int(Qt::CrossCursor) << QPoint();
    QTest::newRow("unknown 13") << 13 << int(Qt::CrossCursor) << QPoint();
}

void tst_SvgViewInput::cursorCodes()
{
    QFETCH(int, code);
    QFETCH(int, shape);
    QFETCH(QPoint, hotSpot);
    CanvasFixture f;
    f.view->setCursor(Qt::CrossCursor);
    f.view->setCursorCode(code);
    const QCursor cursor = f.view->cursor();
    QCOMPARE(int(cursor.shape()), shape);
    if (shape == Qt::BitmapCursor) {
        QCOMPARE(cursor.hotSpot(), hotSpot);
        QCOMPARE(cursor.pixmap().size(), QSize(24, 24));
    }
}

void tst_SvgViewInput::keysNeverReachTheScene()
{
    CanvasFixture f(kTwoRects);
    QGraphicsScene *scene = f.view->scene();
    QGraphicsRectItem *probe = scene->addRect(QRectF(0, 0, 10, 10));
    probe->setFlag(QGraphicsItem::ItemIsFocusable);
    scene->setFocusItem(probe);
    int keys = 0;
    // A scene sees key events only through the view; the view keeps them all.
    struct Filter : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                ++*count;
            return false;
        }
    } filter;
    filter.count = &keys;
    scene->installEventFilter(&filter);
    QTest::keyClick(f.view.get(), Qt::Key_Tab);
    QTest::keyClick(f.view.get(), Qt::Key_Space);
    QCOMPARE(keys, 0);
}

ZORBIX_TEST_MAIN(tst_SvgViewInput)
#include "tst_svgviewinput.moc"
