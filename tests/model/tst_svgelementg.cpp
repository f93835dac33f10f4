#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementclippath.h"
#include "model/svgelementg.h"
#include "model/svgrect.h"
#include "support/elementbuilder.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

using ZorbixTest::FakeShape;
using ZorbixTest::rectPath;

namespace {

// A fake leaf that is hit inside its painter path.
class HitShape : public FakeShape
{
public:
    using FakeShape::FakeShape;

    int hitQueries = 0;
    int updates = 0;

    void updateGeometry() override
    {
        ++updates;
        FakeShape::updateGeometry();
    }

    bool hitTest(const QPointF &point, QString &id) override
    {
        ++hitQueries;
        CSVGMatrix inverse = ctm();
        if (!inverse.invert() || !path().contains(inverse.map(point)))
            return false;
        id = this->id();
        return true;
    }
};

HitShape *addHitShape(CSVGElement *parent, const QString &id, const QPainterPath &source)
{
    auto shape = std::make_unique<HitShape>(parent->document(), source);
    HitShape *raw = shape.get();
    ZorbixTest::appendElement(parent, std::move(shape), id);
    raw->updateCTM(nullptr, false);
    return raw;
}

CSVGElementShape *addGroup(CSVGElement *parent, const QString &tag, const QString &id,
                           const QString &transform = QString())
{
    ZorbixTest::AttributeList attributes;
    if (!transform.isEmpty())
        attributes.append({ QStringLiteral("transform"), transform });
    CSVGElement *element = ZorbixTest::appendNewElement(parent, tag, id, attributes);
    element->updateCTM(nullptr, false);
    return qobject_cast<CSVGElementShape *>(element);
}

} // namespace

class tst_SvgElementG : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void kinds_data();
    void kinds();
    void nestedGroupPickReportsOutermostId();
    void groupPickSkipsNonShapesAndStopsAtFirstHit();
    void groupMissLeavesIdAlone();
    void groupUpdateRebuildsDirtyChildren();
    void deepNestingUpdatesEachLevelOnce();
    void clipPathIsBuiltOnce();
    void structureIsWrittenAsRead();
};

void tst_SvgElementG::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgElementG::kinds_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("tagId");
    QTest::addColumn<bool>("shape");
    QTest::addColumn<bool>("group");
    QTest::addColumn<bool>("displayed");

    QTest::newRow("svg") << "svg"
                         << "CSVGElementSVG" << 82 << true << false << true;
    QTest::newRow("g") << "g"
                       << "CSVGElementG" << 60 << true << true << true;
    QTest::newRow("a") << "a"
                       << "CSVGElementA" << 12 << true << true << true;
    QTest::newRow("symbol") << "symbol"
                            << "CSVGElementSymbol" << 84 << true << true << false;
    QTest::newRow("switch") << "switch"
                            << "CSVGElementSwitch" << 83 << true << true << true;
    QTest::newRow("clipPath") << "clipPath"
                              << "CSVGElementClipPath" << 21 << false << false << false;
    QTest::newRow("use") << "use"
                         << "CSVGElementUse" << 90 << true << false << true;
    QTest::newRow("image") << "image"
                           << "CSVGElementImage" << 64 << true << false << true;
}

void tst_SvgElementG::kinds()
{
    QFETCH(QString, tag);
    QFETCH(QString, className);
    QFETCH(int, tagId);
    QFETCH(bool, shape);
    QFETCH(bool, group);
    QFETCH(bool, displayed);

    CSVGDocument doc;
    const std::unique_ptr<CSVGElement> element = doc.createElement(tag);
    QVERIFY(element);
    QCOMPARE(QString::fromLatin1(element->metaObject()->className()), className);
    QCOMPARE(element->tagName(), tag);
    QCOMPARE(int(element->tagId()), tagId);
    QVERIFY(qobject_cast<CSVGElementShape *>(element.get()));
    QVERIFY(element->isStyleable());
    QCOMPARE(element->isShape(), shape);
    QCOMPARE(element->isGroup(), group);
    QCOMPARE(element->isDisplayed(), displayed);
}

