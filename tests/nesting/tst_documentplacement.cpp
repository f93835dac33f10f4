#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "nesting/documentplacement.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QSettings>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <stdexcept>

Q_DECLARE_METATYPE(QPainterPath)

using namespace Orvix::Placement;

namespace {

constexpr double kTolerance = 1e-3;

QString svg(const QString &body)
{
    return QStringLiteral("<svg width=\"3000mm\" height=\"1500mm\">") + body
        + QStringLiteral("</svg>");
}

CSVGElement *byId(CSVGDocument &document, const QString &id)
{
    CSVGElement *element = document.getElementById(id);
    if (!element)
        qFatal("no element %s", qPrintable(id));
    return element;
}

QRectF boundsOf(CSVGElement *element)
{
    return CSVGElementShape::fromElement(element)->bounds().toQRectF();
}

void writeSettings(double spacing, int rotation = 0)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("vavozaraz"));
    settings.setValue(QStringLiteral("nesting_time"), 10);
    settings.setValue(QStringLiteral("nesting_spacing"), spacing);
    settings.setValue(QStringLiteral("nesting_width"), 1000);
    settings.setValue(QStringLiteral("nesting_rotation"), rotation);
}

bool near(const QRectF &a, const QRectF &b)
{
    return std::fabs(a.x() - b.x()) < kTolerance && std::fabs(a.y() - b.y()) < kTolerance
        && std::fabs(a.width() - b.width()) < kTolerance
        && std::fabs(a.height() - b.height()) < kTolerance;
}

QString rectText(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether every corner of expected has a corner of actual within the tolerance and back.
bool sameCorners(const QPolygonF &actual, const QPolygonF &expected)
{
    auto covered = [](const QPolygonF &from, const QPolygonF &by) {
        for (const QPointF &p : from) {
            bool found = false;
            for (const QPointF &q : by)
                found = found || QLineF(p, q).length() < kTolerance;
            if (!found)
                return false;
        }
        return true;
    };
    return covered(actual, expected) && covered(expected, actual);
}

// The engine's placed box of a composite under matrix.
QRectF placedBox(const PlacementCompositePolygon &composite, const Matrix4x4 &matrix)
{
    std::unique_ptr<Geometry> geometry = composite.geometry();
    geometry->transform(matrix);
    return QRectF(geometry->left(), geometry->bottom(), geometry->right() - geometry->left(),
                  geometry->top() - geometry->bottom());
}

// An L whose turns and mirror images all differ.
const QString kLPath = QStringLiteral("M 0 0 L 30 0 L 30 5 L 8 5 L 8 20 L 0 20 Z");

} // namespace

class tst_DocumentPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void outlineHandedOver_data();
    void outlineHandedOver();
    void unusableOutlinesAreSkipped();
    void outlinesBeyondTheGridAreSkipped();
    void pieceOutlinesKeepEveryPart_data();
    void pieceOutlinesKeepEveryPart();
    void piecesChosen_data();
    void piecesChosen();
    void configurationRefused();
    void applyTurnsAndMoves_data();
    void applyTurnsAndMoves();
    void transformedPiecesLandOnTheBox_data();
    void transformedPiecesLandOnTheBox();
    void applyStartsFromTheSavedTransform();
};

void tst_DocumentPlacement::outlineHandedOver_data()
{
    QTest::addColumn<double>("spacing");
    QTest::addColumn<QRectF>("box");
    QTest::newRow("no spacing") << 0.0 << QRectF(0, 0, 40, 10);
    QTest::newRow("spacing 2 grows 1 mm a side") << 2.0 << QRectF(-1, -1, 42, 12);
}

void tst_DocumentPlacement::outlineHandedOver()
{
    QFETCH(double, spacing);
    QFETCH(QRectF, box);
    writeSettings(spacing);
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<rect id=\"r\" x=\"50\" y=\"30\" width=\"20\" height=\"10\" transform=\"scale(2,1)\"/>")));
    DocumentPlacement placement;
    QVERIFY(placement.preparePlacement(document.get()));
    QCOMPARE(int(placement.placedPieces().size()), 1);

    const PlacementCompositePolygon *composite = placement.placedPieces().begin()->second.second;
    QCOMPARE(composite->polygons().size(), size_t(1));
    const PlacementPolygon &polygon = *composite->polygons().front();
    // The area is the piece's own in document millimetres (scaled), before any offset.
    QCOMPARE(polygon.area(), 40.0 * 10.0);
    QVERIFY2(near(polygon.polygon().boundingRect(), box),
             qPrintable(rectText(polygon.polygon().boundingRect())));
    if (spacing == 0) {
        // Unchanged: the four corners, no point added.
        QVERIFY(sameCorners(polygon.polygon(), QPolygonF(QRectF(0, 0, 40, 10))));
        QCOMPARE(polygon.polygon().size(), 4);
    }
}

