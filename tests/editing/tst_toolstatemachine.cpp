#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/arrowkeys.h"
#include "editing/toolstatemachine.h"
#include "editing/undoentry.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QSignalSpy>

namespace {

// Two overlapping rectangles, the small one drawn last, and two small ones
// apart from them.
const char *const kDesign = R"(<svg width="1000mm" height="1000mm">
<rect id="big" x="0" y="0" width="100" height="100" fill="#FFFFFF"/>
<rect id="small" x="20" y="20" width="30" height="30" fill="#FFFFFF"/>
<rect id="left" x="300" y="0" width="10" height="10" fill="#FFFFFF"/>
<rect id="right" x="330" y="0" width="10" height="10" fill="#FFFFFF"/>
</svg>)";

QStringList selectedIds(const CSVGDocument &document)
{
    QStringList ids;
    for (const CSVGElement *element : document.getSelection())
        ids << element->id();
    return ids;
}

QString transformOf(CSVGDocument &document, const QString &id)
{
    return document.getElementById(id)->getAttribute(QStringLiteral("transform"));
}

} // namespace

class tst_ToolStateMachine : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pressSelectsSmallestHit();
    void shiftPressAddsEveryHit();
    void pressOnEmptyCanvas();
    void dragThreshold_data();
    void dragThreshold();
    void dragIsOneUndoStep();
    void dragWritesThePiecesWhenItEnds_data();
    void dragWritesThePiecesWhenItEnds();
    void constrainedDrag_data();
    void constrainedDrag();
    void tearLineBlocksDrag();
    void deselectGesture();
    void hoverCursor();
    void rubberBand();
    void thinRubberBandNeverDrags();
    void escapeMakesMovesHover();
    void panningMovesNothing();
    void snapsToHandleInLineTool();
    void setToolSignals();

private:
    std::unique_ptr<CSVGDocument> m_document;
};

void tst_ToolStateMachine::init()
{
    ZorbixTest::resetSettings();
    m_document = ZorbixTest::loadSvg(QString::fromLatin1(kDesign));
    m_document->numberAll();
    m_document->insertIntoTiles(m_document->getRootElement());
}

void tst_ToolStateMachine::pressSelectsSmallestHit()
{
    CSVGDocument &document = *m_document;
    QCOMPARE(ToolStateMachine::elementsAt(document, QPointF(25, 25)).size(), 2);
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(25, 25), false, false), 0);
    QCOMPARE(selectedIds(document), QStringList({ "small" }));
    // Pressing again on the selected shape keeps everything and answers select.
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(25, 25), false, false), 6);
    QCOMPARE(selectedIds(document), QStringList({ "small" }));
    // A press on the big one alone replaces the selection.
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(80, 80), false, false), 0);
    QCOMPARE(selectedIds(document), QStringList({ "big" }));
}

void tst_ToolStateMachine::shiftPressAddsEveryHit()
{
    CSVGDocument &document = *m_document;
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(305, 5), true, false), 6);
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(25, 25), true, false), 6);
    QCOMPARE(selectedIds(document), QStringList({ "left", "small", "big" }));
}

void tst_ToolStateMachine::pressOnEmptyCanvas()
{
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(305, 5), true, false);
    ToolStateMachine::mouseRelease(document, QPointF(305, 5), false);
    ToolStateMachine::mousePress(document, QPointF(335, 5), true, false);
    ToolStateMachine::mouseRelease(document, QPointF(335, 5), false);
    QCOMPARE(selectedIds(document), QStringList({ "left", "right" }));

    // Between the two, inside the box of the selection: kept for a drag.
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(320, 5), false, false), 0);
    QCOMPARE(selectedIds(document), QStringList({ "left", "right" }));
    QCOMPARE(document.rubberBand(), QRectF());
    ToolStateMachine::mouseRelease(document, QPointF(320, 5), false);

    // Outside it with Shift: a rubber band that adds, so the selection stays.
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(500, 500), true, false), 0);
    QCOMPARE(selectedIds(document), QStringList({ "left", "right" }));
    QCOMPARE(document.rubberBand(), QRectF(500, 500, 0, 0));
    ToolStateMachine::mouseRelease(document, QPointF(500, 500), false);

    // Outside it: the selection goes and a rubber band starts.
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(500, 500), false, false), 0);
    QVERIFY(document.getSelection().isEmpty());
    QCOMPARE(document.rubberBand(), QRectF(500, 500, 0, 0));
}

