#include "document/piecethreads.h"
#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "model/svgconfig.h"
#include "model/svgelement.h"
#include "support/testenvironment.h"

#include <QJsonObject>
#include <QSettings>

#include <functional>

namespace {

QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

QPainterPath polygonPath(const QPolygonF &polygon, bool close = true)
{
    QPainterPath path;
    path.addPolygon(polygon);
    if (close)
        path.closeSubpath();
    return path;
}

QPainterPath square(double x, double y, double side, bool clockwiseOnScreen = true)
{
    QPolygonF corners
        = poly({ { x, y }, { x + side, y }, { x + side, y + side }, { x, y + side } });
    if (!clockwiseOnScreen)
        std::reverse(corners.begin(), corners.end());
    return polygonPath(corners);
}

CSVGRegion region(const QPainterPath &path)
{
    CSVGRegion r;
    r.path = path;
    return r;
}

// A drawable element of the given tag (the element classes of the shapes
// answer isShape the same way).
class Drawable : public CSVGElement
{
public:
    Drawable(CSVGDocument *document, const QString &tag, quint16 tagId)
        : CSVGElement(document, tag, tagId)
    {
    }
    bool isShape() const override { return true; }
};

CSVGElement *append(CSVGElement *parent, std::unique_ptr<CSVGElement> child)
{
    CSVGElement *raw = child.release();
    parent->appendChild(raw, false, false);
    return raw;
}

CSVGElement *drawable(CSVGElement *parent, const QString &tag, quint16 tagId)
{
    return append(parent, std::make_unique<Drawable>(parent->document(), tag, tagId));
}

void setThreshold(const QJsonValue &value)
{
    CSVGConfig::setServerSettings(QJsonObject { { "BezierFlatteningThreshold", value } });
}

} // namespace

Q_DECLARE_METATYPE(QPainterPath)

class tst_SvgUtils : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void pathToPolygons_data();
    void pathToPolygons();
    void pathToPolygonsMapsControlPoints();
    void pathToPolygonsReadsThresholdEachCall();

    void regionsRunTheSameWay_data();
    void regionsRunTheSameWay();
    void regionsSplitAtEveryMove();
    void openAndCurvedRegions();

    void sortRegions();
    void ringNestsInnerIntoOuter();
    void treePutsRegionsIntoSmallestContainer();
    void insertIntoContainer();
    void treeOfManyPiecesMatchesPairwiseSearch_data();
    void treeOfManyPiecesMatchesPairwiseSearch();

    void leafElements();

    void replaceAll_data();
    void replaceAll();
};

void tst_SvgUtils::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgUtils::pathToPolygons_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<QList<QPolygonF>>("expected");

    QTest::newRow("empty path") << QPainterPath() << QList<QPolygonF>();

    QPainterPath lonePoint;
    lonePoint.moveTo(5, 5);
    lonePoint.moveTo(7, 7); // Qt replaces a move by a move; still a lone point
    QTest::newRow("lone point") << lonePoint << QList<QPolygonF>();

    QPainterPath pointThenLine;
    pointThenLine.moveTo(5, 5);
    pointThenLine.lineTo(5, 5); // zero-length: Qt drops the line
    pointThenLine.moveTo(0, 0);
    pointThenLine.lineTo(10, 0);
    QTest::newRow("lone point dropped, two-point line kept")
        << pointThenLine << QList<QPolygonF> { poly({ { 0, 0 }, { 10, 0 } }) };

    QPainterPath two = square(0, 0, 10);
    two.addPolygon(poly({ { 20, 0 }, { 30, 0 }, { 30, 5 } }));
    QTest::newRow("two subpaths")
        << two
        << QList<QPolygonF> { poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }),
                              poly({ { 20, 0 }, { 30, 0 }, { 30, 5 } }) };

    QPainterPath straightCubic;
    straightCubic.moveTo(0, 0);
    straightCubic.cubicTo(10, 0, 20, 0, 30, 0);
    straightCubic.lineTo(30, 10);
    QTest::newRow("straight cubic gives its ends, start not repeated")
        << straightCubic << QList<QPolygonF> { poly({ { 0, 0 }, { 30, 0 }, { 30, 10 } }) };
}

void tst_SvgUtils::pathToPolygons()
{
    QFETCH(QPainterPath, path);
    QFETCH(QList<QPolygonF>, expected);
    QCOMPARE(CSVGUtils::pathToPolygons(path, QTransform()), expected);
}