void tst_DocumentPlacement::unusableOutlinesAreSkipped()
{
    writeSettings(0);
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<g id=\"empty\"/><path id=\"line\" d=\"M 0 0 L 10 0\"/>"
                           "<rect id=\"r\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>")));
    DocumentPlacement placement;
    QVERIFY(!placement.buildCompositePolygon(byId(*document, QStringLiteral("empty")), 0));
    QVERIFY(!placement.buildCompositePolygon(byId(*document, QStringLiteral("line")), 1));
    std::unique_ptr<PlacementCompositePolygon> first
        = placement.buildCompositePolygon(byId(*document, QStringLiteral("r")), 7);
    std::unique_ptr<PlacementCompositePolygon> second
        = placement.buildCompositePolygon(byId(*document, QStringLiteral("r")), 8);
    QVERIFY(first && second);
    // Skipped pieces take no sequence number.
    QCOMPARE(first->polygons().front()->pieceInfo().index, 7);
    QCOMPARE(first->polygons().front()->pieceInfo().reserved, 0);
    QCOMPARE(first->polygons().front()->pieceInfo().sequence, 0);
    QCOMPARE(second->polygons().front()->pieceInfo().sequence, 1);
    QCOMPARE(int(placement.placedPieces().size()), 2);
}

// Pieces kilometres beyond any film, or without a place, once reached the
// clipping library, which threw out of the nesting.
void tst_DocumentPlacement::outlinesBeyondTheGridAreSkipped()
{
    writeSettings(2.0);
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<rect x=\"0\" y=\"0\" width=\"1e15\" height=\"5\"/>"
                           "<path d=\"M 0 0 L 1e300 0 L 1e300 1e300 Z\"/>"
                           "<rect x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>")));
    DocumentPlacement placement;
    try {
        QVERIFY(placement.preparePlacement(document.get()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(int(placement.placedPieces().size()), 1);
}

void tst_DocumentPlacement::pieceOutlinesKeepEveryPart_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<QList<QRectF>>("expected");
    QPainterPath holeFirst;
    holeFirst.addRect(10, 10, 5, 5);
    holeFirst.addRect(0, 0, 40, 30);
    QTest::newRow("hole before outline") << holeFirst << QList<QRectF> { QRectF(0, 0, 40, 30) };
    QPainterPath outlineFirst;
    outlineFirst.addRect(0, 0, 40, 30);
    outlineFirst.addRect(10, 10, 5, 5);
    QTest::newRow("outline before hole") << outlineFirst << QList<QRectF> { QRectF(0, 0, 40, 30) };
    QPainterPath apart;
    apart.addRect(0, 0, 5, 5);
    apart.addRect(100, 0, 50, 50);
    QTest::newRow("separate parts, each kept")
        << apart << QList<QRectF> { QRectF(0, 0, 5, 5), QRectF(100, 0, 50, 50) };
    QPainterPath overlapping;
    overlapping.addRect(0, 0, 10, 10);
    overlapping.addRect(5, 5, 10, 10);
    QTest::newRow("overlapping parts, united")
        << overlapping << QList<QRectF> { QRectF(0, 0, 15, 15) };
    QTest::newRow("empty") << QPainterPath() << QList<QRectF>();
}

void tst_DocumentPlacement::pieceOutlinesKeepEveryPart()
{
    QFETCH(QPainterPath, path);
    QFETCH(QList<QRectF>, expected);
    QList<QRectF> boxes;
    for (const QPolygonF &outline : pieceOutlines(path))
        boxes.append(outline.boundingRect());
    std::sort(boxes.begin(), boxes.end(),
              [](const QRectF &a, const QRectF &b) { return a.left() < b.left(); });
    QCOMPARE(boxes.size(), expected.size());
    for (int i = 0; i < boxes.size(); ++i)
        QVERIFY2(near(boxes.at(i), expected.at(i)), qPrintable(rectText(boxes.at(i))));
}

void tst_DocumentPlacement::piecesChosen_data()
{
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("pieces"); // in sequence order
    QTest::addColumn<QList<int>>("indices");
    QTest::newRow("nothing selected: every root child")
        << QStringList() << QStringList { "a", "b", "c" } << QList<int> { 0, 2, 3 };
    QTest::newRow("one selected: every root child, not only it")
        << QStringList { "b" } << QStringList { "a", "b", "c" } << QList<int> { 0, 2, 3 };
    QTest::newRow("two selected, the first no shape")
        << QStringList { "d", "c" } << QStringList { "c" } << QList<int> { 0 };
    QTest::newRow("selection order")
        << QStringList { "c", "d", "a" } << QStringList { "c", "a" } << QList<int> { 0, 1 };
}

void tst_DocumentPlacement::piecesChosen()
{
    QFETCH(QStringList, selected);
    QFETCH(QStringList, pieces);
    QFETCH(QList<int>, indices);
    writeSettings(0);
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<rect id=\"a\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/><desc id=\"d\">x</desc>"
        "<rect id=\"b\" x=\"10\" y=\"0\" width=\"5\" height=\"5\"/>"
        "<circle id=\"c\" cx=\"40\" cy=\"40\" r=\"5\"/>")));
    for (const QString &id : selected)
        document->selectElement(byId(*document, id), Qt::green);
    QCOMPARE(document->getSelection().size(), selected.size());

    DocumentPlacement placement;
    QVERIFY(placement.preparePlacement(document.get()));
    QStringList placedIds;
    QList<int> placedIndices;
    int sequence = 0;
    for (const auto &entry : placement.placedPieces()) { // ids grow with the sequence
        const PieceInfo &info = entry.second.second->polygons().front()->pieceInfo();
        QCOMPARE(info.sequence, sequence++);
        placedIds.append(entry.second.first->id());
        placedIndices.append(info.index);
    }
    QCOMPARE(placedIds, pieces);
    QCOMPARE(placedIndices, indices);
}