void tst_ToolStateMachine::dragThreshold_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("transform");
    QTest::addColumn<int>("steps");
    QTest::newRow("5 in x stays") << QPointF(30, 25) << QString() << 0;
    QTest::newRow("5 in x and y stays") << QPointF(30, 20) << QString() << 0;
    QTest::newRow("just over 5 in y moves") << QPointF(25, 31) << "matrix(1,0,0,1,0,6)" << 1;
    QTest::newRow("negative x moves") << QPointF(19, 25) << "matrix(1,0,0,1,-6,0)" << 1;
}

void tst_ToolStateMachine::dragThreshold()
{
    QFETCH(QPointF, to);
    QFETCH(QString, transform);
    QFETCH(int, steps);
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(25, 25), false, false);
    const int cursor = ToolStateMachine::mouseMove(document, to, false, false);
    QCOMPARE(cursor, 6);
    ToolStateMachine::mouseRelease(document, to, false);
    QCOMPARE(transformOf(document, "small"), transform);
    QCOMPARE(document.undoStack().count(), std::size_t(steps));
}

void tst_ToolStateMachine::dragIsOneUndoStep()
{
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(305, 5), true, false);
    ToolStateMachine::mousePress(document, QPointF(335, 5), true, false);
    ToolStateMachine::mouseRelease(document, QPointF(335, 5), false);

    ToolStateMachine::mousePress(document, QPointF(335, 5), false, false);
    // Within the threshold the pointer moves but the shapes stay; the step
    // that leaves it moves them by its own distance from the last point.
    ToolStateMachine::mouseMove(document, QPointF(338, 5), false, false);
    ToolStateMachine::mouseMove(document, QPointF(341, 5), false, false);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(351, 8), false, false), 6);
    ToolStateMachine::mouseRelease(document, QPointF(351, 8), false);

    QCOMPARE(transformOf(document, "left"), QStringLiteral("matrix(1,0,0,1,13,3)"));
    QCOMPARE(transformOf(document, "right"), QStringLiteral("matrix(1,0,0,1,13,3)"));
    QCOMPARE(document.undoStack().count(), std::size_t(1));
    QVERIFY(!document.openComposite());
    QVERIFY(document.isContentChanged());

    document.undoStack().undo();
    QCOMPARE(transformOf(document, "left"), QString());
    QCOMPARE(transformOf(document, "right"), QString());
}

void tst_ToolStateMachine::dragWritesThePiecesWhenItEnds_data()
{
    QTest::addColumn<QString>("end");
    QTest::newRow("release") << "release";
    QTest::newRow("Escape") << "escape";
    // Undo takes back the whole drag, which lands first.
    QTest::newRow("undo") << "undo";
    // A press after a release that never came.
    QTest::newRow("next press") << "press";
}

