// A painter path made into a "path" element: the element's own geometry
// (segments, painter path, bounds, picking) must match the painter path.

#include "document/svgdocument.h"
#include "model/svgelementpath.h"
#include "model/svgelementrect.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QPainterPath>

class tst_PathFromPainterPath : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void curveKeepsItsGeometry();
    void ringKeepsItsHole();
    void newPathsTakeTheStyleOfNewShapes();
};

namespace {

// The style of new shapes as the element's own setter gives it, one
// attribute after another.
void setStyleOneByOne(CSVGElement *element, const CSVGDocument &document)
{
    element->setAttribute(QStringLiteral("stroke"), document.defaultStroke(), true);
    element->setAttribute(QStringLiteral("stroke-width"), document.defaultStrokeWidth(), true);
    element->setAttribute(QStringLiteral("stroke-opacity"), QStringLiteral("1"), true);
    element->setAttribute(QStringLiteral("stroke-dasharray"), document.defaultDashArray(), true);
}

CSVGElementStyleable *styleable(const std::unique_ptr<CSVGElement> &element)
{
    return qobject_cast<CSVGElementStyleable *>(element.get());
}

const QStringList StyleNames { QStringLiteral("stroke"), QStringLiteral("stroke-width"),
                               QStringLiteral("stroke-opacity"),
                               QStringLiteral("stroke-dasharray"), QStringLiteral("style") };

} // namespace

void tst_PathFromPainterPath::curveKeepsItsGeometry()
{
    QPainterPath source;
    source.moveTo(0, 0);
    source.lineTo(10, 0);
    source.cubicTo(12, 2, 12, 8, 10, 10);
    source.lineTo(0, 0);

    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createPathElement(source);
    auto *path = qobject_cast<CSVGElementPath *>(element.get());
    QVERIFY(path);
    // Built at once, not left for the first reader.
    QVERIFY(!path->isGeometryDirty());
    QCOMPARE(path->segmentCount(), 5);
    QCOMPARE(path->segmentFromEnd(0)->type(), CSVGPathSegType::ClosePath);
    QCOMPARE(path->segment(2)->type(), CSVGPathSegType::CurvetoCubic);

    const QPainterPath built = path->path();
    QCOMPARE(built.elementCount(), source.elementCount());
    for (int i = 0; i < source.elementCount(); ++i) {
        QCOMPARE(built.elementAt(i).type, source.elementAt(i).type);
        QCOMPARE(QPointF(built.elementAt(i)), QPointF(source.elementAt(i)));
    }
    QCOMPARE(path->bounds().toQRectF(), source.boundingRect());
    QString id;
    QVERIFY(path->hitTest(QPointF(10.5, 5), id)); // inside the bulge of the curve
    QCOMPARE(id, path->id());
    QVERIFY(!path->hitTest(QPointF(2, 8), id));
}

void tst_PathFromPainterPath::ringKeepsItsHole()
{
    QPainterPath ring = ZorbixTest::rectPath(0, 0, 10, 10);
    ring.addPath(ZorbixTest::rectPath(3, 3, 4, 4).toReversed());

    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createPathElement(ring);
    auto *path = qobject_cast<CSVGElementPath *>(element.get());
    QVERIFY(path);
    QCOMPARE(path->localBounds().toQRectF(), QRectF(0, 0, 10, 10));
    QCOMPARE(path->bounds().toQRectF(), QRectF(0, 0, 10, 10));
    QString id;
    QVERIFY(path->hitTest(QPointF(1.5, 5), id));
    QVERIFY(!path->hitTest(QPointF(5, 5), id)); // the hole runs the other way
    QVERIFY(!path->hitTest(QPointF(11, 5), id));
}

void tst_PathFromPainterPath::newPathsTakeTheStyleOfNewShapes()
{
    CSVGDocument document;
    document.setDefaultDashArray(QStringLiteral("2,1"));
    const QPainterPath square = ZorbixTest::rectPath(0, 0, 10, 10);
    std::unique_ptr<CSVGElement> first = document.createPathElement(square);
    std::unique_ptr<CSVGElement> second = document.createPathElement(square);
    QVERIFY(styleable(first) && styleable(second));
    QVERIFY(document.isModified());

    // The oracle: a path given the same style one attribute at a time.
    std::unique_ptr<CSVGElement> oneByOne = document.createElement(QStringLiteral("path"));
    setStyleOneByOne(oneByOne.get(), document);
    for (const QString &name : StyleNames)
        QCOMPARE(first->getAttribute(name), oneByOne->getAttribute(name));
    QCOMPARE(first->getAttribute(QStringLiteral("stroke-dasharray")), QStringLiteral("2,1"));
    QCOMPARE(styleable(first)->styleMap(), styleable(oneByOne)->styleMap());
    QCOMPARE(styleable(first)->computedStyle(), styleable(oneByOne)->computedStyle());

    // What one path changes stays its own.
    first->setAttribute(QStringLiteral("stroke"), QStringLiteral("#ff0000"), true);
    styleable(first)->styleMap().insert(CSVGStyleId::Opacity, QStringLiteral("0.5"));
    QCOMPARE(second->getAttribute(QStringLiteral("stroke")), document.defaultStroke());
    QCOMPARE(styleable(second)->styleMap(), styleable(oneByOne)->styleMap());
    QCOMPARE(styleable(second)->computedStyle(), styleable(oneByOne)->computedStyle());

    // A changed default reaches the paths made after it.
    document.setDefaultStroke(QStringLiteral("#00ff00"));
    document.setDefaultStrokeWidth(QStringLiteral("0.3"));
    std::unique_ptr<CSVGElement> later = document.createPathElement(square);
    QCOMPARE(later->getAttribute(QStringLiteral("stroke")), QStringLiteral("#00ff00"));
    QCOMPARE(later->getAttribute(QStringLiteral("stroke-width")), QStringLiteral("0.3"));
    QCOMPARE(second->getAttribute(QStringLiteral("stroke")), QStringLiteral("#000000"));

    // A path that holds presentation attributes of its own, one of them in
    // its "style" text or not, takes the style as a rectangle (which takes it
    // one attribute at a time) does: a property of the text changes there.
    for (const auto &[name, value] :
         { std::pair(QStringLiteral("style"), QStringLiteral("stroke:#123456;fill:none;")),
           std::pair(QStringLiteral("fill"), QStringLiteral("none")) }) {
        std::unique_ptr<CSVGElement> path = document.createElement(QStringLiteral("path"));
        std::unique_ptr<CSVGElement> rect = document.createElement(QStringLiteral("rect"));
        QVERIFY(qobject_cast<CSVGElementRect *>(rect.get()));
        for (CSVGElement *element : { path.get(), rect.get() }) {
            element->setAttribute(name, value, true);
            document.applyNewShapeStyle(element, false);
        }
        for (const QString &styleName : StyleNames + QStringList { QStringLiteral("fill") })
            QCOMPARE(path->getAttribute(styleName), rect->getAttribute(styleName));
        QCOMPARE(styleable(path)->computedStyle(), styleable(rect)->computedStyle());
    }
}

ZORBIX_TEST_MAIN(tst_PathFromPainterPath)
#include "tst_pathfrompainterpath.moc"
