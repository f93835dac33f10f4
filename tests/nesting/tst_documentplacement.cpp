#include "document/svgdocument.h"
#include "model/svgelementshape.h"
#include "nesting/documentplacement.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTransform>

#include <clipper.hpp>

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

// An ellipse as drawn, its true curve: centre and radii in its own coordinates, and the matrix
// that takes them to the document.
struct TrueEllipse
{
    QString id;
    QPointF centre;
    double rx = 0;
    double ry = 0;
    QTransform toDocument;
    QTransform fromDocument;
};

TrueEllipse trueEllipse(CSVGElement *element)
{
    TrueEllipse e;
    e.id = element->id();
    e.centre = QPointF(element->numberAttribute(QStringLiteral("cx")),
                       element->numberAttribute(QStringLiteral("cy")));
    const bool circle = element->getAttribute(QStringLiteral("r")).size() > 0;
    e.rx = element->numberAttribute(QLatin1String(circle ? "r" : "rx"));
    e.ry = element->numberAttribute(QLatin1String(circle ? "r" : "ry"));
    e.toDocument = element->ctm().toQTransform();
    e.fromDocument = e.toDocument.inverted();
    return e;
}

// The root of the ellipse distance equation (the point's nearest foot), by bisection.
double footParameter(double r0, double z0, double z1, double g)
{
    const double n0 = r0 * z0;
    double s0 = z1 - 1;
    double s1 = g < 0 ? 0 : std::hypot(n0, z1) - 1;
    double s = 0;
    for (int i = 0; i < 200; ++i) {
        s = (s0 + s1) / 2;
        if (s == s0 || s == s1)
            break;
        const double ratio0 = n0 / (s + r0), ratio1 = z1 / (s + 1);
        g = ratio0 * ratio0 + ratio1 * ratio1 - 1;
        if (g > 0)
            s0 = s;
        else if (g < 0)
            s1 = s;
        else
            break;
    }
    return s;
}

// Signed distance of p from the axis-aligned ellipse x^2/a^2 + y^2/b^2 = 1 about the origin:
// negative inside.
double ellipseDistance(double a, double b, QPointF p)
{
    double x = std::fabs(p.x()), y = std::fabs(p.y());
    if (a < b) {
        std::swap(a, b);
        std::swap(x, y);
    }
    const bool inside = (x / a) * (x / a) + (y / b) * (y / b) < 1;
    double distance = 0;
    if (y > 0) {
        if (x > 0) {
            const double z0 = x / a, z1 = y / b, g = z0 * z0 + z1 * z1 - 1;
            if (g != 0) {
                const double r0 = (a / b) * (a / b);
                const double s = footParameter(r0, z0, z1, g);
                distance = std::hypot(r0 * x / (s + r0) - x, y / (s + 1) - y);
            }
        } else {
            distance = std::fabs(y - b);
        }
    } else {
        const double numerator = a * x, denominator = a * a - b * b;
        if (numerator < denominator) {
            const double t = numerator / denominator;
            distance = std::hypot(a * t - x, b * std::sqrt(1 - t * t));
        } else {
            distance = std::fabs(x - a);
        }
    }
    return inside ? -distance : distance;
}

// The least distance from the true curve of a to that of b (negative: how deep a cuts into
// b), measured at points of a's curve 0.02 mm apart.
double trueGap(const TrueEllipse &a, const TrueEllipse &b)
{
    const int steps = std::max(720, int(2 * M_PI * std::max(a.rx, a.ry) / 0.02));
    double least = std::numeric_limits<double>::max();
    for (int k = 0; k < steps; ++k) {
        const double t = 2 * M_PI * k / steps;
        const QPointF onA = a.toDocument.map(
            QPointF(a.centre.x() + a.rx * std::cos(t), a.centre.y() + a.ry * std::sin(t)));
        const QPointF inB = b.fromDocument.map(onA) - b.centre;
        least = std::min(least, ellipseDistance(b.rx, b.ry, inB));
    }
    return least;
}

