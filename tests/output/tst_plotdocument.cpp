#include "document/svgdocument.h"
#include "editing/plottext.h"
#include "output/plotdocument.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QThread>

#include <future>

class tst_PlotDocument : public QObject
{
    Q_OBJECT

private slots:
    void halvesGiveThePlotText_data();
    void halvesGiveThePlotText();
    void refusedDesignGivesNoSource();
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

    const QByteArray source = plotSourceUtf8(*design);
    QVERIFY(!source.isEmpty());
    // The second half on a thread of its own, as the dialog runs it.
    std::future<QByteArray> halves
        = std::async(std::launch::async, [&source] { return plotTextOfSource(source, kCanvas); });
    const QByteArray expected = plotTextUtf8(*design, -1, 0, -1, -1, false);
    QCOMPARE(halves.get(), expected);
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
    QVERIFY(plotSourceUtf8(*design).isEmpty());
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
}

ZORBIX_TEST_MAIN(tst_PlotDocument)
#include "tst_plotdocument.moc"
