/*
 * Checks how a use element shows another element of the same document: which references resolve,
 * where the copy's box and outline land, and what a hit test or a later change sees. Small trees
 * are put together by hand through the helpers, which must have their matrices updated explicitly,
 * while long chains, rings and wide trees are loaded from SVG text. Each test builds its own
 * document, so no elements are shared between tests. The last tests are mainly about termination:
 * following references must end on cycles and on heavily branching trees.
 */
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementg.h"
#include "model/svgelementuse.h"
#include "support/elementbuilder.h"
#include "support/fakeshapes.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

using ZorbixTest::AttributeList;
using ZorbixTest::FakeShape;
using ZorbixTest::rectPath;

namespace {

// The id is what a "#id" reference in the tests looks up. It is set without notification, since
// nothing depends on the new shape yet.
FakeShape *addShape(CSVGElement *parent, const QString &id, const QPainterPath &source)
{
    FakeShape *shape = ZorbixTest::addFakeShape(parent, source);
    shape->setAttribute(QStringLiteral("id"), id, false);
    return shape;
}

// Returns null when the created element is not a CSVGElementUse, so callers check the result. The
// matrix is worked out here, once, and takes in the parent's; a parent with a transform therefore
// needs its own updateCTM() before this call.
CSVGElementUse *addUse(CSVGElement *parent, const QString &id, const AttributeList &attributes)
{
    auto *use = qobject_cast<CSVGElementUse *>(
        ZorbixTest::appendNewElement(parent, QStringLiteral("use"), id, attributes));
    if (use)
        use->updateCTM(nullptr, false);
    return use;
}

// Gives the effective fill, including one inherited from a parent: a shape without a fill of its
// own inside a "#0000FF" layer reports "#0000FF".
QString fill(CSVGElementShape *shape)
{
    return shape->styleValue(QStringLiteral("fill"));
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself; it fills
// the table of rows for the slot of the same name, which then runs once per row.
class tst_SvgElementUse : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void boundsAreTheReferencedBoxMoved();
    void invalidReferencesGiveEmptyBoundsAtTheOffset_data();
    void invalidReferencesGiveEmptyBoundsAtTheOffset();
    void referencedPieceStaysWhereItIs();
    void longChainsAreFollowedToTheEnd_data();
    void longChainsAreFollowedToTheEnd();
    void attributesAndCopies();
    void hitTestUsesStrokeWidth();
    void referenceCyclesEnd_data();
    void referenceCyclesEnd();
    void fanOutIsBounded();
};

// Qt Test calls this before every test function and every data row, so settings changed by one do
// not carry over into the next.
void tst_SvgElementUse::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgElementUse::boundsAreTheReferencedBoxMoved()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *defs = ZorbixTest::appendNewElement(root, QStringLiteral("defs"), QString());
    addShape(defs, QStringLiteral("shape1"), rectPath(0, 0, 10, 5));
    CSVGElementUse *use = addUse(root, QStringLiteral("u1"),
                                 { { QStringLiteral("xlink:href"), QStringLiteral("#shape1") },
                                   { QStringLiteral("x"), QStringLiteral("20") },
                                   { QStringLiteral("y"), QStringLiteral("30") } });
    QVERIFY(use);
    const CSVGRect local = use->localBounds();
    QCOMPARE(local.x, 20.0);
    QCOMPARE(local.y, 30.0);
    QCOMPARE(local.width, 10.0);
    QCOMPARE(local.height, 5.0);
    // Without an outline of its own, the box through the matrix.
    const CSVGRect box = use->bounds();
    QCOMPARE(box.x, 20.0);
    QCOMPARE(box.width, 10.0);

    // A group around the use takes the moved box.
    auto *group = qobject_cast<CSVGElementG *>(
        ZorbixTest::appendNewElement(root, QStringLiteral("g"), QStringLiteral("g1")));
    // The group has no other child, so its box must equal that of the use: x 20, height 5.
    QVERIFY(group->adoptChild(use, false));
    QCOMPARE(group->localBounds().x, 20.0);
    QCOMPARE(group->localBounds().height, 5.0);

