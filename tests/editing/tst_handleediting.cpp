#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "editing/geometryroutines.h"
#include "editing/handleediting.h"
#include "model/svgelementshape.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QLineF>
#include <QPainterPath>

using Attributes = QMap<QString, QString>;
Q_DECLARE_METATYPE(Attributes)

namespace {

QString svg(const QString &body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"500mm\" "
                          "height=\"500mm\" viewBox=\"0 0 500 500\">")
        + body + QStringLiteral("</svg>");
}

CSVGHandle handleOf(CSVGElement *element, int index, int sub = -1)
{
    CSVGHandle handle;
    handle.element = element;
    handle.index = index;
    handle.sub = sub;
    return handle;
}

} // namespace

class tst_HandleEditing : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void constrainDirection_data();
    void constrainDirection();
    void moveHandle_data();
    void moveHandle();
    void orientationModeConstrains();
    void imageNeverShrinksToFiveMillimetres();
    void groupInTransformedParentResizesInDocumentSpace();
    void pickedPolygonPointsAreOneUndoStep();
    void secondBeginAddsNothing();
    void hotHandleFromPickedAndNothingWithoutHandles();
    void hitNodeAndNearestSegment();
    void insertVertexReplacesOutline();
    void insertVertexInTransformedGroupKeepsPlace();
    void insertVertexKeepsOpenOutlineOpen();
    void insertVertexFarAwayChangesNothing();
    void elementsInRect_data();
    void elementsInRect();
};

void tst_HandleEditing::constrainDirection_data()
{
    QTest::addColumn<QPointF>("to");
    QTest::addColumn<QPointF>("expected");
    // From (10, 10); the pointer keeps x on horizontal and diagonal snaps.
    QTest::newRow("slope 0.8 horizontal") << QPointF(20, 18) << QPointF(20, 10);
    QTest::newRow("slope 0.84 diagonal") << QPointF(110, 94) << QPointF(110, 110);
    QTest::newRow("slope 1.1 diagonal") << QPointF(20, 21) << QPointF(20, 20);
    QTest::newRow("slope 1.2 diagonal") << QPointF(20, 22) << QPointF(20, 20);
    QTest::newRow("slope 1.25 vertical") << QPointF(20, 22.5) << QPointF(10, 22.5);
    QTest::newRow("slope -0.5 horizontal") << QPointF(20, 5) << QPointF(20, 10);
    QTest::newRow("slope -1.1 other diagonal") << QPointF(20, -1) << QPointF(20, 0);
    QTest::newRow("slope -1.1 leftwards") << QPointF(0, 21) << QPointF(0, 20);
    QTest::newRow("slope -1.25 vertical") << QPointF(20, -2.5) << QPointF(10, -2.5);
    QTest::newRow("straight down") << QPointF(10, 30) << QPointF(10, 30);
    QTest::newRow("straight up") << QPointF(10, -30) << QPointF(10, -30);
    QTest::newRow("slightly off vertical down") << QPointF(10.5, 30) << QPointF(10, 30);
}

void tst_HandleEditing::constrainDirection()
{
    QFETCH(QPointF, to);
    QFETCH(QPointF, expected);
    QCOMPARE(HandleEditing::constrainDirection(QPointF(10, 10), to), expected);
}

