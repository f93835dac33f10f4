#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementcircle.h"
#include "model/svgelementellipse.h"
#include "model/svgelementline.h"
#include "model/svgelementrect.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

namespace {

// A document holding the markup inside an "svg" root, every matrix up to date.
std::unique_ptr<CSVGDocument> loadShapes(const QString &markup)
{
    auto document = ZorbixTest::loadSvg(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">")
                                        + markup + QStringLiteral("</svg>"));
    document->getRootElement()->updateCTM(nullptr, false);
    return document;
}

CSVGElementShape *shapeById(const CSVGDocument &document, const QString &id)
{
    return CSVGElementShape::fromElement(document.getElementById(id));
}

// A factory-made element of the tag, appended to the document's root.
CSVGElementShape *addShape(CSVGDocument &document, const QString &tag)
{
    std::unique_ptr<CSVGElement> element = document.createElement(tag);
    CSVGElementShape *shape = CSVGElementShape::fromElement(element.get());
    if (!shape || !document.getRootElement()->appendChild(shape, true, false))
        return nullptr;
    element.release();
    return shape;
}

QRectF rectOf(const CSVGRect &r)
{
    return QRectF(r.x, r.y, r.width, r.height);
}

QString written(CSVGElement *element)
{
    QString out;
    element->writeXml(out, 0, CSVGRect());
    return out;
}

} // namespace

class tst_SvgElementBasicShapes : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void factoryMakesTheClasses_data();
    void factoryMakesTheClasses();
    void geometryAttributesFillTheFields();
    void onlyExactGeometryNamesAreFields();
    void changedAttributeRebuildsThePath();
    void removedAttributeClearsItsField();
    void cloneKeepsTheGeometry();
    void roundedCornersNeedBothRadii();
    void paths();
    void localBounds_data();
    void localBounds();
    void documentBoundsFollowTheTransform();
    void hitTest_data();
    void hitTest();
    void hitReportsTheId();
};

void tst_SvgElementBasicShapes::factoryMakesTheClasses_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("tagId");
    QTest::newRow("rect") << "rect" << 77;
    QTest::newRow("circle") << "circle" << 20;
    QTest::newRow("ellipse") << "ellipse" << 27;
    QTest::newRow("line") << "line" << 65;
}

void tst_SvgElementBasicShapes::factoryMakesTheClasses()
{
    QFETCH(QString, tag);
    QFETCH(int, tagId);
    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createElement(tag);
    QVERIFY(element);
    QCOMPARE(element->tagName(), tag);
    QCOMPARE(int(element->tagId()), tagId);
    QVERIFY(element->isShape());
    const bool rightClass = (tag == "rect" && dynamic_cast<CSVGElementRect *>(element.get()))
        || (tag == "circle" && dynamic_cast<CSVGElementCircle *>(element.get()))
        || (tag == "ellipse" && dynamic_cast<CSVGElementEllipse *>(element.get()))
        || (tag == "line" && dynamic_cast<CSVGElementLine *>(element.get()));
    QVERIFY(rightClass);
}

void tst_SvgElementBasicShapes::geometryAttributesFillTheFields()
{
    auto document = loadShapes(QStringLiteral(
        "<rect id=\"r\" x=\"1.5\" y=\"-2\" width=\"1in\" height=\"10mm\" rx=\"3\" ry=\"junk\"/>"
        "<circle id=\"c\" cx=\"4\" cy=\"5\" r=\"2.5em\"/>"
        "<ellipse id=\"e\" cx=\"1\" cy=\"2\" rx=\"3\" ry=\"4\"/>"
        "<line id=\"l\" x1=\"1\" y1=\"2\" x2=\"3\" y2=\"50%\"/>"));

    auto *rect = dynamic_cast<CSVGElementRect *>(shapeById(*document, "r"));
    QVERIFY(rect);
    QCOMPARE(rect->x(), 1.5);
    QCOMPARE(rect->y(), -2.0);
    QCOMPARE(rect->width(), 96.0);
    QCOMPARE(rect->height(), 10.0);
    QCOMPARE(rect->rx(), 3.0);
    QCOMPARE(rect->ry(), 0.0); // unreadable text is 0
    // The text is kept as written.
    QCOMPARE(rect->getAttribute("width"), QStringLiteral("1in"));
    QVERIFY(written(rect).contains(QStringLiteral("ry=\"junk\"")));

    auto *circle = dynamic_cast<CSVGElementCircle *>(shapeById(*document, "c"));
    QVERIFY(circle);
    QCOMPARE(circle->cx(), 4.0);
    QCOMPARE(circle->cy(), 5.0);
    QCOMPARE(circle->r(), 40.0);

    auto *ellipse = dynamic_cast<CSVGElementEllipse *>(shapeById(*document, "e"));
    QVERIFY(ellipse);
    QCOMPARE(QList<double>({ ellipse->cx(), ellipse->cy(), ellipse->rx(), ellipse->ry() }),
             QList<double>({ 1, 2, 3, 4 }));

    auto *line = dynamic_cast<CSVGElementLine *>(shapeById(*document, "l"));
    QVERIFY(line);
    QCOMPARE(QList<double>({ line->x1(), line->y1(), line->x2(), line->y2() }),
             QList<double>({ 1, 2, 3, 0.5 }));
}

