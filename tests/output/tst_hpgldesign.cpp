#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgelementshape.h"
#include "output/hpgldesign.h"
#include "output/hpgloutput.h"
#include "support/elementbuilder.h"
#include "support/fakeshapes.h"
#include "support/scriptedprompt.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace {

const QByteArray kSquareJob
    = "IN;PU;SP1;PU400,3600;PD800,3600,800,3200,400,3200,400,3600,778,3600;SP0;PU0,0;IN; ";

QString svgDocument(const QString &content)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" "
                          "height=\"100mm\" viewBox=\"0 0 100 100\">")
        + content + QStringLiteral("</svg>");
}

// The square example's options: 1016 per inch, no force or speed, overcut
// 2.5 mm, no knife offset, precut or window cutting.
QByteArray encodeFile(const QString &path)
{
    QCommandLineParser parser;
    HpglOutput output;
    output.parseOptions(parser,
                        { "--resolutionX=1016", "--resolutionY=1016", "--force=0", "--speed=0",
                          "--overcut=2.5", "--toolOffset=0", "--precut=false" });
    return output.encodeSvgToHpgl(path);
}

} // namespace

class tst_HpglDesign : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void shapesInPreOrder();
    void infiniteHeightCountsAsZero();
    void longCanvasKeepsItsHeight();
    void fileToJob_data();
    void fileToJob();
    void fileWithoutPath_data();
    void fileWithoutPath();
    void eachOutlineIsCutOnce_data();
    void eachOutlineIsCutOnce();
    void hiddenShapesAreNotCut_data();
    void hiddenShapesAreNotCut();
    void letterIsCutOnce_data();
    void letterIsCutOnce();
    void useIsCutOnTheRoadFromTheDesign_data();
    void useIsCutOnTheRoadFromTheDesign();

private:
    QString writeFile(const QString &name, const QByteArray &content);

    QTemporaryDir m_dir;
};

void tst_HpglDesign::init()
{
    ZorbixTest::resetSettings();
}

QString tst_HpglDesign::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write the fixture");
    return path;
}

void tst_HpglDesign::shapesInPreOrder()
{
    using namespace ZorbixTest;
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    root->setAttribute(QStringLiteral("height"), QStringLiteral("50mm"), false);

    CSVGElementShape *group = addShapeGroup(root, QStringLiteral("translate(100,0)"));
    addFakeShape(group, rectPath(0, 0, 1, 1));
    addFakeShape(addShapeGroup(group), rectPath(2, 0, 1, 1));
    appendNewElement(root, QStringLiteral("title"), QStringLiteral("t"));
    addShapeGroup(root); // an empty group gives nothing
    FakeShape *parent = addFakeShape(root, rectPath(10, 10, 5, 5));
    addFakeShape(parent, rectPath(20, 20, 1, 1));

    const HpglDesign design = HpglDesign::fromDocument(doc);
    QCOMPARE(design.height, 50.0);
    QVector<QRectF> boxes;
    for (const QPolygonF &polygon : design.polygons)
        boxes.append(polygon.boundingRect());
    // Group transforms applied; a shape inside a path is drawn nowhere and
    // cut nowhere.
    const QVector<QRectF> expected { QRectF(100, 0, 1, 1), QRectF(102, 0, 1, 1),
                                     QRectF(10, 10, 5, 5) };
    QCOMPARE(boxes, expected);
}

void tst_HpglDesign::infiniteHeightCountsAsZero()
{
    CSVGDocument doc;
    doc.getRootElement()->setAttribute(QStringLiteral("height"), QStringLiteral("1e999"), false);
    // An overflowing length reads as 0 already; the design height stays 0.
    QCOMPARE(doc.documentHeight(), 0.0);
    QCOMPARE(HpglDesign::fromDocument(doc).height, 0.0);
}

void tst_HpglDesign::longCanvasKeepsItsHeight()
{
    CSVGDocument doc;
    doc.setCanvasRect(QRectF(0, 0, 600, 2000000.5));
    const QString height = doc.getRootElement()->getAttribute(QStringLiteral("height"));
    QVERIFY2(!height.contains(QLatin1Char('e')), qPrintable(height));
    QCOMPARE(doc.documentHeight(), 2000000.5);
    QCOMPARE(HpglDesign::fromDocument(doc).height, 2000000.5);
}