void tst_SvgUtils::pathToPolygonsMapsControlPoints()
{
    // A straight cubic stays straight after mapping, so only its ends appear;
    // a curved one maps onto points of the mapped curve.
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(1, 0, 2, 0, 3, 0);
    path.moveTo(0, 0);
    path.cubicTo(0, 10, 10, 10, 10, 0);
    QTransform transform;
    transform.translate(100, 50);
    transform.scale(2, 3);

    const QList<QPolygonF> polygons = CSVGUtils::pathToPolygons(path, transform);
    QCOMPARE(polygons.size(), 2);
    QCOMPARE(polygons.at(0), poly({ { 100, 50 }, { 106, 50 } }));
    const QList<QPolygonF> unmapped = CSVGUtils::pathToPolygons(path, QTransform());
    QVERIFY(polygons.at(1).size() > 2);
    QCOMPARE(polygons.at(1).first(), QPointF(100, 50));
    QCOMPARE(polygons.at(1).last(), QPointF(120, 50));
    // The mapped curve is larger, so it needs more points than the original.
    QVERIFY(polygons.at(1).size() > unmapped.at(1).size());
}

void tst_SvgUtils::pathToPolygonsReadsThresholdEachCall()
{
    QPainterPath arch;
    arch.moveTo(0, 0);
    arch.cubicTo(0, 100, 100, 100, 100, 0);

    // Threshold 0: the cubic adds nothing, leaving a lone point, which is dropped.
    setThreshold(0);
    QCOMPARE(CSVGUtils::pathToPolygons(arch, QTransform()), QList<QPolygonF>());

    setThreshold(0.01);
    const int fine = CSVGUtils::pathToPolygons(arch, QTransform()).value(0).size();
    setThreshold(1.0);
    const int coarse = CSVGUtils::pathToPolygons(arch, QTransform()).value(0).size();
    QVERIFY(coarse > 2);
    QVERIFY(fine > coarse);

    // The settings file outranks the server layer, and its text is read locale-free.
    QSettings().setValue("hpgl/BezierFlatteningThreshold", "0.01");
    QCOMPARE(CSVGUtils::pathToPolygons(arch, QTransform()).value(0).size(), fine);

    // Without either, the default 0.05 applies.
    ZorbixTest::resetSettings();
    const int byDefault = CSVGUtils::pathToPolygons(arch, QTransform()).value(0).size();
    QVERIFY(byDefault > coarse && byDefault < fine);
}

void tst_SvgUtils::regionsRunTheSameWay_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::newRow("clockwise on screen") << square(0, 0, 10, true);
    QTest::newRow("counter-clockwise on screen") << square(0, 0, 10, false);
    QPainterPath curved;
    curved.moveTo(0, 0);
    curved.cubicTo(0, -20, 20, -20, 20, 0); // bulges upwards, then back below
    curved.lineTo(0, 0);
    QTest::newRow("curved, counter-clockwise") << curved;
    QTest::newRow("curved, clockwise") << curved.toReversed();
}

void tst_SvgUtils::regionsRunTheSameWay()
{
    QFETCH(QPainterPath, path);
    const CSVGRegionList regions = CSVGUtils::pathRegions(nullptr, path);
    QCOMPARE(regions.size(), size_t(1));
    const CSVGRegion &r = regions.front();
    QVERIFY(r.closed);
    QCOMPARE(r.area, 0.0);
    QVERIFY(r.children.empty());
    QVERIFY(::signedArea(r.path.toFillPolygon()) > 0);
    // Same outline, whichever way it ran.
    QCOMPARE(::regionArea(r.path), ::regionArea(path));
}

void tst_SvgUtils::regionsSplitAtEveryMove()
{
    // A compound outline: outer square clockwise, inner square counter-clockwise.
    QPainterPath compound = square(0, 0, 100, true);
    compound.addPath(square(25, 25, 50, false));
    compound.moveTo(500, 500); // a trailing lone move gives no region

    CSVGDocument document;
    Drawable element(&document, "path", CSVGElementTag::Path);
    const CSVGRegionList regions = CSVGUtils::pathRegions(&element, compound);
    QCOMPARE(regions.size(), size_t(2));
    for (const CSVGRegion &r : regions) {
        QCOMPARE(r.source, &element);
        QVERIFY(r.closed);
        QCOMPARE(r.path.toSubpathPolygons().size(), 1);
        QVERIFY(::signedArea(r.path.toFillPolygon()) > 0);
    }
    QCOMPARE(regions.at(0).path.boundingRect(), QRectF(0, 0, 100, 100));
    QCOMPARE(regions.at(1).path.boundingRect(), QRectF(25, 25, 50, 50));
}

