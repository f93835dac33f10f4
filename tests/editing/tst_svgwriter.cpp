#include "document/svgcustompositions.h"
#include "document/svgdocument.h"
#include "editing/plaintextsnapshot.h"
#include "editing/plotstrips.h"
#include "editing/plottext.h"
#include "editing/svgwriter.h"
#include "model/svgrect.h"
#include "support/compacttree.h"
#include "support/plotpage.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>

#include <thread>

// The SVG writer: the plain text of a design and its plot text.
class tst_SvgWriter : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void plainTextKeepsTheWholeDesign();
    void plotTextKeepsPiecesOnCanvasInCutOrder();
    void plotTextEndMarksFollowPlotEnd();
    void plotTextKeepsWhatPiecesReferTo();
    void declarationWithoutLineBreak();
    void refusedCutGivesEmptyPlotText();
    void plotTextAsUtf8_data();
    void plotTextAsUtf8();
    void callLeavesPositionsModifiedAndIdsOn();
    void stripLengthBeyondDesignGroupsOnly();
    void stripsInPlotTextKeepTheirRange_data();
    void stripsInPlotTextKeepTheirRange();
    void textRunsKeepTheirOrder();
    void originMovesOnlyOnLoad();
    void noRootGivesEmptyText();
    void snapshotWritesWhatTheExportWrote_data();
    void snapshotWritesWhatTheExportWrote();
};

namespace {

// A group of an outline and two holes (written outline first), a piece on
// the left, one lying off the canvas, and what is not a piece.
const QString kDesign = QStringLiteral(
    "<svg id=\"design\" xmlns=\"http://www.w3.org/2000/svg\" width=\"1000mm\" height=\"1520mm\" "
    "viewBox=\"0 0 1000 1520\">\n"
    "<defs id=\"defs\"><linearGradient id=\"grad\"/></defs>\n"
    "<style id=\"css\">.a{stroke:red}</style>\n"
    "<!-- note -->\n"
    "<g id=\"piece\">\n"
    "<rect id=\"outer\" x=\"600\" y=\"100\" width=\"100\" height=\"50\"/>\n"
    "<rect id=\"hole1\" x=\"610\" y=\"110\" width=\"10\" height=\"10\"/>\n"
    "<rect id=\"hole2\" x=\"650\" y=\"120\" width=\"8\" height=\"10\"/>\n"
    "</g>\n"
    "<rect id=\"left\" x=\"10\" y=\"10\" width=\"20\" height=\"20\"/>\n"
    "<rect id=\"outside\" x=\"1100\" y=\"10\" width=\"20\" height=\"20\"/>\n"
    "</svg>\n");

const QString kRootStart = QStringLiteral(
    "<svg width=\"1000mm\" height=\"1520mm\" xmlns=\"http://www.w3.org/2000/svg\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" id=\"design\" viewBox=\"0 0 1000 1520\" "
    "custom_positions=\"cWJqcwEAAAAMAAAAAAAAAAwAAAA=\" version=\"1.1\">");

std::unique_ptr<CSVGDocument> loadDesign(const QString &text = kDesign)
{
    std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(text);
    document->setCanvasRect(QRectF(0, 0, 1000, 1520));
    return document;
}

QString plotText(CSVGDocument &document, int stripLength = -1, double overlap = 0, int first = -1,
                 int last = -1, bool endMarks = false)
{
    QString out;
    SvgWriter::exportSvg(document, out, document.canvasBox(), stripLength, overlap, first, last,
                         endMarks);
    return out;
}

// The plot text read back as written (no move to the origin), as a compact
// tree of its root.
QString plotTree(CSVGDocument &document, const QStringList &attributes, int stripLength = -1,
                 double overlap = 0, int first = -1, int last = -1)
{
    CSVGDocument copy;
    copy.loadFromText(plotText(document, stripLength, overlap, first, last), false, false);
    return ZorbixTest::compactChildren(copy.getRootElement(), attributes);
}

} // namespace

