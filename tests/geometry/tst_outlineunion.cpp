#include "geometry/outlineregion.h"
#include "geometry/outlineunion.h"
#include "support/testenvironment.h"

#include <algorithm>
#include <cmath>

namespace {

using Outlines = std::vector<QPainterPath>;

QPainterPath rect(double x, double y, double w, double h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

QPainterPath circle(double cx, double cy, double r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QList<double> sortedAreas(const std::vector<UnitedOutline> &outlines)
{
    QList<double> areas;
    for (const UnitedOutline &outline : outlines)
        areas << regionArea(outline.path);
    std::sort(areas.begin(), areas.end());
    return areas;
}

} // namespace

Q_DECLARE_METATYPE(Outlines)

class tst_OutlineUnion : public QObject
{
    Q_OBJECT

private slots:
    void unitesOnlyWhatOverlaps_data();
    void unitesOnlyWhatOverlaps();
};

void tst_OutlineUnion::unitesOnlyWhatOverlaps_data()
{
    QTest::addColumn<Outlines>("outlines");
    QTest::addColumn<QList<double>>("areas"); // ascending
    QTest::addColumn<bool>("unchanged"); // the input comes back, curves and all

    const QPainterPath ring = rect(0, 0, 20, 20);
    const QPainterPath hole = rect(5, 5, 10, 10);
    const double round = regionArea(circle(0, 0, 5));
    QTest::newRow("apart") << Outlines { circle(0, 0, 5), circle(20, 0, 5) }
                           << QList<double> { round, round } << true;
    QTest::newRow("touching") << Outlines { rect(0, 0, 10, 10), rect(10, 0, 10, 10) }
                              << QList<double> { 100, 100 } << true;
    QTest::newRow("island in a hole")
        << Outlines { ring, hole, rect(8, 8, 4, 4) } << QList<double> { 16, 100, 400 } << true;
    QTest::newRow("overlapping") << Outlines { rect(0, 0, 10, 10), rect(5, 0, 10, 10) }
                                 << QList<double> { 150 } << false;
    // The bar joins the rim; the hole stays a hole.
    QTest::newRow("over the rim, hole kept")
        << Outlines { ring, hole, rect(18, 8, 12, 4) } << QList<double> { 100, 440 } << false;
    // The bar fills the middle of the hole: two holes remain.
    QTest::newRow("across the hole")
        << Outlines { ring, hole, rect(-5, 9, 30, 2) } << QList<double> { 40, 40, 420 } << false;
}

void tst_OutlineUnion::unitesOnlyWhatOverlaps()
{
    QFETCH(Outlines, outlines);
    QFETCH(QList<double>, areas);
    QFETCH(bool, unchanged);

    const std::vector<UnitedOutline> united = uniteOverlappingOutlines(outlines, 0.01);
    const QList<double> got = sortedAreas(united);
    QCOMPARE(got.size(), areas.size());
    for (int i = 0; i < got.size(); ++i)
        QVERIFY2(std::fabs(got[i] - areas[i]) < 0.01 * areas[i],
                 qPrintable(QStringLiteral("%1: %2").arg(i).arg(got[i])));
    for (const UnitedOutline &outline : united) {
        QVERIFY(outline.from < outlines.size());
        QVERIFY(signedArea(outline.path.toFillPolygon()) >= 0);
        QCOMPARE(outline.path == outlines[outline.from], unchanged);
    }
    if (!unchanged) // a union stands for the largest outline it took in
        QCOMPARE(united.front().from,
                 std::size_t(std::max_element(outlines.begin(), outlines.end(),
                                              [](const QPainterPath &a, const QPainterPath &b) {
                                                  return regionArea(a) < regionArea(b);
                                              })
                             - outlines.begin()));
}

ZORBIX_TEST_MAIN(tst_OutlineUnion)
#include "tst_outlineunion.moc"