void tst_SvgUtils::openAndCurvedRegions()
{
    QPainterPath path = polygonPath(poly({ { 0, 0 }, { 10, 0 }, { 10, 10 } }), false);
    path.moveTo(20, 0);
    path.cubicTo(20, 10, 30, 10, 30, 0);
    path.closeSubpath();

    const CSVGRegionList regions = CSVGUtils::pathRegions(nullptr, path);
    QCOMPARE(regions.size(), size_t(2));
    QVERIFY(!regions.at(0).closed);
    QVERIFY(regions.at(1).closed);
    // Curves are carried over as curves, not as their flattened points.
    const QPainterPath &curved = regions.at(1).path;
    int curves = 0;
    for (int i = 0; i < curved.elementCount(); ++i)
        curves += curved.elementAt(i).type == QPainterPath::CurveToElement;
    QCOMPARE(curves, 1);
    QCOMPARE(curved.elementCount(), 5);
}

void tst_SvgUtils::sortRegions()
{
    CSVGRegionList regions;
    regions.push_back(region(square(0, 0, 30)));
    regions.push_back(region(square(100, 0, 10)));
    regions.push_back(region(square(200, 0, 20)));
    regions.push_back(region(square(300, 0, 10, false))); // same area as the second
    QPainterPath triangle = polygonPath(poly({ { 0, 0 }, { 4, 0 }, { 0, 4 } }));
    regions.push_back(region(triangle));

    ::sortRegions(regions);
    QCOMPARE(regions.size(), size_t(5));
    QCOMPARE(regions.at(0).area, 8.0);
    QCOMPARE(regions.at(1).area, 100.0);
    QCOMPARE(regions.at(1).path.boundingRect().left(), 100.0); // ties keep their order
    QCOMPARE(regions.at(2).area, 100.0);
    QCOMPARE(regions.at(2).path.boundingRect().left(), 300.0);
    QCOMPARE(regions.at(3).area, 400.0);
    QCOMPARE(regions.at(4).area, 900.0);
}

void tst_SvgUtils::ringNestsInnerIntoOuter()
{
    // A ring from one compound path: one root, the hole as its child.
    QPainterPath ring = square(0, 0, 100);
    ring.addPath(square(25, 25, 50, false));
    CSVGRegionList regions = CSVGUtils::pathRegions(nullptr, ring);
    ::sortRegions(regions);
    const CSVGRegionList roots = ::buildRegionTree(regions);

    QVERIFY(regions.empty());
    QCOMPARE(roots.size(), size_t(1));
    QCOMPARE(roots.front().area, 10000.0);
    QCOMPARE(roots.front().children.size(), size_t(1));
    QCOMPARE(roots.front().children.front().area, 2500.0);
    QVERIFY(roots.front().children.front().children.empty());
}

void tst_SvgUtils::treePutsRegionsIntoSmallestContainer()
{
    // Outer 0..100 holds A (10..60) which holds a (20..30); B (70..90) sits
    // beside A; C lies outside everything; D overlaps the outer's edge.
    CSVGRegionList regions;
    regions.push_back(region(square(0, 0, 100)));
    regions.push_back(region(square(10, 10, 50)));
    regions.push_back(region(square(20, 20, 10)));
    regions.push_back(region(square(70, 70, 20)));
    regions.push_back(region(square(200, 0, 5)));
    regions.push_back(region(square(95, 95, 10)));
    ::sortRegions(regions);
    const CSVGRegionList roots = ::buildRegionTree(regions);

    // Roots in ascending area: C (25), D (100), outer (10000).
    QCOMPARE(roots.size(), size_t(3));
    QCOMPARE(roots.at(0).path.boundingRect(), QRectF(200, 0, 5, 5));
    QCOMPARE(roots.at(1).path.boundingRect(), QRectF(95, 95, 10, 10));
    const CSVGRegion &outer = roots.at(2);
    QCOMPARE(outer.path.boundingRect(), QRectF(0, 0, 100, 100));
    QCOMPARE(outer.children.size(), size_t(2));
    QCOMPARE(outer.children.at(0).path.boundingRect(), QRectF(70, 70, 20, 20));
    const CSVGRegion &a = outer.children.at(1);
    QCOMPARE(a.path.boundingRect(), QRectF(10, 10, 50, 50));
    QCOMPARE(a.children.size(), size_t(1));
    QCOMPARE(a.children.front().path.boundingRect(), QRectF(20, 20, 10, 10));

    // Regions are values: a copy carries the whole subtree.
    const CSVGRegion copy = outer;
    QCOMPARE(copy.children.at(1).children.size(), size_t(1));
}