// The area two pieces share, on outlines flattened far finer than the cut's.
double sharedArea(CSVGElement *a, CSVGElement *b)
{
    const auto grid = [](CSVGElement *element) {
        ClipperLib::Paths paths;
        for (const QPolygonF &outline :
             pieceOutlines(CSVGElementShape::fromElement(element)->outlinePath(), 0.002)) {
            ClipperLib::Path path;
            for (const QPointF &p : outline)
                path.emplace_back(ClipperLib::cInt(std::llround(p.x() * 1e4)),
                                  ClipperLib::cInt(std::llround(p.y() * 1e4)));
            paths.push_back(path);
        }
        return paths;
    };
    ClipperLib::Clipper clipper;
    clipper.AddPaths(grid(a), ClipperLib::ptSubject, true);
    clipper.AddPaths(grid(b), ClipperLib::ptClip, true);
    ClipperLib::Paths common;
    clipper.Execute(ClipperLib::ctIntersection, common, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    double area = 0;
    for (const ClipperLib::Path &path : common)
        area += std::fabs(ClipperLib::Area(path));
    return area / 1e8;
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
    void selectionKeepsClearOfTheOtherPieces_data();
    void selectionKeepsClearOfTheOtherPieces();
    void curvedPiecesKeepTheirSpacing_data();
    void curvedPiecesKeepTheirSpacing();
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
    for (const QPolygonF &outline : pieceOutlines(path, 0.05))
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
        = pieceOutlines(CSVGElementShape::fromElement(piece)->outlinePath(), 0.05).value(0);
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
        = pieceOutlines(CSVGElementShape::fromElement(piece)->outlinePath(), 0.05).value(0);
    QVERIFY2(sameCorners(placed, geometry->polygons().front()),
             qPrintable(piece->getAttribute("transform")));
}

void tst_DocumentPlacement::selectionKeepsClearOfTheOtherPieces_data()
{
    QTest::addColumn<double>("spacing");
    QTest::newRow("touching") << 0.0;
    QTest::newRow("spacing 2 mm") << 2.0;
}

// Three of five pieces nested: the two others stay, and nothing is laid onto them.
void tst_DocumentPlacement::selectionKeepsClearOfTheOtherPieces()
{
    QFETCH(double, spacing);
    writeSettings(spacing, 90);
    QSettings().setValue(QStringLiteral("vavozaraz/nesting_width"), 60);
    auto document = ZorbixTest::loadSvg(svg(QStringLiteral(
        "<rect id=\"kept\" x=\"0\" y=\"0\" width=\"30\" height=\"30\"/>"
        "<circle id=\"round\" cx=\"50\" cy=\"45\" r=\"14\" transform=\"translate(5,0)\"/>"
        "<rect id=\"a\" x=\"300\" y=\"200\" width=\"30\" height=\"30\"/>"
        "<path id=\"b\" d=\"M 400 200 h 40 v 10 h -30 v 20 h -10 Z\"/>"
        "<ellipse id=\"c\" cx=\"500\" cy=\"200\" rx=\"20\" ry=\"9\"/>")));
    const QStringList selected { "a", "b", "c" };
    for (const QString &id : selected)
        document->selectElement(byId(*document, id), Qt::green);
    const QRectF keptBox = boundsOf(byId(*document, QStringLiteral("kept")));
    const QRectF roundBox = boundsOf(byId(*document, QStringLiteral("round")));

    DocumentPlacement placement;
    placement.setThreadCount(1);
    QVERIFY(placement.preparePlacement(document.get()));
    QCOMPARE(int(placement.placedPieces().size()), 3);
    QVERIFY(placement.start());
    QTRY_VERIFY_WITH_TIMEOUT(placement.placementInfo().valid, 60000);
    placement.stop({});
    placement.applyPlacement(placement.placement());

    QCOMPARE(boundsOf(byId(*document, QStringLiteral("kept"))), keptBox);
    QCOMPARE(boundsOf(byId(*document, QStringLiteral("round"))), roundBox);
    for (const QString &id : selected) {
        QVERIFY2(boundsOf(byId(*document, id)).right() < 250, qPrintable(id)); // it was nested
        for (const char *other : { "kept", "round" }) {
            CSVGElement *piece = byId(*document, id);
            CSVGElement *still = byId(*document, QLatin1String(other));
            QVERIFY2(sharedArea(piece, still) < 1e-6,
                     qPrintable(id + QStringLiteral(" lies on ") + QLatin1String(other)
                                + QStringLiteral(" by %1 mm2").arg(sharedArea(piece, still))));
        }
    }
}

void tst_DocumentPlacement::curvedPiecesKeepTheirSpacing_data()
{
    QTest::addColumn<double>("spacing");
    QTest::newRow("touching") << 0.0;
    QTest::newRow("spacing 0.5 mm") << 0.5;
}

// Circles and ellipses laid out by the real engine, measured on their true curves: the knife
// cuts within its flattening tolerance of them, so they must not cut into each other.
void tst_DocumentPlacement::curvedPiecesKeepTheirSpacing()
{
    QFETCH(double, spacing);
    writeSettings(spacing);
    QSettings().setValue(QStringLiteral("vavozaraz/nesting_width"), 160);
    QString body;
    for (int i = 0; i < 30; ++i) {
        const double r = 5 + 35.0 * ((i * 11) % 30) / 29.0;
        if (i % 2 == 0) {
            body += QStringLiteral("<circle id=\"c%1\" cx=\"%2\" cy=\"100\" r=\"%3\"/>")
                        .arg(i)
                        .arg(i * 90)
                        .arg(r);
        } else {
            body += QStringLiteral("<ellipse id=\"e%1\" cx=\"%2\" cy=\"300\" rx=\"%3\" "
                                   "ry=\"%4\" transform=\"rotate(%5 %2 300)\"/>")
                        .arg(i)
                        .arg(i * 90)
                        .arg(r)
                        .arg(r * (0.4 + 0.05 * (i % 11)))
                        .arg((i * 37) % 180);
        }
    }
    auto document = ZorbixTest::loadSvg(svg(body));
    DocumentPlacement placement;
    placement.setThreadCount(1);
    QVERIFY(placement.preparePlacement(document.get()));
    QCOMPARE(int(placement.placedPieces().size()), 30);
    QVERIFY(placement.start());
    QTRY_VERIFY_WITH_TIMEOUT(placement.placementInfo().valid, 120000);
    placement.stop({});
    placement.applyPlacement(placement.placement());

    std::vector<TrueEllipse> pieces;
    for (const auto &entry : placement.placedPieces())
        pieces.push_back(trueEllipse(entry.second.first));
    double least = std::numeric_limits<double>::max();
    QString pair;
    for (size_t i = 0; i < pieces.size(); ++i) {
        for (size_t j = i + 1; j < pieces.size(); ++j) {
            const double reach = std::max(pieces[i].rx, pieces[i].ry)
                + std::max(pieces[j].rx, pieces[j].ry) + spacing + 1;
            if (QLineF(pieces[i].toDocument.map(pieces[i].centre),
                       pieces[j].toDocument.map(pieces[j].centre))
                    .length()
                > reach)
                continue;
            const double gap
                = std::min(trueGap(pieces[i], pieces[j]), trueGap(pieces[j], pieces[i]));
            if (gap < least) {
                least = gap;
                pair = pieces[i].id + QStringLiteral(" and ") + pieces[j].id;
            }
        }
    }
    QVERIFY2(least >= spacing - 0.025,
             qPrintable(pair + QStringLiteral(" are %1 mm apart").arg(least)));
}

ZORBIX_TEST_MAIN(tst_DocumentPlacement)
#include "tst_documentplacement.moc"
