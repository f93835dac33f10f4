#include "document/svgdocument.h"
#include "document/svgutils.h"
#include "model/svgconfig.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QJsonObject>
#include <QPainterPath>

using ZorbixTest::addFakeShape;
using ZorbixTest::addShapeGroup;
using ZorbixTest::FakeShape;
using ZorbixTest::rectPath;

Q_DECLARE_METATYPE(QPainterPath)

namespace {

QPainterPath ringPath()
{
    QPainterPath path = rectPath(0, 0, 10, 10);
    path.addPath(rectPath(3, 3, 4, 4).toReversed());
    return path;
}

// The "d" texts of the children, joined by "|".
QString childPathData(const CSVGElement *group)
{
    QStringList texts;
    for (const CSVGElement *child : group->childElements())
        texts << child->tagName() + QLatin1Char(':') + child->getAttribute(QStringLiteral("d"));
    return texts.join(QLatin1Char('|'));
}

void setPositionId(CSVGElement *element, const QString &value)
{
    element->setAttribute(QStringLiteral("position_id"), value, false);
}

} // namespace

class tst_RegionElements : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void createPathElement_data();
    void createPathElement();
    void createPathElementTakesTheDefaults();
    void elementRegionsMapThroughTheMatrix();
    void collectRegionsSkipsTextAndNonShapes();
    void ringBecomesGroupWithInnerFirst();
    void smallTopLevelPiecesAreDropped_data();
    void smallTopLevelPiecesAreDropped();
    void lineOutAndBackIsDropped();
    void regionToGroupWithoutRoot();
    void separateParts_data();
    void separateParts();
    void separatePartsRefusals();
};

void tst_RegionElements::createPathElement_data()
{
    QTest::addColumn<QPainterPath>("path");
    QTest::addColumn<QString>("d");

    QPainterPath closedCurve;
    closedCurve.moveTo(0, 0);
    closedCurve.lineTo(10, 0);
    closedCurve.cubicTo(12, 2, 12, 8, 10, 10);
    closedCurve.lineTo(0, 0);
    QTest::newRow("closed with a curve")
        << closedCurve << "M0.00 0.00 L10.00 0.00 C12.00 2.00 12.00 8.00 10.00 10.00 L0.00 0.00 Z";

    QPainterPath open;
    open.moveTo(1, 2);
    open.lineTo(3.456, 4);
    QTest::newRow("open") << open << "M1.00 2.00 L3.46 4.00";

    QTest::newRow("two closed subpaths end where the last starts")
        << QPainterPath(ringPath())
        << "M0.00 0.00 L10.00 0.00 L10.00 10.00 L0.00 10.00 L0.00 0.00 "
           "M3.00 3.00 L3.00 7.00 L7.00 7.00 L7.00 3.00 L3.00 3.00";

    QPainterPath lone;
    lone.moveTo(5, 5);
    QTest::newRow("lone move is not closed") << lone << "M5.00 5.00";
    QTest::newRow("empty") << QPainterPath() << "";
}

void tst_RegionElements::createPathElement()
{
    QFETCH(QPainterPath, path);
    QFETCH(QString, d);

    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createPathElement(path);
    QVERIFY(element);
    QCOMPARE(element->tagName(), QStringLiteral("path"));
    QCOMPARE(element->getAttribute(QStringLiteral("d")), d);
    QVERIFY(!element->parent());
    QVERIFY(!element->id().isEmpty());
    QVERIFY(element->ctm().isIdentity());
}

void tst_RegionElements::createPathElementTakesTheDefaults()
{
    CSVGDocument document;
    std::unique_ptr<CSVGElement> plain = document.createPathElement(rectPath(0, 0, 1, 1));
    QCOMPARE(plain->getAttribute(QStringLiteral("stroke")), QStringLiteral("#000000"));
    QCOMPARE(plain->getAttribute(QStringLiteral("stroke-width")), QStringLiteral("1"));
    QCOMPARE(plain->getAttribute(QStringLiteral("stroke-dasharray")), QString());
    QCOMPARE(plain->getAttribute(QStringLiteral("stroke-opacity")), QStringLiteral("1"));

    document.setDefaultStroke(QStringLiteral("#FF0000"));
    document.setDefaultStrokeWidth(QStringLiteral("0.5"));
    document.setDefaultDashArray(QStringLiteral("5,2"));
    document.setDefaultFill(QStringLiteral("#00FF00"));
    std::unique_ptr<CSVGElement> styled = document.createPathElement(rectPath(0, 0, 1, 1));
    QCOMPARE(styled->getAttribute(QStringLiteral("stroke")), QStringLiteral("#FF0000"));
    QCOMPARE(styled->getAttribute(QStringLiteral("stroke-width")), QStringLiteral("0.5"));
    QCOMPARE(styled->getAttribute(QStringLiteral("stroke-dasharray")), QStringLiteral("5,2"));
    QVERIFY(styled->getAttribute(QStringLiteral("fill")).isEmpty()); // no fill is set
}

