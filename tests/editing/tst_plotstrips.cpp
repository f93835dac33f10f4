#include "document/svgdocument.h"
#include "editing/plotpreparation.h"
#include "editing/plotstrips.h"
#include "editing/svgwriter.h"
#include "model/svgrect.h"
#include "support/compacttree.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QPolygonF>
#include <QRegularExpression>

// Plot strips: outlines cut along x into strips of a fixed length.
class tst_PlotStrips : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void clipToStripFollowsTheOutline_data();
    void clipToStripFollowsTheOutline();
    void clipToStripOfNonShapeIsEmpty();
    void splitKeepsPiecesReachingIntoTheRange();
    void stripTextsStartAtZero();
    void stripTextsWithEndMarks();
    void noStripTexts_data();
    void noStripTexts();
    void lastStripReachesTheRightEdge();
    void usesAreCutInStrips();
    void tooManyStripsAreRefused_data();
    void tooManyStripsAreRefused();
    void oneRuleCountsTheStrips_data();
    void oneRuleCountsTheStrips();
};

namespace {

// "x0-x1" per piece, pieces of one strip joined by ",", strips by " | ".
QString extents(const QList<QList<QPolygonF>> &strips)
{
    QStringList entries;
    for (const QList<QPolygonF> &entry : strips) {
        QStringList pieces;
        for (const QPolygonF &piece : entry) {
            const QRectF box = piece.boundingRect();
            pieces << QString::number(box.left()) + QLatin1Char('-') + QString::number(box.right());
        }
        entries << pieces.join(QLatin1Char(','));
    }
    return entries.join(QStringLiteral(" | "));
}

QString rectangleDesign(int left, int right)
{
    return QStringLiteral("<svg><path id=\"r\" d=\"M%1 10 L%2 10 L%2 20 L%1 20 Z\"/></svg>")
        .arg(left)
        .arg(right);
}

const QRectF kStrip(0, -999999, 500, 1999998);

} // namespace

void tst_PlotStrips::clipToStripFollowsTheOutline_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<double>("overlap");
    QTest::addColumn<QString>("expected");

    // A rectangle 1000 mm long in strips of 500.
    QTest::newRow("no overlap") << 400 << 1400 << 0.0
                                << "400-500,400-500 | 500-1000,500-1000 | 1000-1400";
    QTest::newRow("overlap 10") << 400 << 1400 << 10.0
                                << "400-510,400-510 | 500-1010,500-1010 | 1000-1400";
    // The edge at 1000 closes the last strip; no strip begins beyond the design.
    QTest::newRow("from 0 to 1000") << 0 << 1000 << 0.0 << "0-500,0-500 | 500-1000";
    // Where the outline only touches a strip it leaves one point there, and
    // a point is nothing to cut.
    QTest::newRow("left edge on the border") << 1000 << 1300 << 0.0 << " | 1000-1000 | 1000-1300";
    // What lies left of the first strip belongs to no strip.
    QTest::newRow("negative x") << -300 << 200 << 0.0 << "0-200";
    QTest::newRow("left of every strip") << -300 << -100 << 0.0 << "";
    // A strip holding nothing is still listed.
    QTest::newRow("gap") << 1200 << 1300 << 0.0 << " |  | 1200-1300";
}

void tst_PlotStrips::clipToStripFollowsTheOutline()
{
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(double, overlap);
    QFETCH(QString, expected);

    const std::unique_ptr<CSVGDocument> document
        = ZorbixTest::loadSvg(rectangleDesign(left, right));
    CSVGElement *rectangle = document->getElementById(QStringLiteral("r"));
    QCOMPARE(extents(PlotStripping::clipToStrip(*document, rectangle, kStrip, overlap)), expected);
}

void tst_PlotStrips::clipToStripOfNonShapeIsEmpty()
{
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><defs id=\"d\"/><path id=\"r\" d=\"M0 0 L900 0\"/></svg>"));
    QVERIFY(PlotStripping::clipToStrip(*document, document->getElementById(QStringLiteral("d")),
                                       kStrip, 0)
                .isEmpty());
    QVERIFY(PlotStripping::clipToStrip(*document, nullptr, kStrip, 0).isEmpty());
    CSVGElement *line = document->getElementById(QStringLiteral("r"));
    QVERIFY(PlotStripping::clipToStrip(*document, line, QRectF(0, 0, 0, 10), 0).isEmpty());
    QCOMPARE(extents(PlotStripping::clipToStrip(*document, line, kStrip, 0)),
             QStringLiteral("0-500 | 500-900"));
}

