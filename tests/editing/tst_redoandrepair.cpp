#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/handleediting.h"
#include "editing/redoandrepair.h"
#include "editing/sizealignment.h"
#include "editing/tearlines.h"
#include "geometry/outlineregion.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QPainterPath>
#include <QSignalSpy>

#include <cmath>

namespace {

QString svg(const QString &body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                          "height=\"500mm\" viewBox=\"0 0 500 500\">")
        + body + QStringLiteral("</svg>");
}

CSVGHandle handleOf(CSVGElement *element, int index)
{
    CSVGHandle handle;
    handle.element = element;
    handle.index = index;
    return handle;
}

// What the knife cuts of the root's pieces, as one path.
QPainterPath cutOfPieces(CSVGDocument &doc)
{
    QPainterPath cut;
    for (CSVGElement *piece : doc.getRootElement()->childElements()) {
        if (CSVGElementShape *shape = CSVGElementShape::fromElement(piece))
            cut.addPath(shape->shownOutline());
    }
    return cut;
}

double fillArea(const QPainterPath &path)
{
    double area = 0.0;
    for (const QPolygonF &polygon : path.toFillPolygons())
        area += std::abs(signedArea(polygon));
    return area;
}

} // namespace

class tst_RedoAndRepair : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void redoAfterUndo();
    void redoClosesAnOpenStep();
    void tearLineQuery();
    void holeMarks();
    void repairJoinsLooseLinesInOneStep();
    void repairedPiecesCutWhatTheyCut_data();
    void repairedPiecesCutWhatTheyCut();
};

void tst_RedoAndRepair::redoAfterUndo()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                           "<rect id=\"b\" x=\"30\" y=\"0\" width=\"10\" height=\"10\"/>"))));
    CSVGElement *a = doc.getElementById(QStringLiteral("a"));
    doc.selectElement(a, Qt::green);
    doc.selectElement(doc.getElementById(QStringLiteral("b")), Qt::green);
    SizeAlignment::alignRight(doc);
    const QString moved = a->getAttribute(QStringLiteral("transform"));
    QVERIFY(!moved.isEmpty());
    doc.undoStack().undo();
    QVERIFY(a->getAttribute(QStringLiteral("transform")).isEmpty());

    doc.setCurrentTool(Tool::MovePoint);
    doc.selectElement(a, Qt::green);
    doc.setContentChanged(false, false);
    QSignalSpy changed(&doc, &CSVGElement::changed);
    QSignalSpy toolChanged(&doc, &CSVGDocument::toolChanged);
    RedoAndRepair::redo(doc);
    QCOMPARE(a->getAttribute(QStringLiteral("transform")), moved);
    QCOMPARE(doc.currentTool(), 0);
    QCOMPARE(toolChanged.count(), 1);
    QVERIFY(changed.count() >= 1);
    QVERIFY(doc.isContentChanged());
    QVERIFY(doc.getSelection().isEmpty());

    // Nothing left to redo: still the select tool and an empty selection.
    RedoAndRepair::redo(doc);
    QCOMPARE(a->getAttribute(QStringLiteral("transform")), moved);
    QCOMPARE(doc.undoStack().index(), std::size_t(1));
}

void tst_RedoAndRepair::redoClosesAnOpenStep()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<line id=\"l\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/>"))));
    CSVGElement *line = doc.getElementById(QStringLiteral("l"));
    doc.selectElement(line, Qt::green);
    doc.setHotHandle(handleOf(line, 1));
    // A nudge leaves its step open.
    HandleEditing::beginHandleEdit(doc);
    HandleEditing::moveHandle(doc, QPointF(20, 0), handleOf(line, 1), false);
    QVERIFY(doc.openComposite());

    RedoAndRepair::redo(doc);
    QVERIFY(!doc.openComposite());
    doc.undoStack().undo();
    QCOMPARE(line->getAttribute(QStringLiteral("x2")), QStringLiteral("10"));
    RedoAndRepair::redo(doc);
    QCOMPARE(line->getAttribute(QStringLiteral("x2")), QStringLiteral("20"));
}

void tst_RedoAndRepair::tearLineQuery()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                           "<g id=\"g\"><g><path tear_line=\"true\" d=\"M0 0 L5 5\"/></g></g>"))));
    QVERIFY(doc.hasTearLine());
    TearLines::createTearLine(doc, false);
    QVERIFY(!doc.getElementById(QStringLiteral("g")));
    QVERIFY(!doc.hasTearLine());

    CSVGDocument empty;
    empty.clear();
    QVERIFY(!empty.getRootElement());
    QVERIFY(!empty.hasTearLine());
}

