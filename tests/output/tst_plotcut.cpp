#include "document/svgdocument.h"
#include "editing/plotcut.h"
#include "editing/plotstrips.h"
#include "editing/plottext.h"
#include "model/svgelement.h"
#include "model/svgelementshape.h"
#include "output/hpgldesign.h"
#include "output/plotdocument.h"
#include "platform/cancellation.h"
#include "support/plotpage.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <atomic>
#include <cmath>
#include <ctime>
#include <future>
#include <pthread.h>
#include <thread>

// The cut the dialog makes from the design as the editor holds it must be
// the cut of the design's plot text read back: the same plot file, the same
// polygons for the encoder, the same right edge and page height.
class tst_PlotCut : public QObject
{
    Q_OBJECT

private slots:
    void cutsAsItsTextReadBack_data();
    void cutsAsItsTextReadBack();
    void stripsAsTheTextStripsReadBack_data();
    void stripsAsTheTextStripsReadBack();
    void countsThePiecesOfItsTextReadBack_data();
    void countsThePiecesOfItsTextReadBack();
    void frozenWhileTheDesignChanges();
    void frozenInParts();
    void refusedDesignGivesNoCut();
    void aLayerIsWrittenInParts();
    void cancelledInsideALayer();
};

namespace {

const QRectF kCanvas(0, 0, 1600, 900);

struct Cut
{
    QByteArray text;
    QVector<QPolygonF> polygons;
    double rightEdge = 0.0;
    double height = 0.0;
    // The box of the shapes at the top of the plot text.
    QRectF content;
};

// The road the cut replaces: the plot text read back, prepared again for the run.
Cut cutOfText(CSVGDocument &design, const PlotCut::Frames &frames)
{
    Cut cut;
    const auto drawing = loadPlotDrawing(plotTextUtf8(design, -1, 0, -1, -1, false), kCanvas);
    const QRectF content = drawing->contentRect();
    cut.rightEdge = content.left() + content.width();
    if (!preparePlotInPlace(*drawing, frames.stripLength, frames.overlap, frames.firstStrip,
                            frames.lastStrip, frames.endMarks))
        return cut;
    cut.text = plotTextOfDocument(drawing.get());
    CSVGDocument read;
    read.loadFromUtf8(cut.text, false, false);
    cut.content = read.contentRect();
    const HpglDesign encoded = HpglDesign::fromDocument(*drawing);
    cut.polygons = encoded.polygons;
    cut.height = encoded.height;
    return cut;
}

Cut cutOfDesign(const PlotCut &plotCut, const PlotCut::Frames &frames)
{
    Cut cut;
    cut.rightEdge = plotCut.rightEdge();
    cut.height = plotCut.height();
    const std::unique_ptr<PlotCut::Run> run = plotCut.run(frames);
    if (!run)
        return cut;
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    if (!run->writePlotText(file))
        return cut;
    cut.text = file.buffer();
    cut.polygons = run->polygons();
    cut.content = run->contentRect();
    return cut;
}

std::unique_ptr<PlotCut> prepared(CSVGDocument &design)
{
    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(design);
    return source ? PlotCut::prepare(*source, kCanvas) : nullptr;
}

// A layer of count pieces, each a closed outline of as many curves in a cell
// of a grid on the page.
QString layerOfPieces(int count, int curvesEach)
{
    const int columns = int(std::ceil(std::sqrt(count * 1500.0 / 850.0)));
    const double cell = 1500.0 / columns;
    const auto point = [](double x, double y) {
        return QStringLiteral("%1 %2 ").arg(x, 0, 'f', 2).arg(y, 0, 'f', 2);
    };
    QString pieces;
    for (int i = 0; i < count; ++i) {
        const double cx = 20 + cell * (i % columns) + cell / 2;
        const double cy = 20 + cell * (i / columns) + cell / 2;
        const auto at = [&](double angle, double reach) {
            const double radius = cell * reach * (0.3 + 0.05 * std::sin(7 * angle));
            return point(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
        };
        QString d = QStringLiteral("M") + at(0, 1);
        for (int k = 1; k <= curvesEach; ++k) {
            const double step = 2 * M_PI / curvesEach;
            d += QStringLiteral("C") + at(step * (k - 0.66), 1.3) + at(step * (k - 0.33), 0.7)
                + at(step * k, 1);
        }
        pieces += QStringLiteral("<path id=\"p%1\" d=\"%2Z\"/>").arg(i).arg(d);
    }
    return QStringLiteral("<g id=\"layer\">") + pieces + QStringLiteral("</g>");
}

// Keeps apart every part written to it.
class PartsDevice : public QIODevice
{
public:
    PartsDevice() { open(QIODevice::WriteOnly); }
    QList<qint64> parts;
    QByteArray all;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        parts << size;
        all.append(data, int(size));
        return size;
    }
};

qint64 threadCpuNs(clockid_t clock)
{
    timespec now {};
    clock_gettime(clock, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

void tst_PlotCut::cutsAsItsTextReadBack_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<int>("stripLength");
    QTest::addColumn<int>("firstStrip");
    QTest::addColumn<int>("lastStrip");
    QTest::addColumn<bool>("endMarks");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("leftOut");

    // Groups, copies, letters, curves, a piece off the canvas and a hidden one.
    const QString mixed = ZorbixTest::plotPage(
        "<defs><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L9 3 L13 18 L0 9 L-13 18 L-9 3 "
        "L-20 -6 L-6 -6 Z\"/></defs><g transform=\"translate(5 7)\">"
        "<rect x=\"10\" y=\"10\" width=\"120\" height=\"60\" rx=\"8\"/>"
        "<rect x=\"30\" y=\"20\" width=\"20\" height=\"20\"/></g>"
        "<circle cx=\"560\" cy=\"60\" r=\"45\"/><use xlink:href=\"#star\" x=\"1000\" y=\"350\"/>"
        "<text x=\"700\" y=\"420\" font-size=\"60\">Film<tspan>Cut</tspan></text>"
        "<g transform=\"scale(0.5)\"><path d=\"M20 300 Q80 220 140 300 T260 300 "
        "A40 30 15 0 1 300 360 Z M60 290 L80 290 L80 300 Z\"/></g>"
        "<rect x=\"-300\" y=\"10\" width=\"100\" height=\"100\"/>"
        "<rect x=\"400\" y=\"400\" width=\"50\" height=\"50\" style=\"display:none\"/>"
        "<polyline points=\"250,800 1240.123456,760.5 1280,800\"/>");
    // A gradient fill and a style sheet in the definitions, a clip path on a group.
    const QString filled = ZorbixTest::plotPage(
        "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#f00\"/></linearGradient>"
        "<style>.cut{stroke:#000}</style><clipPath id=\"c\"><rect x=\"0\" y=\"0\" width=\"60\" "
        "height=\"900\"/></clipPath></defs>"
        "<rect class=\"cut\" x=\"10\" y=\"10\" width=\"100\" height=\"50\" fill=\"url(#g)\"/>"
        "<g clip-path=\"url(#c)\"><rect x=\"20\" y=\"100\" width=\"80\" height=\"40\"/></g>"
        "<ellipse class=\"cut\" cx=\"900\" cy=\"300\" rx=\"80\" ry=\"30\" fill=\"url(#g)\"/>");

    // What the definitions are kept for: a fill a group's child inherits, a
    // stroke, a fill a class gives, a link of either form to a piece that is
    // hidden or off the canvas, a fill of a copied shape inside the
    // definitions; and a fill the style text overrides, whose gradient is
    // left out.
    const QString referring = ZorbixTest::plotPage(
        "<style>.k{fill:url(#byClass)}</style>"
        "<linearGradient id=\"inherited\"><stop offset=\"0\"/></linearGradient>"
        "<linearGradient id=\"stroked\"><stop offset=\"0\"/></linearGradient>"
        "<linearGradient id=\"byClass\"><stop offset=\"0\"/></linearGradient>"
        "<linearGradient id=\"overridden\"><stop offset=\"0\"/></linearGradient>"
        "<linearGradient id=\"deep\"><stop offset=\"0\"/></linearGradient>"
        "<defs><path id=\"inner\" d=\"M0 0 L5 0 L5 5 Z\" fill=\"url(#deep)\"/></defs>"
        "<g fill=\"url(#inherited)\"><rect x=\"10\" y=\"10\" width=\"40\" height=\"40\"/>"
        "<rect x=\"60\" y=\"10\" width=\"40\" height=\"40\" stroke=\"url(#stroked)\"/></g>"
        "<rect class=\"k\" x=\"200\" y=\"10\" width=\"40\" height=\"40\"/>"
        "<rect x=\"300\" y=\"10\" width=\"40\" height=\"40\" fill=\"url(#overridden)\" "
        "style=\"fill:#00ff00\"/>"
        "<rect id=\"away\" x=\"-300\" y=\"10\" width=\"40\" height=\"40\"/>"
        "<rect id=\"hid\" x=\"400\" y=\"10\" width=\"40\" height=\"40\" "
        "style=\"display:none\"/>"
        "<use xlink:href=\"#away\" x=\"700\" y=\"200\"/><use href=\"#hid\" x=\"100\" "
        "y=\"300\"/><use xlink:href=\"#inner\" x=\"500\" y=\"500\"/>");

    // Layers whose bounds are their children's without an outline to cut:
    // they still order the pieces and end where the drawing's content does.
    const QString hollow = ZorbixTest::plotPage(
        "<g transform=\"translate(30 40)\"><g transform=\"scale(2)\"><text x=\"600\" "
        "y=\"100\" font-size=\"40\">   </text></g><path d=\"\"/></g>"
        "<rect x=\"10\" y=\"10\" width=\"100\" height=\"50\"/>"
        "<g><g transform=\"rotate(30)\"><use xlink:href=\"#none\" x=\"900\"/></g></g>");
    const struct
    {
        const char *name;
        int stripLength;
        int firstStrip;
        int lastStrip;
        bool endMarks;
    } runs[] = { { "whole", -1, 0, 0, false },
                 { "whole, end marks", -1, 0, 0, true },
                 { "strips, end marks", 400, 0, 99, true },
                 { "two strips of the middle", 300, 1, 2, false } };
    const struct
    {
        const char *name;
        QString svg;
        QStringList kept;
        QStringList leftOut;
    } designs[] = { { "mixed", mixed, {}, {} },
                    { "filled and clipped", filled, { "g", "c" }, {} },
                    { "referring",
                      referring,
                      { "inherited", "stroked", "byClass", "deep", "away", "hid" },
                      { "overridden" } },
                    { "hollow layers", hollow, {}, {} } };
    for (const auto &run : runs) {
        for (const auto &design : designs) {
            QTest::addRow("%s, %s", design.name, run.name)
                << design.svg << run.stripLength << run.firstStrip << run.lastStrip << run.endMarks
                << design.kept << design.leftOut;
        }
    }
}

void tst_PlotCut::cutsAsItsTextReadBack()
{
    QFETCH(QString, svg);
    QFETCH(int, stripLength);
    QFETCH(int, firstStrip);
    QFETCH(int, lastStrip);
    QFETCH(bool, endMarks);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, leftOut);

    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(svg);
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    design->setCustomPositions(QJsonArray { QJsonObject { { "x", 12.5 }, { "y", 3 } } });
    PlotCut::Frames frames;
    frames.stripLength = stripLength;
    frames.overlap = 1.5;
    frames.firstStrip = firstStrip;
    frames.lastStrip = lastStrip;
    frames.endMarks = endMarks;

    const Cut expected = cutOfText(*design, frames);
    QVERIFY(!expected.text.isEmpty());
    QVERIFY(!expected.polygons.isEmpty());
    const std::unique_ptr<PlotCut> plotCut = prepared(*design);
    QVERIFY(plotCut);
    const Cut actual = cutOfDesign(*plotCut, frames);
    QCOMPARE(ZorbixTest::withoutAutomaticIds(actual.text),
             ZorbixTest::withoutAutomaticIds(expected.text));
    QCOMPARE(actual.polygons, expected.polygons);
    QCOMPARE(actual.rightEdge, expected.rightEdge);
    QCOMPARE(actual.height, expected.height);
    QCOMPARE(actual.content, expected.content);
    for (const QString &id : kept)
        QVERIFY2(actual.text.contains(("id=\"" + id + "\"").toUtf8()), qPrintable(id));
    for (const QString &id : leftOut)
        QVERIFY2(!actual.text.contains(("id=\"" + id + "\"").toUtf8()), qPrintable(id));
    // Every Plot of the dialog cuts from the same cut.
    QCOMPARE(cutOfDesign(*plotCut, frames).polygons, expected.polygons);
    QVERIFY(prompt.messages.isEmpty());
}

void tst_PlotCut::stripsAsTheTextStripsReadBack_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<double>("frameLength");
    QTest::addColumn<bool>("endMarks");