// While the button is held nothing is written: a step costs the same for
// one piece and for thousands. The drag lands once, whichever way it ends.
void tst_ToolStateMachine::dragWritesThePiecesWhenItEnds()
{
    QFETCH(QString, end);
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(305, 5), true, false);
    ToolStateMachine::mousePress(document, QPointF(335, 5), true, false);
    ToolStateMachine::mouseRelease(document, QPointF(335, 5), false);
    QCOMPARE(document.getSelection().size(), 2);
    const QRectF box = document.selectionRect();

    QSignalSpy leftChanged(document.getElementById(QStringLiteral("left")), &CSVGElement::changed);
    QSignalSpy rightChanged(document.getElementById(QStringLiteral("right")),
                            &CSVGElement::changed);
    ToolStateMachine::mousePress(document, QPointF(335, 5), false, false);
    for (const QPointF &at : { QPointF(345, 5), QPointF(350, 9), QPointF(352, 12) })
        ToolStateMachine::mouseMove(document, at, false, false);
    QVERIFY(document.isDraggingSelection());
    QCOMPARE(leftChanged.count() + rightChanged.count(), 0);
    QCOMPARE(transformOf(document, "left"), QString());
    QCOMPARE(document.pendingDragOffset(), QPointF(17, 7));
    QCOMPARE(document.selectionDragOffset(), QPointF(17, 7));
    QCOMPARE(document.selectionRect(), box);

    if (end == QLatin1String("release"))
        ToolStateMachine::mouseRelease(document, QPointF(352, 12), false);
    else if (end == QLatin1String("escape"))
        ToolStateMachine::resetNudge(document);
    else if (end == QLatin1String("undo"))
        UndoEntry::undo(document);
    else
        ToolStateMachine::mousePress(document, QPointF(600, 600), false, false);
    QCOMPARE(document.pendingDragOffset(), QPointF());
    const QString moved
        = end == QLatin1String("undo") ? QString() : QStringLiteral("matrix(1,0,0,1,17,7)");
    QCOMPARE(transformOf(document, "left"), moved);
    QCOMPARE(transformOf(document, "right"), moved);
    QVERIFY(!document.openComposite() || end == QLatin1String("escape"));
    ToolStateMachine::mouseRelease(document, QPointF(600, 600), false);
    if (end == QLatin1String("undo"))
        return;
    QCOMPARE(document.undoStack().count(), std::size_t(1));
    if (end != QLatin1String("press"))
        QCOMPARE(document.selectionRect(), box.translated(17, 7));
}

void tst_ToolStateMachine::constrainedDrag_data()
{
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<bool>("orientation");
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QString>("transform");
    QTest::newRow("free") << false << false << QPointF(40, 27) << "matrix(1,0,0,1,15,2)";
    QTest::newRow("ctrl horizontal") << true << false << QPointF(40, 27) << "matrix(1,0,0,1,15,0)";
    QTest::newRow("ctrl 45 degrees") << true << false << QPointF(35, 35) << "matrix(1,0,0,1,10,10)";
    QTest::newRow("orientation vertical")
        << false << true << QPointF(27, 45) << "matrix(1,0,0,1,0,20)";
}

void tst_ToolStateMachine::constrainedDrag()
{
    QFETCH(bool, ctrl);
    QFETCH(bool, orientation);
    QFETCH(QPointF, to);
    QFETCH(QString, transform);
    CSVGDocument &document = *m_document;
    document.setOrientationMode(orientation);
    ToolStateMachine::mousePress(document, QPointF(25, 25), false, false);
    ToolStateMachine::mouseMove(document, to, ctrl, false);
    ToolStateMachine::mouseRelease(document, to, ctrl);
    QCOMPARE(transformOf(document, "small"), transform);
}

void tst_ToolStateMachine::tearLineBlocksDrag()
{
    CSVGDocument &document = *m_document;
    auto tear = document.createElement(QStringLiteral("path"));
    tear->setAttribute(QStringLiteral("d"), QStringLiteral("M500 500 L600 500 L600 600 Z"), true);
    tear->setAttribute(QStringLiteral("tear_line"), QStringLiteral("true"), true);
    document.getRootElement()->appendChild(tear.release(), true, true);

    ToolStateMachine::mousePress(document, QPointF(25, 25), false, false);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(60, 25), false, false), 6);
    ToolStateMachine::mouseRelease(document, QPointF(60, 25), false);
    QCOMPARE(transformOf(document, "small"), QString());
    QCOMPARE(document.undoStack().count(), std::size_t(0));
}

void tst_ToolStateMachine::deselectGesture()
{
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(25, 25), true, false);
    ToolStateMachine::mouseRelease(document, QPointF(25, 25), false);
    QCOMPARE(selectedIds(document), QStringList({ "small", "big" }));

    // A Shift press on selected shapes and a release without Ctrl keeps them.
    ToolStateMachine::mousePress(document, QPointF(25, 25), true, false);
    ToolStateMachine::mouseRelease(document, QPointF(25, 25), false);
    QCOMPARE(selectedIds(document), QStringList({ "small", "big" }));

    // With Ctrl on the release the topmost one under the pointer leaves.
    document.setContentChanged(false, false);
    ToolStateMachine::mousePress(document, QPointF(25, 25), true, false);
    ToolStateMachine::mouseRelease(document, QPointF(25, 25), true);
    QCOMPARE(selectedIds(document), QStringList({ "big" }));
    QVERIFY(!document.isContentChanged());

    // A plain press never sets the flag the Ctrl release needs.
    ToolStateMachine::mousePress(document, QPointF(80, 80), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(80, 80), true);
    QCOMPARE(selectedIds(document), QStringList({ "big" }));
}