void tst_HandleEditing::moveHandle_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("sub");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<bool>("constrain");
    QTest::addColumn<Attributes>("expected");

    const QString circle = QStringLiteral("<circle id=\"e\" cx=\"50\" cy=\"50\" r=\"10\"/>");
    QTest::newRow("circle top edge")
        << circle << 10001 << -1 << QPointF(50, 30) << false
        << Attributes { { "cx", "50" }, { "cy", "45" }, { "r", "15" } };
    QTest::newRow("circle right edge")
        << circle << 10003 << -1 << QPointF(80, 0) << false
        << Attributes { { "cx", "60" }, { "cy", "50" }, { "r", "20" } };
    QTest::newRow("circle bottom-right corner keeps top-left")
        << circle << 10004 << -1 << QPointF(70, 65) << false
        << Attributes { { "cx", "55" }, { "cy", "55" }, { "r", "15" } };
    QTest::newRow("circle top-left corner keeps bottom-right")
        << circle << 10000 << -1 << QPointF(35, 45) << false
        << Attributes { { "cx", "47.500000" }, { "cy", "47.500000" }, { "r", "12.500000" } };

    const QString rect
        = QStringLiteral("<rect id=\"e\" x=\"10\" y=\"20\" width=\"30\" height=\"40\"/>");
    QTest::newRow("rect left edge past the right edge")
        << rect << 10007 << -1 << QPointF(50, 0) << false
        << Attributes { { "x", "50" }, { "y", "20" }, { "width", "-10" }, { "height", "40" } };
    QTest::newRow("rect bottom-right corner")
        << rect << 10004 << -1 << QPointF(45, 70) << false
        << Attributes { { "x", "10" }, { "y", "20" }, { "width", "35" }, { "height", "50" } };
    QTest::newRow("rect under a translation takes the user-space point")
        << QStringLiteral("<rect id=\"e\" x=\"10\" y=\"20\" width=\"30\" height=\"40\" "
                          "transform=\"translate(100,0)\"/>")
        << 10001 << -1 << QPointF(125, 10) << false
        << Attributes { { "x", "10" }, { "y", "10" }, { "width", "30" }, { "height", "50" } };
    QTest::newRow("ellipse top-right corner")
        << QStringLiteral("<ellipse id=\"e\" cx=\"50\" cy=\"50\" rx=\"20\" ry=\"10\"/>") << 10002
        << -1 << QPointF(80, 30) << false
        << Attributes { { "cx", "55" }, { "cy", "45" }, { "rx", "25" }, { "ry", "15" } };

    const QString line = QStringLiteral("<line id=\"e\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/>");
    QTest::newRow("line end free") << line << 1 << -1 << QPointF(20, 21) << false
                                   << Attributes { { "x2", "20" }, { "y2", "21" }, { "x1", "0" } };
    QTest::newRow("line end constrained to the diagonal")
        << line << 1 << -1 << QPointF(20, 21) << true
        << Attributes { { "x2", "20" }, { "y2", "20" } };
    QTest::newRow("line start constrained about the end")
        << line << 0 << -1 << QPointF(0, 3) << true << Attributes { { "x1", "0" }, { "y1", "0" } };

    const QString polyline = QStringLiteral("<polyline id=\"e\" points=\"0 0 10 0 20 5\"/>");
    QTest::newRow("polyline point constrained to the one before")
        << polyline << 2 << -1 << QPointF(30, 1) << true
        << Attributes { { "points", "0 0 10 0 30 0" } };
    QTest::newRow("polyline first point never constrained")
        << polyline << 0 << -1 << QPointF(3, 4) << true
        << Attributes { { "points", "3 4 10 0 20 5" } };
    QTest::newRow("polygon point out of range")
        << QStringLiteral("<polygon id=\"e\" points=\"0 0 10 0 20 5\"/>") << 3 << -1
        << QPointF(3, 4) << false << Attributes { { "points", "0 0 10 0 20 5" } };

    const QString path
        = QStringLiteral("<path id=\"e\" d=\"M0 0 C10 0 20 10 30 10 C40 10 50 0 60 0\"/>");
    QTest::newRow("path node carries its control points")
        << path << 1 << -1 << QPointF(35, 15) << false
        << Attributes { { "d",
                          "M0.00 0.00 C15.00 5.00 25.00 15.00 35.00 15.00 C40.00 10.00 50.00 0.00 "
                          "60.00 0.00" } };
    QTest::newRow("path incoming control point mirrors the next one")
        << path << 1 << 0 << QPointF(24, 12) << false
        << Attributes { { "d",
                          "M0.00 0.00 C10.00 0.00 24.00 12.00 30.00 10.00 C36.00 8.00 50.00 0.00 "
                          "60.00 0.00" } };
    QTest::newRow("path outgoing control point mirrors the incoming one")
        << path << 1 << 1 << QPointF(36, 8) << false
        << Attributes { { "d",
                          "M0.00 0.00 C10.00 0.00 24.00 12.00 30.00 10.00 C36.00 8.00 50.00 0.00 "
                          "60.00 0.00" } };
    QTest::newRow("path moveto node")
        << QStringLiteral("<path id=\"e\" d=\"M0 0 L10 0\"/>") << 0 << -1 << QPointF(-5, 5) << false
        << Attributes { { "d", "M-5.00 5.00 L10.00 0.00" } };

    QTest::newRow("layout frame right edge") << QStringLiteral(
        "<g id=\"e\" tywidgettype=\"1\" tyx=\"10\" tyy=\"10\" tywidth=\"20\" "
        "tyheight=\"20\"><rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/></g>")
                                             << 10003 << -1 << QPointF(50, 0) << false
                                             << Attributes { { "tyx", "10" },
                                                             { "tyy", "10" },
                                                             { "tywidth", "40" },
                                                             { "tyheight", "20" },
                                                             { "transform", "" } };
    QTest::newRow("group scaled from its top-left corner")
        << QStringLiteral("<g id=\"e\"><rect x=\"10\" y=\"10\" width=\"20\" height=\"20\"/></g>")
        << 10004 << -1 << QPointF(50, 30) << false
        << Attributes { { "transform", "matrix(2,0,0,1,-10,0)" } };
    QTest::newRow("text has no handles")
        << QStringLiteral("<text id=\"e\" x=\"10\" y=\"10\">A</text>") << 10004 << -1
        << QPointF(50, 30) << false << Attributes { { "transform", "" } };
}