void tst_RegionElements::elementRegionsMapThroughTheMatrix()
{
    CSVGDocument document;
    CSVGElementShape *group
        = addShapeGroup(document.getRootElement(), QStringLiteral("translate(100,0)"));
    FakeShape *ring = addFakeShape(group, ringPath(), QStringLiteral("translate(0,50)"));

    const CSVGRegionList regions = CSVGUtils::elementRegions(ring);
    QCOMPARE(int(regions.size()), 2);
    QCOMPARE(regions[0].source, ring);
    QCOMPARE(regions[0].path.boundingRect(), QRectF(100, 50, 10, 10));
    QCOMPARE(regions[1].path.boundingRect(), QRectF(103, 53, 4, 4));
    // The hole was drawn the other way round; its region runs like the outer one.
    QVERIFY(::signedArea(regions[1].path.toFillPolygon()) > 0);
    QVERIFY(regions[0].closed && regions[1].closed);

    QVERIFY(CSVGUtils::elementRegions(group).empty()); // no outline of its own
    QVERIFY(CSVGUtils::elementRegions(document.getRootElement()).empty());
    QVERIFY(CSVGUtils::elementRegions(nullptr).empty());
}

void tst_RegionElements::collectRegionsSkipsTextAndNonShapes()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    FakeShape *first = addFakeShape(group, rectPath(0, 0, 1, 1));
    auto text
        = std::make_unique<FakeShape>(&document, rectPath(0, 0, 50, 50), QStringLiteral("text"));
    FakeShape *textRaw = text.get();
    QVERIFY(group->appendChild(text.release(), true, false));
    FakeShape *run = addFakeShape(textRaw, rectPath(10, 0, 2, 2));
    std::unique_ptr<CSVGElement> defs = document.createElement(QStringLiteral("defs"));
    CSVGElement *defsRaw = defs.get();
    QVERIFY(group->appendChild(defs.release(), true, false));
    addFakeShape(defsRaw, rectPath(0, 0, 3, 3));
    FakeShape *last = addFakeShape(group, rectPath(20, 0, 4, 4));

    CSVGRegionList regions(1); // appended to, not replaced
    CSVGUtils::collectRegions(group, regions);
    QCOMPARE(int(regions.size()), 4);
    QCOMPARE(regions[1].source, first);
    QCOMPARE(regions[2].source, run);
    QCOMPARE(regions[3].source, last);
    for (const CSVGRegion &region : regions) {
        QCOMPARE(region.area, 0.0);
        QVERIFY(region.children.empty());
    }
}

void tst_RegionElements::ringBecomesGroupWithInnerFirst()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    FakeShape *ring = addFakeShape(root, ringPath());
    setPositionId(ring, QStringLiteral("7"));
    document.setModified(false);

    CSVGUtils utils(&document);
    CSVGRegionList regions;
    CSVGUtils::collectRegions(ring, regions);
    const QList<CSVGElement *> made = utils.regionsToPaths(regions);
    QVERIFY(regions.empty());
    QCOMPARE(made.size(), 1);
    CSVGElement *group = made.first();
    QCOMPARE(group->tagName(), QStringLiteral("g"));
    QCOMPARE(group->parent(), root);
    QCOMPARE(group->getAttribute(QStringLiteral("position_id")), QStringLiteral("7"));
    QCOMPARE(group->childCount(), 2);
    // Each region was turned to run the same way before it became a path.
    QCOMPARE(childPathData(group),
             QStringLiteral("path:M3.00 3.00 L7.00 3.00 L7.00 7.00 L3.00 7.00 L3.00 3.00 Z|"
                            "path:M0.00 0.00 L10.00 0.00 L10.00 10.00 L0.00 10.00 L0.00 0.00 Z"));
    for (const CSVGElement *path : group->childElements())
        QCOMPARE(path->getAttribute(QStringLiteral("position_id")), QStringLiteral("7"));
    QVERIFY(document.isModified());
}

void tst_RegionElements::smallTopLevelPiecesAreDropped_data()
{
    QTest::addColumn<double>("side");
    QTest::addColumn<bool>("inGroup");
    QTest::addColumn<bool>("kept");

    // "NestingMinArea" is set to 25 below.
    QTest::newRow("top level, below") << 4.9 << false << false;
    QTest::newRow("top level, equal") << 5.0 << false << true;
    QTest::newRow("in a group, below") << 4.9 << true << true;
}