void tst_SvgWriter::plainTextKeepsTheWholeDesign()
{
    const std::unique_ptr<CSVGDocument> document = loadDesign();
    QString out;
    const QString result = SvgWriter::exportSvg(*document, out, CSVGRect(), -1, 0, -1, -1, false);
    QCOMPARE(result, out);
    QCOMPARE(out,
             kRootStart
                 + QStringLiteral(
                     " <defs id=\"defs\">  <linearGradient id=\"grad\"/>\n"
                     " </defs>\n"
                     " <style id=\"css\">.a{stroke:red}</style>\n"
                     " <!-- note -->\n"
                     " <g id=\"piece\">  <rect x=\"600\" y=\"100\" width=\"100\" height=\"50\" "
                     "id=\"outer\"/>\n"
                     "  <rect x=\"610\" y=\"110\" width=\"10\" height=\"10\" id=\"hole1\"/>\n"
                     "  <rect x=\"650\" y=\"120\" width=\"8\" height=\"10\" id=\"hole2\"/>\n"
                     " </g>\n"
                     " <rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" id=\"left\"/>\n"
                     " <rect x=\"1100\" y=\"10\" width=\"20\" height=\"20\" id=\"outside\"/>\n"
                     "</svg>\n"));
    // Written again, the normalised text stays the same.
    const std::unique_ptr<CSVGDocument> again = ZorbixTest::loadSvg(out);
    QString second;
    SvgWriter::exportSvg(*again, second, CSVGRect(), -1, 0, -1, -1, false);
    QCOMPARE(second, out);
}

void tst_SvgWriter::plotTextKeepsPiecesOnCanvasInCutOrder()
{
    // The style rules first (a class may size letters or hide a piece); no
    // defs nothing refers to, no comment, no off-canvas piece; the holes in
    // their cut order (the lower one first in the first band), the outline
    // last.
    const std::unique_ptr<CSVGDocument> document = loadDesign();
    QCOMPARE(plotText(*document),
             kRootStart
                 + QStringLiteral(
                     " <style id=\"css\">.a{stroke:red}</style>\n"
                     " <rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" id=\"left\"/>\n"
                     " <g id=\"piece\">  <rect x=\"650\" y=\"120\" width=\"8\" height=\"10\" "
                     "id=\"hole2\"/>\n"
                     "  <rect x=\"610\" y=\"110\" width=\"10\" height=\"10\" id=\"hole1\"/>\n"
                     "  <rect x=\"600\" y=\"100\" width=\"100\" height=\"50\" id=\"outer\"/>\n"
                     " </g>\n"
                     "</svg>\n"));
    // A piece on the canvas edge is inside.
    const std::unique_ptr<CSVGDocument> edge = loadDesign(
        QStringLiteral("<svg><rect id=\"a\" x=\"900\" y=\"0\" width=\"100\" height=\"1520\"/>"
                       "<rect id=\"b\" x=\"900\" y=\"0\" width=\"100.5\" height=\"10\"/></svg>"));
    QCOMPARE(plotTree(*edge, {}), QStringLiteral("rect#a"));
}

void tst_SvgWriter::plotTextEndMarksFollowPlotEnd()
{
    const std::unique_ptr<CSVGDocument> document = loadDesign();
    const QString out = ZorbixTest::withoutAutomaticIds(plotText(*document, -1, 0, -1, -1, true));
    QVERIFY2(out.endsWith(
                 QStringLiteral(" <path stroke=\"#000000\" stroke-opacity=\"1\" stroke-width=\"1\" "
                                "d=\"M701.00 759.50 L701.00 0.00\" id=\"path_N\"/>\n"
                                " <path stroke=\"#000000\" stroke-opacity=\"1\" stroke-width=\"1\" "
                                "d=\"M701.00 760.50 L701.00 1520.00\" id=\"path_N\"/>\n"
                                "</svg>\n")),
             qPrintable(out));

    QSettings().setValue(QStringLiteral("hpgl/PlotEnd"), 5);
    const std::unique_ptr<CSVGDocument> copy
        = ZorbixTest::loadSvg(plotText(*document, -1, 0, -1, -1, true));
    QCOMPARE(ZorbixTest::withoutAutomaticIds(
                 ZorbixTest::compactChildren(copy->getRootElement(), { QStringLiteral("d") })),
             QStringLiteral("style#css rect#left g#piece(rect#hole2 rect#hole1 rect#outer) "
                            "path#path_N[d=M705.00 759.50 L705.00 0.00] "
                            "path#path_N[d=M705.00 760.50 L705.00 1520.00]"));
}