void tst_HandleEditing::moveHandle()
{
    QFETCH(QString, body);
    QFETCH(int, index);
    QFETCH(int, sub);
    QFETCH(QPointF, target);
    QFETCH(bool, constrain);
    QFETCH(Attributes, expected);

    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, svg(body)));
    CSVGElement *element = doc.getElementById(QStringLiteral("e"));
    QVERIFY(element);
    doc.selectElement(element, Qt::green);
    Attributes before;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        before.insert(it.key(), element->getAttribute(it.key()));

    doc.setHotHandle(handleOf(element, index, sub));
    HandleEditing::beginHandleEdit(doc);
    HandleEditing::moveHandle(doc, target, handleOf(element, index, sub), constrain);
    doc.endTransformAction();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(element->getAttribute(it.key()), it.value());

    // The drag is one step; undo brings back every attribute.
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    doc.undoStack().undo();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QCOMPARE(element->getAttribute(it.key()), it.value());
}

void tst_HandleEditing::orientationModeConstrains()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<line id=\"e\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/>"))));
    CSVGElement *line = doc.getElementById(QStringLiteral("e"));
    doc.setOrientationMode(true);
    HandleEditing::moveHandle(doc, QPointF(20, 3), handleOf(line, 1), false);
    QCOMPARE(line->getAttribute(QStringLiteral("y2")), QStringLiteral("0"));
    QVERIFY(doc.isContentChanged());
}

void tst_HandleEditing::imageNeverShrinksToFiveMillimetres()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<image id=\"e\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>"))));
    CSVGElement *image = doc.getElementById(QStringLiteral("e"));
    auto *shape = CSVGElementShape::fromElement(image);
    QVERIFY(shape);
    const CSVGHandle corner = handleOf(image, 10004);

    HandleEditing::moveHandle(doc, QPointF(20, 25), corner, false);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(10, 10, 10, 15));
    // Either side at 5 mm or less: nothing changes any more.
    HandleEditing::moveHandle(doc, QPointF(15, 15), corner, false);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(10, 10, 10, 15));
    HandleEditing::moveHandle(doc, QPointF(30, 15), corner, false);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(10, 10, 10, 15));
    HandleEditing::moveHandle(doc, QPointF(16, 16), corner, false);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(10, 10, 6, 6));
}

void tst_HandleEditing::groupInTransformedParentResizesInDocumentSpace()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<g transform=\"translate(100,0) scale(2)\"><g id=\"e\">"
                           "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></g></g>"))));
    CSVGElement *group = doc.getElementById(QStringLiteral("e"));
    auto *shape = CSVGElementShape::fromElement(group);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(100, 0, 20, 20));
    HandleEditing::moveHandle(doc, QPointF(130, 0), handleOf(group, 10003), false);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(100, 0, 30, 20));
}

void tst_HandleEditing::pickedPolygonPointsAreOneUndoStep()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<polygon id=\"e\" points=\"0 0 100 0 100 100 0 100\"/>"))));
    CSVGElement *polygon = doc.getElementById(QStringLiteral("e"));
    doc.selectElement(polygon, Qt::green);
    doc.markerSet().pickHandlesInRect(CSVGRect(50, -10, 60, 120));
    doc.markerSet().pickHandlesInRect(CSVGRect(-10, 90, 20, 20));
    QCOMPARE(doc.markerSet().pickedHandles().size(), 3);

    // Two moves of one drag, as the tool handler makes them.
    HandleEditing::beginHandleEdit(doc);
    for (int move = 0; move < 2; ++move) {
        HandleEditing::beginHandleEdit(doc);
        for (const CSVGHandle &handle : doc.markerSet().pickedHandles())
            HandleEditing::moveHandle(doc, handle.position + QPointF(5, 5), handle, false);
    }
    doc.endTransformAction();
    QCOMPARE(polygon->getAttribute(QStringLiteral("points")),
             QStringLiteral("0 0 110 10 110 110 10 110"));
    // The picked handles followed the points.
    QCOMPARE(doc.markerSet().pickedHandles().constFirst().position, QPointF(110, 10));
    QCOMPARE(doc.undoStack().count(), std::size_t(1));

    doc.undoStack().undo();
    QCOMPARE(polygon->getAttribute(QStringLiteral("points")),
             QStringLiteral("0 0 100 0 100 100 0 100"));
    doc.undoStack().redo();
    QCOMPARE(polygon->getAttribute(QStringLiteral("points")),
             QStringLiteral("0 0 110 10 110 110 10 110"));
}