void tst_ToolStateMachine::hoverCursor()
{
    CSVGDocument &document = *m_document;
    auto text = document.createElement(QStringLiteral("text"));
    text->setAttribute(QStringLiteral("x"), QStringLiteral("600"), true);
    text->setAttribute(QStringLiteral("y"), QStringLiteral("600"), true);
    text->setText(QStringLiteral("Hello"), true);
    CSVGElement *added = text.release();
    document.getRootElement()->appendChild(added, true, true);
    document.numberAll();
    document.insertIntoTiles(added);

    QSignalSpy selectionSignals(&document, &CSVGDocument::selectionChanged);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(25.7, 25.2), false, false), 6);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(700, 10), false, false), 0);
    const QRectF box = CSVGElementShape::fromElement(added)->bounds().toQRectF();
    QVERIFY(!box.isEmpty());
    QCOMPARE(ToolStateMachine::mouseMove(document, box.center(), false, false), 0);
    QCOMPARE(selectionSignals.count(), 3);
    QCOMPARE(document.lastPoint(), box.center());
    // Drawing tools answer the draw cursor, the others the arrow.
    ToolStateMachine::setTool(document, Tool::Rectangle);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(25, 25), false, false), 1);
    ToolStateMachine::setTool(document, Tool::Measure);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(25, 25), false, false), 0);
}

void tst_ToolStateMachine::rubberBand()
{
    CSVGDocument &document = *m_document;
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(500, 500), false, false), 0);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(450, 480), false, false), 0);
    QCOMPARE(document.rubberBand(), QRectF(500, 500, -50, -20));
    document.setMarkerRefresh(false);
    ToolStateMachine::mouseRelease(document, QPointF(450, 480), false);
    QCOMPARE(document.rubberBand(), QRectF());
    QVERIFY(document.needsMarkerRefresh());
    QCOMPARE(document.undoStack().count(), std::size_t(0));
}

void tst_ToolStateMachine::thinRubberBandNeverDrags()
{
    // A near-vertical band (under one unit wide) that has selected a piece
    // goes on selecting; it does not turn into a drag of that piece.
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(305.2, 50), false, false);
    ToolStateMachine::mouseMove(document, QPointF(305.5, -5), false, false);
    QCOMPARE(selectedIds(document), QStringList({ "left" }));
    ToolStateMachine::mouseMove(document, QPointF(305.6, -20), false, false);
    ToolStateMachine::mouseMove(document, QPointF(305.7, 60), false, false);
    QCOMPARE(transformOf(document, QStringLiteral("left")), QString());
    QCOMPARE(document.rubberBand(), QRectF(305.2, 50, 305.7 - 305.2, 10));
    ToolStateMachine::mouseRelease(document, QPointF(305.7, 60), false);
    QCOMPARE(document.undoStack().count(), std::size_t(0));

    // The next press on the selected piece drags it again.
    ToolStateMachine::mousePress(document, QPointF(305, 5), false, false);
    ToolStateMachine::mouseMove(document, QPointF(325, 5), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(325, 5), false);
    QVERIFY(!transformOf(document, QStringLiteral("left")).isEmpty());
}