// What a piece refers to stays in the plot text without being cut: a guide in
// defs stays there, one across the canvas edge or hidden by its layer goes
// into a defs of its own; other hidden pieces and definitions nothing refers
// to go. A hidden layer stays for what it holds (a child may undo its
// visibility), its pieces hidden one by one.
void tst_SvgWriter::plotTextKeepsWhatPiecesReferTo()
{
    const std::unique_ptr<CSVGDocument> document = loadDesign(QStringLiteral(
        "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<defs id=\"unused\"><linearGradient id=\"grad\"/></defs>"
        "<defs id=\"guides\"><path id=\"inDefs\" d=\"M0 100 L500 100\"/></defs>"
        "<path id=\"offCanvas\" d=\"M-100 50 L400 50\"/>"
        "<g id=\"layer\" visibility=\"hidden\"><rect id=\"hidden\" width=\"5\" height=\"5\"/>"
        "<path id=\"hiddenGuide\" d=\"M0 300 L500 300\"/></g>"
        "<g id=\"shown\"><rect id=\"kept\" width=\"5\" height=\"5\"/>"
        "<rect id=\"gone\" x=\"9\" width=\"5\" height=\"5\" style=\"display:none\"/></g>"
        "<text id=\"t1\" font-size=\"20\"><textPath xlink:href=\"#inDefs\">a</textPath></text>"
        "<text id=\"t2\" font-size=\"20\"><textPath href=\"#offCanvas\" "
        "startOffset=\"150\">b</textPath></text>"
        "<text id=\"t3\" font-size=\"20\"><textPath xlink:href=\"#hiddenGuide\">c</textPath>"
        "</text></svg>"));
    const QString tree = ZorbixTest::withoutAutomaticIds(plotTree(*document, {}));
    QVERIFY2(tree.startsWith(QStringLiteral(
                 "defs#guides(path#inDefs) "
                 "defs#defs_N(path#hiddenGuide path#offCanvas) g#layer g#shown(rect#kept) ")),
             qPrintable(tree));
    for (const char *id : { "#shown(rect#kept)", "#t1(", "#t2(", "#t3(" })
        QVERIFY2(tree.contains(QLatin1String(id)), qPrintable(tree));
    for (const char *id : { "#unused", "#grad", "#gone" })
        QVERIFY2(!tree.contains(QLatin1String(id)), qPrintable(tree));
}

void tst_SvgWriter::declarationWithoutLineBreak()
{
    const std::unique_ptr<CSVGDocument> document = loadDesign();
    QString plain;
    SvgWriter::exportSvg(*document, plain, CSVGRect(), -1, 0, -1, -1, false);
    QString out;
    const QString result
        = SvgWriter::exportSvgDocument(*document, out, CSVGRect(), -1, 0, -1, -1, false);
    QCOMPARE(result, out);
    const QString declaration
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");
    QCOMPARE(declaration.size(), 54);
    QCOMPARE(out, declaration + plain);

    QString plot;
    SvgWriter::exportPlotSvg(*document, plot, -1, 0, -1, -1, false);
    QCOMPARE(plot, declaration + plotText(*document));
}

