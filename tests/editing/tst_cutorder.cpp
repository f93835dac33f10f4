#include "editing/cutorder.h"
#include "model/svgelement.h"
#include "model/svgelementtag.h"
#include "support/testenvironment.h"

#include <QSet>
#include <QSettings>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A drawable element; the plain element class answers isShape() with false.
class ShapeElement : public CSVGElement
{
public:
    explicit ShapeElement(const QString &name)
        : CSVGElement(nullptr, QStringLiteral("path"), 72)
    {
        setObjectName(name);
    }
    bool isShape() const override { return true; }
};

QPolygonF box(double left, double right, double top, double bottom)
{
    return QPolygonF(QVector<QPointF> {
        { left, top }, { right, top }, { right, bottom }, { left, bottom }, { left, top } });
}

// Pieces named by their objectName, kept alive for one test.
class Pieces
{
public:
    CutOrderItem add(const QString &name, double left, double right, double top, double bottom)
    {
        m_elements.push_back(std::make_unique<ShapeElement>(name));
        CutOrderItem item
            = CutOrderItem::fromOutline(m_elements.back().get(), box(left, right, top, bottom));
        m_items.append(item);
        return item;
    }
    CutOrderItem addRect(const QString &name, const QRectF &bounds)
    {
        m_elements.push_back(std::make_unique<ShapeElement>(name));
        const CutOrderItem item { m_elements.back().get(), QPolygonF(bounds), bounds };
        m_items.append(item);
        return item;
    }
    const CutOrderItems &items() const { return m_items; }

private:
    std::vector<std::unique_ptr<ShapeElement>> m_elements;
    CutOrderItems m_items;
};

// The pieces' keys are their elements here.
QStringList names(const QVector<void *> &keys)
{
    QStringList result;
    for (const void *key : keys) {
        const auto *element = static_cast<const CSVGElement *>(key);
        result << (element ? element->objectName() : QStringLiteral("null"));
    }
    return result;
}

QStringList names(const CutOrderBand &band)
{
    QStringList result;
    for (const CutOrderItem &item : band)
        result << static_cast<const CSVGElement *>(item.shape)->objectName();
    return result;
}

QStringList bandNames(const CutOrderBands &bands)
{
    QStringList result;
    for (const CutOrderBand &band : bands)
        result << names(band).join(QLatin1Char(','));
    return result;
}

// The five pieces of the reference layout, in their list order.
void addReferencePieces(Pieces &pieces)
{
    pieces.add(QStringLiteral("P1"), 10, 110, 0, 40);
    pieces.add(QStringLiteral("P2"), 20, 120, 50, 90);
    pieces.add(QStringLiteral("P4"), 290, 350, 60, 100);
    pieces.add(QStringLiteral("P3"), 300, 380, 0, 30);
    pieces.add(QStringLiteral("P5"), 600, 700, 10, 50);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

} // namespace

class tst_CutOrder : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void referenceLayout_data();
    void referenceLayout();
    void emptyAndSinglePiece();

    void centreBandBorders_data();
    void centreBandBorders();
    void serpentineCountsOnlyNonEmptyBands();
    void equalCentresShareABand();
    void centreBandsOfManyPiecesInAnyOrder();

    void seedScoreAndTies();
    void bandGrowth();
    void overlapsHorizontally_data();
    void overlapsHorizontally();

    void unusableSegmentLengthsCountAsDefault_data();
    void unusableSegmentLengthsCountAsDefault();
    void unreachablePiecesAreStillCut();
    void segmentLengthSetting_data();
    void segmentLengthSetting();

    void buildItemsKeepsShapesInListOrder();
};

void tst_CutOrder::init()
{
    ZorbixTest::resetSettings();
}

void tst_CutOrder::referenceLayout_data()
{
    QTest::addColumn<double>("segmentLength");
    QTest::addColumn<QStringList>("bands");

    QTest::newRow("bands by centre") << 500.0 << QStringList { "P1,P2", "P4,P3", "P5" };
    QTest::newRow("bands grown from seeds") << -1.0 << QStringList { "P1,P2", "P3,P4", "P5" };
}

