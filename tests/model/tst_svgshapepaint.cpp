#include "document/svgdocument.h"
#include "document/svgmarkers.h"
#include "document/toolnumbers.h"
#include "model/svgconfig.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "support/elementbuilder.h"
#include "support/fakeshapes.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>

#include <cmath>

using ZorbixTest::addFakeShape;
using ZorbixTest::addShapeGroup;
using ZorbixTest::FakeShape;
using ZorbixTest::rectPath;

Q_DECLARE_METATYPE(QPainterPath)

namespace {

const QColor kPurple(128, 0, 255);

// A white canvas painted at zoom pixels per millimetre.
class Canvas
{
public:
    explicit Canvas(double zoom = 4.0, int size = 400)
        : m_image(size, size, QImage::Format_RGB32)
        , m_zoom(zoom)
    {
        m_image.fill(Qt::white);
    }

    QImage &image() { return m_image; }
    double zoom() const { return m_zoom; }

    void paint(CSVGElementShape *shape, bool selected = false, bool overlapping = false,
               bool screen = true)
    {
        QPainter painter(&m_image);
        painter.scale(m_zoom, m_zoom);
        shape->paint(painter, CSVGMatrix(), selected, overlapping, screen, false);
    }

    QColor at(int x, int y) const { return m_image.pixelColor(x, y); }
    // The pixel under the point in millimetres.
    QColor atMm(double x, double y) const
    {
        return at(int(std::floor(x * m_zoom)), int(std::floor(y * m_zoom)));
    }

    // The colours other than white in the column x between rows y0 and y1.
    QList<QColor> column(int x, int y0, int y1) const
    {
        QList<QColor> colours;
        for (int y = y0; y <= y1; ++y) {
            if (at(x, y) != QColor(Qt::white))
                colours.append(at(x, y));
        }
        return colours;
    }

    bool isBlank() const
    {
        for (int y = 0; y < m_image.height(); ++y) {
            for (int x = 0; x < m_image.width(); ++x) {
                if (at(x, y) != QColor(Qt::white))
                    return false;
            }
        }
        return true;
    }

private:
    QImage m_image;
    double m_zoom;
};

bool near(const QColor &a, const QColor &b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The colour painted at opacity 0.8 over white.
QColor overWhite(const QColor &colour)
{
    const auto blend = [](int c) { return int(std::lround(0.8 * c + 0.2 * 255)); };
    return QColor(blend(colour.red()), blend(colour.green()), blend(colour.blue()));
}

QString colourText(const QColor &c)
{
    return c.name();
}

QPainterPath polyline(std::initializer_list<QPointF> points, bool close)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &p : points) {
        if (first)
            path.moveTo(p);
        else
            path.lineTo(p);
        first = false;
    }
    if (close)
        path.closeSubpath();
    return path;
}

} // namespace

class TestSvgShapePaint : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void outlineColour_data();
    void outlineColour();
    void lineWidthIsInDevicePixels_data();
    void lineWidthIsInDevicePixels();
    void positionFillAndLabel();
    void positionColourSources_data();
    void positionColourSources();
    void noFlagsNoFill();
    void hiddenElementsDrawNothing_data();
    void hiddenElementsDrawNothing();
    void openOutlinesShowTheirEnds_data();
    void openOutlinesShowTheirEnds();
    void pickedPointMarks();
    void handleMarksInTheMovePointTool();
    void armsInThePathContinuationTool();
    void clipPathClipsOnlyItsElement();
    void loadedDesignPaints();
    void textPaintsItsGlyphs();
    void useShowsItsElementAndRingsEnd();
    void imageIsDrawnAtItsPlace();
    void paintClearsTheUpdateFlag();
};

void TestSvgShapePaint::outlineColour_data()
{
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("overlapping");
    QTest::addColumn<bool>("tearLine");
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("picked");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("plain") << false << false << false << Tool::Select << false << QColor(Qt::black);
    QTest::newRow("selected") << true << false << false << Tool::Select << false << kPurple;
    QTest::newRow("overlapping") << false << true << false << Tool::Select << false
                                 << QColor(Qt::red);
    QTest::newRow("selected and overlapping")
        << true << true << false << Tool::Select << false << QColor(Qt::red);
    QTest::newRow("tear line wins")
        << true << true << true << Tool::Select << false << QColor(Qt::gray);
    QTest::newRow("picks in the delete-feature tool")
        << false << false << false << Tool::DeleteFeature << true << QColor(Qt::red);
    QTest::newRow("picks in another tool")
        << true << false << false << Tool::CutCurve << true << kPurple;
    QTest::newRow("delete-feature tool without picks")
        << false << false << false << Tool::DeleteFeature << false << QColor(Qt::black);
}