void tst_SvgElementG::nestedGroupPickReportsOutermostId()
{
    CSVGDocument doc;
    CSVGElementShape *outer = addGroup(doc.getRootElement(), QStringLiteral("g"),
                                       QStringLiteral("outer"), QStringLiteral("translate(100,0)"));
    CSVGElementShape *link = addGroup(outer, QStringLiteral("a"), QStringLiteral("link"));
    CSVGElementShape *inner = addGroup(link, QStringLiteral("g"), QStringLiteral("inner"));
    addHitShape(inner, QStringLiteral("piece"), rectPath(0, 0, 10, 10));
    outer->updateCTM(nullptr, false);

    QString id;
    QVERIFY(inner->hitTest(QPointF(105, 5), id));
    QCOMPARE(id, QStringLiteral("inner"));
    QVERIFY(outer->hitTest(QPointF(105, 5), id));
    QCOMPARE(id, QStringLiteral("outer"));
    // The point is in document coordinates: the child's own box is not hit.
    id = QStringLiteral("before");
    QVERIFY(!outer->hitTest(QPointF(5, 5), id));
    QCOMPARE(id, QStringLiteral("before"));
}

void tst_SvgElementG::groupPickSkipsNonShapesAndStopsAtFirstHit()
{
    CSVGDocument doc;
    CSVGElementShape *group
        = addGroup(doc.getRootElement(), QStringLiteral("g"), QStringLiteral("group"));
    ZorbixTest::appendNewElement(group, QStringLiteral("comment_node"), QString());
    HitShape *first = addHitShape(group, QStringLiteral("first"), rectPath(0, 0, 10, 10));
    HitShape *second = addHitShape(group, QStringLiteral("second"), rectPath(0, 0, 10, 10));

    QString id;
    QVERIFY(group->hitTest(QPointF(5, 5), id));
    QCOMPARE(id, QStringLiteral("group"));
    QCOMPARE(first->hitQueries, 1);
    QCOMPARE(second->hitQueries, 0);
}

void tst_SvgElementG::groupMissLeavesIdAlone()
{
    CSVGDocument doc;
    for (const char *tag : { "g", "switch", "symbol" }) {
        CSVGElementShape *group
            = addGroup(doc.getRootElement(), QLatin1String(tag), QLatin1String(tag) + "1");
        QString id = QStringLiteral("kept");
        QVERIFY(!group->hitTest(QPointF(1, 1), id));
        addHitShape(group, QString(), rectPath(20, 20, 5, 5));
        QVERIFY(!group->hitTest(QPointF(1, 1), id));
        QCOMPARE(id, QStringLiteral("kept"));
        QVERIFY(group->hitTest(QPointF(21, 21), id));
        QCOMPARE(id, QLatin1String(tag) + "1");
    }
}

void tst_SvgElementG::groupUpdateRebuildsDirtyChildren()
{
    CSVGDocument doc;
    CSVGElementShape *group
        = addGroup(doc.getRootElement(), QStringLiteral("g"), QStringLiteral("group"));
    CSVGElementShape *inner = addGroup(group, QStringLiteral("g"), QStringLiteral("inner"),
                                       QStringLiteral("translate(5,5)"));
    HitShape *leaf = addHitShape(inner, QStringLiteral("leaf"), rectPath(0, 0, 10, 10));
    group->updateCTM(nullptr, false);

    group->updateGeometry();
    QCOMPARE(leaf->rebuildCount(), 1);
    QCOMPARE(group->localBounds().x, 5.0);
    QCOMPARE(group->localBounds().width, 10.0);

    // A clean tree is not rebuilt again.
    group->updateGeometry();
    QCOMPARE(leaf->rebuildCount(), 1);

    // Changed without marking the ancestors: the group still follows.
    leaf->setSource(rectPath(0, 0, 30, 10));
    group->setGeometryDirty(false);
    inner->setGeometryDirty(false);
    group->updateGeometry();
    QCOMPARE(leaf->rebuildCount(), 2);
    QCOMPARE(group->localBounds().width, 30.0);
    QCOMPARE(group->bounds().width, 30.0);
}

void tst_SvgElementG::deepNestingUpdatesEachLevelOnce()
{
    CSVGDocument doc;
    CSVGElement *parent = doc.getRootElement();
    CSVGElementShape *top = nullptr;
    for (int level = 0; level < 60; ++level) {
        CSVGElementShape *group = addGroup(parent, QStringLiteral("g"), QString());
        if (!top)
            top = group;
        parent = group;
    }
    HitShape *leaf = addHitShape(parent, QStringLiteral("leaf"), rectPath(0, 0, 10, 10));
    top->updateGeometry();
    QCOMPARE(leaf->updates, 1);
    QCOMPARE(top->localBounds().width, 10.0);

    // Under a singular matrix the children are still brought up to date.
    top->setAttribute(QStringLiteral("transform"), QStringLiteral("scale(0)"), false);
    top->updateCTM(nullptr, false);
    leaf->setSource(rectPath(0, 0, 20, 10));
    top->updateGeometry();
    QCOMPARE(leaf->rebuildCount(), 2);
}