void tst_RedoAndRepair::holeMarks()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral(
            "<g id=\"g\"><rect id=\"outer\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>"
            "<rect id=\"hole\" x=\"10\" y=\"10\" width=\"10\" height=\"10\"/></g>"
            "<g id=\"done\" has_holes=\"true\"><rect x=\"0\" y=\"200\" width=\"100\" "
            "height=\"100\"/>"
            "<rect id=\"skipped\" x=\"10\" y=\"210\" width=\"10\" height=\"10\"/></g>"))));
    doc.updateHoleMarks();
    QCOMPARE(doc.getElementById(QStringLiteral("hole"))->getAttribute(QStringLiteral("is_hole")),
             QStringLiteral("true"));
    QVERIFY(doc.getElementById(QStringLiteral("outer"))
                ->getAttribute(QStringLiteral("is_hole"))
                .isEmpty());
    QCOMPARE(doc.getElementById(QStringLiteral("g"))->getAttribute(QStringLiteral("has_holes")),
             QStringLiteral("true"));
    // A group already marked is left alone.
    QVERIFY(doc.getElementById(QStringLiteral("skipped"))
                ->getAttribute(QStringLiteral("is_hole"))
                .isEmpty());
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
}

void tst_RedoAndRepair::repairJoinsLooseLinesInOneStep()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<path id=\"top\" d=\"M0 0 L100 0\"/>"
                           "<path id=\"right\" d=\"M100 0 L100 100\"/>"
                           "<path id=\"bottom\" d=\"M100 100 L0 100\"/>"
                           "<path id=\"left\" d=\"M0 100 L0 0\"/>"))));
    CSVGElement *root = doc.getRootElement();
    doc.selectElement(doc.getElementById(QStringLiteral("top")), Qt::green);

    RedoAndRepair::repairData(doc, 1000);
    QVERIFY(doc.getSelection().isEmpty());
    QVERIFY(doc.isContentChanged());
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    // The four loose lines are one closed outline now.
    QCOMPARE(root->childCount(), 1);
    const QString d = root->child(0)->getAttribute(QStringLiteral("d"));
    QVERIFY2(d.endsWith(QLatin1Char('Z')) || d.endsWith(QLatin1Char('z')), qPrintable(d));

    doc.undoStack().undo();
    QCOMPARE(root->childCount(), 4);
    QVERIFY(doc.getElementById(QStringLiteral("left")));

    // Nothing to work on: nothing recorded.
    CSVGDocument empty;
    RedoAndRepair::repairData(empty, 1000);
    QCOMPARE(empty.undoStack().count(), std::size_t(0));
}

void tst_RedoAndRepair::repairedPiecesCutWhatTheyCut_data()
{
    QTest::addColumn<QString>("pieces");
    const QString clip = QStringLiteral(
        "<defs><clipPath id=\"c\"><circle cx=\"60\" cy=\"40\" r=\"25\"/></clipPath>"
        "<clipPath id=\"box\" clipPathUnits=\"objectBoundingBox\">"
        "<rect x=\"0\" y=\"0\" width=\"0.5\" height=\"1\"/></clipPath></defs>");
    QTest::newRow("unclipped curve")
        << QStringLiteral("<path d=\"M10 10 L60 10 L60 40 Q40 70 10 40 Z\"/>");
    QTest::newRow("clipped rectangle")
        << clip + QStringLiteral("<rect x=\"40\" y=\"10\" width=\"60\" height=\"40\" "
                                 "clip-path=\"url(#c)\"/>");
    QTest::newRow("clip under a transform")
        << clip + QStringLiteral("<rect x=\"40\" y=\"10\" width=\"60\" height=\"40\" "
                                 "transform=\"translate(30 20) rotate(15)\" "
                                 "clip-path=\"url(#c)\"/>");
    QTest::newRow("clipped group")
        << clip + QStringLiteral("<g clip-path=\"url(#c)\"><rect x=\"40\" y=\"10\" "
                                 "width=\"60\" height=\"40\"/><circle cx=\"50\" cy=\"30\" "
                                 "r=\"8\"/></g>");
    QTest::newRow("clip in box units")
        << clip + QStringLiteral("<ellipse cx=\"100\" cy=\"50\" rx=\"40\" ry=\"20\" "
                                 "clip-path=\"url(#box)\"/>");
}

// A repaired piece is cut as it was cut before: a clip path limits what the
// knife cuts, so the outlines the repair leaves are the limited ones.
void tst_RedoAndRepair::repairedPiecesCutWhatTheyCut()
{
    QFETCH(QString, pieces);
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, svg(pieces)));
    const QPainterPath before = cutOfPieces(doc);
    QVERIFY(fillArea(before) > 100.0);

    RedoAndRepair::repairData(doc, 1000);
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    const QPainterPath after = cutOfPieces(doc);
    // The outlines' two-decimal text moves them by at most 0.005 mm.
    const double differing
        = fillArea(after.subtracted(before)) + fillArea(before.subtracted(after));
    QVERIFY2(differing < 0.01 * fillArea(before),
             qPrintable(QStringLiteral("%1 of %2 mm2 differ")
                            .arg(differing)
                            .arg(fillArea(before))));
}

ZORBIX_TEST_MAIN(tst_RedoAndRepair)
#include "tst_redoandrepair.moc"