void TestSvgShapePaint::outlineColour()
{
    QFETCH(bool, selected);
    QFETCH(bool, overlapping);
    QFETCH(bool, tearLine);
    QFETCH(int, tool);
    QFETCH(bool, picked);
    QFETCH(QColor, expected);

    CSVGDocument document;
    document.setCurrentTool(tool);
    FakeShape *shape = addFakeShape(document.getRootElement(), rectPath(10, 10, 30, 30));
    if (tearLine)
        shape->setAttribute(QStringLiteral("tear_line"), QStringLiteral("true"), false);
    if (picked)
        shape->pickedPoints().append(2);

    Canvas canvas;
    canvas.paint(shape, selected, overlapping);
    // The top edge at y = 10 mm, away from the corners and their marks.
    const QList<QColor> colours = canvas.column(100, 30, 50);
    QVERIFY(!colours.isEmpty());
    for (const QColor &c : colours)
        QVERIFY2(c == expected, qPrintable(colourText(c)));
}

void TestSvgShapePaint::lineWidthIsInDevicePixels_data()
{
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<int>("pixels");

    QTest::newRow("default at zoom 4") << 0 << 4.0 << true << 2;
    QTest::newRow("default at zoom 8") << 0 << 8.0 << true << 2;
    QTest::newRow("4 at zoom 4") << 4 << 4.0 << true << 4;
    QTest::newRow("printing draws hairlines") << 0 << 8.0 << false << 1;
}

void TestSvgShapePaint::lineWidthIsInDevicePixels()
{
    QFETCH(int, lineWidth);
    QFETCH(double, zoom);
    QFETCH(bool, screen);
    QFETCH(int, pixels);

    if (lineWidth > 0)
        CSVGConfig::setServerSettings(QJsonObject { { QStringLiteral("LineWidth"), lineWidth } });
    CSVGDocument document;
    FakeShape *shape = addFakeShape(document.getRootElement(), rectPath(10, 10, 30, 30));
    Canvas canvas(zoom);
    canvas.paint(shape, false, false, screen);
    const int edge = int(10 * zoom);
    QCOMPARE(canvas.column(int(20 * zoom), edge - 10, edge + 10).size(), pixels);
    CSVGConfig::setServerSettings(QJsonObject());
}

void TestSvgShapePaint::positionFillAndLabel()
{
    CSVGDocument document;
    document.setPositionColor(true);
    document.setShowComment(true);
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    // The hole comes first in the tree but is painted last, over the outer piece.
    FakeShape *hole = addFakeShape(group, rectPath(15, 15, 10, 10));
    FakeShape *outer = addFakeShape(group, rectPath(0, 0, 40, 40));
    hole->setAttribute(QStringLiteral("position_id"), QStringLiteral("1000"), false);
    outer->setAttribute(QStringLiteral("position_id"), QStringLiteral("1000"), false);

    Canvas canvas;
    canvas.paint(group, false, false, false);

    const QJsonObject entry = CSVGConfig::value(QStringLiteral("PositionColor"))
                                  .toJsonObject()
                                  .value(QStringLiteral("1000"))
                                  .toObject();
    const QColor pink = CSVGConfig::color(entry.value(QStringLiteral("color")).toString());
    QVERIFY(pink != QColor(Qt::black));
    QVERIFY2(near(canvas.atMm(5, 5), overWhite(pink)), qPrintable(colourText(canvas.atMm(5, 5))));
    // The hole is filled white over the pink.
    const QColor inHole = canvas.atMm(17, 17);
    QVERIFY2(inHole.green() > 235 && inHole.blue() > 235, qPrintable(colourText(inHole)));

    // Only the outer piece is labelled, at its centre.
    QVERIFY(hole->labelRect().isEmpty());
    const QRectF label = outer->labelRect();
    QVERIFY(!label.isEmpty());
    QVERIFY2(label.left() < 20 && label.right() > 20, qPrintable(QString::number(label.left())));
    QVERIFY(std::abs(label.top() - (20 - 2 / canvas.zoom())) < 0.3);
}