    // Curves and a hole across strip borders, a copy, letters, a group,
    // points with many decimals, a piece that ends on a border.
    const QString design = ZorbixTest::plotPage(
        "<defs><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L9 3 L13 18 L0 9 L-13 18 L-9 3 "
        "L-20 -6 L-6 -6 Z\"/></defs>"
        "<g transform=\"translate(5 7)\"><rect x=\"10\" y=\"10\" width=\"420\" height=\"60\" "
        "rx=\"8\"/><rect x=\"330\" y=\"20\" width=\"20\" height=\"20\"/></g>"
        "<path d=\"M620 300 Q780 120 940 300 T1260 300 A40 30 15 0 1 1300 360 Z "
        "M700 290 L880 290 L880 300 Z\"/><use xlink:href=\"#star\" x=\"1000\" y=\"650\"/>"
        "<text x=\"250\" y=\"420\" font-size=\"60\">Film<tspan>Cut</tspan></text>"
        "<polyline points=\"250.123456,800 1240.654321,760.5 1280,800.000049\"/>"
        "<rect x=\"100\" y=\"500\" width=\"200\" height=\"100\"/>");
    QTest::newRow("frames of 300") << design << 300.0 << false;
    QTest::newRow("frames of 300, end marks") << design << 300.0 << true;
    QTest::newRow("frames of 333.33, end marks") << design << 333.33 << true;
    // The end marks reach past the design into a strip of their own.
    QTest::newRow("frames of 650, end marks") << design << 650.0 << true;
}