    // Moving with notification marks the way up, so the next update follows.
    use->setAttribute(QStringLiteral("x"), QStringLiteral("25"), true);
    // The flags are read before the next localBounds() call, which brings the geometry up to date.
    // No update is called by hand between the change of x and the new value 25.
    QVERIFY(use->isGeometryDirty());
    QVERIFY(group->isGeometryDirty());
    QCOMPARE(group->localBounds().x, 25.0);
}

void tst_SvgElementUse::invalidReferencesGiveEmptyBoundsAtTheOffset_data()
{
    QTest::addColumn<QString>("href");

    QTest::newRow("empty") << "";
    QTest::newRow("missing") << "#nothing";
    // The ids in these rows belong to elements built in the test function: "u1" is the use itself,
    // "defs1" exists but is no shape, and "holder" is the parent of the use, so showing it would
    // include the use again.
    QTest::newRow("itself") << "#u1";
    QTest::newRow("not a shape") << "#defs1";
    QTest::newRow("own group") << "#holder";
}

void tst_SvgElementUse::invalidReferencesGiveEmptyBoundsAtTheOffset()
{
    QFETCH(QString, href);

    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    ZorbixTest::appendNewElement(root, QStringLiteral("defs"), QStringLiteral("defs1"));
    CSVGElement *holder = ZorbixTest::appendNewElement(
        root, QStringLiteral("g"), QStringLiteral("holder"),
        { { QStringLiteral("transform"), QStringLiteral("scale(2)") } });
    holder->updateCTM(nullptr, false);
    // Gives the holder a box with a real size, so that wrongly accepting "#holder" would show up
    // as a non-empty result.
    addShape(holder, QStringLiteral("piece"), rectPath(0, 0, 10, 10));
    CSVGElementUse *use = addUse(holder, QStringLiteral("u1"),
                                 { { QStringLiteral("xlink:href"), href },
                                   { QStringLiteral("x"), QStringLiteral("20") },
                                   { QStringLiteral("y"), QStringLiteral("30") } });
    QVERIFY(!use->referencedShape());
    // Repeated because a single pass would miss a matrix that is multiplied again on each update:
    // the scale would go 2, 4, 8 instead of staying at 2.
    for (int round = 0; round < 3; ++round) {
        const CSVGRect local = use->localBounds();
        QCOMPARE(local.x, 20.0);
        QCOMPARE(local.y, 30.0);
        QVERIFY(local.isEmpty());
    }
    // Nothing else changes: the holder keeps its own matrix however often
    // the use is updated.
    QCOMPARE(holder->ctm().a, 2.0);
    // The use has no transform of its own; the 2 comes from the holder.
    QCOMPARE(use->ctm().a, 2.0);
}