void TestSvgShapePaint::positionColourSources_data()
{
    QTest::addColumn<QString>("positionId");
    QTest::addColumn<QColor>("fill");

    QTest::newRow("unknown id fills black") << "77777" << QColor(Qt::black);
    QTest::newRow("custom position, last match wins") << "5000" << QColor(Qt::blue);
}

void TestSvgShapePaint::positionColourSources()
{
    QFETCH(QString, positionId);
    QFETCH(QColor, fill);

    CSVGDocument document;
    document.setPositionColor(true);
    document.setCustomPositions(QJsonArray {
        QJsonObject { { "id", "5000" }, { "color", "#00FF00" }, { "name", "Green" } },
        QJsonObject { { "id", 5000 }, { "color", "#0000FF" }, { "name", "Blue" } },
    });
    FakeShape *shape = addFakeShape(document.getRootElement(), rectPath(0, 0, 40, 40));
    shape->setAttribute(QStringLiteral("position_id"), positionId, false);
    Canvas canvas;
    canvas.paint(shape, false, false, false);
    QVERIFY2(near(canvas.atMm(5, 5), overWhite(fill)), qPrintable(colourText(canvas.atMm(5, 5))));
}

void TestSvgShapePaint::noFlagsNoFill()
{
    CSVGDocument document;
    FakeShape *shape = addFakeShape(document.getRootElement(), rectPath(0, 0, 40, 40));
    shape->setAttribute(QStringLiteral("position_id"), QStringLiteral("1000"), false);
    FakeShape *unnumbered = addFakeShape(document.getRootElement(), rectPath(50, 0, 40, 40));
    unnumbered->setAttribute(QStringLiteral("position_id"), QStringLiteral("-1"), false);

    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(4, 4);
    shape->paint(painter, CSVGMatrix(), false, false, false, false);
    QCOMPARE(painter.opacity(), 1.0);
    QCOMPARE(image.pixelColor(20, 20), QColor(Qt::white));
    QVERIFY(shape->labelRect().isEmpty());

    // "-1" is no position even with both flags on.
    document.setPositionColor(true);
    document.setShowComment(true);
    unnumbered->paint(painter, CSVGMatrix(), false, false, false, false);
    QCOMPARE(painter.opacity(), 1.0);
    QCOMPARE(image.pixelColor(220, 20), QColor(Qt::white));
    QVERIFY(unnumbered->labelRect().isEmpty());
}

void TestSvgShapePaint::hiddenElementsDrawNothing_data()
{
    QTest::addColumn<QString>("onGroup");
    QTest::addColumn<QString>("onChild");
    QTest::addColumn<bool>("drawn");

    QTest::newRow("hidden group") << "visibility:hidden" << QString() << false;
    // Visibility is inherited and the child's own undoes it; display is not.
    QTest::newRow("child visible under a hidden group")
        << "visibility:hidden"
        << "visibility:visible" << true;
    QTest::newRow("child visible under a group of no display")
        << "display:none"
        << "visibility:visible;display:inline" << false;
    QTest::newRow("hidden child") << QString() << "visibility:hidden" << false;
    QTest::newRow("collapsed child") << QString() << "visibility:collapse" << false;
    QTest::newRow("display none") << QString() << "display:none" << false;
    QTest::newRow("group display none") << "display:none" << QString() << false;
}

void TestSvgShapePaint::hiddenElementsDrawNothing()
{
    QFETCH(QString, onGroup);
    QFETCH(QString, onChild);
    QFETCH(bool, drawn);

    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    FakeShape *child = addFakeShape(group, polyline({ { 10, 10 }, { 40, 10 } }, false));
    if (!onGroup.isEmpty())
        group->setAttribute(QStringLiteral("style"), onGroup, true);
    if (!onChild.isEmpty())
        child->setAttribute(QStringLiteral("style"), onChild, true);

    Canvas canvas;
    canvas.paint(group, true, false, true);
    QCOMPARE(!canvas.isBlank(), drawn);
}

void TestSvgShapePaint::openOutlinesShowTheirEnds_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<bool>("marked");

    QTest::newRow("line") << polyline({ { 10, 10 }, { 40, 10 } }, false) << true;
    QTest::newRow("open polyline")
        << polyline({ { 10, 10 }, { 40, 10 }, { 40, 40 } }, false) << true;
    QTest::newRow("rectangle") << rectPath(10, 10, 30, 30) << false;
    QTest::newRow("end repeats the start")
        << polyline({ { 10, 10 }, { 40, 10 }, { 40, 40 }, { 10, 10 } }, false) << false;
}

