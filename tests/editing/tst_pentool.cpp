#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/pentool.h"
#include "editing/toolstatemachine.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "support/elementbuilder.h"
#include "support/testenvironment.h"

#include <QPainterPath>

#include <cfloat>
#include <memory>

namespace {

// Drives the pen tool in the order the canvas does: a press places a node
// (the first one starts the path) before the document sees the press; moves
// drag the rubber end, or the node's handles while the button is down.
class PenScript
{
public:
    explicit PenScript(CSVGDocument &document) : m_document(document)
    {
        m_document.setCurrentTool(Tool::Pen);
    }

    // A left click: press, then release at the same place.
    void click(const QPointF &p)
    {
        press(p);
        release(p);
    }

    void press(const QPointF &p)
    {
        if (!m_path) {
            m_path = m_document.createElement(QStringLiteral("path"));
            auto *path = qobject_cast<CSVGElementPath *>(m_path.get());
            path->moveTo(p.x(), p.y());
            path->lineTo(p.x(), p.y());
            path->setAttribute(QStringLiteral("d"), path->pathData(), true);
        } else {
            PenTool::appendPathNode(m_document, m_path.get(), p);
            m_moved = false;
            if (PenTool::isPathClosing(m_document, m_path.get()))
                finish();
        }
        ToolStateMachine::mousePress(m_document, p, false, false);
    }

    void move(const QPointF &p)
    {
        if (m_path) {
            PenTool::dragPathNode(m_document, m_path.get(), p);
            m_moved = true;
        }
        ToolStateMachine::mouseMove(m_document, p, false, false);
    }

    void release(const QPointF &p) { ToolStateMachine::mouseRelease(m_document, p, false); }

    void escape()
    {
        ToolStateMachine::resetNudge(m_document);
        if (!m_path)
            return;
        PenTool::dragPathNode(m_document, m_path.get(), QPointF(DBL_MAX, DBL_MAX));
        finish();
    }

    void rightRelease()
    {
        if (!m_path)
            return;
        m_path->setProperty("last_press_data", m_path->getAttribute(QStringLiteral("d")));
        PenTool::dragPathNode(m_document, m_path.get(), QPointF(DBL_MAX, DBL_MAX));
        auto *path = qobject_cast<CSVGElementPath *>(m_path.get());
        if (m_moved && path->segmentFromEnd(0)) {
            path->removeSegment(path->segmentFromEnd(0));
            path->setAttribute(QStringLiteral("d"), path->pathData(), true);
        }
        finish();
    }

    QString d() const { return m_path ? m_path->getAttribute(QStringLiteral("d")) : QString(); }
    CSVGElement *path() const { return m_path.get(); }
    bool drawing() const { return m_path != nullptr; }
    bool finishedIntoDesign() const { return m_finished; }

private:
    void finish()
    {
        m_finished = PenTool::finishPath(m_document, m_path);
        m_path.reset();
    }

    CSVGDocument &m_document;
    std::unique_ptr<CSVGElement> m_path;
    bool m_moved = false;
    bool m_finished = false;
};

CSVGElement *lastChild(CSVGDocument &document)
{
    const QList<CSVGElement *> children = document.getRootElement()->childElements();
    return children.isEmpty() ? nullptr : children.last();
}

CSVGElement *addPath(CSVGDocument &document, const QString &id, const QString &d)
{
    return ZorbixTest::appendNewElement(document.getRootElement(), QStringLiteral("path"), id,
                                        { { QStringLiteral("d"), d } });
}

} // namespace

class tst_PenTool : public QObject
{
    Q_OBJECT

private slots:
    void straightNodes();
    void dragMakesSymmetricHandles();
    void dragRightAfterFirstPressChangesNothing();
    void curvedNodeContinuesSmoothly();
    void orientationModeConstrainsNodes();
    void closesOnItsStart();
    void endsOnOpenEndsAndJoins();
    void isPathClosingRoutes_data();
    void isPathClosingRoutes();
    void escapeAndRightRelease_data();
    void escapeAndRightRelease();
    void escapeAfterFirstPressAddsNothing();
    void mapsThroughThePathMatrix();
};