void tst_SvgElementUse::referencedPieceStaysWhereItIs()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *layer = ZorbixTest::appendNewElement(
        root, QStringLiteral("g"), QStringLiteral("layer"),
        { { QStringLiteral("fill"), QStringLiteral("#0000FF") },
          { QStringLiteral("transform"), QStringLiteral("translate(0,500)") } });
    layer->updateCTM(nullptr, false);
    FakeShape *shape = addShape(layer, QStringLiteral("shape1"), rectPath(0, 0, 10, 5));
    shape->setAttribute(QStringLiteral("transform"), QStringLiteral("scale(2)"), false);
    // The transform was set without notification, so the matrix has to be updated by hand, and
    // only after the layer's. The result is scale(2) under translate(0,500): a 20 by 10 box at y
    // 500.
    shape->updateCTM(nullptr, false);
    const CSVGRect before = shape->bounds();
    QCOMPARE(before.y, 500.0);

    // The reference is written as url(#shape1) here and must resolve just like the plain
    // "#shape1". The red fill differs from the layer's blue on purpose, so paint leaking from the
    // use into the piece would be noticed.
    CSVGElementUse *use
        = addUse(root, QStringLiteral("u1"),
                 { { QStringLiteral("xlink:href"), QStringLiteral("url(#shape1)") },
                   { QStringLiteral("x"), QStringLiteral("7") },
                   { QStringLiteral("transform"), QStringLiteral("translate(100,0)") },
                   { QStringLiteral("fill"), QStringLiteral("#FF0000") } });
    QCOMPARE(use->referencedShape(), shape);

    // Looking at the copy, as often as anyone likes, leaves the piece where
    // it is, with its own matrix and paint.
    for (int look = 0; look < 3; ++look) {
        use->updateGeometry();
        use->bounds();
        const CSVGRect now = shape->bounds();
        QCOMPARE(now.x, before.x);
        QCOMPARE(now.y, before.y);
        // f is the vertical shift, which comes from the layer alone; the piece's scale(2) does not
        // alter it.
        QCOMPARE(shape->ctm().f, 500.0);
        QCOMPARE(fill(shape), QStringLiteral("#0000FF"));
    }
    // The copy: the piece's own outline and transform, moved by (x, y)
    // under the use's matrix; not the layer's move.
    const CSVGRect local = use->localBounds();
    // The 10 by 5 outline through the piece's scale(2) is 20 by 10, then moved by x 7. The layer's
    // 500 would appear in y if the piece's full matrix were used.
    QCOMPARE(local.x, 7.0);
    QCOMPARE(local.y, 0.0);
    QCOMPARE(local.width, 20.0);
    QCOMPARE(local.height, 10.0);
    // The outline also goes through the matrix of the use, so translate(100,0) is added to the
    // offset 7 and gives 107.
    const QRectF shown = use->outlinePath().boundingRect();
    QCOMPARE(shown, QRectF(107, 0, 20, 10));

    // A change of the piece shows in the copy.
    shape->setSource(rectPath(0, 0, 20, 5));
    // The new 20 by 5 source through scale(2) gives 40 by 10, at the same place as before. Nothing
    // is invalidated by hand here.
    QCOMPARE(use->outlinePath().boundingRect(), QRectF(107, 0, 40, 10));
}

void tst_SvgElementUse::longChainsAreFollowedToTheEnd_data()
{
    QTest::addColumn<bool>("forward");
    QTest::newRow("each naming the one before") << false;
    QTest::newRow("each naming the one after") << true;
}

void tst_SvgElementUse::longChainsAreFollowedToTheEnd()
{
    QFETCH(bool, forward);
    // Far longer than the nesting bound: made from the far end, once per link.
    constexpr int links = 2000;
    QString svg = QStringLiteral("<svg><rect id=\"u0\" width=\"1\" height=\"1\"/>");
    for (int i = 1; i <= links; ++i) {
        // Backward, u1 names u0, u2 names u1, up to u2000. Forward, u1 names u2 and so on, and
        // u2000 closes the chain by naming the rect u0, so most targets come later in the text
        // than the use naming them.
        const int target = forward ? (i == links ? 0 : i + 1) : i - 1;
        svg += QStringLiteral("<use id=\"u%1\" xlink:href=\"#u%2\" x=\"1\"/>").arg(i).arg(target);
    }
    svg += QStringLiteral("</svg>");
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(svg);
    // Picks the use farthest from the rect, u2000 or u1 depending on the direction, so that all
    // links have to be followed.
    auto *end = qobject_cast<CSVGElementUse *>(
        doc->getElementById(QStringLiteral("u%1").arg(forward ? 1 : links)));
    QVERIFY(end);
    // Each of the 2000 links adds its x of 1, so the unit square ends up at x 2000. Stopping early
    // would give a smaller x or an empty box.
    QCOMPARE(end->outlinePath().boundingRect(), QRectF(links, 0, 1, 1));
}