void tst_SvgElementG::clipPathIsBuiltOnce()
{
    CSVGDocument doc;
    CSVGElement *defs = ZorbixTest::appendNewElement(doc.getRootElement(), QStringLiteral("defs"),
                                                     QStringLiteral("defs"));
    auto *clip = qobject_cast<CSVGElementClipPath *>(
        ZorbixTest::appendNewElement(defs, QStringLiteral("clipPath"), QStringLiteral("clip")));
    QVERIFY(clip);
    // Each child's outline through its own transform.
    HitShape *first = addHitShape(clip, QString(), rectPath(0, 0, 10, 10));
    first->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(100,100)"), false);
    first->updateCTM(nullptr, false);
    addHitShape(clip, QString(), rectPath(20, 0, 5, 5));
    QVERIFY(!clip->isBuilt());

    const QPainterPath built = clip->path();
    QVERIFY(clip->isBuilt());
    QCOMPARE(built.boundingRect(), QRectF(20, 0, 90, 110));
    QVERIFY(built.contains(QPointF(105, 105)));
    QVERIFY(built.contains(QPointF(22, 2)));

    // Later edits of a child do not reach the clip outline.
    first->setSource(rectPath(0, 0, 50, 50));
    clip->invalidateGeometry();
    QCOMPARE(clip->path().boundingRect(), QRectF(20, 0, 90, 110));
    QCOMPARE(first->rebuildCount(), 1);
}

void tst_SvgElementG::structureIsWrittenAsRead()
{
    const QString text = QStringLiteral(
        "<svg id=\"root\" width=\"300mm\" viewBox=\"0 0 300 200\">\n"
        " <defs id=\"defs\">\n"
        "  <clipPath id=\"clip\" clipPathUnits=\"userSpaceOnUse\">\n"
        "   <use id=\"cu\" xlink:href=\"#sym\"/>\n"
        "  </clipPath>\n"
        "  <symbol id=\"sym\" viewBox=\"0 0 10 10\"/>\n"
        " </defs>\n"
        " <a id=\"link\" xlink:href=\"http://example.org/\" transform=\"translate(1,2)\">\n"
        "  <switch id=\"sw\">\n"
        "   <g id=\"g1\" fill=\"#FF0000\" custom=\"kept\"/>\n"
        "  </switch>\n"
        " </a>\n"
        " <use id=\"u\" x=\"1mm\" y=\"2\" xlink:href=\"#g1\" clip-path=\"url(#clip)\"/>\n"
        " <image id=\"img\" x=\"0\" y=\"0\" width=\"5\" height=\"6\" "
        "xlink:href=\"data:image/png;base64,AAAA\"/>\n"
        "</svg>\n");
    CSVGDocument doc;
    QVERIFY(doc.loadFromText(text, false));
    QString first;
    doc.getRootElement()->writeXml(first, 0, CSVGRect());
    for (const char *piece :
         { "width=\"300mm\"", "viewBox=\"0 0 300 200\"", "clipPathUnits=\"userSpaceOnUse\"",
           "<symbol", "xlink:href=\"http://example.org/\"", "<switch", "custom=\"kept\"",
           "fill=\"#FF0000\"", "x=\"1mm\"", "clip-path=\"url(#clip)\"",
           "xlink:href=\"data:image/png;base64,AAAA\"", "height=\"6\"" })
        QVERIFY2(first.contains(QLatin1String(piece)), piece);
    // Measuring changes nothing that is written.
    qobject_cast<CSVGElementShape *>(doc.getRootElement())->bounds();
    CSVGDocument again;
    QVERIFY(again.loadFromText(first, false));
    QString second;
    again.getRootElement()->writeXml(second, 0, CSVGRect());
    QCOMPARE(second, first);
}

ZORBIX_TEST_MAIN(tst_SvgElementG)
#include "tst_svgelementg.moc"
