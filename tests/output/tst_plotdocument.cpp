#include "document/svgdocument.h"
#include "editing/plaintextsnapshot.h"
#include "editing/plottext.h"
#include "model/svgelement.h"
#include "output/hpgldesign.h"
#include "output/plotdocument.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <future>

class tst_PlotDocument : public QObject
{
    Q_OBJECT

private slots:
    void halvesGiveThePlotText_data();
    void halvesGiveThePlotText();
    void refusedDesignGivesNoSource();
    void snapshotBuildsWhatItsTextReads_data();
    void snapshotBuildsWhatItsTextReads();
    void inPlaceGivesThePlotText_data();
    void inPlaceGivesThePlotText();
};

namespace {

const QRectF kCanvas(0, 0, 1600, 900);

QString page(const QString &content)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                          "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"1600mm\" "
                          "height=\"900mm\" viewBox=\"0 0 1600 900\">%1</svg>")
        .arg(content);
}

// Automatic ids ("path_12") of what the preparation adds depend on how many
// elements the process has made.
QByteArray withoutAutomaticIds(QByteArray text)
{
    static const QRegularExpression automatic(QStringLiteral("\\b([a-z]+)_[0-9]+\\b"));
    return QString::fromUtf8(text).replace(automatic, QStringLiteral("\\1_N")).toUtf8();
}

// Whether the encoder reads the same height and outlines from both.
bool sameOutlines(CSVGDocument &first, CSVGDocument &second)
{
    const HpglDesign a = HpglDesign::fromDocument(first);
    const HpglDesign b = HpglDesign::fromDocument(second);
    return a.height == b.height && a.outlines == b.outlines && !a.outlines.isEmpty();
}

} // namespace

void tst_PlotDocument::halvesGiveThePlotText_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<bool>("positions");

    QTest::newRow("groups with transforms, uses, curves")
        << page("<defs><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L9 3 L13 18 L0 9 L-13 18 "
                "L-9 3 L-20 -6 L-6 -6 Z\"/></defs><g transform=\"translate(5 7)\">"
                "<rect x=\"10\" y=\"10\" width=\"120\" height=\"60\" rx=\"8\"/>"
                "<circle cx=\"260\" cy=\"60\" r=\"45\"/><g transform=\"scale(0.5)\">"
                "<path d=\"M20 300 Q80 220 140 300 T260 300 A40 30 15 0 1 300 360 Z\"/></g>"
                "<use xlink:href=\"#star\" x=\"1000\" y=\"350\"/></g>")
        << false;
    QTest::newRow("text, pieces off the canvas, custom positions")
        << page("<text x=\"40\" y=\"120\" font-size=\"60\">Film<tspan>Cut</tspan></text>"
                "<rect x=\"-300\" y=\"10\" width=\"100\" height=\"100\"/>"
                "<polyline points=\"1000,800 1040.123456,760.5 1080,800\"/>")
        << true;
}

// The cut dialog writes the design on the window's thread and makes its plot
// text on its own: together they give the text the plot export gives.
void tst_PlotDocument::halvesGiveThePlotText()
{
    QFETCH(QString, svg);
    QFETCH(bool, positions);

    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(svg);
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    if (positions)
        design->setCustomPositions(QJsonArray { QJsonObject { { "x", 12.5 }, { "y", 3 } } });

    const std::shared_ptr<CSVGPlainTextSnapshot> source = plotSourceSnapshot(*design);
    QVERIFY(source);
    const QByteArray expected = plotTextUtf8(*design, -1, 0, -1, -1, false);
    // The second half on a thread of its own, as the dialog runs it, while
    // the design changes on: the snapshot keeps what it was.
    std::future<QByteArray> halves = std::async(std::launch::async, [&source] {
        return plotTextOfSource(source->takeRootUtf8(), kCanvas);
    });
    design->getRootElement()->childElements().constLast()->setAttribute(
        QStringLiteral("transform"), QStringLiteral("translate(3 4)"), true);
    QCOMPARE(halves.get(), expected);

    // The drawing the dialog keeps of the text is the prepared design itself,
    // which must measure and cut as the text reads back.
    const PlotDrawing prepared
        = plotDrawingOfSource(plotSourceSnapshot(*design)->takeRootUtf8(), kCanvas);
    QVERIFY(prepared.drawing);
    const auto reread = loadPlotDrawing(prepared.plotText, kCanvas);
    QCOMPARE(plotRightEdge(*prepared.drawing), plotRightEdge(*reread));
    QCOMPARE(prepared.drawing->contentRect(), reread->contentRect());
    QVERIFY(sameOutlines(*prepared.drawing, *reread));
    QVERIFY(prompt.messages.isEmpty());
}