void tst_SvgUtils::insertIntoContainer()
{
    CSVGRegionList list;
    list.push_back(region(square(500, 500, 10)));
    list.push_back(region(square(0, 0, 50)));
    list.push_back(region(square(0, 0, 100)));

    CSVGRegion inner = region(square(10, 10, 5));
    inner.children.push_back(region(square(11, 11, 1)));
    QVERIFY(inner.insertIntoContainer(list));
    QCOMPARE(list.at(1).children.size(), size_t(1)); // the first container wins
    QCOMPARE(list.at(1).children.front().children.size(), size_t(1));
    QVERIFY(list.at(2).children.empty());
    QCOMPARE(inner.children.size(), size_t(1)); // copied, not moved

    // Searching from index 2 on finds the larger square.
    QVERIFY(CSVGRegion(inner).insertIntoContainer(list, 2));
    QCOMPARE(list.at(2).children.size(), size_t(1));

    CSVGRegion outside = region(square(1000, 1000, 5));
    QVERIFY(!std::move(outside).insertIntoContainer(list));
    QCOMPARE(outside.path.boundingRect(), QRectF(1000, 1000, 5, 5)); // untouched

    // A region of the list is never its own container.
    QVERIFY(!list.at(2).insertIntoContainer(list, 2));
}

void tst_SvgUtils::leafElements()
{
    CSVGDocument document;
    QVERIFY(CSVGUtils::leafElements(nullptr).isEmpty());

    // svg > [g > [rect1, g > [path], empty g], defs > [rect2], empty defs, rect3]
    auto svg = std::make_unique<Drawable>(&document, "svg", CSVGElementTag::Svg);
    CSVGElement *group = drawable(svg.get(), "g", CSVGElementTag::G);
    CSVGElement *rect1 = drawable(group, "rect", CSVGElementTag::Rect);
    CSVGElement *inner = drawable(group, "g", CSVGElementTag::G);
    CSVGElement *path = drawable(inner, "path", CSVGElementTag::Path);
    CSVGElement *emptyGroup = drawable(group, "g", CSVGElementTag::G);
    CSVGElement *defs
        = append(svg.get(), std::make_unique<CSVGElement>(&document, "defs", CSVGElementTag::Defs));
    CSVGElement *rect2 = drawable(defs, "rect", CSVGElementTag::Rect);
    CSVGElement *emptyDefs
        = append(svg.get(), std::make_unique<CSVGElement>(&document, "defs", CSVGElementTag::Defs));
    CSVGElement *rect3 = drawable(svg.get(), "rect", CSVGElementTag::Rect);

    // Leaves in depth-first child order; a childless drawable group counts, a
    // childless definitions block does not; children count whatever their parent.
    const QList<CSVGElement *> expected { rect1, path, emptyGroup, rect2, rect3 };
    QCOMPARE(CSVGUtils::leafElements(svg.get()), expected);
    QCOMPARE(CSVGUtils::leafElements(group), (QList<CSVGElement *> { rect1, path, emptyGroup }));
    QCOMPARE(CSVGUtils::leafElements(rect3), QList<CSVGElement *> { rect3 });
    QVERIFY(CSVGUtils::leafElements(emptyDefs).isEmpty());
}

void tst_SvgUtils::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("expected");

    QTest::newRow("style text markers") << ".a{fill:red}<![CDATA[.b{}]]>"
                                        << "<![CDATA["
                                        << ""
                                        << ".a{fill:red}.b{}]]>";
    QTest::newRow("class list") << "a b  c"
                                << " "
                                << ","
                                << "a,b,,c";
    QTest::newRow("no occurrence") << "abc"
                                   << "x"
                                   << "y"
                                   << "abc";
    QTest::newRow("occurrences made by replacing are replaced too") << "aaaa"
                                                                    << "aa"
                                                                    << "a"
                                                                    << "a";
    QTest::newRow("new occurrence across the replacement") << "xaab"
                                                           << "ab"
                                                           << "b"
                                                           << "xb";
    QTest::newRow("case matters") << "Abab"
                                  << "ab"
                                  << "-"
                                  << "Ab-";
    QTest::newRow("wide text") << QString::fromUtf8("图;形;") << ";"
                               << "," << QString::fromUtf8("图,形,");
    QTest::newRow("empty pattern leaves the text") << "abc"
                                                   << ""
                                                   << "x"
                                                   << "abc";
    QTest::newRow("replacement holding the pattern ends") << "a;b;"
                                                          << ";"
                                                          << ";;"
                                                          << "a;;b;;";
}