// The cutters that take a design strip by strip get its strips from the cut:
// the same pieces, points and boxes the strips of its plot text gave once
// each was written and read back as a design of its own.
void tst_PlotCut::stripsAsTheTextStripsReadBack()
{
    QFETCH(QString, svg);
    QFETCH(double, frameLength);
    QFETCH(bool, endMarks);

    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(svg);
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    const std::unique_ptr<PlotCut> plotCut = prepared(*design);
    QVERIFY(plotCut);

    QBuffer text;
    text.open(QIODevice::WriteOnly);
    QVERIFY(plotCut->run(PlotCut::Frames())->writePlotText(text));
    const auto drawing = loadPlotDrawing(text.buffer(), kCanvas);
    const QStringList expected = PlotStripping::takePlotStrips(*drawing, frameLength, endMarks);
    QVERIFY(expected.size() >= 2);

    const std::vector<PlotCut::Strip> strips = plotCut->strips(frameLength, endMarks);
    QCOMPARE(int(strips.size()), expected.size());
    for (int n = 0; n < expected.size(); ++n) {
        CSVGDocument strip;
        strip.loadFromText(expected.at(n), true, false);
        const HpglDesign read = HpglDesign::fromDocument(strip);
        QCOMPARE(strips[size_t(n)].polygons, read.polygons);
        QCOMPARE(strips[size_t(n)].content, strip.contentRect());
        QCOMPARE(read.height, plotCut->height());
    }
    QVERIFY(prompt.messages.isEmpty());
}