void tst_RegionElements::smallTopLevelPiecesAreDropped()
{
    QFETCH(double, side);
    QFETCH(bool, inGroup);
    QFETCH(bool, kept);

    CSVGConfig::setServerSettings(QJsonObject { { QStringLiteral("NestingMinArea"), 25 } });
    CSVGDocument document;
    CSVGElement *parent = document.getRootElement();
    if (inGroup)
        parent = addShapeGroup(parent);
    FakeShape *piece = addFakeShape(parent, rectPath(0, 0, side, side));
    setPositionId(piece, QString());

    CSVGUtils utils(&document);
    CSVGRegionList regions = CSVGUtils::elementRegions(piece);
    const QList<CSVGElement *> made = utils.regionsToPaths(regions);
    QCOMPARE(made.size(), kept ? 1 : 0);
    if (kept) {
        std::unique_ptr<CSVGElement> path(made.first());
        QVERIFY(!path->parent()); // detached, owned here
        QCOMPARE(path->tagName(), QStringLiteral("path"));
    }
    CSVGConfig::setServerSettings(QJsonObject());
}

void tst_RegionElements::lineOutAndBackIsDropped()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    QPainterPath outAndBack;
    outAndBack.moveTo(0, 0);
    outAndBack.lineTo(10, 0);
    outAndBack.lineTo(0, 0);
    QPainterPath bend;
    bend.moveTo(20, 0);
    bend.lineTo(30, 0);
    bend.lineTo(30, 10);
    addFakeShape(group, outAndBack);
    FakeShape *kept = addFakeShape(group, bend);
    setPositionId(kept, QStringLiteral("3"));

    CSVGUtils utils(&document);
    CSVGRegionList regions;
    CSVGUtils::collectRegions(group, regions);
    QCOMPARE(int(regions.size()), 2);
    const QList<CSVGElement *> made = utils.regionsToPaths(regions);
    QCOMPARE(made.size(), 1);
    std::unique_ptr<CSVGElement> path(made.first());
    QCOMPARE(path->getAttribute(QStringLiteral("d")),
             QStringLiteral("M20.00 0.00 L30.00 0.00 L30.00 10.00"));
    QCOMPARE(path->getAttribute(QStringLiteral("position_id")), QStringLiteral("3"));
}

void tst_RegionElements::regionToGroupWithoutRoot()
{
    CSVGDocument document;
    FakeShape *ring = addFakeShape(document.getRootElement(), ringPath());
    CSVGRegionList regions = CSVGUtils::elementRegions(ring);
    ::sortRegions(regions);
    CSVGRegionList roots = ::buildRegionTree(regions);
    QCOMPARE(int(roots.size()), 1);

    CSVGDocument other;
    other.clear();
    QVERIFY(!other.getRootElement());
    CSVGUtils utils(&other);
    QCOMPARE(utils.regionToGroup(roots.front()), ring);
    QCOMPARE(other.childCount(), 0);
}

void tst_RegionElements::separateParts_data()
{
    QTest::addColumn<QList<QPainterPath>>("children");
    QTest::addColumn<bool>("separate");

    QPainterPath twoSubpaths = rectPath(0, 0, 10, 10);
    twoSubpaths.addPath(rectPath(20, 0, 10, 10));
    QTest::newRow("one outline") << QList<QPainterPath> { rectPath(0, 0, 10, 10) } << false;
    QTest::newRow("outline and hole")
        << QList<QPainterPath> { rectPath(0, 0, 10, 10), rectPath(3, 3, 4, 4) } << false;
    QTest::newRow("one path, two disjoint subpaths")
        << QList<QPainterPath> { twoSubpaths } << false;
    QTest::newRow("two disjoint shapes")
        << QList<QPainterPath> { rectPath(0, 0, 10, 10), rectPath(20, 0, 5, 5) } << true;
    QTest::newRow("shape inside a hole")
        << QList<QPainterPath> { ringPath(), rectPath(4, 4, 2, 2) } << false;
}

void tst_RegionElements::separateParts()
{
    QFETCH(QList<QPainterPath>, children);
    QFETCH(bool, separate);

    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    QList<CSVGElement *> shapes;
    for (const QPainterPath &path : children)
        shapes << addFakeShape(group, path);

    QList<CSVGElement *> outer { group }; // emptied first
    QCOMPARE(CSVGUtils::separateParts(group, &document, outer), separate);
    QCOMPARE(CSVGUtils::hasSeparateParts(group, &document), separate);
    if (separate)
        QCOMPARE(outer, (QList<CSVGElement *> { shapes.at(1), shapes.at(0) })); // ascending area
    else
        QVERIFY(outer.isEmpty());
}

void tst_RegionElements::separatePartsRefusals()
{
    CSVGDocument document;
    CSVGElementShape *group = addShapeGroup(document.getRootElement());
    addFakeShape(group, rectPath(0, 0, 10, 10));
    addFakeShape(group, rectPath(20, 0, 10, 10));
    QVERIFY(CSVGUtils::hasSeparateParts(group, &document));
    QVERIFY(!CSVGUtils::hasSeparateParts(group, nullptr));
    QVERIFY(!CSVGUtils::hasSeparateParts(nullptr, &document));
    // Only a "g" counts.
    QVERIFY(!CSVGUtils::hasSeparateParts(document.getRootElement(), &document));
}

ZORBIX_TEST_MAIN(tst_RegionElements)
#include "tst_regionelements.moc"