void tst_SvgWriter::refusedCutGivesEmptyPlotText()
{
    // A piece across the canvas edge blocks the cut; the check has warned.
    const std::unique_ptr<CSVGDocument> document = loadDesign(QStringLiteral(
        "<svg><rect id=\"a\" x=\"950\" y=\"10\" width=\"100\" height=\"10\"/></svg>"));
    ZorbixTest::ScriptedPrompt prompt;
    QString out = QStringLiteral("old");
    const QString result = SvgWriter::exportPlotSvg(*document, out, -1, 0, -1, -1, true);
    QVERIFY(out.isEmpty());
    QVERIFY(result.isEmpty());
    QCOMPARE(prompt.messages.size(), 1);
    QCOMPARE(prompt.messages.at(0).text, QStringLiteral("Some pieces has intersected!"));
    QVERIFY(plotTextUtf8(*document, -1, 0, -1, -1, true).isEmpty());
    QCOMPARE(prompt.messages.size(), 2);
}

void tst_SvgWriter::plotTextAsUtf8_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<int>("stripLength");
    QTest::addColumn<bool>("endMarks");

    QTest::newRow("pieces and groups") << kDesign << -1 << false;
    QTest::newRow("strips and end marks") << kDesign << 300 << true;
    // Letters beyond ASCII, one of them outside the basic plane.
    QTest::newRow("text beyond ASCII")
        << QString::fromUtf8("<svg><text id=\"t\" x=\"100\" y=\"100\">\xc3\x84\xd0\x96"
                             "\xe6\xbc\xa2 \xf0\x9f\x98\x80 &lt;&amp;&gt;</text></svg>")
        << -1 << false;
}

// The bytes the plot file receives are the plot text, letter for letter.
void tst_SvgWriter::plotTextAsUtf8()
{
    QFETCH(QString, design);
    QFETCH(int, stripLength);
    QFETCH(bool, endMarks);

    const std::unique_ptr<CSVGDocument> document = loadDesign(design);
    QString text;
    SvgWriter::exportPlotSvg(*document, text, stripLength, 5, 0, 99, endMarks);
    QVERIFY(!text.isEmpty());
    const QByteArray bytes = plotTextUtf8(*document, stripLength, 5, 0, 99, endMarks);
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    QCOMPARE(ZorbixTest::withoutAutomaticIds(QString::fromUtf8(bytes)),
             ZorbixTest::withoutAutomaticIds(text));
}

void tst_SvgWriter::callLeavesPositionsModifiedAndIdsOn()
{
    const std::unique_ptr<CSVGDocument> document = loadDesign();
    QJsonArray positions;
    positions.append(QJsonArray({ 1, 2 }));
    document->setCustomPositions(positions);
    document->setModified(false);
    document->setIdTracking(false);
    QString out;
    SvgWriter::exportSvg(*document, out, document->canvasBox(), -1, 0, -1, -1, false);
    QVERIFY(document->isModified());
    QVERIFY(document->isIdTracking());
    const QString stored
        = document->getRootElement()->getAttribute(QStringLiteral("custom_positions"));
    QCOMPARE(CSVGCustomPositions::fromAttribute(stored), positions);
    QVERIFY(out.contains(QStringLiteral("custom_positions=\"") + stored + QLatin1Char('"')));
    // The plot text carries them too.
    QCOMPARE(ZorbixTest::loadSvg(out)->customPositions(), positions);

    // An empty array still gives the attribute, and it reads back empty.
    document->setCustomPositions(QJsonArray());
    SvgWriter::exportSvg(*document, out, CSVGRect(), -1, 0, -1, -1, false);
    const QString empty
        = document->getRootElement()->getAttribute(QStringLiteral("custom_positions"));
    QVERIFY(!empty.isEmpty());
    QVERIFY(CSVGCustomPositions::fromAttribute(empty).isEmpty());
}