void tst_PlotCut::countsThePiecesOfItsTextReadBack_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<QRectF>("canvas");
    QTest::addColumn<int>("pieces");

    // Groups (one clipped, one hidden around a shown piece), a copy, a
    // letter, curves, pieces off the canvas and a hidden one.
    const QString mixed = ZorbixTest::plotPage(
        "<defs><clipPath id=\"c\"><rect x=\"0\" y=\"0\" width=\"60\" height=\"900\"/>"
        "</clipPath><path id=\"star\" d=\"M0 -20 L6 -6 L20 -6 L0 9 Z\"/></defs>"
        "<g transform=\"translate(5 7)\"><rect x=\"10\" y=\"10\" width=\"120\" "
        "height=\"60\"/><rect x=\"30\" y=\"20\" width=\"20\" height=\"20\"/></g>"
        "<g clip-path=\"url(#c)\"><rect x=\"20\" y=\"100\" width=\"80\" height=\"40\"/></g>"
        "<g style=\"display:none\"><rect x=\"200\" y=\"600\" width=\"20\" height=\"20\"/></g>"
        "<circle cx=\"560\" cy=\"60\" r=\"45\"/><use xlink:href=\"#star\" x=\"1000\" y=\"350\"/>"
        "<text x=\"700\" y=\"420\" font-size=\"60\">Film<tspan>Cut</tspan></text>"
        "<path d=\"M20 300 Q80 220 140 300 T260 300 A40 30 15 0 1 300 360 Z\"/>"
        "<rect x=\"-300\" y=\"10\" width=\"100\" height=\"100\"/>"
        "<rect x=\"1700\" y=\"10\" width=\"100\" height=\"100\"/>"
        "<rect x=\"400\" y=\"400\" width=\"50\" height=\"50\" style=\"display:none\"/>");
    // Nothing to cut, though the plot text keeps the definitions the hidden
    // piece and the one off the canvas refer to.
    const QString nothing = ZorbixTest::plotPage(
        "<defs><linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient></defs>"
        "<rect x=\"10\" y=\"10\" width=\"50\" height=\"50\" fill=\"url(#g)\" "
        "style=\"display:none\"/><rect id=\"away\" x=\"-300\" y=\"10\" width=\"40\" "
        "height=\"40\" fill=\"url(#g)\"/><style>.k{fill:#000}</style>");
    // Layers without an outline to cut.
    const QString hollow = ZorbixTest::plotPage(
        "<g transform=\"translate(30 40)\"><g transform=\"scale(2)\"><text x=\"600\" "
        "y=\"100\" font-size=\"40\">   </text></g><path d=\"\"/></g>"
        "<g><g transform=\"rotate(30)\"><use xlink:href=\"#none\" x=\"900\"/></g></g>");
    // Off the canvas only: a canvas without area cuts them.
    const QString away = ZorbixTest::plotPage(
        "<rect x=\"-300\" y=\"10\" width=\"40\" height=\"40\"/>"
        "<g transform=\"translate(1700 0)\"><rect x=\"0\" y=\"10\" width=\"40\" "
        "height=\"40\"/></g>");
    QTest::newRow("mixed") << mixed << kCanvas << 6;
    QTest::newRow("nothing to cut") << nothing << kCanvas << 0;
    QTest::newRow("off the canvas") << away << kCanvas << 0;
    QTest::newRow("off the canvas, canvas without area") << away << QRectF() << 2;
    QTest::newRow("hollow layers") << hollow << kCanvas << 2;
    QTest::newRow("a layer of pieces")
        << ZorbixTest::plotPage(layerOfPieces(40, 4)) << kCanvas << 1;
}