void tst_SvgElementBasicShapes::onlyExactGeometryNamesAreFields()
{
    CSVGDocument document;
    auto *rect = static_cast<CSVGElementRect *>(addShape(document, "rect"));
    QVERIFY(rect);
    rect->setAttribute("X", "5", true);
    rect->setAttribute("cx", "5", true);
    rect->setAttribute("stroke-width", "5", true);
    QCOMPARE(rect->x(), 0.0);
    QCOMPARE(rect->getAttribute("X"), QStringLiteral("5"));
    // Other names still reach the styleable element.
    QCOMPARE(rect->styleValue("stroke-width"), QStringLiteral("5"));

    auto *circle = static_cast<CSVGElementCircle *>(addShape(document, "circle"));
    QVERIFY(circle);
    circle->setAttribute("x", "5", true);
    circle->setAttribute("rx", "5", true);
    QCOMPARE(circle->r(), 0.0);
    QCOMPARE(circle->cx(), 0.0);
    QVERIFY(circle->path().isEmpty() || circle->path().boundingRect().isEmpty());
}

void tst_SvgElementBasicShapes::changedAttributeRebuildsThePath()
{
    auto document = loadShapes(QStringLiteral(
        "<g id=\"g\"><rect id=\"r\" x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></g>"));
    CSVGElementShape *rect = shapeById(*document, "r");
    CSVGElement *group = document->getElementById("g");
    QVERIFY(rect && group);
    QCOMPARE(rect->path().boundingRect(), QRectF(0, 0, 10, 10));
    QVERIFY(!rect->isGeometryDirty());
    group->setGeometryDirty(false);

    // With notification the ancestors learn of it too.
    rect->setAttribute("width", "30", true);
    QVERIFY(rect->isGeometryDirty());
    QVERIFY(group->isGeometryDirty());
    QCOMPARE(rect->path().boundingRect(), QRectF(0, 0, 30, 10));
    QCOMPARE(rect->drawnOutline().boundingRect(), QRectF(0, 0, 30, 10));
    QCOMPARE(rectOf(rect->bounds()), QRectF(0, 0, 30, 10));

    // Without it the path still follows the field.
    group->setGeometryDirty(false);
    rect->setAttribute("height", "20", false);
    QVERIFY(!group->isGeometryDirty());
    QCOMPARE(rect->path().boundingRect(), QRectF(0, 0, 30, 20));
}

void tst_SvgElementBasicShapes::removedAttributeClearsItsField()
{
    auto document
        = loadShapes(QStringLiteral("<line id=\"l\" x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\"/>"
                                    "<circle id=\"c\" cx=\"1\" cy=\"2\" r=\"3\" fill=\"red\"/>"));
    auto *line = dynamic_cast<CSVGElementLine *>(shapeById(*document, "l"));
    auto *circle = dynamic_cast<CSVGElementCircle *>(shapeById(*document, "c"));
    QVERIFY(line && circle);
    QCOMPARE(line->path().boundingRect(), QRectF(1, 2, 2, 2));

    line->removeAttribute("x1");
    QCOMPARE(line->x1(), 0.0);
    QCOMPARE(line->y1(), 2.0);
    QCOMPARE(line->path().boundingRect(), QRectF(0, 2, 3, 2));

    circle->removeAllAttributes();
    QCOMPARE(QList<double>({ circle->cx(), circle->cy(), circle->r() }),
             QList<double>({ 0, 0, 0 }));
    QCOMPARE(rectOf(circle->localBounds()), QRectF(0, 0, 0, 0));
}