void tst_DocumentPlacement::configurationRefused()
{
    QSettings().remove(QStringLiteral("vavozaraz/nesting_width")); // width 0
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>")));
    DocumentPlacement placement;
    QVERIFY(!placement.preparePlacement(document.get()));
    QVERIFY(placement.placedPieces().empty());
}

void tst_DocumentPlacement::applyTurnsAndMoves_data()
{
    QTest::addColumn<double>("spacing");
    QTest::addColumn<int>("quarterTurns");
    QTest::addColumn<double>("sine"); // of the turn the piece got
    QTest::addColumn<QSizeF>("size");
    QTest::newRow("no turn") << 0.0 << 0 << 0.0 << QSizeF(20, 10);
    QTest::newRow("no turn, spacing 2") << 2.0 << 0 << 0.0 << QSizeF(20, 10);
    QTest::newRow("-pi/2 is 270 degrees") << 2.0 << -1 << -1.0 << QSizeF(10, 20);
    QTest::newRow("pi/2 is 90 degrees") << 0.0 << 1 << 1.0 << QSizeF(10, 20);
    QTest::newRow("pi is 180 degrees") << 0.0 << 2 << 0.0 << QSizeF(20, 10);
}

void tst_DocumentPlacement::applyTurnsAndMoves()
{
    QFETCH(double, spacing);
    QFETCH(int, quarterTurns);
    QFETCH(double, sine);
    QFETCH(QSizeF, size);
    writeSettings(spacing, 90);
    auto document = ZorbixTest::loadSvg(
        svg(QStringLiteral("<rect id=\"r\" x=\"50\" y=\"30\" width=\"20\" height=\"10\"/>"
                           "<rect id=\"s\" x=\"0\" y=\"0\" width=\"5\" height=\"5\"/>")));
    CSVGElement *piece = byId(*document, QStringLiteral("r"));
    CSVGElement *other = byId(*document, QStringLiteral("s"));
    DocumentPlacement placement;
    QVERIFY(placement.preparePlacement(document.get()));
    QCOMPARE(int(placement.placedPieces().size()), 2);
    const auto entry
        = std::find_if(placement.placedPieces().begin(), placement.placedPieces().end(),
                       [piece](const auto &e) { return e.second.first == piece; });
    const Matrix4x4 matrix = Matrix4x4::planar(quarterTurns, 300, 40);
    const QRectF box = placedBox(*entry->second.second, matrix);

    QSignalSpy changed(document.get(), &CSVGElement::changed);
    const std::size_t undoSteps = document->undoStack().count();
    // The other piece has no result entry and stays where it is.
    placement.applyPlacement({ { entry->first, matrix }, { -5, Matrix4x4() } });

    const CSVGMatrix own = piece->transformMatrix();
    QVERIFY2(std::fabs(own.b - sine) < 1e-6, qPrintable(piece->getAttribute("transform")));
    QVERIFY2(std::fabs(own.c + sine) < 1e-6, qPrintable(piece->getAttribute("transform")));
    const QRectF expected(box.x() + spacing / 2, box.y() + spacing / 2, size.width(),
                          size.height());
    QVERIFY2(near(boundsOf(piece), expected),
             qPrintable(rectText(boundsOf(piece)) + " " + rectText(expected)));
    QVERIFY(near(box.adjusted(spacing / 2, spacing / 2, -spacing / 2, -spacing / 2), expected));
    QCOMPARE(boundsOf(other), QRectF(0, 0, 5, 5));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(document->undoStack().count(), undoSteps);
}