void tst_HandleEditing::secondBeginAddsNothing()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                           "<circle id=\"b\" cx=\"50\" cy=\"50\" r=\"5\"/>"))));
    CSVGElement *rect = doc.getElementById(QStringLiteral("a"));
    CSVGElement *circle = doc.getElementById(QStringLiteral("b"));
    doc.selectElement(rect, Qt::green);
    doc.selectElement(circle, Qt::green);
    doc.markerSet().pickHandlesInRect(CSVGRect(-1, -1, 2, 2));
    doc.markerSet().pickHandlesInRect(CSVGRect(44, 44, 2, 2));
    doc.markerSet().pickHandlesInRect(CSVGRect(9, 9, 2, 2));
    QCOMPARE(doc.markerSet().pickedHandles().size(), 3);

    HandleEditing::beginHandleEdit(doc);
    CActionComposite *open = doc.openComposite();
    QVERIFY(open);
    // Rectangle then circle, each once.
    QCOMPARE(open->count(), 4 + 3);
    HandleEditing::beginHandleEdit(doc);
    QCOMPARE(doc.openComposite(), open);
    QCOMPARE(open->count(), 7);
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
}

void tst_HandleEditing::hotHandleFromPickedAndNothingWithoutHandles()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<line id=\"e\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\"/>"))));
    CSVGElement *line = doc.getElementById(QStringLiteral("e"));
    HandleEditing::beginHandleEdit(doc);
    QVERIFY(!doc.openComposite());
    QCOMPARE(doc.undoStack().count(), std::size_t(0));

    doc.selectElement(line, Qt::green);
    doc.markerSet().pickHandlesInRect(CSVGRect(9, -1, 2, 2));
    HandleEditing::beginHandleEdit(doc);
    QCOMPARE(doc.hotHandle().element, line);
    QCOMPARE(doc.hotHandle().index, 1);
    QVERIFY(doc.openComposite());
}

void tst_HandleEditing::hitNodeAndNearestSegment()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<path id=\"e\" d=\"M0 0 L100 0 C100 50 0 50 0 0\"/>"))));
    CSVGElement *path = doc.getElementById(QStringLiteral("e"));
    doc.selectElement(path, Qt::green);

    const CSVGHandle hit = HandleEditing::hitNode(doc, QPointF(97, 4));
    QCOMPARE(hit.element, path);
    QCOMPARE(hit.index, 1);
    const CSVGHandle none = HandleEditing::hitNode(doc, QPointF(50, 20));
    QVERIFY(!none.element);
    QCOMPARE(none.index, -1);
    QCOMPARE(none.sub, -1);

    QCOMPARE(HandleEditing::nearestSegment(doc, QPointF(50, 1)), QLineF(0, 0, 100, 0));
    // Beside the curve only: curves never qualify.
    QVERIFY(HandleEditing::nearestSegment(doc, QPointF(50, 37.5)).isNull());
    QVERIFY(HandleEditing::nearestSegment(doc, QPointF(50, 20)).isNull());
}