void TestSvgShapePaint::openOutlinesShowTheirEnds()
{
    QFETCH(QPainterPath, path);
    QFETCH(bool, marked);

    CSVGDocument document;
    FakeShape *shape = addFakeShape(document.getRootElement(), path);
    Canvas canvas;
    canvas.paint(shape);
    // The start (10, 10) mm is at device (40, 40); the square of side 8 reaches
    // 4 pixels out, beyond the 2-pixel outline.
    const QColor nearStart = canvas.at(37, 37);
    QCOMPARE(nearStart, marked ? QColor(Qt::red) : QColor(Qt::white));

    // Printing never draws marks.
    Canvas print;
    print.paint(shape, false, false, false);
    QCOMPARE(print.at(37, 37), QColor(Qt::white));
}

void TestSvgShapePaint::pickedPointMarks()
{
    CSVGDocument document;
    document.setCurrentTool(Tool::CutCurve);
    // Corners at device (40, 40), (160, 40) and (100, 160).
    FakeShape *shape = addFakeShape(document.getRootElement(),
                                    polyline({ { 10, 10 }, { 40, 10 }, { 25, 40 } }, true));
    shape->pickedPoints().append(1);

    Canvas canvas;
    canvas.paint(shape, true);
    QCOMPARE(canvas.at(36, 36), QColor(Qt::blue)); // the first point, side 10
    QCOMPARE(canvas.at(162, 38), QColor(Qt::red)); // picked
    QCOMPARE(canvas.at(100, 162), QColor(Qt::blue));

    // Unselected shapes show no points.
    Canvas unselected;
    unselected.paint(shape, false);
    QCOMPARE(unselected.at(36, 36), QColor(Qt::white));

    // The pick tool shows no squares, but the outline is red while it has picks.
    document.setCurrentTool(Tool::DeleteFeature);
    Canvas picking;
    picking.paint(shape, true);
    QCOMPARE(picking.at(36, 36), QColor(Qt::white));
    QCOMPARE(picking.at(162, 38), QColor(Qt::white));
    QVERIFY(picking.column(100, 30, 45).contains(QColor(Qt::red)));
}

namespace {

// A path with a cubic segment whose control points show at caret 1: ends at
// (10, 10), (30, 10) and (40, 40) mm, control point (30, 30), its reflection
// (30, -10).
CSVGElementShape *addCurve(CSVGDocument &document)
{
    auto *path = CSVGElementShape::fromElement(ZorbixTest::appendNewElement(
        document.getRootElement(), QStringLiteral("path"), QStringLiteral("curve"),
        { { QStringLiteral("d"), "M10 10 C10 30 30 30 30 10 L40 40" } }));
    if (path) {
        path->updateCTM(nullptr, false);
        document.markerSet().update(path, 1);
    }
    return path;
}

} // namespace

void TestSvgShapePaint::handleMarksInTheMovePointTool()
{
    CSVGDocument document;
    document.setCurrentTool(Tool::MovePoint);
    CSVGElementShape *path = addCurve(document);
    QVERIFY(path);

    Canvas canvas;
    canvas.paint(path, true);
    QCOMPARE(canvas.at(118, 38), QColor(Qt::blue)); // the node (30, 10)
    QCOMPARE(canvas.at(120, 120), QColor(Qt::green)); // the control point (30, 30)
    QCOMPARE(canvas.at(117, 117), QColor(Qt::white)); // outside the diamond
    // The open ends' marks lie over the handles there.
    QCOMPARE(canvas.at(37, 37), QColor(Qt::red));

    document.markerSet().pickHandlesInRect(CSVGRect(29, 9, 2, 2));
    QCOMPARE(document.markerSet().pickedHandles().size(), 1);
    Canvas picked;
    picked.paint(path, true);
    QCOMPARE(picked.at(118, 38), QColor(Qt::red));
    QCOMPARE(picked.at(120, 120), QColor(Qt::green));

    // Not selected, no handles.
    Canvas unselected;
    unselected.paint(path, false);
    QCOMPARE(unselected.at(118, 38), QColor(Qt::white));
    QCOMPARE(unselected.at(120, 120), QColor(Qt::white));
}