// The count that decides whether the cut dialog opens is the number of
// pieces of the plot text read back (its top-level shapes, not the
// definitions it keeps in front of them).
void tst_PlotCut::countsThePiecesOfItsTextReadBack()
{
    QFETCH(QString, svg);
    QFETCH(QRectF, canvas);
    QFETCH(int, pieces);

    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(svg);
    QVERIFY(design);
    design->setCanvasRect(canvas);
    CSVGDocument read;
    read.loadFromUtf8(plotTextUtf8(*design, -1, 0, -1, -1, false), false, false);
    QVERIFY(read.getRootElement());
    int shapes = 0;
    for (CSVGElement *top : read.getRootElement()->childElements())
        shapes += CSVGElementShape::fromElement(top) ? 1 : 0;
    QCOMPARE(shapes, pieces);
    QCOMPARE(PlotCut::countPieces(*design, canvas), pieces);
    QVERIFY(prompt.messages.isEmpty());
}

// The design is frozen in a moment on its own thread and cut on another while
// the operator edits on: the cut is the design as it was frozen.
void tst_PlotCut::frozenWhileTheDesignChanges()
{
    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(ZorbixTest::plotPage(
        "<linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient>"
        "<g transform=\"translate(5 7)\"><rect x=\"10\" y=\"10\" width=\"120\" "
        "height=\"60\"/></g><path id=\"p\" d=\"M300 300 C350 250 400 350 450 300 Z\" "
        "fill=\"url(#g)\"/><rect id=\"away\" x=\"-300\" y=\"10\" width=\"40\" "
        "height=\"40\"/><use id=\"u\" xlink:href=\"#away\" x=\"700\" y=\"200\"/>"));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    const Cut expected = cutOfText(*design, PlotCut::Frames());

    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(*design);
    QVERIFY(source);
    std::future<Cut> cut = std::async(std::launch::async, [&source] {
        const std::unique_ptr<PlotCut> made = PlotCut::prepare(*source, kCanvas);
        return made ? cutOfDesign(*made, PlotCut::Frames()) : Cut();
    });
    CSVGElement *path = design->getElementById(QStringLiteral("p"));
    path->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(3 4)"), true);
    path->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0 L10 0 L10 10 Z"), true);
    // What the definitions are kept for changes too.
    path->setAttribute(QStringLiteral("fill"), QStringLiteral("#000000"), true);
    design->getElementById(QStringLiteral("u"))
        ->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("#p"), true);
    design->updatePendingGeometry(design->getRootElement());
    const Cut actual = cut.get();
    QCOMPARE(ZorbixTest::withoutAutomaticIds(actual.text),
             ZorbixTest::withoutAutomaticIds(expected.text));
    QCOMPARE(actual.polygons, expected.polygons);
    QVERIFY(actual.text.contains("id=\"g\""));
    QVERIFY(actual.text.contains("id=\"away\""));
    QVERIFY(prompt.messages.isEmpty());
}

