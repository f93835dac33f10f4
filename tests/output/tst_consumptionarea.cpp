/*
 * Checks the worker count ConsumptionArea derives from the hardware threads and the area it sums
 * for a cut. A row's SVG fragment is wrapped into a document, cutOf() freezes that and prepares
 * the cut, and sum() has to come within the row's tolerance of an area worked out by hand. sum()
 * answers with an optional: a design without shapes gives 0.0, while a cancelled sum gives no
 * value.
 */
#include "document/svgdocument.h"
#include "editing/plotcut.h"
#include "output/consumptionarea.h"
#include "platform/cancellation.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <cmath>
#include <memory>

namespace {

// The design's cut as the dialog makes it, every piece kept (no canvas).
std::unique_ptr<PlotCut> cutOf(CSVGDocument &design)
{
    // freeze() may give no source; the null passed on then stops the test at QVERIFY(cut), before
    // the cut is used.
    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(design);
    return source ? PlotCut::prepare(*source, QRectF()) : nullptr;
}

} // namespace

class tst_ConsumptionArea : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void workerCount_data();
    void workerCount();
    void totalArea_data();
    void totalArea();
    void cancelledSumGivesNothing();
};

void tst_ConsumptionArea::init()
{
    ZorbixTest::resetSettings();
}

void tst_ConsumptionArea::workerCount_data()
{
    QTest::addColumn<int>("hardwareThreads");
    QTest::addColumn<int>("expected");

    // From three threads on, two are left free, so 3 gives fewer workers than 2 does. An unknown
    // count, 0, still gives one.
    QTest::newRow("unknown") << 0 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3 leaves two free") << 3 << 1;
    QTest::newRow("4") << 4 << 2;
    QTest::newRow("16") << 16 << 14;
}

void tst_ConsumptionArea::workerCount()
{
    QFETCH(int, hardwareThreads);
    QFETCH(int, expected);
    QCOMPARE(ConsumptionArea::workerCount(hardwareThreads), expected);
}