void TestSvgShapePaint::armsInThePathContinuationTool()
{
    CSVGDocument document;
    document.setCurrentTool(Tool::PathContinuation);
    CSVGElementShape *path = addCurve(document);
    QVERIFY(path);

    Canvas canvas;
    canvas.paint(path, false);
    // The arm from the control point (30, 30) up to its reflection, with a
    // blue square at the end on the canvas.
    QCOMPARE(canvas.at(118, 118), QColor(Qt::blue));
    QVERIFY(canvas.at(120, 100) != QColor(Qt::white));
    QVERIFY(canvas.at(120, 20) != QColor(Qt::white));

    document.setCurrentTool(Tool::Select);
    Canvas plain;
    plain.paint(path, false);
    QCOMPARE(plain.at(118, 118), QColor(Qt::white));
    QCOMPARE(plain.at(120, 100), QColor(Qt::white));
}

void TestSvgShapePaint::clipPathClipsOnlyItsElement()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *clip = ZorbixTest::appendNewElement(root, QStringLiteral("clipPath"),
                                                     QStringLiteral("leftHalf"));
    QVERIFY(clip);
    addFakeShape(clip, rectPath(0, 0, 25, 100));

    FakeShape *clipped = addFakeShape(root, rectPath(10, 10, 30, 30));
    clipped->setAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#leftHalf)"), true);
    CSVGElementShape *group = addShapeGroup(root);
    group->setAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#leftHalf)"), true);
    FakeShape *inGroup = addFakeShape(group, rectPath(10, 50, 30, 30));
    FakeShape *free = addFakeShape(root, rectPath(10, 90, 30, 30));

    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(4, 4);
        for (CSVGElementShape *shape :
             { static_cast<CSVGElementShape *>(clipped), static_cast<CSVGElementShape *>(group),
               static_cast<CSVGElementShape *>(free) })
            shape->paint(painter, CSVGMatrix(), false, false, false, false);
        QVERIFY(!painter.hasClipping());
    }
    const auto drawnAt = [&image](double xMm, double yMm) {
        const int x = int(xMm * 4);
        for (int y = int(yMm * 4) - 3; y <= int(yMm * 4) + 3; ++y) {
            if (image.pixelColor(x, y) != QColor(Qt::white))
                return true;
        }
        return false;
    };
    // The top edges: left of x = 25 mm drawn, right of it clipped away.
    QVERIFY(drawnAt(15, 10));
    QVERIFY(!drawnAt(35, 10));
    // A group's clip path applies to its children.
    QVERIFY(drawnAt(15, 50));
    QVERIFY(!drawnAt(35, 50));
    Q_UNUSED(inGroup);
    // The clip does not outlive the element it belongs to.
    QVERIFY(drawnAt(15, 90));
    QVERIFY(drawnAt(35, 90));
}

void TestSvgShapePaint::loadedDesignPaints()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><defs><clipPath id=\"c\"><rect x=\"0\" y=\"0\" width=\"25\" height=\"100\"/>"
        "</clipPath></defs>"
        "<rect x=\"10\" y=\"10\" width=\"30\" height=\"30\" clip-path=\"url(#c)\"/>"
        "<path d=\"M10 50 L40 50\"/></svg>"));
    auto *root = CSVGElementShape::fromElement(document->getRootElement());
    QVERIFY(root);
    Canvas canvas;
    canvas.paint(root);
    // The rectangle's top edge only left of the clip's edge at 25 mm.
    QVERIFY(canvas.column(15 * 4, 35, 45).contains(QColor(Qt::black)));
    QVERIFY(canvas.column(35 * 4, 35, 45).isEmpty());
    // The open path shows its ends; the clip does not reach it.
    QCOMPARE(canvas.at(10 * 4 - 3, 50 * 4 - 3), QColor(Qt::red));
    QCOMPARE(canvas.at(40 * 4 + 3, 50 * 4 + 3), QColor(Qt::red));
    QVERIFY(canvas.column(30 * 4, 50 * 4 - 5, 50 * 4 + 5).contains(QColor(Qt::black)));
}

void TestSvgShapePaint::textPaintsItsGlyphs()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><text x=\"10\" y=\"40\" font-size=\"20\"><textcontent>HH</textcontent></text>"
        "</svg>"));
    auto *text = CSVGElementShape::fromElement(document->getRootElement()->child(0));
    QVERIFY(text);
    text->updateCTM(nullptr, false);
    const QRectF box = text->bounds().toQRectF();

    Canvas canvas;
    canvas.paint(text, true, false, false);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < canvas.image().height(); ++y) {
        for (int x = 0; x < canvas.image().width(); ++x) {
            const QColor c = canvas.at(x, y);
            if (c == QColor(Qt::white))
                continue;
            const QPointF mm((x + 0.5) / 4, (y + 0.5) / 4);
            if (box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(mm) && c == kPurple)
                ++inside;
            else
                ++outside;
        }
    }
    QVERIFY(inside > 20);
    QCOMPARE(outside, 0);
}