void tst_PlotStrips::splitKeepsPiecesReachingIntoTheRange()
{
    // Pieces ending at 500 belong to strip 0 only; those of the second
    // rectangle reach into strip 1 from 1000 and are left out with strip 2.
    const std::unique_ptr<CSVGDocument> document
        = ZorbixTest::loadSvg(QStringLiteral("<svg><path id=\"a\" d=\"M100 10 L700 10\"/><path "
                                             "id=\"b\" d=\"M1000 30 L1200 30\"/></svg>"));
    document->setDefaultDashArray(QStringLiteral("4 2"));
    PlotStripping::splitIntoStrips(*document, kStrip, 0, 1, 1);
    QCOMPARE(
        ZorbixTest::compactChildren(
            document->getRootElement(),
            { QStringLiteral("points"), QStringLiteral("stroke"), QStringLiteral("stroke-width"),
              QStringLiteral("stroke-dasharray"), QStringLiteral("stroke-opacity"),
              QStringLiteral("fill"), QStringLiteral("fill-opacity"), QStringLiteral("transform") })
            .replace(QRegularExpression(QStringLiteral("#polyline_[0-9]+")), QString()),
        QStringLiteral("polyline[points=500 10 700 10 stroke=#000000 stroke-width=1 "
                       "stroke-dasharray=4 2 stroke-opacity=1 fill=#FFFFFF fill-opacity=1.0 "
                       "transform=matrix(1,0,0,1,0,0)]"));

    const std::unique_ptr<CSVGDocument> twice = ZorbixTest::loadSvg(rectangleDesign(400, 1400));
    PlotStripping::splitIntoStrips(*twice, kStrip, 0, 0, 2);
    QCOMPARE(twice->getRootElement()->childCount(), 5);
}

void tst_PlotStrips::stripTextsStartAtZero()
{
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(rectangleDesign(400, 1400));
    const QStringList texts = PlotStripping::takePlotStrips(*document, 500, false);
    QCOMPARE(texts.size(), 3);
    const QStringList expected {
        QStringLiteral("400 10 500 10|500 20 400 20 400 10"),
        QStringLiteral("0 10 500 10|500 20 0 20"),
        QStringLiteral("0 10 400 10 400 20 0 20"),
    };
    for (int n = 0; n < texts.size(); ++n) {
        QVERIFY(texts.at(n).startsWith(
            QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><svg ")));
        const std::unique_ptr<CSVGDocument> strip = ZorbixTest::loadSvg(texts.at(n));
        QStringList points;
        for (CSVGElement *child : strip->getRootElement()->childElements()) {
            QCOMPARE(child->tagName(), QStringLiteral("polyline"));
            QCOMPARE(child->getAttribute(QStringLiteral("stroke-opacity")), QStringLiteral("1"));
            QCOMPARE(child->getAttribute(QStringLiteral("transform")),
                     QStringLiteral("matrix(1,0,0,1,0,0)"));
            points << child->getAttribute(QStringLiteral("points"));
        }
        QCOMPARE(points.join(QLatin1Char('|')), expected.at(n));
    }
}

void tst_PlotStrips::stripTextsWithEndMarks()
{
    // The end marks at 400 + 1 take the design beyond one strip of 400.5.
    const auto design = [] {
        std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(rectangleDesign(0, 400));
        document->setCanvasRect(QRectF(0, 0, 1000, 100));
        return document;
    };
    QVERIFY(PlotStripping::takePlotStrips(*design(), 400.5, false).isEmpty());
    const QStringList texts = PlotStripping::takePlotStrips(*design(), 400.5, true);
    QCOMPARE(texts.size(), 2);
    const std::unique_ptr<CSVGDocument> last = ZorbixTest::loadSvg(texts.at(1));
    QStringList points;
    for (CSVGElement *child : last->getRootElement()->childElements())
        points << child->getAttribute(QStringLiteral("points"));
    QCOMPARE(points.join(QLatin1Char('|')),
             QStringLiteral("0.500000 49.500000 0.500000 0|0.500000 50.500000 0.500000 100"));
}

void tst_PlotStrips::noStripTexts_data()
{
    QTest::addColumn<double>("length");
    QTest::addColumn<int>("right");

    QTest::newRow("design fits one strip") << 500.0 << 400;
    QTest::newRow("design ends on the border") << 500.0 << 500;
    QTest::newRow("length 0") << 0.0 << 1400;
    QTest::newRow("negative length") << -500.0 << 1400;
    QTest::newRow("length not a number") << qQNaN() << 1400;
}

void tst_PlotStrips::noStripTexts()
{
    QFETCH(double, length);
    QFETCH(int, right);
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(rectangleDesign(0, right));
    QVERIFY(PlotStripping::takePlotStrips(*document, length, false).isEmpty());
}

void tst_PlotStrips::lastStripReachesTheRightEdge()
{
    // A piece 1.2 km along the film, far beyond 999,999 mm from any strip,
    // ending on the border of strip 1199: no strip begins beyond it.
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><path id=\"near\" d=\"M0 10 L10 10 L10 20 Z\"/>"
                       "<path id=\"far\" d=\"M1199990 10 L1200000 10 L1200000 20 Z\"/></svg>"));
    const QList<QList<QPolygonF>> strips
        = PlotStripping::clipToStrip(*document, document->getElementById(QStringLiteral("far")),
                                     QRectF(0, -999999, 1000, 1999998), 0.0);
    QCOMPARE(strips.size(), 1200);
    QCOMPARE(strips.at(1199).size(), 1);
    QCOMPARE(strips.at(1199).first().boundingRect(), QRectF(1199990, 10, 10, 10));
    QVERIFY(strips.at(1198).isEmpty());

    const QStringList texts = PlotStripping::takePlotStrips(*document, 160000, false);
    QCOMPARE(texts.size(), 8);
    const std::unique_ptr<CSVGDocument> last = ZorbixTest::loadSvg(texts.last());
    QCOMPARE(last->getRootElement()->childCount(), 1);
    QCOMPARE(last->getRootElement()->child(0)->getAttribute(QStringLiteral("points")),
             QStringLiteral("79990 10 80000 10 80000 20 79990 10"));
}