// The window takes the design a part at a time between its events: the cut
// is the one a freeze in one go gives, and a change between two parts makes
// the freeze start again, so that the cut is the design as it is at the end.
void tst_PlotCut::frozenInParts()
{
    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(ZorbixTest::plotPage(layerOfPieces(300, 8)));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    const Cut whole = cutOfDesign(*prepared(*design), PlotCut::Frames());
    QVERIFY(!whole.polygons.isEmpty());

    int partsUnchanged = 0;
    for (const bool changed : { false, true }) {
        PlotCut::Freezer freezer(*design);
        int parts = 1;
        while (!freezer.step(0)) {
            if (changed && parts == 5) {
                design->getElementById(QStringLiteral("p0"))
                    ->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(0 1)"),
                                   true);
                design->updatePendingGeometry(design->getRootElement());
            }
            ++parts;
        }
        const std::shared_ptr<PlotCut::Source> source = freezer.take();
        QVERIFY(source);
        const Cut cut = cutOfDesign(*PlotCut::prepare(*source, kCanvas), PlotCut::Frames());
        if (changed) {
            // Taken again from the start after the change.
            QVERIFY2(parts >= partsUnchanged + 4, qPrintable(QString::number(parts)));
            QCOMPARE(cut.polygons, cutOfDesign(*prepared(*design), PlotCut::Frames()).polygons);
            QVERIFY(cut.polygons != whole.polygons);
        } else {
            // A few elements a part.
            QVERIFY2(parts >= 8, qPrintable(QString::number(parts)));
            partsUnchanged = parts;
            QCOMPARE(cut.text, whole.text);
            QCOMPARE(cut.polygons, whole.polygons);
        }
    }
    QVERIFY(prompt.messages.isEmpty());
}

// The design is refused as the overlap check refuses its plot text
// (tst_SVGOverlapCheck holds the cases), from the frozen design.
void tst_PlotCut::refusedDesignGivesNoCut()
{
    ZorbixTest::ScriptedPrompt prompt;
    // A layer across the canvas's right edge.
    auto design = ZorbixTest::loadSvg(
        ZorbixTest::plotPage("<g><rect x=\"10\" y=\"0\" width=\"100\" height=\"100\"/>"
                             "<rect x=\"1550\" y=\"0\" width=\"100\" height=\"100\"/></g>"));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(*design);
    QVERIFY(source);
    QVERIFY(prompt.messages.isEmpty());
    QVERIFY(!PlotCut::prepare(*source, kCanvas));
    QCOMPARE(prompt.count(ZorbixTest::ScriptedPrompt::Kind::Warning), 1);
    QCOMPARE(prompt.messages.first().text, QStringLiteral("Some pieces has intersected!"));
}