void tst_PlotDocument::snapshotBuildsWhatItsTextReads_data()
{
    QTest::addColumn<QString>("svg");

    QTest::newRow("groups with transforms, curves, shapes")
        << page("<g transform=\"translate(5 7)\" inkscape:label=\"Layer 1\" "
                "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\">"
                "<rect x=\"10\" y=\"10\" width=\"120\" height=\"60\" rx=\"8\"/>"
                "<circle cx=\"260\" cy=\"60\" r=\"45\" style=\"fill:none;stroke:#000\"/>"
                "<g transform=\"scale(0.5)\"><path d=\"M20 300 Q80 220 140 300 T260 300 "
                "A40 30 15 0 1 300 360 Z M60 290 L80 290 L80 300 Z\"/><ellipse cx=\"500\" "
                "cy=\"500\" rx=\"40\" ry=\"20\"/></g></g><g/><defs/>"
                "<polygon points=\"1000,800 1040.123456,760.5 1080,800\"/>"
                "<line x1=\"700\" y1=\"700\" x2=\"760\" y2=\"720\"/>");
    // Values the text carries as references: quotes, ampersands, line breaks.
    QTest::newRow("values with references")
        << page("<path id=\"a&amp;b\" data-note=\"say &quot;cut&quot;&#10;then&#9;go\" "
                "d=\"M10 10&#10;L50 10 L50 50 Z\"/>");
    // An svg inside takes no canvas size the text does not give it.
    QTest::newRow("an svg inside, sized by its box")
        << page("<svg x=\"100\" y=\"100\" viewBox=\"0 0 20 10\"><rect x=\"1\" y=\"1\" "
                "width=\"5\" height=\"5\"/></svg><svg x=\"300\" y=\"300\" width=\"200\" "
                "height=\"100\" viewBox=\"0 0 20 10\"><rect x=\"1\" y=\"1\" width=\"5\" "
                "height=\"5\"/></svg>");
    // Letters and copies are read from the text.
    QTest::newRow("text and copies")
        << page("<defs><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L-6 -6 Z\"/></defs>"
                "<use xlink:href=\"#star\" x=\"1000\" y=\"350\"/>"
                "<text x=\"40\" y=\"120\" font-size=\"60\">Film<tspan>Cut</tspan></text>");
}

// The cut dialog builds its drawing straight from the frozen design where it
// can: it must be what reading the design's text gives.
void tst_PlotDocument::snapshotBuildsWhatItsTextReads()
{
    QFETCH(QString, svg);

    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(svg);
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    design->setCustomPositions(QJsonArray { QJsonObject { { "x", 12.5 }, { "y", 3 } } });

    const PlotDrawing read
        = plotDrawingOfSource(plotSourceSnapshot(*design)->takeRootUtf8(), kCanvas);
    const PlotDrawing built = plotDrawingOfSnapshot(*plotSourceSnapshot(*design), kCanvas);
    QVERIFY(read.drawing && built.drawing);
    QCOMPARE(withoutAutomaticIds(built.plotText), withoutAutomaticIds(read.plotText));
    QCOMPARE(plotRightEdge(*built.drawing), plotRightEdge(*read.drawing));
    QCOMPARE(built.drawing->contentRect(), read.drawing->contentRect());
    QCOMPARE(built.drawing->documentHeight(), read.drawing->documentHeight());
    QVERIFY(sameOutlines(*built.drawing, *read.drawing));
    QVERIFY(prompt.messages.isEmpty());
}

void tst_PlotDocument::refusedDesignGivesNoSource()
{
    ZorbixTest::ScriptedPrompt prompt;
    // Across the canvas's right edge.
    auto design
        = ZorbixTest::loadSvg(page("<rect x=\"1550\" y=\"0\" width=\"100\" height=\"100\"/>"));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    QVERIFY(!plotSourceSnapshot(*design));
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
}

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
    auto design = ZorbixTest::loadSvg(
        page("<defs><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L9 3 L13 18 L0 9 L-13 18 "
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
    QCOMPARE(withoutAutomaticIds(plotTextOfDocument(drawing.get())), withoutAutomaticIds(expected));
    // What the encoder then reads is what it would read from that text.
    QVERIFY(sameOutlines(*drawing, *loadPlotDrawing(expected, kCanvas)));
    QVERIFY(prompt.messages.isEmpty());
}

ZORBIX_TEST_MAIN(tst_PlotDocument)
#include "tst_plotdocument.moc"