void tst_SvgElementBasicShapes::cloneKeepsTheGeometry()
{
    auto document = loadShapes(QStringLiteral(
        "<rect id=\"r\" x=\"1\" y=\"2\" width=\"3\" height=\"4\" rx=\"0.5\" ry=\"0.5\"/>"
        "<ellipse id=\"e\" cx=\"5\" cy=\"6\" rx=\"7\" ry=\"8\"/>"));
    for (const char *id : { "r", "e" }) {
        CSVGElementShape *source = shapeById(*document, id);
        QVERIFY(source);
        std::unique_ptr<CSVGElement> copy = source->clone(false);
        CSVGElementShape *shape = CSVGElementShape::fromElement(copy.get());
        QVERIFY(shape);
        QCOMPARE(shape->path(), source->path());
        QCOMPARE(rectOf(shape->localBounds()), rectOf(source->localBounds()));
    }
}

void tst_SvgElementBasicShapes::roundedCornersNeedBothRadii()
{
    // A radius left out, or negative, takes the other one's value; a radius
    // of 0 given keeps the corners square.
    auto document = loadShapes(
        QStringLiteral("<rect id=\"both\" width=\"20\" height=\"20\" rx=\"5\" ry=\"5\"/>"
                       "<rect id=\"rxOnly\" width=\"20\" height=\"20\" rx=\"5\"/>"
                       "<rect id=\"ryOnly\" width=\"20\" height=\"20\" ry=\"5\"/>"
                       "<rect id=\"negative\" width=\"20\" height=\"20\" rx=\"-5\" ry=\"5\"/>"
                       "<rect id=\"zero\" width=\"20\" height=\"20\" rx=\"0\" ry=\"5\"/>"));
    const QPointF nearCorner(0.5, 0.5);
    for (const char *id : { "both", "rxOnly", "ryOnly", "negative" }) {
        QVERIFY2(!shapeById(*document, id)->path().contains(nearCorner), id);
        QVERIFY2(shapeById(*document, id)->path().contains(QPointF(10, 0.5)), id);
        QCOMPARE(shapeById(*document, id)->path(), shapeById(*document, "both")->path());
    }
    QPainterPath square;
    square.addRect(0, 0, 20, 20);
    QCOMPARE(shapeById(*document, "zero")->path(), square);
}

void tst_SvgElementBasicShapes::paths()
{
    auto document
        = loadShapes(QStringLiteral("<circle id=\"c\" cx=\"10\" cy=\"20\" r=\"5\"/>"
                                    "<ellipse id=\"e\" cx=\"10\" cy=\"20\" rx=\"-4\" ry=\"3\"/>"
                                    "<line id=\"l\" x1=\"10\" y1=\"5\" x2=\"0\" y2=\"0\"/>"));

    const QPainterPath circle = shapeById(*document, "c")->path();
    QCOMPARE(circle.boundingRect(), QRectF(5, 15, 10, 10));
    QVERIFY(circle.contains(QPointF(10, 20)));
    QVERIFY(!circle.contains(QPointF(14, 24)));

    // The outline uses the radii's absolute values.
    QCOMPARE(shapeById(*document, "e")->path().boundingRect(), QRectF(6, 17, 8, 6));

    const QPainterPath line = shapeById(*document, "l")->path();
    QCOMPARE(line.elementCount(), 2);
    QCOMPARE(QPointF(line.elementAt(0)), QPointF(10, 5));
    QCOMPARE(QPointF(line.elementAt(1)), QPointF(0, 0));
    QVERIFY(line.elementAt(0).isMoveTo() && line.elementAt(1).isLineTo());
}