// The plot file is written in parts, also where the pieces sit in a layer:
// a large design's text is never held whole. (cutsAsItsTextReadBack holds
// what a layer's text is.)
void tst_PlotCut::aLayerIsWrittenInParts()
{
    ZorbixTest::ScriptedPrompt prompt;
    // Over a megabyte of text in short outlines: each piece carries a long class.
    constexpr int kPieces = 1100;
    const QString classes = QStringLiteral("film-part ").repeated(100).trimmed();
    QString pieces;
    for (int i = 0; i < kPieces; ++i)
        pieces += QStringLiteral("<rect id=\"p%1\" class=\"%2\" x=\"%3\" y=\"%4\" width=\"10\" "
                                 "height=\"10\"/>")
                      .arg(i)
                      .arg(classes)
                      .arg(20 + 20 * (i % 70))
                      .arg(20 + 20 * (i / 70));
    auto design = ZorbixTest::loadSvg(
        ZorbixTest::plotPage(QStringLiteral("<g id=\"layer\">") + pieces + QStringLiteral("</g>")));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);
    const std::unique_ptr<PlotCut> cut = prepared(*design);
    QVERIFY(cut);
    const std::unique_ptr<PlotCut::Run> run = cut->run(PlotCut::Frames());
    QVERIFY(run);

    PartsDevice file;
    QVERIFY(run->writePlotText(file));
    QVERIFY(file.all.size() > (1 << 20) + 65536);
    QVERIFY(file.all.startsWith("<?xml"));
    QVERIFY(file.all.endsWith("</svg>\n"));
    QCOMPARE(file.all.count("<rect "), kPieces);
    QCOMPARE(file.all.count("id=\"layer\""), 1);
    // Parts of tens of kilobytes: the text held at once stays small beside
    // a small design's dialog.
    QVERIFY2(file.parts.size() >= 16, qPrintable(QString::number(file.parts.size())));
    for (const qint64 part : qAsConst(file.parts))
        QVERIFY2(part < 65536 + 8192, qPrintable(QString::number(part)));
    QVERIFY(prompt.messages.isEmpty());
}

// The dialog closed while its drawing is made: the drawing notices inside a
// layer, not only between its top-level pieces, and ends at once. Counted in
// the processor time of the drawing's thread, which a busy machine does not
// stretch.
void tst_PlotCut::cancelledInsideALayer()
{
    ZorbixTest::ScriptedPrompt prompt;
    auto design = ZorbixTest::loadSvg(ZorbixTest::plotPage(layerOfPieces(120, 250)));
    QVERIFY(design);
    design->setCanvasRect(kCanvas);

    // The whole drawing, as a measure of the work.
    qint64 wholeNs = 0;
    {
        const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(*design);
        const qint64 before = threadCpuNs(CLOCK_THREAD_CPUTIME_ID);
        QVERIFY(PlotCut::prepare(*source, kCanvas));
        wholeNs = threadCpuNs(CLOCK_THREAD_CPUTIME_ID) - before;
    }

    const std::shared_ptr<PlotCut::Source> source = PlotCut::freeze(*design);
    std::atomic<bool> cancelled { false };
    std::atomic<bool> made { true };
    std::atomic<qint64> endNs { 0 };
    std::thread drawing([&] {
        const Cancellation::Scope scope(cancelled);
        made = PlotCut::prepare(*source, kCanvas) != nullptr;
        endNs = threadCpuNs(CLOCK_THREAD_CPUTIME_ID);
    });
    clockid_t clock {};
    QCOMPARE(pthread_getcpuclockid(drawing.native_handle(), &clock), 0);
    // A third of the way in: deep in the layer.
    while (endNs == 0 && threadCpuNs(clock) < wholeNs / 3)
        QThread::usleep(200);
    const qint64 cancelNs = threadCpuNs(clock);
    cancelled = true;
    drawing.join();
    QVERIFY2(cancelNs < wholeNs / 2, "the drawing ended before it could be cancelled");
    QVERIFY(!made);
    const qint64 afterNs = endNs - cancelNs;
    QVERIFY2(afterNs < wholeNs / 10,
             qPrintable(QStringLiteral("%1 ms after the cancel, %2 ms in all")
                            .arg(afterNs / 1e6)
                            .arg(wholeNs / 1e6)));
    QVERIFY(prompt.messages.isEmpty());
}

ZORBIX_TEST_MAIN(tst_PlotCut)
#include "tst_plotcut.moc"
