#include "document/svgdocument.h"
#include "editing/plotstrips.h"
#include "editing/plottext.h"
#include "model/svgelement.h"
#include "output/hpgldesign.h"
#include "output/plotdocument.h"
#include "support/plotpage.h"
#include "support/plotstrips.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

class tst_PlotDocument : public QObject
{
    Q_OBJECT

private slots:
    void inPlaceGivesThePlotText_data();
    void inPlaceGivesThePlotText();
    void drawingGivesTheStripsOfTheDesign_data();
    void drawingGivesTheStripsOfTheDesign();
};

namespace {

const QRectF kCanvas(0, 0, 1600, 900);

// Whether the encoder reads the same height and outlines from both.
bool sameOutlines(CSVGDocument &first, CSVGDocument &second)
{
    const HpglDesign a = HpglDesign::fromDocument(first);
    const HpglDesign b = HpglDesign::fromDocument(second);
    return a.height == b.height && a.polygons == b.polygons && !a.polygons.isEmpty();
}

} // namespace

void tst_PlotDocument::inPlaceGivesThePlotText_data()
{
    QTest::addColumn<int>("stripLength");
    QTest::addColumn<int>("firstStrip");
    QTest::addColumn<int>("lastStrip");
    QTest::addColumn<bool>("endMarks");

    QTest::newRow("whole") << -1 << 0 << 0 << false;
    QTest::newRow("whole, end marks") << -1 << 0 << 0 << true;
    QTest::newRow("strips, end marks") << 400 << 0 << 99 << true;
    QTest::newRow("two strips of the middle") << 300 << 1 << 2 << false;
}

// At Plot the dialog reads its drawing from the kept text once and prepares
// it in place: the plot file must hold what the plot export of that drawing
// writes, and the encoder gets the outlines of that very text.
void tst_PlotDocument::inPlaceGivesThePlotText()
{
    QFETCH(int, stripLength);
    QFETCH(int, firstStrip);
    QFETCH(int, lastStrip);
    QFETCH(bool, endMarks);

    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(ZorbixTest::plotPage(
        "<defs><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L9 3 L13 18 L0 9 L-13 18 "
        "L-9 3 L-20 -6 L-6 -6 Z\"/></defs><g transform=\"translate(5 7)\">"
        "<rect x=\"10\" y=\"10\" width=\"120\" height=\"60\" rx=\"8\"/>"
        "<rect x=\"30\" y=\"20\" width=\"20\" height=\"20\"/></g>"
        "<circle cx=\"560\" cy=\"60\" r=\"45\"/><use xlink:href=\"#star\" x=\"1000\" "
        "y=\"350\"/><text x=\"700\" y=\"420\" font-size=\"60\">Film</text>"
        "<polyline points=\"250,800 1240.123456,760.5 1280,800\"/>"));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    design->setCustomPositions(QJsonArray { QJsonObject { { "x", 12.5 }, { "y", 3 } } });
    const QByteArray drawingText = plotTextUtf8(*design, -1, 0, -1, -1, false);
    QVERIFY(!drawingText.isEmpty());

    const QByteArray expected = plotTextUtf8(*loadPlotDrawing(drawingText, kCanvas), stripLength,
                                             1.5, firstStrip, lastStrip, endMarks);
    const auto drawing = loadPlotDrawing(drawingText, kCanvas);
    QVERIFY(preparePlotInPlace(*drawing, stripLength, 1.5, firstStrip, lastStrip, endMarks));
    QCOMPARE(ZorbixTest::withoutAutomaticIds(plotTextOfDocument(drawing.get())),
             ZorbixTest::withoutAutomaticIds(expected));
    // What the encoder then reads is what it would read from that text.
    QVERIFY(sameOutlines(*drawing, *loadPlotDrawing(expected, kCanvas)));
    QVERIFY(prompt.messages.isEmpty());
}

void tst_PlotDocument::drawingGivesTheStripsOfTheDesign_data()
{
    QTest::addColumn<bool>("endMarks");
    QTest::newRow("without end marks") << false;
    QTest::newRow("end marks") << true;
}

// The cut dialog cuts its strips from its drawing, already prepared once,
// and takes it apart instead of copying it first: the strips must be those
// of the design itself.
void tst_PlotDocument::drawingGivesTheStripsOfTheDesign()
{
    QFETCH(bool, endMarks);
    const auto design = ZorbixTest::loadSvg(QStringLiteral(
        "<svg width=\"1200mm\" height=\"300mm\" viewBox=\"0 0 1200 300\"><defs>"
        "<path id=\"p\" d=\"M0 10 L10 10 L10 20 Z\"/></defs><use xlink:href=\"#p\" x=\"700\"/>"
        "<g transform=\"translate(5 7)\"><rect x=\"300\" y=\"10\" width=\"500\" height=\"60\"/>"
        "<rect x=\"320\" y=\"20\" width=\"20\" height=\"20\"/></g>"
        "<circle cx=\"1000\" cy=\"100\" r=\"40\" style=\"display:none\"/>"
        "<path d=\"M100 200 C300 100 700 300 1100 200\"/></svg>"));
    QVERIFY(design);
    design->setCanvasRect(QRectF(0, 0, 1200, 300));
    const auto plain = [](QStringList texts) {
        for (QString &text : texts)
            text = ZorbixTest::withoutAutomaticIds(text);
        return texts;
    };
    const QStringList expected = ZorbixTest::plotStripsOfCopy(*design, 400, endMarks);
    QCOMPARE(expected.size(), 3);
    QCOMPARE(plain(PlotStripping::takePlotStrips(*makePlotDrawing(*design), 400, endMarks)),
             plain(expected));
}

ZORBIX_TEST_MAIN(tst_PlotDocument)
#include "tst_plotdocument.moc"