void tst_PenTool::straightNodes()
{
    CSVGDocument document;
    PenScript pen(document);
    pen.click(QPointF(0, 0));
    QCOMPARE(pen.d(), QStringLiteral("M0.00 0.00 L0.00 0.00"));
    pen.move(QPointF(50, 0));
    QCOMPARE(pen.d(), QStringLiteral("M0.00 0.00 L50.00 0.00"));
    pen.click(QPointF(50, 0));
    QCOMPARE(pen.d(), QStringLiteral("M0.00 0.00 L50.00 0.00 L50.00 0.00"));
    QCOMPARE(pen.path()->property("last_press_data").toString(), pen.d());
    pen.move(QPointF(50, 40));
    QCOMPARE(pen.d(), QStringLiteral("M0.00 0.00 L50.00 0.00 L50.00 40.00"));
    // The rubber end moves, the stored press data does not.
    QCOMPARE(pen.path()->property("last_press_data").toString(),
             QStringLiteral("M0.00 0.00 L50.00 0.00 L50.00 0.00"));
    QVERIFY(document.isContentChanged());
}

void tst_PenTool::dragMakesSymmetricHandles()
{
    CSVGDocument document;
    PenScript pen(document);
    pen.click(QPointF(0, 0));
    pen.move(QPointF(50, 0));
    pen.press(QPointF(50, 0));
    pen.move(QPointF(60, 10)); // button down: pulls the node's handles
    QCOMPARE(pen.d(),
             QStringLiteral("M0.00 0.00 C0.00 0.00 40.00 -10.00 50.00 0.00"
                            " C50.00 0.00 50.00 0.00 50.00 0.00"));
    pen.move(QPointF(70, 20)); // still down: the handle follows
    QCOMPARE(pen.d(),
             QStringLiteral("M0.00 0.00 C0.00 0.00 30.00 -20.00 50.00 0.00"
                            " C50.00 0.00 50.00 0.00 50.00 0.00"));
    pen.release(QPointF(70, 20));
    pen.move(QPointF(100, 0)); // button up: the rubber leaves along the outgoing handle
    QCOMPARE(pen.d(),
             QStringLiteral("M0.00 0.00 C0.00 0.00 30.00 -20.00 50.00 0.00"
                            " C70.00 20.00 100.00 0.00 100.00 0.00"));
}

void tst_PenTool::dragRightAfterFirstPressChangesNothing()
{
    CSVGDocument document;
    PenScript pen(document);
    pen.press(QPointF(10, 10));
    pen.move(QPointF(30, 40));
    QCOMPARE(pen.d(), QStringLiteral("M10.00 10.00 L10.00 10.00"));
}

void tst_PenTool::curvedNodeContinuesSmoothly()
{
    CSVGDocument document;
    PenScript pen(document);
    pen.click(QPointF(0, 0));
    pen.move(QPointF(50, 0));
    pen.press(QPointF(50, 0));
    pen.move(QPointF(60, 10));
    pen.release(QPointF(60, 10));
    pen.move(QPointF(100, 0));
    pen.press(QPointF(100, 0));
    // The fixed segment keeps the mirrored handle; the new rubber segment
    // after a curve is a cubic of zero length at the node.
    QCOMPARE(pen.d(),
             QStringLiteral("M0.00 0.00 C0.00 0.00 40.00 -10.00 50.00 0.00"
                            " C60.00 10.00 100.00 0.00 100.00 0.00"
                            " C100.00 0.00 100.00 0.00 100.00 0.00"));
    pen.release(QPointF(100, 0));
    // The next segment leaves that node along its (zero) outgoing handle.
    pen.move(QPointF(100, 50));
    pen.click(QPointF(100, 50));
    QVERIFY2(pen.d().endsWith(QStringLiteral(" C100.00 0.00 100.00 50.00 100.00 50.00"
                                             " C100.00 50.00 100.00 50.00 100.00 50.00")),
             qPrintable(pen.d()));
}

void tst_PenTool::orientationModeConstrainsNodes()
{
    CSVGDocument document;
    document.setOrientationMode(true);
    PenScript pen(document);
    pen.click(QPointF(0, 0));
    pen.move(QPointF(20, 22)); // slope 1.1: along the diagonal
    QCOMPARE(pen.d(), QStringLiteral("M0.00 0.00 L20.00 20.00"));
    pen.click(QPointF(20, 22));
    QCOMPARE(pen.d(), QStringLiteral("M0.00 0.00 L20.00 20.00 L20.00 20.00"));
    pen.move(QPointF(60, 25)); // nearly level
    QCOMPARE(pen.d(), QStringLiteral("M0.00 0.00 L20.00 20.00 L60.00 20.00"));
}