void tst_SvgElementBasicShapes::localBounds_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QRectF>("bounds");
    QTest::newRow("rect") << "<rect id=\"s\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"
                          << QRectF(1, 2, 3, 4);
    // Negative sizes are kept as stored.
    QTest::newRow("rect negative width")
        << "<rect id=\"s\" x=\"20\" width=\"-10\" height=\"5\"/>" << QRectF(20, 0, -10, 5);
    QTest::newRow("circle") << "<circle id=\"s\" cx=\"10\" cy=\"20\" r=\"5\"/>"
                            << QRectF(5, 15, 10, 10);
    QTest::newRow("ellipse") << "<ellipse id=\"s\" cx=\"10\" cy=\"20\" rx=\"4\" ry=\"3\"/>"
                             << QRectF(6, 17, 8, 6);
    QTest::newRow("ellipse negative radius")
        << "<ellipse id=\"s\" cx=\"10\" cy=\"20\" rx=\"-4\" ry=\"3\"/>" << QRectF(14, 17, -8, 6);
    QTest::newRow("line reversed")
        << "<line id=\"s\" x1=\"10\" y1=\"5\" x2=\"0\" y2=\"0\"/>" << QRectF(0, 0, 10, 5);
    QTest::newRow("missing attributes") << "<circle id=\"s\"/>" << QRectF(0, 0, 0, 0);
}

void tst_SvgElementBasicShapes::localBounds()
{
    QFETCH(QString, markup);
    QFETCH(QRectF, bounds);
    auto document = loadShapes(markup);
    CSVGElementShape *shape = shapeById(*document, "s");
    QVERIFY(shape);
    QCOMPARE(rectOf(shape->localBounds()), bounds);
}

void tst_SvgElementBasicShapes::documentBoundsFollowTheTransform()
{
    auto document = loadShapes(
        QStringLiteral("<g transform=\"translate(100,0)\">"
                       "<circle id=\"c\" cx=\"0\" cy=\"0\" r=\"10\" transform=\"scale(2)\"/></g>"));
    CSVGElementShape *circle = shapeById(*document, "c");
    QVERIFY(circle);
    const QRectF bounds = rectOf(circle->bounds());
    QCOMPARE(bounds, QRectF(80, -20, 40, 40));
    QCOMPARE(circle->outlinePath().boundingRect(), bounds);
}