void tst_PlotStrips::usesAreCutInStrips()
{
    // The piece lives in defs and shows only through a use in the second strip.
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><defs><path id=\"p\" d=\"M0 10 L10 10 L10 20 Z\"/></defs>"
                       "<use xlink:href=\"#p\" x=\"700\"/><path d=\"M0 0 L5 0\"/></svg>"));
    const QStringList texts = PlotStripping::takePlotStrips(*document, 500, false);
    QCOMPARE(texts.size(), 2);
    const std::unique_ptr<CSVGDocument> second = ZorbixTest::loadSvg(texts.at(1));
    QCOMPARE(second->getRootElement()->childCount(), 1);
    QCOMPARE(second->getRootElement()->child(0)->getAttribute(QStringLiteral("points")),
             QStringLiteral("200 10 210 10 210 20 200 10"));
}

void tst_PlotStrips::tooManyStripsAreRefused_data()
{
    QTest::addColumn<double>("length");
    QTest::newRow("0.01 mm") << 0.01;
    QTest::newRow("1e-300 mm") << 1e-300;
    QTest::newRow("two frames too many") << 2990.0 / (CSVGDocument::MaxPlotStrips + 1.5);
}

void tst_PlotStrips::tooManyStripsAreRefused()
{
    QFETCH(double, length);
    ZorbixTest::ScriptedPrompt prompt;
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(rectangleDesign(0, 2990));

    // Cutting one element by hand gives no strips.
    QVERIFY(PlotStripping::clipToStrip(*document, document->getElementById(QStringLiteral("r")),
                                       QRectF(0, -999999, length, 1999998), 0.0)
                .isEmpty());
    // The strip texts of the cut dialog: nothing either, and the operator is told.
    QVERIFY(PlotStripping::takePlotStrips(*document, length, false).isEmpty());
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
    QVERIFY(prompt.messages.last().text.contains(QStringLiteral("frame")));

    // Strips in place, through the plot text: 2990 frames of 1 mm pass, a
    // design 20 m long would need 20,000.
    const std::unique_ptr<CSVGDocument> longer = ZorbixTest::loadSvg(rectangleDesign(0, 20000));
    longer->setCanvasRect(QRectF(0, 0, 30000, 100));
    QString text;
    SvgWriter::exportSvg(*longer, text, CSVGRect(0, 0, 30000, 100), 1, 0.0, 0, 1, false);
    QVERIFY(text.isEmpty());
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 2);
}

void tst_PlotStrips::oneRuleCountsTheStrips_data()
{
    QTest::addColumn<double>("right");
    QTest::addColumn<double>("length");
    QTest::addColumn<double>("count");
    QTest::newRow("within the first") << 40.0 << 100.0 << 1.0;
    QTest::newRow("nothing right of 0") << 0.0 << 100.0 << 1.0;
    QTest::newRow("just past a border") << 300.5 << 100.0 << 4.0;
    // Content ending on a border takes no strip beyond it.
    QTest::newRow("on the third border") << 300.0 << 100.0 << 3.0;
    QTest::newRow("1,000 km in 100 mm, the most allowed") << 1000000.0 << 100.0 << 10000.0;
    QTest::newRow("1,000 km and a little more") << 1000000.5 << 100.0 << 10001.0;
}

// The count the strips are made by is the count checked against the limit.
void tst_PlotStrips::oneRuleCountsTheStrips()
{
    QFETCH(double, right);
    QFETCH(double, length);
    QFETCH(double, count);
    ZorbixTest::ScriptedPrompt prompt;
    QCOMPARE(PlotPreparation::stripCount(right, length), count);
    QCOMPARE(PlotPreparation::stripCountAllowed(right, length),
             count <= CSVGDocument::MaxPlotStrips);
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning),
             count <= CSVGDocument::MaxPlotStrips ? 0 : 1);

    // Cut in place, a rectangle from 0 to right gives as many strips.
    if (count > 10)
        return;
    const int end = int(right);
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(rectangleDesign(0, end));
    const QRectF strip(0, -10, length, 100);
    QCOMPARE(double(PlotStripping::clipToStrip(
                        *document, document->getElementById(QStringLiteral("r")), strip, 0.0)
                        .size()),
             PlotPreparation::stripCount(end, length));
}

ZORBIX_TEST_MAIN(tst_PlotStrips)
#include "tst_plotstrips.moc"