void tst_PenTool::closesOnItsStart()
{
    CSVGDocument document;
    PenScript pen(document);
    pen.click(QPointF(0, 0));
    pen.move(QPointF(50, 0));
    pen.click(QPointF(50, 0));
    pen.move(QPointF(50, 50));
    pen.click(QPointF(50, 50));
    QVERIFY(pen.drawing());
    pen.move(QPointF(2, 3));
    pen.click(QPointF(2, 3)); // within 5 mm of the start in x and in y

    QVERIFY(!pen.drawing());
    QVERIFY(pen.finishedIntoDesign());
    QCOMPARE(document.getRootElement()->childCount(), 1);
    CSVGElementShape *shape = CSVGElementShape::fromElement(lastChild(document));
    QVERIFY(shape);
    const QPainterPath outline = shape->outlinePath();
    // The zero rubber segment is gone and the end lies on the start.
    QCOMPARE(outline.pointAtPercent(1.0), outline.pointAtPercent(0.0));
    QCOMPARE(outline.pointAtPercent(0.0), QPointF(0, 0));
    QCOMPARE(shape->bounds().toQRectF(), QRectF(0, 0, 50, 50));
    QCOMPARE(document.undoStack().count(), std::size_t(2));
    QCOMPARE(document.currentTool(), 0);
    QVERIFY(document.getSelection().isEmpty());
}

void tst_PenTool::endsOnOpenEndsAndJoins()
{
    CSVGDocument document;
    // Slanted so that their boxes hold the pen's ends near their open ends.
    addPath(document, QStringLiteral("left"), QStringLiteral("M-20 0L0 100"));
    addPath(document, QStringLiteral("right"), QStringLiteral("M120 0L100 100"));
    PenScript pen(document);
    pen.click(QPointF(-2, 98)); // near the end of "left"
    pen.move(QPointF(102, 97));
    pen.click(QPointF(102, 97)); // near the end of "right": both ends reach open ends

    QVERIFY(!pen.drawing());
    QVERIFY(pen.finishedIntoDesign());
    // The three outlines became one: left, the pen stroke snapped onto the
    // open ends, and right.
    QCOMPARE(document.getRootElement()->childCount(), 1);
    CSVGElementShape *joined = CSVGElementShape::fromElement(lastChild(document));
    QVERIFY(joined);
    QCOMPARE(joined->bounds().toQRectF(), QRectF(-20, 0, 140, 100));
    const QPainterPath outline = joined->outlinePath();
    QVERIFY(outline.pointAtPercent(0.0) != outline.pointAtPercent(1.0)); // kept open

    // Two undo steps: the join, then the addition.
    QCOMPARE(document.undoStack().count(), std::size_t(2));
    document.undoStack().undo();
    QCOMPARE(document.getRootElement()->childCount(), 3);
    CSVGElementShape *stroke = CSVGElementShape::fromElement(lastChild(document));
    QCOMPARE(stroke->outlinePath().pointAtPercent(0.0), QPointF(0, 100));
    QCOMPARE(stroke->outlinePath().pointAtPercent(1.0), QPointF(100, 100));
    document.undoStack().undo();
    QCOMPARE(document.getRootElement()->childCount(), 2);
}

void tst_PenTool::isPathClosingRoutes_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<bool>("selectedRect");
    QTest::addColumn<QString>("pen");
    QTest::addColumn<bool>("closing");

    QTest::newRow("ends within the snap distance") << "" << false << "M0 0L30 30L4 -4" << true;
    QTest::newRow("ends apart") << "" << false << "M0 0L30 30L6 0" << false;
    QTest::newRow("both ends on handles of a selected shape")
            << "" << true << "M201 1L250 80L299 -1" << true;
    QTest::newRow("one end on a handle") << "" << true << "M201 1L250 80L260 60" << false;
    QTest::newRow("both ends at open ends of one outline")
            << "M200 0L300 10" << false << "M201 1L250 80L299 9" << true;
    QTest::newRow("ends at open ends of two outlines")
            << "M200 0L300 10;M400 10L500 0" << false << "M299 9L350 80L401 9" << true;
    QTest::newRow("only one end at an open end")
            << "M200 0L300 10" << false << "M299 9L350 80L380 9" << false;
    QTest::newRow("a closed outline has no open end")
            << "M200 0L300 0L300 100Z" << false << "M201 1L250 80L299 1" << false;
}