void tst_HandleEditing::insertVertexReplacesOutline()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"before\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>"
                           "<polygon id=\"e\" position_id=\"p7\" "
                           "points=\"0 0 100 0 100 50 0 50\"/>"))));
    CSVGElement *root = doc.getRootElement();
    CSVGElement *polygon = doc.getElementById(QStringLiteral("e"));
    doc.selectElement(polygon, Qt::green);

    HandleEditing::insertVertex(doc, QPointF(50, 3));
    QVERIFY(doc.isContentChanged());
    QCOMPARE(root->childCount(), 2);
    QVERIFY(!polygon->parent());
    CSVGElement *made = root->child(1);
    QCOMPARE(made->tagName(), QStringLiteral("path"));
    QCOMPARE(made->getAttribute(QStringLiteral("d")),
             QStringLiteral(
                 "M0.00 0.00 L50.00 0.00 L100.00 0.00 L100.00 50.00 L0.00 50.00 L0.00 0.00 Z"));
    QCOMPARE(made->getAttribute(QStringLiteral("position_id")), QStringLiteral("p7"));
    QCOMPARE(doc.getSelection(), QList<CSVGElement *>({ made }));
    QCOMPARE(doc.undoStack().count(), std::size_t(1));

    doc.undoStack().undo();
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(1), polygon);
    QCOMPARE(doc.getElementById(QStringLiteral("e")), polygon);
    doc.undoStack().redo();
    QCOMPARE(root->child(1), made);
    QVERIFY(!polygon->parent());
}

void tst_HandleEditing::insertVertexInTransformedGroupKeepsPlace()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<g id=\"g\" transform=\"translate(10,20)\">"
                           "<polygon id=\"e\" points=\"0 0 100 0 100 50 0 50\"/></g>"))));
    CSVGElement *group = doc.getElementById(QStringLiteral("g"));
    doc.selectElement(group, Qt::green);

    HandleEditing::insertVertex(doc, QPointF(60, 22));
    QCOMPARE(group->childCount(), 1);
    CSVGElement *made = group->child(0);
    QCOMPARE(made->tagName(), QStringLiteral("path"));
    // A single leaf in a transformed group: the new outline cancels the group's matrix.
    auto *shape = CSVGElementShape::fromElement(made);
    QCOMPARE(shape->bounds().toQRectF(), QRectF(10, 20, 100, 50));
    QVERIFY(shape->outlinePath().toFillPolygon().contains(QPointF(60, 20)));
    QCOMPARE(doc.getSelection(), QList<CSVGElement *>({ group }));
}

void tst_HandleEditing::insertVertexKeepsOpenOutlineOpen()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<polyline id=\"e\" points=\"0 0 100 0 100 50\"/>"))));
    doc.selectElement(doc.getElementById(QStringLiteral("e")), Qt::green);
    HandleEditing::insertVertex(doc, QPointF(100, 20));
    CSVGElement *made = doc.getRootElement()->child(0);
    QCOMPARE(made->getAttribute(QStringLiteral("d")),
             QStringLiteral("M0.00 0.00 L100.00 0.00 L100.00 20.00 L100.00 50.00"));
}

void tst_HandleEditing::insertVertexFarAwayChangesNothing()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc, svg(QStringLiteral("<polygon id=\"e\" points=\"0 0 100 0 100 50 0 50\"/>"))));
    CSVGElement *polygon = doc.getElementById(QStringLiteral("e"));
    doc.selectElement(polygon, Qt::green);
    doc.setContentChanged(false, false);
    HandleEditing::insertVertex(doc, QPointF(50, 25));
    QVERIFY(doc.isContentChanged());
    QCOMPARE(doc.getRootElement()->child(0), polygon);
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
}

void tst_HandleEditing::elementsInRect_data()
{
    QTest::addColumn<QRectF>("band");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("zero band") << QRectF(5, 0, 0, 0) << QStringList();
    QTest::newRow("inside the large piece") << QRectF(40, 40, 10, 10) << QStringList();
    QTest::newRow("crossing the large piece") << QRectF(90, 40, 20, 10) << QStringList { "big" };
    QTest::newRow("both, topmost first")
        << QRectF(-5, -5, 20, 20) << QStringList { "small", "big" };
    QTest::newRow("around the small piece") << QRectF(2, 2, 4, 4) << QStringList { "small" };
}

void tst_HandleEditing::elementsInRect()
{
    QFETCH(QRectF, band);
    QFETCH(QStringList, expected);
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(
        doc,
        svg(QStringLiteral("<rect id=\"big\" x=\"0\" y=\"0\" width=\"100\" height=\"100\"/>"
                           "<defs id=\"defs\"/>"
                           "<rect id=\"small\" x=\"3\" y=\"3\" width=\"2\" height=\"2\"/>"))));
    QStringList ids;
    for (CSVGElement *element : GeometryRoutines::elementsInRect(doc, band))
        ids << element->id();
    QCOMPARE(ids, expected);
}

ZORBIX_TEST_MAIN(tst_HandleEditing)
#include "tst_handleediting.moc"