void tst_CutOrder::referenceLayout()
{
    QFETCH(double, segmentLength);
    QFETCH(QStringList, bands);

    Pieces pieces;
    addReferencePieces(pieces);

    CutOrderBands formed;
    partitionCutBands(pieces.items(), formed, 0.0, segmentLength);
    QCOMPARE(bandNames(formed), bands);

    QCOMPARE(names(orderForCutting(pieces.items(), segmentLength)),
             QStringList({ "P2", "P1", "P3", "P4", "P5" }));
}

void tst_CutOrder::emptyAndSinglePiece()
{
    for (const double length : { 500.0, -1.0 }) {
        QVERIFY(orderForCutting({}, length).isEmpty());
        CutOrderBands bands;
        partitionCutBands({}, bands, 0.0, length);
        QVERIFY(bands.isEmpty());

        Pieces pieces;
        pieces.add(QStringLiteral("A"), 4000, 4100, 10, 20);
        QCOMPARE(names(orderForCutting(pieces.items(), length)), QStringList { "A" });
    }
}

void tst_CutOrder::centreBandBorders_data()
{
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");
    QTest::addColumn<int>("bandCount");

    // With L = 500 pass k takes centres below (k - 1) * 250 + 0.1. A reference
    // piece at centre 100 is taken in pass 2; the second piece joins it or not.
    QTest::newRow("centre just below the border") << 200.0 << 300.1 << 1; // 250.05
    QTest::newRow("centre just above the border") << 200.0 << 300.3 << 2; // 250.15
    QTest::newRow("centre at -300, pass 0") << -350.0 << -250.0 << 2;
    QTest::newRow("centre at -100, pass 1") << -150.0 << -50.0 << 2;
    QTest::newRow("centre at 0.09, pass 1") << -0.82 << 1.0 << 2;
}

void tst_CutOrder::centreBandBorders()
{
    QFETCH(double, left);
    QFETCH(double, right);
    QFETCH(int, bandCount);

    Pieces pieces;
    pieces.add(QStringLiteral("reference"), 50, 150, 0, 10);
    pieces.add(QStringLiteral("other"), left, right, 20, 30);

    CutOrderBands bands;
    partitionCutBands(pieces.items(), bands, 0.0, 500.0);
    QCOMPARE(bands.size(), bandCount);
    if (bandCount == 2) {
        // Bands are cut from left to right.
        const bool otherFirst = (left + right) / 2 < 100;
        QCOMPARE(static_cast<const CSVGElement *>(bands.first().first().shape)->objectName(),
                 otherFirst ? QStringLiteral("other") : QStringLiteral("reference"));
    }
}

void tst_CutOrder::serpentineCountsOnlyNonEmptyBands()
{
    // Passes 0 and 1 find nothing, pass 2 takes the pieces near x = 100, pass 3
    // nothing, pass 4 the pieces near 600. The second band holding pieces runs
    // bottom ascending although its pass number is even.
    Pieces pieces;
    pieces.add(QStringLiteral("A high"), 50, 150, 0, 20);
    pieces.add(QStringLiteral("A low"), 60, 160, 100, 120);
    pieces.add(QStringLiteral("B low"), 550, 650, 100, 120);
    pieces.add(QStringLiteral("B high"), 560, 660, 0, 20);

    CutOrderBands bands;
    partitionCutBands(pieces.items(), bands, 0.0, 500.0);
    QCOMPARE(bands.size(), 2);

    QCOMPARE(names(orderForCutting(pieces.items(), 500.0)),
             QStringList({ "A low", "A high", "B high", "B low" }));
}