void tst_SvgWriter::stripLengthBeyondDesignGroupsOnly()
{
    const std::unique_ptr<CSVGDocument> document = loadDesign();
    QCOMPARE(
        ZorbixTest::withoutAutomaticIds(plotTree(*document, {}, 800)),
        QStringLiteral("style#css g#g_N(rect#left g#piece(rect#hole2 rect#hole1 rect#outer))"));
}

void tst_SvgWriter::stripsInPlotTextKeepTheirRange_data()
{
    QTest::addColumn<double>("overlap");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<QString>("points");

    // The rectangle from x 400 to 1400 (y 10 to 20); strips of 500.
    QTest::newRow("strip 0") << 0.0 << 0 << 0 << "points=400 10 500 10|points=500 20 400 20 400 10";
    QTest::newRow("strip 0, overlap 10")
        << 10.0 << 0 << 0 << "points=400 10 510 10|points=510 20 400 20 400 10";
    QTest::newRow("strip 1") << 0.0 << 1 << 1 << "points=500 10 1000 10|points=1000 20 500 20";
    // Strip 0's pieces reach past 500 into strip 1 and are kept with it.
    QTest::newRow("strip 1, overlap 10")
        << 10.0 << 1 << 1
        << "points=400 10 510 10|points=510 20 400 20 400 10|points=500 10 1010 10|points=1010 "
           "20 500 20";
    QTest::newRow("strip 2") << 0.0 << 2 << 2 << "points=1000 10 1400 10 1400 20 1000 20";
    QTest::newRow("last below first") << 0.0 << 2 << 1 << "";
}

void tst_SvgWriter::stripsInPlotTextKeepTheirRange()
{
    QFETCH(double, overlap);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(QString, points);

    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><path id=\"r\" d=\"M400 10 L1400 10 L1400 20 L400 20 Z\"/></svg>"));
    document->setCanvasRect(QRectF(0, 0, 2000, 100));
    const std::unique_ptr<CSVGDocument> copy
        = ZorbixTest::loadSvg(plotText(*document, 500, overlap, first, last));
    QStringList found;
    for (CSVGElement *child : copy->getRootElement()->childElements()) {
        QCOMPARE(child->tagName(), QStringLiteral("polyline"));
        found << QStringLiteral("points=") + child->getAttribute(QStringLiteral("points"));
    }
    QCOMPARE(found.join(QLatin1Char('|')), points);
}

void tst_SvgWriter::textRunsKeepTheirOrder()
{
    const std::unique_ptr<CSVGDocument> document = loadDesign(
        QStringLiteral("<svg><text id=\"t\" x=\"100\" y=\"100\"><tspan id=\"b\" x=\"300\">B</tspan>"
                       "<tspan id=\"a\" x=\"100\">A</tspan></text></svg>"));
    const QString plain = ZorbixTest::compactChildren(document->getRootElement());
    QCOMPARE(plotTree(*document, {}), plain);
}

void tst_SvgWriter::originMovesOnlyOnLoad()
{
    // Loading moved the piece to the origin; writing must not move it again.
    const std::unique_ptr<CSVGDocument> document = loadDesign(
        QStringLiteral("<svg originx=\"100\" originy=\"50\"><rect id=\"a\" x=\"200\" y=\"100\" "
                       "width=\"10\" height=\"10\"/></svg>"));
    const QString moved = QStringLiteral("rect#a[transform=matrix(1,0,0,1,-99.900000,-49.900000)]");
    const QStringList transform { QStringLiteral("transform") };
    QCOMPARE(ZorbixTest::compactChildren(document->getRootElement(), transform), moved);
    QString plain;
    SvgWriter::exportSvg(*document, plain, CSVGRect(), -1, 0, -1, -1, false);
    QVERIFY2(plain.contains(QStringLiteral("transform=\"matrix(1,0,0,1,-99.900000,-49.900000)\"")),
             qPrintable(plain));
    QCOMPARE(plotTree(*document, transform), moved);
}

