#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/toolnumbers.h"
#include "editing/undoentry.h"
#include "model/svgelementpath.h"
#include "model/svgelementpolyline.h"
#include "support/elementbuilder.h"
#include "support/testenvironment.h"

#include <QSignalSpy>
#include <QtTest>

using ZorbixTest::appendNewElement;

namespace {

// A step on the history that changes the element's "stroke", as a command would.
void pushStrokeStep(CSVGDocument &document, CSVGElement *element, const QString &stroke)
{
    auto *composite = document.undoStack().push(std::make_unique<CActionComposite>(&document));
    auto *action = composite->add(
        std::make_unique<CActionAttr>(&document, element, QStringLiteral("stroke")));
    element->setAttribute(QStringLiteral("stroke"), stroke, true);
    action->refresh();
}

QVector<QPointF> pointsOf(CSVGElement *element)
{
    return static_cast<CSVGElementPolyline *>(element)->points();
}

} // namespace

class tst_UndoEntry : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void drawingToolDropsLastPoint_data();
    void drawingToolDropsLastPoint();
    void drawingToolWithNothingSelected();
    void continuedPathDropsLastSegment();
    void otherToolUndoesLastStep();
    void openAttributeStepIsClosedFirst();
};

void tst_UndoEntry::drawingToolDropsLastPoint_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<QString>("tag");
    QTest::newRow("polyline") << Tool::PolylineDrawing << QStringLiteral("polyline");
    QTest::newRow("polygon") << Tool::PolygonDrawing << QStringLiteral("polygon");
}

void tst_UndoEntry::drawingToolDropsLastPoint()
{
    QFETCH(int, tool);
    QFETCH(QString, tag);
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *shape = appendNewElement(root, tag, QStringLiteral("p1"),
                                          { { QStringLiteral("points"),
                                              QStringLiteral("0,0 10,0 10,10") } });
    pushStrokeStep(document, shape, QStringLiteral("red"));
    document.setCurrentTool(tool);
    document.selectElement(shape, Qt::green);
    QSignalSpy toolChanges(&document, &CSVGDocument::toolChanged);

    UndoEntry::undo(document);

    QCOMPARE(pointsOf(shape), QVector<QPointF>({ QPointF(0, 0), QPointF(10, 0) }));
    // The history is left alone.
    QCOMPARE(document.undoStack().index(), std::size_t(1));
    QCOMPARE(shape->getAttribute(QStringLiteral("stroke")), QStringLiteral("red"));
    QCOMPARE(document.currentTool(), 0);
    QCOMPARE(toolChanges.count(), 1);
    QVERIFY(document.getSelection().isEmpty());
    QVERIFY(document.isContentChanged());
}

void tst_UndoEntry::drawingToolWithNothingSelected()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *shape = appendNewElement(root, QStringLiteral("polyline"), QStringLiteral("p1"),
                                          { { QStringLiteral("points"),
                                              QStringLiteral("0,0 10,0 10,10") } });
    pushStrokeStep(document, shape, QStringLiteral("red"));
    document.setCurrentTool(Tool::PolylineDrawing);

    UndoEntry::undo(document);

    QCOMPARE(pointsOf(shape).size(), 3);
    QCOMPARE(document.undoStack().index(), std::size_t(1));
    QCOMPARE(document.currentTool(), 0);
}

void tst_UndoEntry::continuedPathDropsLastSegment()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *path = appendNewElement(root, QStringLiteral("path"), QStringLiteral("p1"),
                                         { { QStringLiteral("d"),
                                             QStringLiteral("M0 0 L10 0 L10 10") } });
    document.setCurrentTool(Tool::PathContinuation);
    document.selectElement(path, Qt::green);

    UndoEntry::undo(document);

    auto *shape = static_cast<CSVGElementPath *>(path);
    QCOMPARE(shape->segmentCount(), 2);
    QCOMPARE(CSVGElementShape::fromElement(path)->bounds().toQRectF(), QRectF(0, 0, 10, 0));
    QCOMPARE(document.currentTool(), 0);
    QVERIFY(document.getSelection().isEmpty());
}

void tst_UndoEntry::otherToolUndoesLastStep()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *rect = appendNewElement(root, QStringLiteral("rect"), QStringLiteral("r1"),
                                         { { QStringLiteral("width"), QStringLiteral("10") },
                                           { QStringLiteral("height"), QStringLiteral("10") } });
    pushStrokeStep(document, rect, QStringLiteral("red"));
    document.selectElement(rect, Qt::green);
    QSignalSpy changes(&document, &CSVGElement::changed);

    UndoEntry::undo(document);

    QCOMPARE(rect->getAttribute(QStringLiteral("stroke")), QString());
    QCOMPARE(document.undoStack().index(), std::size_t(0));
    QVERIFY(document.getSelection().isEmpty());
    QVERIFY(changes.count() >= 1);
    QVERIFY(document.isContentChanged());

    // At the start of the history nothing more happens.
    UndoEntry::undo(document);
    QCOMPARE(document.undoStack().index(), std::size_t(0));
}

void tst_UndoEntry::openAttributeStepIsClosedFirst()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *rect = appendNewElement(root, QStringLiteral("rect"), QStringLiteral("r1"),
                                         { { QStringLiteral("width"), QStringLiteral("10") },
                                           { QStringLiteral("height"), QStringLiteral("10") } });
    document.selectElement(rect, Qt::green);
    document.beginTransformAction();
    rect->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(5,0)"), true);

    UndoEntry::undo(document);

    QVERIFY(!document.openComposite());
    QCOMPARE(rect->getAttribute(QStringLiteral("transform")), QString());
    // The step recorded its new value, so redo brings the move back.
    document.undoStack().redo();
    QCOMPARE(rect->getAttribute(QStringLiteral("transform")), QStringLiteral("translate(5,0)"));
}

ZORBIX_TEST_MAIN(tst_UndoEntry)
#include "tst_undoentry.moc"