void tst_CutOrder::equalCentresShareABand()
{
    // Same centre x: one band. Even band: larger top first. As the second band
    // (odd) the smaller bottom comes first.
    Pieces pieces;
    pieces.add(QStringLiteral("upper"), 100, 200, 0, 50);
    pieces.add(QStringLiteral("lower"), 120, 180, 60, 70);
    QCOMPARE(names(orderForCutting(pieces.items(), 500.0)), QStringList({ "lower", "upper" }));

    Pieces withLead;
    withLead.add(QStringLiteral("lead"), -50, 50, 0, 10);
    withLead.add(QStringLiteral("upper"), 100, 200, 0, 50);
    withLead.add(QStringLiteral("lower"), 120, 180, 60, 70);
    QCOMPARE(names(orderForCutting(withLead.items(), 500.0)),
             QStringList({ "lead", "upper", "lower" }));
}

// Many pieces in no order, some sharing a centre, some beyond any pass and
// some already in a band: the bands are those of the band test applied pass
// by pass to every piece still open, in the pieces' own order.
void tst_CutOrder::centreBandsOfManyPiecesInAnyOrder()
{
    const double length = 40.0;
    const double start = -10.0;
    Pieces pieces;
    quint32 state = 12345;
    const auto next = [&state](int below) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % quint32(below));
    };
    for (int i = 0; i < 400; ++i) {
        const double left = next(25) == 0 ? double(next(20)) * 10.0 : next(6000) / 7.0;
        const double width = next(5) == 0 ? 10.0 : 1.0 + next(900) / 9.0;
        pieces.add(QString::number(i), left, left + width, next(100), 100 + next(100));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    pieces.addRect(QStringLiteral("no number"), QRectF(nan, 0, 10, 10));
    pieces.addRect(QStringLiteral("far"), QRectF(1e300, 0, 1e300, 10));
    CutOrderBands bands { { pieces.items().at(3), pieces.items().at(77) } };

    // The band test as it stands, pass by pass over every open piece.
    QSet<const void *> taken { pieces.items().at(3).shape, pieces.items().at(77).shape };
    CutOrderBands expected = bands;
    for (int pass = 0; pass < 4000; ++pass) {
        const double a = start + pass * length;
        CutOrderBand band;
        for (const CutOrderItem &item : pieces.items()) {
            const double sum = item.bounds.left() + item.bounds.right();
            if (!taken.contains(item.shape) && (sum - a + length) * 0.5 < 0.1)
                band.append(item);
        }
        for (const CutOrderItem &item : qAsConst(band))
            taken.insert(item.shape);
        if (!band.isEmpty())
            expected.append(band);
    }
    CutOrderBand rest;
    for (const CutOrderItem &item : pieces.items()) {
        if (!taken.contains(item.shape))
            rest.append(item);
    }
    expected.append(rest);

    partitionCutBands(pieces.items(), bands, start, length);
    QCOMPARE(bands.size(), expected.size());
    QVERIFY(bands.size() > 20);
    for (int i = 0; i < bands.size(); ++i) {
        QStringList actualNames;
        QStringList expectedNames;
        for (const CutOrderItem &item : bands.at(i))
            actualNames << static_cast<const CSVGElement *>(item.shape)->objectName();
        for (const CutOrderItem &item : expected.at(i))
            expectedNames << static_cast<const CSVGElement *>(item.shape)->objectName();
        QCOMPARE(actualNames, expectedNames);
    }
}