void tst_PenTool::isPathClosingRoutes()
{
    QFETCH(QString, design);
    QFETCH(bool, selectedRect);
    QFETCH(QString, pen);
    QFETCH(bool, closing);

    CSVGDocument document;
    int n = 0;
    for (const QString &d : design.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        addPath(document, QStringLiteral("p%1").arg(++n), d);
    if (selectedRect) {
        // Closed, so only its handles can end the path.
        CSVGElement *rect = ZorbixTest::appendNewElement(
                document.getRootElement(), QStringLiteral("rect"), QStringLiteral("r"),
                { { QStringLiteral("x"), QStringLiteral("200") },
                  { QStringLiteral("y"), QStringLiteral("0") },
                  { QStringLiteral("width"), QStringLiteral("100") },
                  { QStringLiteral("height"), QStringLiteral("50") } });
        rect->updateCTM(nullptr, false);
        document.selectElement(rect, Qt::green);
    }
    std::unique_ptr<CSVGElement> path = document.createElement(QStringLiteral("path"));
    path->setAttribute(QStringLiteral("d"), pen, true);
    QCOMPARE(PenTool::isPathClosing(document, path.get()), closing);
    QVERIFY(!PenTool::isPathClosing(document, nullptr));
}

void tst_PenTool::escapeAndRightRelease_data()
{
    QTest::addColumn<bool>("rightButton");
    QTest::newRow("Escape") << false;
    QTest::newRow("right-button release") << true;
}

void tst_PenTool::escapeAndRightRelease()
{
    QFETCH(bool, rightButton);

    CSVGDocument document;
    PenScript pen(document);
    pen.click(QPointF(0, 0));
    pen.move(QPointF(50, 0));
    pen.click(QPointF(50, 0));
    pen.move(QPointF(50, 40));
    pen.click(QPointF(50, 40));
    pen.move(QPointF(90, 70)); // the rubber segment, never placed
    if (rightButton)
        pen.rightRelease();
    else
        pen.escape();

    QVERIFY(pen.finishedIntoDesign());
    CSVGElementShape *shape = CSVGElementShape::fromElement(lastChild(document));
    QVERIFY(shape);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(0, 0, 50, 40));
    QCOMPARE(shape->outlinePath().pointAtPercent(1.0), QPointF(50, 40));
    QCOMPARE(document.undoStack().count(), std::size_t(2));
    QCOMPARE(document.currentTool(), 0);
}

void tst_PenTool::escapeAfterFirstPressAddsNothing()
{
    CSVGDocument document;
    PenScript pen(document);
    pen.click(QPointF(10, 10));
    pen.move(QPointF(40, 40));
    pen.escape();
    QVERIFY(!pen.finishedIntoDesign());
    QCOMPARE(document.getRootElement()->childCount(), 0);
    QCOMPARE(document.undoStack().count(), std::size_t(0));
}

void tst_PenTool::mapsThroughThePathMatrix()
{
    CSVGDocument document;
    std::unique_ptr<CSVGElement> path = document.createElement(QStringLiteral("path"));
    path->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(100,0)"), true);
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0L0 0"), true);
    path->updateCTM(nullptr, false);
    PenTool::appendPathNode(document, path.get(), QPointF(150, 20));
    QCOMPARE(path->getAttribute(QStringLiteral("d")),
             QStringLiteral("M0.00 0.00 L50.00 20.00 L50.00 20.00"));

    // Not a path: nothing happens.
    std::unique_ptr<CSVGElement> line = document.createElement(QStringLiteral("line"));
    PenTool::appendPathNode(document, line.get(), QPointF(1, 1));
    PenTool::dragPathNode(document, line.get(), QPointF(1, 1));
    QVERIFY(!line->property("last_press_data").isValid());
    QVERIFY(!PenTool::finishPath(document, line));
    QVERIFY(line);
}

ZORBIX_TEST_MAIN(tst_PenTool)
#include "tst_pentool.moc"