void tst_ToolStateMachine::escapeMakesMovesHover()
{
    CSVGDocument &document = *m_document;
    ArrowKeys::setNudgeOffset(QPointF(3, 4));
    ToolStateMachine::mousePress(document, QPointF(25, 25), false, false);
    ToolStateMachine::mouseMove(document, QPointF(35, 25), false, false);
    QVERIFY(document.openComposite());
    QCOMPARE(ToolStateMachine::resetNudge(document), 0);
    QCOMPARE(ArrowKeys::nudgeOffset(), QPointF());
    QVERIFY(!document.isButtonDown());
    ToolStateMachine::mouseMove(document, QPointF(60, 25), false, false);
    QCOMPARE(transformOf(document, "small"), QStringLiteral("matrix(1,0,0,1,10,0)"));
    ToolStateMachine::mouseRelease(document, QPointF(60, 25), false);
    QVERIFY(!document.openComposite());
    QCOMPARE(document.undoStack().count(), std::size_t(1));
}

void tst_ToolStateMachine::panningMovesNothing()
{
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(25, 25), false, false);
    QCOMPARE(ToolStateMachine::beginPan(document, QPointF(25, 25)), 0);
    QVERIFY(document.isPanning());
    ToolStateMachine::mouseMove(document, QPointF(60, 25), false, false);
    QCOMPARE(document.lastPoint(), QPointF(60, 25));
    ArrowKeys::setNudgeOffset(QPointF(1, 1));
    QCOMPARE(ToolStateMachine::endPan(document, QPointF(60, 25)), 0);
    QVERIFY(!document.isPanning());
    QCOMPARE(ArrowKeys::nudgeOffset(), QPointF());
    QCOMPARE(transformOf(document, "small"), QString());
}

void tst_ToolStateMachine::snapsToHandleInLineTool()
{
    CSVGDocument &document = *m_document;
    ToolStateMachine::mousePress(document, QPointF(80, 80), false, false);
    ToolStateMachine::mouseRelease(document, QPointF(80, 80), false);
    ToolStateMachine::setTool(document, Tool::Line);
    // The big rectangle's top-right corner handle lies within 5 in x and y.
    QCOMPARE(ToolStateMachine::mousePress(document, QPointF(96, 4), false, false), 4);
    CSVGElement *line = document.firstSelected();
    QVERIFY(line);
    QCOMPARE(line->tagName(), QStringLiteral("line"));
    QCOMPARE(line->getAttribute(QStringLiteral("x1")), QStringLiteral("100"));
    QCOMPARE(line->getAttribute(QStringLiteral("y1")), QStringLiteral("0"));
    QCOMPARE(document.snapHandle().index, CSVGHandle::FrameTopLeft + 2);
    // Dragging away: the line's own moving end never captures the pointer.
    ToolStateMachine::mouseMove(document, QPointF(150, 0), false, false);
    QCOMPARE(ToolStateMachine::mouseMove(document, QPointF(153, 0), false, false), 1);
    QCOMPARE(line->getAttribute(QStringLiteral("x2")), QStringLiteral("153"));
    // Far from any handle the answer is the draw cursor.
    QCOMPARE(ToolStateMachine::mouseRelease(document, QPointF(153, 0), false), 1);
    QCOMPARE(document.hotHandle().index, -1);
}

void tst_ToolStateMachine::setToolSignals()
{
    CSVGDocument &document = *m_document;
    QSignalSpy spy(&document, &CSVGDocument::toolChanged);
    ToolStateMachine::setTool(document, Tool::Select);
    QCOMPARE(spy.count(), 0);
    ToolStateMachine::setTool(document, Tool::MovePoint);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(document.currentTool(), 27);
    ToolStateMachine::setTool(document, Tool::MovePoint);
    QCOMPARE(spy.count(), 1);
    // The selection and the markers stay through a switch.
    ToolStateMachine::setTool(document, Tool::Select);
    ToolStateMachine::mousePress(document, QPointF(80, 80), false, false);
    ToolStateMachine::setTool(document, Tool::PartialExpand);
    QCOMPARE(selectedIds(document), QStringList({ "big" }));
    QVERIFY(document.markerSet().markerOf(document.getElementById("big")));
    QSignalSpy state(&document, &CSVGDocument::stateChanged);
    ToolStateMachine::mouseRelease(document, QPointF(80, 80), false);
    QCOMPARE(state.count(), 1);
}

ZORBIX_TEST_MAIN(tst_ToolStateMachine)
#include "tst_toolstatemachine.moc"