void tst_SvgElementBasicShapes::hitTest_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("hit");

    const QString rect = "<rect id=\"s\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" "
                         "stroke-width=\"2\" fill=\"none\"/>";
    QTest::newRow("rect inside, unfilled") << rect << QPointF(5, 5) << true;
    QTest::newRow("rect 1.9 outside") << rect << QPointF(-1.9, 5) << true;
    QTest::newRow("rect 2.1 outside") << rect << QPointF(-2.1, 5) << false;
    QTest::newRow("rect 1.9 below") << rect << QPointF(5, 11.9) << true;
    QTest::newRow("rect 2.1 below") << rect << QPointF(5, 12.1) << false;
    QTest::newRow("rect on the grown edge") << rect << QPointF(12, 12) << true;

    // The hit normalises a negative width.
    const QString negative = "<rect id=\"s\" x=\"20\" y=\"0\" width=\"-10\" height=\"10\" "
                             "stroke-width=\"1\"/>";
    QTest::newRow("negative width inside") << negative << QPointF(15, 5) << true;
    QTest::newRow("negative width left end") << negative << QPointF(9.1, 5) << true;
    QTest::newRow("negative width right end") << negative << QPointF(20.9, 5) << true;
    QTest::newRow("negative width beyond") << negative << QPointF(8.9, 5) << false;

    // The stroke width comes from the computed style.
    const QString styled = "<rect id=\"s\" width=\"10\" height=\"10\" stroke-width=\"1\" "
                           "style=\"stroke-width:3\"/>";
    QTest::newRow("stroke width from the style text") << styled << QPointF(12.9, 5) << true;
    QTest::newRow("beyond the style's width") << styled << QPointF(13.1, 5) << false;

    const QString circle = "<circle id=\"s\" cx=\"0\" cy=\"0\" r=\"10\" stroke-width=\"1\"/>";
    QTest::newRow("circle at 11") << circle << QPointF(11, 0) << true;
    QTest::newRow("circle at 11.1") << circle << QPointF(11.1, 0) << false;
    QTest::newRow("circle diagonal") << circle << QPointF(7.7, 7.7) << true;
    QTest::newRow("circle diagonal out") << circle << QPointF(7.9, 7.9) << false;

    const QString dot = "<circle id=\"s\" cx=\"3\" cy=\"4\" r=\"0\"/>";
    QTest::newRow("zero radius at the centre") << dot << QPointF(3.00005, 4) << true;
    QTest::newRow("zero radius off the centre") << dot << QPointF(3.001, 4) << false;

    const QString ellipse = "<ellipse id=\"s\" cx=\"0\" cy=\"0\" rx=\"10\" ry=\"5\"/>";
    QTest::newRow("ellipse end of ry") << ellipse << QPointF(0, 5) << true;
    QTest::newRow("ellipse end of rx") << ellipse << QPointF(10, 0) << true;
    QTest::newRow("ellipse outside its box corner") << ellipse << QPointF(8, 4) << false;
    QTest::newRow("ellipse grown by stroke")
        << "<ellipse id=\"s\" rx=\"10\" ry=\"5\" stroke-width=\"1\"/>" << QPointF(0, 5.9) << true;
    QTest::newRow("flat ellipse on its axis")
        << "<ellipse id=\"s\" rx=\"10\" ry=\"0\"/>" << QPointF(5, 0) << true;
    QTest::newRow("flat ellipse off its axis")
        << "<ellipse id=\"s\" rx=\"10\" ry=\"0\"/>" << QPointF(5, 0.001) << false;

    const QString line = "<line id=\"s\" x1=\"0\" y1=\"0\" x2=\"10\" y2=\"0\" "
                         "stroke-width=\"1\"/>";
    QTest::newRow("line at 2.9") << line << QPointF(5, 2.9) << true;
    QTest::newRow("line at -2.9") << line << QPointF(5, -2.9) << true;
    QTest::newRow("line at 3.1") << line << QPointF(5, 3.1) << false;
    QTest::newRow("line beyond its end") << line << QPointF(10.5, 0) << false;
    QTest::newRow("line before its start") << line << QPointF(-0.5, 0) << false;
    const QString diagonal = "<line id=\"s\" x1=\"0\" y1=\"0\" x2=\"20\" y2=\"20\"/>";
    QTest::newRow("diagonal line near") << diagonal << QPointF(11, 9) << true;
    QTest::newRow("diagonal line far") << diagonal << QPointF(14, 6) << false;
    QTest::newRow("line of zero length")
        << "<line id=\"s\" x1=\"5\" y1=\"5\" x2=\"5\" y2=\"5\"/>" << QPointF(5, 5) << false;

    // The point is taken into own coordinates first.
    const QString moved = "<rect id=\"s\" width=\"10\" height=\"10\" "
                          "transform=\"translate(100,0) scale(2)\"/>";
    QTest::newRow("transformed inside") << moved << QPointF(119, 19) << true;
    QTest::newRow("transformed, old place") << moved << QPointF(5, 5) << false;
    QTest::newRow("singular matrix")
        << "<circle id=\"s\" r=\"10\" transform=\"scale(0)\"/>" << QPointF(0, 0) << false;
}

void tst_SvgElementBasicShapes::hitTest()
{
    QFETCH(QString, markup);
    QFETCH(QPointF, point);
    QFETCH(bool, hit);
    auto document = loadShapes(markup);
    CSVGElementShape *shape = shapeById(*document, "s");
    QVERIFY(shape);
    QString id;
    QCOMPARE(shape->hitTest(point, id), hit);
    QCOMPARE(id, hit ? QStringLiteral("s") : QString());
}

void tst_SvgElementBasicShapes::hitReportsTheId()
{
    CSVGDocument document;
    CSVGElementShape *line = addShape(document, "line");
    QVERIFY(line);
    line->setAttribute("x2", "10", true);
    line->setAttribute("id", "line_7", true);
    QString id = QStringLiteral("previous");
    QVERIFY(!line->hitTest(QPointF(5, 10), id));
    QCOMPARE(id, QStringLiteral("previous")); // a miss leaves it alone
    QVERIFY(line->hitTest(QPointF(5, 1), id));
    QCOMPARE(id, QStringLiteral("line_7"));
}

ZORBIX_TEST_MAIN(tst_SvgElementBasicShapes)
#include "tst_svgelementbasicshapes.moc"