void tst_CutOrder::seedScoreAndTies()
{
    Pieces pieces;
    const CutOrderItem a = pieces.add(QStringLiteral("A"), 10, 50, 0, 40); // 10 + 40 at x = 0
    const CutOrderItem b = pieces.add(QStringLiteral("B"), 30, 60, 0, 20); // 30 + 20
    const CutOrderItem c = pieces.add(QStringLiteral("C"), 5, 20, 0, 60); // 5 + 60

    const CutOrderItem *seed = nextCutSeed(pieces.items(), {}, 0.0);
    QVERIFY(seed);
    QCOMPARE(seed->shape, b.shape); // equal scores: the later item
    QCOMPARE(seed, &pieces.items().at(1));

    // |x - left| counts distance on both sides: at x = 40, A scores 70, B 30, C 95.
    QCOMPARE(nextCutSeed(pieces.items(), {}, 40.0)->shape, b.shape);

    // Taken items are skipped; none left gives no seed.
    QCOMPARE(nextCutSeed(pieces.items(), { { b } }, 0.0)->shape, a.shape);
    QCOMPARE(nextCutSeed(pieces.items(), { { a, b } }, 0.0)->shape, c.shape);
    QVERIFY(!nextCutSeed(pieces.items(), { { a }, { b, c } }, 0.0));

    // In the grown bands the tie decides the first seed: B's band comes first.
    pieces.add(QStringLiteral("D"), 400, 450, 0, 10);
    QCOMPARE(bandNames([&] {
                 CutOrderBands bands;
                 partitionCutBands(pieces.items(), bands, 0.0, -5.0);
                 return bands;
             }()),
             QStringList({ "B,A,C", "D" }));
}

void tst_CutOrder::bandGrowth()
{
    Pieces pieces;
    const CutOrderItem seed = pieces.add(QStringLiteral("seed"), 100, 200, 0, 10);
    pieces.add(QStringLiteral("far left"), -500, -400, 0, 10); // right edge <= seed's
    pieces.add(QStringLiteral("over half"), 150, 250, 0, 10); // 50 of 100 over the seed
    pieces.add(QStringLiteral("under half"), 151, 251, 0, 10); // 49 of 100
    pieces.add(QStringLiteral("wide"), 0, 1000, 0, 10); // spans the seed
    const CutOrderItem taken = pieces.add(QStringLiteral("taken"), 120, 130, 0, 10);
    pieces.add(QStringLiteral("beyond"), 300, 400, 0, 10);

    CutOrderBand band { seed };
    growCutBand(pieces.items(), { { taken } }, seed, band);
    QCOMPARE(names(band), QStringList({ "seed", "far left", "over half", "wide" }));
}

void tst_CutOrder::overlapsHorizontally_data()
{
    QTest::addColumn<QRectF>("a");
    QTest::addColumn<QRectF>("b");
    QTest::addColumn<bool>("expected");

    const QRectF wide(100, 0, 100, 10); // x 100-200
    QTest::newRow("inside") << wide << QRectF(120, 50, 30, 5) << true;
    QTest::newRow("same x range") << wide << QRectF(100, 90, 100, 1) << true;
    QTest::newRow("left edge in, exactly half over") << wide << QRectF(175, 0, 50, 1) << true;
    QTest::newRow("left edge in, less than half") << wide << QRectF(176, 0, 50, 1) << false;
    QTest::newRow("right edge in, exactly half over") << wide << QRectF(75, 0, 50, 1) << true;
    QTest::newRow("right edge in, less than half") << wide << QRectF(74, 0, 50, 1) << false;
    QTest::newRow("touching at the right edge") << wide << QRectF(200, 0, 50, 1) << false;
    QTest::newRow("apart") << wide << QRectF(300, 0, 50, 1) << false;
    QTest::newRow("narrow first") << QRectF(175, 0, 50, 1) << wide << true;
    QTest::newRow("narrow first, less than half") << QRectF(74, 0, 50, 1) << wide << false;
    // Half of the narrow width counts, not of the wide one.
    QTest::newRow("wide narrow piece, half over")
        << QRectF(0, 0, 1000, 1) << QRectF(900, 0, 200, 1) << true;
    QTest::newRow("zero width on the edge") << wide << QRectF(200, 0, 0, 1) << true;
}

void tst_CutOrder::overlapsHorizontally()
{
    QFETCH(QRectF, a);
    QFETCH(QRectF, b);
    QFETCH(bool, expected);
    QCOMPARE(::overlapsHorizontally(a, b), expected);
}

void tst_CutOrder::unusableSegmentLengthsCountAsDefault_data()
{
    QTest::addColumn<double>("segmentLength");
    QTest::newRow("zero") << 0.0;
    QTest::newRow("not a number") << kNaN;
    QTest::newRow("infinite") << kInf;
    QTest::newRow("minus infinite") << -kInf;
}