void tst_SvgElementUse::attributesAndCopies()
{
    CSVGDocument doc;
    CSVGElementUse *use = addUse(doc.getRootElement(), QStringLiteral("u1"),
                                 { { QStringLiteral("xlink:href"), QStringLiteral("#a") },
                                   { QStringLiteral("x"), QStringLiteral("1.5mm") },
                                   { QStringLiteral("y"), QStringLiteral("-2") },
                                   { QStringLiteral("stroke"), QStringLiteral("#00FF00") } });
    // The number is read without its unit and not converted: "1.5mm" gives 1.5, while
    // getAttribute() still returns the text as written. The target "#a" does not exist in this
    // document, which does not matter for reading the attributes.
    QCOMPARE(use->x(), 1.5);
    QCOMPARE(use->y(), -2.0);
    QCOMPARE(use->href(), QStringLiteral("#a"));
    QCOMPARE(use->getAttribute(QStringLiteral("x")), QStringLiteral("1.5mm"));
    QCOMPARE(use->styleMap().value(CSVGConfig::attributeId(QStringLiteral("stroke"))),
             QStringLiteral("#00FF00"));

    // Both ways of copying must carry over the offset and the reference. The unique_ptr owns the
    // copy, so the cast pointer is valid only within the same pass.
    for (bool cloned : { true, false }) {
        const std::unique_ptr<CSVGElement> copy = cloned ? use->clone(true) : use->duplicate(true);
        auto *other = qobject_cast<CSVGElementUse *>(copy.get());
        QVERIFY(other);
        QCOMPARE(other->x(), 1.5);
        QCOMPARE(other->y(), -2.0);
        QCOMPARE(other->href(), QStringLiteral("#a"));
    }

    // Notified changes of other names leave the geometry alone.
    use->updateGeometry();
    use->setAttribute(QStringLiteral("stroke"), QStringLiteral("#000000"), true);
    QVERIFY(!use->isGeometryDirty());
    QVERIFY(use->removeAttribute(QStringLiteral("xlink:href")));
    QVERIFY(use->href().isEmpty());
}

void tst_SvgElementUse::hitTestUsesStrokeWidth()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    addShape(root, QStringLiteral("shape1"), rectPath(0, 0, 10, 5));
    CSVGElementUse *use
        = addUse(root, QStringLiteral("u1"),
                 { { QStringLiteral("xlink:href"), QStringLiteral("#shape1") },
                   { QStringLiteral("x"), QStringLiteral("20") },
                   { QStringLiteral("transform"), QStringLiteral("translate(0,100)") } });

    QString id;
    // The copy covers x 20 to 30 and y 100 to 105: the 10 by 5 box moved by x 20 and then by
    // translate(0,100).
    QVERIFY(use->hitTest(QPointF(25, 102), id));
    // The id reported is that of the use, not of the shape it shows.
    QCOMPARE(id, QStringLiteral("u1"));
    id.clear();
    QVERIFY(use->hitTest(QPointF(30, 105), id)); // corner, edges included
    QVERIFY(!use->hitTest(QPointF(30.4, 102), id));
    QVERIFY(!use->hitTest(QPointF(25, 2), id)); // the box before the move
    use->setAttribute(QStringLiteral("stroke-width"), QStringLiteral("0.5"), true);
    // The point lies 0.4 beyond the right edge and was missed before. A width of 0.5 must now
    // reach it, which half the width, 0.25, would not.
    QVERIFY(use->hitTest(QPointF(30.4, 102), id));
}

void tst_SvgElementUse::referenceCyclesEnd_data()
{
    QTest::addColumn<QString>("svg");
    // Lists the ids of the uses that take part in the ring, so the test can start from each of
    // them.
    QTest::addColumn<QStringList>("uses");

    QTest::newRow("pair") << "<svg><use id=\"a\" xlink:href=\"#b\" x=\"1\"/>"
                             "<use id=\"b\" xlink:href=\"#a\" x=\"2\"/></svg>"
                          << QStringList { "a", "b" };
    QTest::newRow("ring of three")
        << "<svg><use id=\"a\" xlink:href=\"#b\"/><use id=\"b\" xlink:href=\"#c\"/>"
           "<use id=\"c\" xlink:href=\"#a\"/></svg>"
        << QStringList { "a", "b", "c" };
    // Neither use names itself or an element around it: outer shows g, g holds inner, and inner
    // shows outer. The ring closes only by going through the group's children.
    QTest::newRow("through a group")
        << "<svg><g id=\"g\"><use id=\"inner\" xlink:href=\"#outer\"/></g>"
           "<use id=\"outer\" xlink:href=\"#g\"/></svg>"
        << QStringList { "inner", "outer" };
    QTest::newRow("through a symbol in defs")
        << "<svg><defs><symbol id=\"s\"><use id=\"deep\" xlink:href=\"#top\"/></symbol></defs>"
           "<use id=\"top\" xlink:href=\"#s\"/></svg>"
        << QStringList { "deep", "top" };
}