void tst_HpglDesign::fileToJob_data()
{
    QTest::addColumn<QString>("content");

    QTest::newRow("path") << svgDocument("<path d=\"M10 10 L20 10 L20 20 L10 20 Z\"/>");
    QTest::newRow("rect") << svgDocument("<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>");
    QTest::newRow("path in a moved group")
        << svgDocument("<g transform=\"translate(5,10)\"><path d=\"M5 0 h10 v10 h-10 z\"/></g>");
    // 2 km of film: the height is read in full, so y keeps its place.
    QTest::newRow("2 km canvas") << QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" "
        "height=\"2e+06mm\" viewBox=\"0 0 100 2000000\">"
        "<path d=\"M10 1999910 L20 1999910 L20 1999920 L10 1999920 Z\"/></svg>");
    QTest::newRow("non-ascii text beside")
        << svgDocument("<title>Fläche ✂</title><path d=\"M10 10 L20 10 L20 20 L10 20 Z\"/>");
}

void tst_HpglDesign::fileToJob()
{
    QFETCH(QString, content);
    QByteArray job;
    try {
        job = encodeFile(writeFile(QStringLiteral("square.svg"), content.toUtf8()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(job, kSquareJob);
}

void tst_HpglDesign::fileWithoutPath_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("missing file") << m_dir.filePath(QStringLiteral("missing.svg"));
    QTest::newRow("empty path") << QString();
    QTest::newRow("empty group") << writeFile(QStringLiteral("group.svg"),
                                              svgDocument("<g/>").toUtf8());
    QTest::newRow("not svg") << writeFile(QStringLiteral("text.svg"), "just text");
}

void tst_HpglDesign::fileWithoutPath()
{
    QFETCH(QString, path);
    try {
        encodeFile(path);
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QByteArray(e.what()),
                 QByteArray("No path found. Please convert the object to a path."));
    }
}

void tst_HpglDesign::eachOutlineIsCutOnce_data()
{
    QTest::addColumn<QString>("content");
    // Where the one square is cut, in plotter units: its corner (x, y) mm
    // becomes (40x, 40(100 - y)).
    QTest::addColumn<QByteArray>("firstCut");

    const QString square = QStringLiteral("<rect x=\"10\" y=\"10\" width=\"10\" height=\"10\"/>");
    QTest::newRow("in a link") << svgDocument("<a href=\"#x\">" + square + "</a>")
                               << QByteArray("PU400,3600");
    QTest::newRow("in a switch") << svgDocument("<switch>" + square + "</switch>")
                                 << QByteArray("PU400,3600");
    QTest::newRow("in a nested svg")
        << svgDocument("<svg>" + square + "</svg>") << QByteArray("PU400,3600");
    QString nested = square;
    for (int i = 0; i < 256; ++i)
        nested = QStringLiteral("<a>") + nested + QStringLiteral("</a>");
    QTest::newRow("256 nested links") << svgDocument(nested) << QByteArray("PU400,3600");
    QTest::newRow("in defs, shown by a use")
        << svgDocument("<defs><rect id=\"r\" width=\"10\" height=\"10\"/></defs>"
                       "<use xlink:href=\"#r\" x=\"10\" y=\"10\"/>")
        << QByteArray("PU400,3600");
    QTest::newRow("a moved use of a piece")
        << svgDocument("<rect id=\"r\" width=\"10\" height=\"10\" transform=\"translate(50,50)\"/>"
                       "<defs/><use xlink:href=\"#r\" transform=\"translate(-40,-40)\"/>")
        << QByteArray("PU400,3600");
}

void tst_HpglDesign::eachOutlineIsCutOnce()
{
    QFETCH(QString, content);
    QFETCH(QByteArray, firstCut);
    QByteArray job;
    try {
        job = encodeFile(writeFile(QStringLiteral("once.svg"), content.toUtf8()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    // The piece a use shows comes in addition to the piece itself, where it shows.
    const int pieces = content.contains(QLatin1String("translate(50,50)")) ? 2 : 1;
    QCOMPARE(job.count(";PD"), pieces);
    QVERIFY2(job.contains(";" + firstCut + ";PD"), job.constData());
}

void tst_HpglDesign::hiddenShapesAreNotCut_data()
{
    QTest::addColumn<QString>("hidden");
    QTest::newRow("display none") << "<rect style=\"display:none\" width=\"5\" height=\"5\"/>";
    QTest::newRow("visibility hidden") << "<rect visibility=\"hidden\" width=\"5\" height=\"5\"/>";
    QTest::newRow("in a hidden layer")
        << "<g style=\"display:none\"><rect width=\"5\" height=\"5\"/></g>";
    QTest::newRow("hidden by a class rule") << "<style>.off{visibility:hidden}</style>"
                                               "<rect class=\"off\" width=\"5\" height=\"5\"/>";
    QTest::newRow("hidden text")
        << "<text x=\"5\" y=\"20\" font-size=\"10\" display=\"none\">Hidden</text>";
}

// What is not drawn is not cut: only the visible square is.
void tst_HpglDesign::hiddenShapesAreNotCut()
{
    QFETCH(QString, hidden);
    const QString content = svgDocument(
        hidden + QStringLiteral("<rect x=\"50\" y=\"50\" width=\"10\" height=\"10\"/>"));
    QByteArray job;
    try {
        job = encodeFile(writeFile(QStringLiteral("hidden.svg"), content.toUtf8()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(job.count(";PD"), 1);
    QVERIFY2(job.contains(";PU2000,2000;PD"), job.constData());
}

void tst_HpglDesign::letterIsCutOnce_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("text") << QStringLiteral("<text x=\"10\" y=\"50\" font-size=\"20\">I</text>");
    QTest::newRow("tspan") << QStringLiteral(
        "<text x=\"10\" y=\"50\" font-size=\"20\"><tspan>I</tspan></text>");
    QTest::newRow("nested tspans") << QStringLiteral(
        "<text x=\"10\" y=\"50\" font-size=\"20\"><tspan><tspan>I</tspan></tspan></text>");
    QTest::newRow("link in text") << QStringLiteral(
        "<text x=\"10\" y=\"50\" font-size=\"20\"><a href=\"#x\">I</a></text>");
    QTest::newRow("text path") << QStringLiteral(
        "<defs><path id=\"guide\" d=\"M10 50 L200 50\"/></defs>"
        "<text font-size=\"20\"><textPath xlink:href=\"#guide\">I</textPath></text>");
}

void tst_HpglDesign::letterIsCutOnce()
{
    QFETCH(QString, text);
    const QString content = svgDocument(text);
    // The glyph's own outlines, from the letter laid out alone.
    const std::unique_ptr<CSVGDocument> alone = ZorbixTest::loadSvg(
        svgDocument(QStringLiteral("<text x=\"10\" y=\"50\" font-size=\"20\">I</text>")));
    auto *letter = CSVGElementShape::fromElement(alone->getRootElement()->child(0));
    QVERIFY(letter);
    const int outlines = letter->outlinePath().toSubpathPolygons().size();
    QVERIFY(outlines >= 1);

    QByteArray job;
    try {
        job = encodeFile(writeFile(QStringLiteral("letter.svg"), content.toUtf8()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(job.count(";PD"), outlines);
}

void tst_HpglDesign::useIsCutOnTheRoadFromTheDesign_data()
{
    QTest::addColumn<QString>("uses");
    QTest::addColumn<QByteArrayList>("cuts");
    // The star lives in defs and shows only through the moved uses.
    QTest::newRow("two moved uses")
        << "<use xlink:href=\"#star\" transform=\"translate(10,10)\"/>"
           "<use xlink:href=\"#star\" x=\"50\" y=\"10\"/>"
        << QByteArrayList { ";PU400,3600;PD", ";PU2000,3600;PD" };
    // What a use holds is never shown; the plot once freed the inner use
    // with the outer one and then reordered its children.
    QTest::newRow("use holding a use")
        << "<use xlink:href=\"#star\" x=\"10\" y=\"10\">"
           "<use xlink:href=\"#star\" x=\"50\" y=\"10\"/></use>"
        << QByteArrayList { ";PU400,3600;PD" };
}

// The cut dialog's road: the design's plot text (pieces on the canvas, in
// cut order) in a file, that file encoded.
void tst_HpglDesign::useIsCutOnTheRoadFromTheDesign()
{
    QFETCH(QString, uses);
    QFETCH(QByteArrayList, cuts);
    ZorbixTest::ScriptedPrompt prompt;
    CSVGDocument design;
    QVERIFY(ZorbixTest::loadSvg(
        design,
        svgDocument("<defs><rect id=\"star\" width=\"10\" height=\"10\"/></defs>" + uses)));
    design.setCanvasRect(QRectF(0, 0, 100, 100));
    QString plot;
    SvgWriter::exportPlotSvg(design, plot, -1, 0.0, -1, -1, false);
    QVERIFY(!plot.isEmpty());
    QCOMPARE(prompt.messages.size(), 0);

    QByteArray job;
    try {
        job = encodeFile(writeFile(QStringLiteral("plot.svg"), plot.toUtf8()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
    QCOMPARE(job.count(";PD"), cuts.size());
    for (const QByteArray &cut : qAsConst(cuts))
        QVERIFY2(job.contains(cut), job.constData());
}

ZORBIX_TEST_MAIN(tst_HpglDesign)
#include "tst_hpgldesign.moc"