void tst_CutOrder::unusableSegmentLengthsCountAsDefault()
{
    QFETCH(double, segmentLength);

    Pieces pieces;
    addReferencePieces(pieces);
    CutOrderBands expected;
    partitionCutBands(pieces.items(), expected, 0.0, 500.0);
    CutOrderBands bands;
    partitionCutBands(pieces.items(), bands, 0.0, segmentLength);
    QCOMPARE(bandNames(bands), bandNames(expected));
    QCOMPARE(names(orderForCutting(pieces.items(), segmentLength)),
             QStringList({ "P2", "P1", "P3", "P4", "P5" }));
}

void tst_CutOrder::unreachablePiecesAreStillCut()
{
    // No finite position, a border that barely moves, and one shape listed
    // twice at different places: every shape is cut once and the order ends.
    Pieces pieces;
    pieces.add(QStringLiteral("near"), 10, 20, 0, 10);
    pieces.addRect(QStringLiteral("nowhere"), QRectF(kNaN, 0, 10, 10));
    pieces.addRect(QStringLiteral("endless"), QRectF(-kInf, 0, kInf, 10));
    pieces.add(QStringLiteral("far"), 1e12, 1e12 + 10, 0, 10);
    CutOrderItems items = pieces.items();
    CutOrderItem twice = items.first();
    twice.bounds.translate(5000, 0);
    items.append(twice);

    for (const double length : { 500.0, 1e-9, -1.0 }) {
        QStringList order = names(orderForCutting(items, length));
        QCOMPARE(order.size(), 4);
        QCOMPARE(order.first(), QStringLiteral("near"));
        order.sort();
        QCOMPARE(order, QStringList({ "endless", "far", "near", "nowhere" }));
    }
}

void tst_CutOrder::segmentLengthSetting_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<double>("expected");

    QTest::newRow("absent") << QVariant() << 500.0;
    QTest::newRow("set") << QVariant(QStringLiteral("250")) << 250.0;
    QTest::newRow("fraction") << QVariant(QStringLiteral("312.5")) << 312.5;
    QTest::newRow("zero") << QVariant(0) << 500.0;
    QTest::newRow("negative") << QVariant(-40) << 500.0;
    QTest::newRow("not a number") << QVariant(QStringLiteral("nan")) << 500.0;
    QTest::newRow("infinite") << QVariant(QStringLiteral("inf")) << 500.0;
    QTest::newRow("text") << QVariant(QStringLiteral("long")) << 500.0;
}

void tst_CutOrder::segmentLengthSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(double, expected);

    if (stored.isValid())
        QSettings().setValue(QStringLiteral("hpgl/SegmentLength"), stored);
    QCOMPARE(cutSegmentLength(), expected);
}

void tst_CutOrder::buildItemsKeepsShapesInListOrder()
{
    ShapeElement first(QStringLiteral("first"));
    ShapeElement second(QStringLiteral("second"));
    CSVGElement plain(nullptr, QStringLiteral("defs"), 0);

    QList<void *> asked;
    const CutOrderOutline outlineOf = [&](void *key) {
        asked << key;
        return key == &first ? box(30, 40, 5, 25)
                             : QPolygonF(QVector<QPointF> { { 1, 2 }, { 7, -3 } });
    };
    const CutOrderItems items
        = buildCutOrderItems(QList<CSVGElement *> { &second, nullptr, &plain, &first }, outlineOf);

    QCOMPARE(asked, QList<void *>({ &second, &first }));
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).shape, static_cast<void *>(&second));
    QCOMPARE(items.at(0).bounds, QRectF(1, -3, 6, 5));
    QCOMPARE(items.at(1).shape, static_cast<void *>(&first));
    QCOMPARE(items.at(1).outline, box(30, 40, 5, 25));
    QCOMPARE(items.at(1).bounds, QRectF(30, 5, 10, 20));
}

ZORBIX_TEST_MAIN(tst_CutOrder)
#include "tst_cutorder.moc"