void tst_DocumentPlacement::transformedPiecesLandOnTheBox_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("quarterTurns");
    const QString mirrored = QStringLiteral("<path id=\"p\" transform=\"scale(-1,1)\" d=\"")
        + kLPath + QStringLiteral("\"/>");
    const QString grouped
        = QStringLiteral("<g transform=\"translate(200,100) rotate(30)\"><path id=\"p\" "
                         "transform=\"scale(1.5,0.5)\" d=\"")
        + kLPath + QStringLiteral("\"/></g>");
    for (int q = 0; q < 4; ++q) {
        QTest::addRow("mirrored piece, %d quarter turns", q) << mirrored << q;
        QTest::addRow("scaled piece in a turned group, %d quarter turns", q) << grouped << q;
    }
}

void tst_DocumentPlacement::transformedPiecesLandOnTheBox()
{
    QFETCH(QString, body);
    QFETCH(int, quarterTurns);
    writeSettings(0, 90);
    auto document = ZorbixTest::loadSvg(svg(body));
    CSVGElement *piece = byId(*document, QStringLiteral("p"));
    DocumentPlacement placement;
    QVERIFY(placement.preparePlacement(nullptr)); // configured, no pieces yet
    std::unique_ptr<PlacementCompositePolygon> composite
        = placement.buildCompositePolygon(piece, 0);
    QVERIFY(composite);
    const int id = composite->id();
    const Matrix4x4 matrix = Matrix4x4::planar(quarterTurns, 500, 60);
    std::unique_ptr<Geometry> geometry = composite->geometry();
    geometry->transform(matrix);
    QVERIFY(placement.addCompositePolygonToPlace(composite.release(), 90, false, false));

    placement.applyPlacement({ { id, matrix } });

    const QPolygonF placed
        = pieceOutlines(CSVGElementShape::fromElement(piece)->outlinePath()).value(0);
    QVERIFY2(sameCorners(placed, geometry->polygons().front()),
             qPrintable(piece->getAttribute("transform")));
    const QRectF box(geometry->left(), geometry->bottom(), geometry->right() - geometry->left(),
                     geometry->top() - geometry->bottom());
    QVERIFY2(near(boundsOf(piece), box), qPrintable(rectText(boundsOf(piece))));
}

void tst_DocumentPlacement::applyStartsFromTheSavedTransform()
{
    writeSettings(0, 90);
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral("<path id=\"p\" d=\"") + kLPath
                                            + QStringLiteral("\" transform=\"translate(7,9)\"/>")));
    CSVGElement *piece = byId(*document, QStringLiteral("p"));
    DocumentPlacement placement;
    QVERIFY(placement.preparePlacement(document.get()));
    const auto &[id, entry] = *placement.placedPieces().begin();
    const Matrix4x4 first = Matrix4x4::planar(1, 100, 0);
    const Matrix4x4 second = Matrix4x4::planar(3, 200, 50);
    std::unique_ptr<Geometry> geometry = entry.second->geometry();
    geometry->transform(second);

    // Layouts do not pile up: the second one is made from the piece as handed over.
    placement.applyPlacement({ { id, first } });
    placement.applyPlacement({ { id, second } });
    const QPolygonF placed
        = pieceOutlines(CSVGElementShape::fromElement(piece)->outlinePath()).value(0);
    QVERIFY2(sameCorners(placed, geometry->polygons().front()),
             qPrintable(piece->getAttribute("transform")));
}

ZORBIX_TEST_MAIN(tst_DocumentPlacement)
#include "tst_documentplacement.moc"