void tst_SvgWriter::noRootGivesEmptyText()
{
    CSVGDocument document;
    document.clear();
    QVERIFY(!document.getRootElement());
    document.setIdTracking(false);
    QString out = QStringLiteral("old");
    SvgWriter::exportSvg(document, out, CSVGRect(0, 0, 100, 100), 500, 0, 0, 1, true);
    QVERIFY(out.isEmpty());
    QVERIFY(document.isIdTracking());
    QVERIFY(PlotStripping::takePlotStrips(document, 500, false).isEmpty());
}

void tst_SvgWriter::snapshotWritesWhatTheExportWrote_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<bool>("positions");

    QTest::newRow("definitions, style, comment, groups") << kDesign << true;
    QTest::newRow("text beyond ASCII, runs and escapes")
        << QString::fromUtf8("<svg><text id=\"t\" x=\"100\" y=\"100\">\xc3\x84\xd0\x96\xe6\xbc\xa2 "
                             "\xf0\x9f\x98\x80 &lt;&amp;&gt;<tspan id=\"s\" x=\"10\" dy=\"5\">B "
                             "&quot;</tspan>end</text><text id=\"c\"><![CDATA[a<b]]></text></svg>")
        << false;
    // Names with prefixes need their namespaces declared on the root; one
    // nobody knows shares a made-up one.
    QTest::newRow("prefixes, links, transforms") << QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:inkscape=\"http://www.inkscape.org/namespaces/inkscape\" "
        "xmlns:foo=\"urn:foo\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
        "<defs><path id=\"p\" d=\"M0 0 L10 0 L10 10 Z\"/>"
        "<linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient></defs>"
        "<g id=\"layer\" inkscape:label=\"Layer 1\" transform=\"translate(5,5)\">"
        "<use id=\"u\" xlink:href=\"#p\" x=\"20\"/>"
        "<rect id=\"r\" foo:mark=\"a&#9;b&#10;c\" bar:undeclared=\"1\" fill=\"url(#g)\" "
        "width=\"3\" "
        "height=\"4\" style=\"stroke:#123456;stroke-width:2\"/></g></svg>")
                                                 << true;
    QTest::newRow("empty design") << QStringLiteral("<svg/>") << false;
}

// The autosave writes from a snapshot on another thread; the file must hold
// what the export on the window's thread wrote, byte for byte, whatever
// happens to the design meanwhile.
void tst_SvgWriter::snapshotWritesWhatTheExportWrote()
{
    QFETCH(QString, design);
    QFETCH(bool, positions);

    const std::unique_ptr<CSVGDocument> document = loadDesign(design);
    if (positions) {
        QJsonArray entries;
        entries.append(QJsonArray({ 1, 2 }));
        document->setCustomPositions(entries);
    }
    document->setModified(false);
    const QString before = document->getRootElement()->startTag();

    CSVGPlainTextSnapshot snapshot(*document);
    // Taking it changes nothing in the design.
    QVERIFY(!document->isModified());
    QCOMPARE(document->getRootElement()->startTag(), before);

    QString text;
    SvgWriter::exportSvgDocument(*document, text, CSVGRect(), -1, 0.0, -1, -1, false);
    // Edits after the snapshot do not reach it.
    CSVGElement *root = document->getRootElement();
    root->setAttribute(QStringLiteral("width"), QStringLiteral("7mm"), true);
    if (CSVGElement *first = root->child(0)) {
        first->setAttribute(QStringLiteral("id"), QStringLiteral("renamed"), true);
        if (CSVGElement *inner = first->child(0))
            delete inner;
    }
    if (root->childCount() > 1)
        delete root->child(root->childCount() - 1);
    document->setCustomPositions(QJsonArray());

    QByteArray written;
    std::thread writer([&]() { written = snapshot.takeUtf8(); });
    writer.join();
    QCOMPARE(written, text.toUtf8());
}

ZORBIX_TEST_MAIN(tst_SvgWriter)
#include "tst_svgwriter.moc"