void TestSvgShapePaint::useShowsItsElementAndRingsEnd()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    FakeShape *target = addFakeShape(root, rectPath(10, 10, 30, 30));
    target->setAttribute(QStringLiteral("id"), QStringLiteral("target"), false);
    auto *use = CSVGElementShape::fromElement(
        ZorbixTest::appendNewElement(root, QStringLiteral("use"), QStringLiteral("copy"),
                                     { { QStringLiteral("xlink:href"), "#target" },
                                       { QStringLiteral("transform"), "translate(50,0)" } }));
    QVERIFY(use);
    use->updateCTM(nullptr, false);

    Canvas canvas;
    canvas.paint(use, true);
    // The element shown, moved with the use element, in the use's colours.
    QVERIFY(canvas.column(int(75 * 4), 30, 50).contains(kPurple));
    QVERIFY(canvas.column(int(25 * 4), 30, 50).isEmpty());

    // Uses naming each other end without drawing anything.
    auto *ringA = CSVGElementShape::fromElement(
        ZorbixTest::appendNewElement(root, QStringLiteral("use"), QStringLiteral("ringA"),
                                     { { QStringLiteral("xlink:href"), "#ringB" } }));
    ZorbixTest::appendNewElement(root, QStringLiteral("use"), QStringLiteral("ringB"),
                                 { { QStringLiteral("xlink:href"), "#ringA" } });
    Canvas ring;
    ring.paint(ringA, false);
    QVERIFY(ring.isBlank());
}

void TestSvgShapePaint::imageIsDrawnAtItsPlace()
{
    QImage bitmap(2, 2, QImage::Format_RGB32);
    bitmap.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(bitmap.save(&buffer, "PNG"));

    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    auto *image = CSVGElementShape::fromElement(ZorbixTest::appendNewElement(
        root, QStringLiteral("image"), QStringLiteral("picture"),
        { { QStringLiteral("x"), "10" },
          { QStringLiteral("y"), "10" },
          { QStringLiteral("width"), "20" },
          { QStringLiteral("height"), "20" },
          { QStringLiteral("transform"), "translate(5,0)" },
          { QStringLiteral("xlink:href"),
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()) } }));
    QVERIFY(image);
    image->updateCTM(nullptr, false);
    FakeShape *after = addFakeShape(root, rectPath(10, 50, 30, 30));

    Canvas canvas;
    const auto paintBoth = [&] {
        QPainter painter(&canvas.image());
        painter.scale(4, 4);
        image->paint(painter, CSVGMatrix(), false, false, true, false);
        after->paint(painter, CSVGMatrix(), false, false, true, false);
    };
    // On screen the picture is decoded off the GUI thread: its place shows
    // grey until the piece says that the picture is there.
    QSignalSpy announced(image, &CSVGElement::changed);
    paintBoth();
    QCOMPARE(canvas.atMm(25, 20), QColor(232, 232, 232));
    QTRY_VERIFY_WITH_TIMEOUT(announced.count() == 1, 30000);
    paintBoth();
    // Stretched over (15, 10) to (35, 30) mm.
    QCOMPARE(canvas.atMm(25, 20), QColor(Qt::green));
    QCOMPARE(canvas.atMm(16, 11), QColor(Qt::green));
    QCOMPARE(canvas.atMm(12, 20), QColor(Qt::white));
    QCOMPARE(canvas.atMm(37, 20), QColor(Qt::white));
    // The image's placement does not move what the painter draws next.
    QVERIFY(canvas.column(int(20 * 4), 50 * 4 - 5, 50 * 4 + 5).contains(QColor(Qt::black)));
}

void TestSvgShapePaint::paintClearsTheUpdateFlag()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    FakeShape *child = addFakeShape(group, rectPath(0, 0, 10, 10));
    group->setNeedsUpdate(true);
    QVERIFY(child->needsUpdate());
    Canvas canvas;
    canvas.paint(group);
    QVERIFY(!group->needsUpdate());
    QVERIFY(!child->needsUpdate());
}

ZORBIX_TEST_MAIN(TestSvgShapePaint)
#include "tst_svgshapepaint.moc"