void tst_SvgUtils::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, expected);
    QCOMPARE(CSVGUtils::replaceAll(text, from, to), expected);
}

void tst_SvgUtils::treeOfManyPiecesMatchesPairwiseSearch_data()
{
    QTest::addColumn<QVector<QRectF>>("squares");
    QTest::addColumn<QString>("part");
    QTest::addColumn<bool>("pairwise");

    // Rows of pieces with holes, one piece whose hole holds an island, a
    // frame around everything, and pieces that overlap their neighbours'
    // boxes without lying inside them.
    QVector<QRectF> rows;
    for (int i = 0; i < 40; ++i) {
        const double x = 30.0 * (i % 8);
        const double y = 30.0 * (i / 8);
        rows << QRectF(x, y, 20, 20) << QRectF(x + 5, y + 5, 10, 10)
             << QRectF(x + 15, y + 15, 12, 12); // crosses the piece's edge
    }
    rows << QRectF(7, 7, 4, 4) << QRectF(-10, -10, 300, 300);
    QTest::newRow("pieces with holes")
        << rows << QStringLiteral("0,0,20[5,5,10[7,7,4[]]]") << true;

    // Identical outlines never hold each other; each copy of a stack still
    // finds the same container as the first.
    QVector<QRectF> stacked { QRectF(0, 0, 100, 100) };
    for (int i = 0; i < 4; ++i)
        stacked << QRectF(10, 10, 20, 20);
    for (int i = 0; i < 3; ++i)
        stacked << QRectF(12, 12, 5, 5) << QRectF(200, 0, 5, 5);
    stacked << QRectF(11, 11, 18, 18);
    QTest::newRow("stacked copies")
        << stacked
        << QStringLiteral("10,10,20[11,11,18[12,12,5[] 12,12,5[] 12,12,5[]]] 10,10,20[] 10,10,20[]")
        << true;

    // Boxes so far apart that their distance is no finite double: the grid
    // must not divide by it. Outlines that large are beyond what the pairwise
    // search answers sensibly, so only the ordinary pieces are checked.
    QTest::newRow("far apart") << QVector<QRectF> { QRectF(-1e308, 0, 1e300, 1e300),
                                                    QRectF(1e308, 0, 1e300, 1e300),
                                                    QRectF(0, 0, 100, 100),
                                                    QRectF(10, 10, 5, 5) }
                               << QStringLiteral("0,0,100[10,10,5[]]") << false;
}

void tst_SvgUtils::treeOfManyPiecesMatchesPairwiseSearch()
{
    QFETCH(QVector<QRectF>, squares);
    QFETCH(QString, part);
    QFETCH(bool, pairwise);

    CSVGRegionList regions;
    for (const QRectF &box : qAsConst(squares))
        regions.push_back(region(square(box.x(), box.y(), box.width())));
    ::sortRegions(regions);

    // What the search of every pair gives.
    CSVGRegionList pairs = regions;
    CSVGRegionList expected;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (!std::move(pairs[i]).insertIntoContainer(pairs, i + 1))
            expected.push_back(std::move(pairs[i]));
    }
    // The searches run in turn, and on several threads at once.
    CSVGRegionList atOnce = regions;
    const CSVGRegionList roots = ::buildRegionTree(regions);
    const CSVGRegionList rootsAtOnce = ::buildRegionTree(atOnce, &PieceThreads::forEach);

    std::function<QString(const CSVGRegionList &)> shape = [&](const CSVGRegionList &list) {
        QStringList parts;
        for (const CSVGRegion &region : list) {
            const QRectF box = region.path.boundingRect();
            parts.append(QStringLiteral("%1,%2,%3[%4]")
                             .arg(box.x())
                             .arg(box.y())
                             .arg(box.width())
                             .arg(shape(region.children)));
        }
        return parts.join(QLatin1Char(' '));
    };
    if (pairwise)
        QCOMPARE(shape(roots), shape(expected));
    QVERIFY2(shape(roots).contains(part), qPrintable(shape(roots)));
    QCOMPARE(shape(rootsAtOnce), shape(roots));
}

ZORBIX_TEST_MAIN(tst_SvgUtils)
#include "tst_svgutils.moc"