void tst_SvgElementUse::referenceCyclesEnd()
{
    QFETCH(QString, svg);
    QFETCH(QStringList, uses);

    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(svg);
    auto *root = qobject_cast<CSVGElementShape *>(doc->getRootElement());
    QVERIFY(root);
    for (const QString &id : uses) {
        auto *use = qobject_cast<CSVGElementUse *>(doc->getElementById(id));
        QVERIFY2(use, qPrintable(id));
        // Each reference on its own is valid and resolves, unlike a use naming itself or its own
        // group. The cycle therefore has to be stopped while the geometry is worked out.
        QVERIFY(use->referencedShape());
        // Forces the geometry to be worked out afresh from this member, instead of reusing what an
        // earlier pass of the loop left behind.
        use->invalidateGeometry();
        use->localBounds();
        use->bounds();
        QString hit;
        // The result is ignored, as the call only has to return.
        use->hitTest(QPointF(0, 0), hit);
    }
    root->invalidateGeometry();
    root->outlinePath();
    root->bounds();
    // Finite geometry however often the ring is walked.
    for (int round = 0; round < 5; ++round)
        root->updateGeometry();
    for (const QString &id : uses) {
        // The cast needs no check, since the first loop has already verified each id. Offsets such
        // as the 1 and 2 of the pair must not pile up without end over the rounds.
        const CSVGRect box = qobject_cast<CSVGElementShape *>(doc->getElementById(id))->bounds();
        QVERIFY(std::isfinite(box.x) && std::isfinite(box.width));
    }
}

void tst_SvgElementUse::fanOutIsBounded()
{
    // Each level is a group holding eight uses of the level below: 8^12
    // visits without a bound.
    QString svg = QStringLiteral("<svg><defs><g id=\"l0\"/>");
    constexpr int levels = 12;
    for (int level = 1; level <= levels; ++level) {
        svg += QStringLiteral("<g id=\"l%1\">").arg(level);
        // The eight uses share one target and differ only in x, from 0 to 7, so each level
        // multiplies the possible visits by eight.
        for (int i = 0; i < 8; ++i)
            svg += QStringLiteral("<use xlink:href=\"#l%1\" x=\"%2\"/>").arg(level - 1).arg(i);
        svg += QStringLiteral("</g>");
    }
    svg += QStringLiteral("</defs><use id=\"top\" xlink:href=\"#l%1\"/></svg>").arg(levels);
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(svg);
    auto *top = qobject_cast<CSVGElementUse *>(doc->getElementById(QStringLiteral("top")));
    QVERIFY(top);
    top->invalidateGeometry();
    // No value is compared: the test passes by returning in reasonable time, where a full walk
    // would take 8^12, about 69 billion, visits.
    top->bounds();
    // A plain chain within the bound is followed to the end.
    const std::unique_ptr<CSVGDocument> chain = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><defs><g id=\"c0\"/><use id=\"c1\" xlink:href=\"#c0\" x=\"1\"/>"
        "<use id=\"c2\" xlink:href=\"#c1\" x=\"1\"/><use id=\"c3\" xlink:href=\"#c2\" x=\"1\"/>"
        "</defs><use id=\"c4\" xlink:href=\"#c3\" x=\"1\"/></svg>"));
    auto *last = qobject_cast<CSVGElementUse *>(chain->getElementById(QStringLiteral("c4")));
    QVERIFY(last);
    // Four uses, c4 down to c1, add 1 each. The group c0 is empty, so this also shows that a box
    // without size still carries its position along the chain.
    QCOMPARE(last->localBounds().x, 4.0);
}

// The moc output is included after this because the Q_OBJECT class is declared in a source file
// and not in a header.
ZORBIX_TEST_MAIN(tst_SvgElementUse)
#include "tst_svgelementuse.moc"