void tst_ConsumptionArea::totalArea_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<double>("expected");
    // Zero demands the exact sum, as the difference is compared with <=.
    QTest::addColumn<double>("tolerance");

    QTest::newRow("no shapes") << "<defs><rect width=\"10\" height=\"10\"/></defs>" << 0.0 << 0.0;
    QTest::newRow("rectangle") << "<rect x=\"5\" y=\"5\" width=\"100\" height=\"50\"/>" << 5000.0
                               << 0.0;
    QTest::newRow("ring: the hole subtracts")
        << "<path d=\"M0 0 H100 V100 H0 Z M25 25 H75 V75 H25 Z\"/>" << 7500.0 << 0.0;
    QTest::newRow("ring drawn the other way round")
        << "<path d=\"M0 0 H100 V100 H0 Z M25 25 V75 H75 V25 Z\"/>" << 7500.0 << 0.0;
    // 10000 - 6400 + 400: each level of nesting turns the sign.
    QTest::newRow("island in a hole adds again")
        << "<path d=\"M0 0 H100 V100 H0 Z M10 10 H90 V90 H10 Z M40 40 H60 V60 H40 Z\"/>" << 4000.0
        << 0.0;
    QTest::newRow("pieces side by side in one path")
        << "<path d=\"M0 0 H10 V10 H0 Z M20 0 H30 V10 H20 Z\"/>" << 200.0 << 0.0;
    QTest::newRow("group counts once with its children")
        << "<g><rect width=\"10\" height=\"10\"/><g><rect x=\"20\" width=\"10\" "
           "height=\"10\"/></g></g>"
        << 200.0 << 0.0;
    // The union would be 150; each piece is summed by itself.
    QTest::newRow("overlaps count twice")
        << "<rect width=\"10\" height=\"10\"/><rect x=\"5\" width=\"10\" height=\"10\"/>" << 200.0
        << 0.0;
    QTest::newRow("transform applied")
        << "<g transform=\"scale(2)\"><rect width=\"10\" height=\"5\"/></g>" << 200.0 << 0.0;
    // A circle of radius 10, about 314.16; straight lines in place of the arcs miss a little of
    // it, hence the tolerance.
    QTest::newRow("curves flattened")
        << "<path d=\"M-10 0 A10 10 0 0 1 10 0 A10 10 0 0 1 -10 0 Z\"/>" << 100.0 * M_PI << 1.5;

    QString many;
    for (int i = 0; i < 997; ++i)
        many += QStringLiteral("<rect x=\"%1\" width=\"1\" height=\"2\"/>").arg(i * 2);
    QTest::newRow("many pieces") << many << 1994.0 << 0.0;

    // Rings whose holes run the same way as their outlines: the nesting
    // test finds the holes, the orientation alone would add them. A group of
    // 1000 holds 2000 subpaths, as many as the nesting test takes; one more
    // square and the piece is summed by orientation.
    QString rings;
    // Each ring is 100 - 36 = 64, and a step of 12 keeps neighbours 2 apart. After z the point is
    // back at the ring's corner, so m2 2 starts the hole inside it.
    for (int i = 0; i < 1000; ++i)
        rings += QStringLiteral("<path d=\"M%1 %2 h10 v10 h-10 z m2 2 h6 v6 h-6 z\"/>")
                     .arg((i % 100) * 12)
                     .arg((i / 100) * 12);
    QTest::newRow("group at the nesting test's limit")
        << "<g>" + rings + "</g>" << 1000.0 * 64.0 << 0.0;
    // By orientation the holes add, 100 + 36 = 136 a ring, plus 20 for the square.
    QTest::newRow("group beyond it: summed by orientation")
        << "<g>" + rings + "<rect x=\"0\" y=\"200\" width=\"5\" height=\"4\"/></g>"
        << 1000.0 * 136.0 + 20.0 << 0.0;
    // Without the group each path is a piece of two subpaths, far below the limit.
    QTest::newRow("loose rings, each tested")
        << rings + "<rect x=\"0\" y=\"200\" width=\"5\" height=\"4\"/>" << 1000.0 * 64.0 + 20.0
        << 0.0;
}

void tst_ConsumptionArea::totalArea()
{
    QFETCH(QString, content);
    QFETCH(double, expected);
    QFETCH(double, tolerance);

    const auto doc = ZorbixTest::loadSvg(QStringLiteral("<svg width=\"2000mm\" height=\"100mm\">")
                                         + content + QStringLiteral("</svg>"));
    const std::unique_ptr<PlotCut> cut = cutOf(*doc);
    QVERIFY(cut);
    const std::optional<double> total = ConsumptionArea::sum(*cut);
    QVERIFY(total);
    QVERIFY2(std::abs(*total - expected) <= tolerance,
             QByteArray::number(*total, 'g', 17).constData());
}

// The cut dialog closed while the sum runs: it stops, and says it has no sum.
void tst_ConsumptionArea::cancelledSumGivesNothing()
{
    QString many;
    for (int i = 0; i < 200; ++i)
        many += QStringLiteral("<path d=\"M%1 0 a5 5 0 0 1 10 0 a5 5 0 0 1 -10 0z\"/>").arg(i * 10);
    const auto doc = ZorbixTest::loadSvg(QStringLiteral("<svg>") + many + QStringLiteral("</svg>"));
    const std::unique_ptr<PlotCut> cut = cutOf(*doc);
    QVERIFY(cut);
    // Set before the sum starts, so the outcome does not hang on timing; the cut is made before
    // the scope, so only the sum meets the cancel.
    std::atomic<bool> cancelled { true };
    const Cancellation::Scope scope(cancelled);
    QVERIFY(!ConsumptionArea::sum(*cut));
}

ZORBIX_TEST_MAIN(tst_ConsumptionArea)
#include "tst_consumptionarea.moc"
