#include "document/svgdocument.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "model/svgelementtext.h"
#include "model/svgelementtextcontent.h"
#include "model/svgrect.h"
#include "support/elementbuilder.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QFontMetricsF>
#include <QPainterPath>

#include <cmath>

using ZorbixTest::AttributeList;

namespace {

// A text element under the root with the attributes and the characters.
CSVGElementText *addText(CSVGDocument &document, const AttributeList &attributes,
                         const QString &characters)
{
    auto *text = qobject_cast<CSVGElementText *>(ZorbixTest::appendNewElement(
        document.getRootElement(), QStringLiteral("text"), QString(), attributes));
    if (text) {
        text->setText(characters, false);
        text->updateCTM(nullptr, false);
    }
    return text;
}

CSVGElementTextContent *run(CSVGElement *parent, int index)
{
    return qobject_cast<CSVGElementTextContent *>(parent->child(unsigned(index)));
}

CSVGElementTspan *tspan(CSVGElement *parent, int index)
{
    return qobject_cast<CSVGElementTspan *>(parent->child(unsigned(index)));
}

bool near(double a, double b, double tolerance = 1e-6)
{
    return std::fabs(a - b) <= tolerance;
}

bool sameRect(const CSVGRect &a, const CSVGRect &b)
{
    return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}

QString rectText(const CSVGRect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(QString::number(r.x), QString::number(r.y), QString::number(r.width),
             QString::number(r.height));
}

} // namespace

class TestSvgElementText : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void newTextAndSetText();
    void runTurnsControlCharactersIntoBlanks();
    void textOfLoadedChildren();
    void writtenTextReadsBack();
    void runsAroundTspansSurviveSaving_data();
    void runsAroundTspansSurviveSaving();
    void outlineHoldsEachGlyphOnce();
    void fontFromStyle_data();
    void fontFromStyle();
    void fontFamilyFallsBackToDocumentDefault();
    void absurdFontSizesStayDrawable_data();
    void absurdFontSizesStayDrawable();
    void largerFontGivesLargerGlyphs();
    void sameLettersInOtherStylesKeepTheirOwnGlyphs();
    void hugeFontSizesDrawnAtTheLargestDrawable_data();
    void hugeFontSizesDrawnAtTheLargestDrawable();
    void anchor_data();
    void anchor();
    void tspanStepsFollowThePrecedingSibling();
    void runsFlowInReadingOrder_data();
    void runsFlowInReadingOrder();
    void anchorMovesTheWholeChunk();
    void textPathLettersLieAlongTheGuide();
    void trefTakesTheCharactersItRefersTo_data();
    void trefTakesTheCharactersItRefersTo();
    void tspanStepsGoDownInTopToBottomMode();
    void tspanPositionAttributes();
    void xListReadsTheFirstNumber();
    void emptyTextHasTheBoxOfCapitalI();
    void caretRect();
    void hitTest();
    void geometryFollowsSetTextWithoutNotify();
    void copiesKeepChildrenAndPosition();
    void runsAndTspansAreNotDisplayedOrAreaSelected();
};

void TestSvgElementText::newTextAndSetText()
{
    CSVGDocument document;
    std::unique_ptr<CSVGElement> element = document.createElement(QStringLiteral("text"));
    auto *text = qobject_cast<CSVGElementText *>(element.get());
    QVERIFY(text);
    QCOMPARE(text->getAttribute(QStringLiteral("font-size")), QStringLiteral("12pt"));
    QVERIFY(text->isShape());

    text->setText(QStringLiteral("AB"), true);
    QCOMPARE(text->childCount(), 1);
    QCOMPARE(text->child(0)->tagId(), quint16(CSVGElementTag::Textcontent));
    QCOMPARE(text->child(0)->tagName(), QStringLiteral("textcontent"));
    QCOMPARE(text->child(0)->text(), QStringLiteral("AB"));
    QCOMPARE(text->text(), QStringLiteral("AB"));

    // A second setText replaces tspans as well.
    ZorbixTest::appendNewElement(text, QStringLiteral("tspan"), QString())
        ->setText(QStringLiteral("cd"), false);
    QCOMPARE(text->text(), QStringLiteral("ABcd"));
    text->setText(QStringLiteral("xyz"), false);
    QCOMPARE(text->childCount(), 1);
    QCOMPARE(text->child(0)->tagId(), quint16(CSVGElementTag::Textcontent));
    QCOMPARE(text->text(), QStringLiteral("xyz"));
}

void TestSvgElementText::runTurnsControlCharactersIntoBlanks()
{
    CSVGDocument document;
    CSVGElementText *text = addText(document, {}, QStringLiteral("a\tb\r\nc"));
    QCOMPARE(text->child(0)->text(), QStringLiteral("a b c"));
    QCOMPARE(text->text(), QStringLiteral("a b c"));
}

void TestSvgElementText::textOfLoadedChildren()
{
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"5\" y=\"20\"><textcontent>Ab</textcontent>"
                       "<tspan><textcontent>cd</textcontent></"
                       "tspan><textcontent>e</textcontent></text></svg>"));
    CSVGElement *root = document->getRootElement();
    QVERIFY(root);
    auto *text = qobject_cast<CSVGElementText *>(root->child(0));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Abcde"));
    QCOMPARE(text->x(), 5.0);
    QVERIFY(tspan(text, 1));
    QVERIFY(run(text, 2));

    // A run before a tspan stays before it; a run after the last child
    // follows it.
    document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text xml:space=\"preserve\">Hello <tspan>World</tspan></text>"
                       "<text>a<tspan>b</tspan>c</text></svg>"));
    text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Hello World"));
    QVERIFY(run(text, 0) && tspan(text, 1));
    text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(1));
    QCOMPARE(text->text(), QStringLiteral("abc"));
    QCOMPARE(text->childCount(), 3);

    // Plain SVG text becomes one run.
    document = ZorbixTest::loadSvg(QStringLiteral("<svg><text>Hello</text></svg>"));
    text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    QCOMPARE(text->childCount(), 1);
    QCOMPARE(run(text, 0)->text(), QStringLiteral("Hello"));
}

void TestSvgElementText::writtenTextReadsBack()
{
    CSVGDocument document;
    CSVGElementText *text
        = addText(document, { { QStringLiteral("x"), "5" }, { QStringLiteral("y"), "9" } },
                  QStringLiteral("a<b & c"));
    ZorbixTest::appendNewElement(text, QStringLiteral("tspan"), QString())
        ->setText(QStringLiteral("d"), false);
    QString written;
    QVERIFY(text->writeXml(written, 0, CSVGRect()));
    // The characters are written once, in the runs.
    QCOMPARE(written.count(QStringLiteral("a&lt;b &amp; c")), 1);
    QCOMPARE(written.count(QStringLiteral("<textcontent")), 2);

    auto reread = ZorbixTest::loadSvg(QStringLiteral("<svg>") + written + QStringLiteral("</svg>"));
    auto *copy = qobject_cast<CSVGElementText *>(reread->getRootElement()->child(0));
    QVERIFY(copy);
    QCOMPARE(copy->text(), QStringLiteral("a<b & cd"));
    QCOMPARE(copy->childCount(), 2);
    QCOMPARE(copy->x(), 5.0);
    QCOMPARE(copy->getAttribute(QStringLiteral("font-size")), QStringLiteral("12pt"));
}

void TestSvgElementText::runsAroundTspansSurviveSaving_data()
{
    QTest::addColumn<QString>("svg");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QStringList>("children");

    QTest::newRow("runs around a tspan")
        << "<text>Price: <tspan font-weight=\"bold\">10</tspan> EUR</text>"
        << "Price: 10 EUR" << QStringList { "textcontent", "tspan", "textcontent" };
    QTest::newRow("laid out over lines")
        << "<text>\n  Price:\n  <tspan>10</tspan>\n  EUR\n</text>"
        << "Price:   10 EUR " << QStringList { "textcontent", "tspan", "textcontent" };
    QTest::newRow("two tspans, runs between")
        << "<text><tspan>A</tspan>b<tspan>C</tspan>d</text>"
        << "AbCd" << QStringList { "tspan", "textcontent", "tspan", "textcontent" };
    QTest::newRow("runs inside a tspan") << "<text><tspan>a<tspan>b</tspan>c</tspan></text>"
                                         << "" << QStringList { "tspan" };
    QTest::newRow("runs around children of a text path")
        << "<text><textPath xlink:href=\"#p\">a<tspan>b</tspan>c</textPath></text>"
        << "abc" << QStringList { "textPath" };
    QTest::newRow("runs around children of a link")
        << "<text>x<a href=\"#p\">a<tspan>b</tspan>c</a>y</text>"
        << "xabcy" << QStringList { "textcontent", "a", "textcontent" };
    QTest::newRow("preserved blanks")
        << "<text xml:space=\"preserve\">Price: <tspan>10</tspan> EUR</text>"
        << "Price: 10 EUR" << QStringList { "textcontent", "tspan", "textcontent" };
}

void TestSvgElementText::runsAroundTspansSurviveSaving()
{
    QFETCH(QString, svg);
    QFETCH(QString, characters);
    QFETCH(QStringList, children);

    auto document = ZorbixTest::loadSvg(QStringLiteral("<svg>") + svg + QStringLiteral("</svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    QStringList tags;
    for (CSVGElement *child : text->childElements())
        tags << child->tagName();
    QCOMPARE(tags, children);
    if (!characters.isEmpty())
        QCOMPARE(text->text(), characters);

    // Saved and read again, twice: the same runs, and the same text each time.
    QString written;
    document->getRootElement()->writeXml(written, 0, CSVGRect());
    auto reread = ZorbixTest::loadSvg(written);
    QString again;
    reread->getRootElement()->writeXml(again, 0, CSVGRect());
    QCOMPARE(again, written);
    auto *copy = qobject_cast<CSVGElementText *>(reread->getRootElement()->child(0));
    QVERIFY(copy);
    QCOMPARE(copy->text(), text->text());
    QCOMPARE(copy->childCount(), text->childCount());
    for (int i = 0; i < text->childCount(); ++i)
        QCOMPARE(copy->child(unsigned(i))->childCount(), text->child(unsigned(i))->childCount());
}

void TestSvgElementText::outlineHoldsEachGlyphOnce()
{
    // Each letter is cut once: the text's outline is the union of its runs'
    // and tspans' glyphs, not that plus each child again.
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"5\" y=\"20\">I<tspan>I</tspan>I</text></svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    text->updateCTM(nullptr, false);
    const QPainterPath outline = text->outlinePath();
    QVERIFY(!outline.isEmpty());
    int glyphs = 0;
    for (const QPolygonF &polygon : outline.toSubpathPolygons())
        glyphs += polygon.size() > 2 ? 1 : 0;
    int expected = 0;
    for (int i = 0; i < 3; ++i) {
        auto *shape = qobject_cast<CSVGElementShape *>(text->child(unsigned(i)));
        QVERIFY(shape);
        for (const QPolygonF &polygon : shape->path().toSubpathPolygons())
            expected += polygon.size() > 2 ? 1 : 0;
    }
    QVERIFY(expected >= 3);
    QCOMPARE(glyphs, expected);
}

void TestSvgElementText::fontFromStyle_data()
{
    QTest::addColumn<AttributeList>("attributes");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");

    const auto size = [](const char *value) {
        return AttributeList { { QStringLiteral("font-size"), QString::fromLatin1(value) } };
    };
    QTest::newRow("default 12pt") << AttributeList {} << 15 << false << false << false;
    QTest::newRow("18") << size("18") << 18 << false << false << false;
    QTest::newRow("13.9") << size("13.9") << 13 << false << false << false;
    QTest::newRow("10px") << size("10px") << 10 << false << false << false;
    QTest::newRow("10mm") << size("10mm") << 10 << false << false << false;
    QTest::newRow("24pt") << size("24pt") << 31 << false << false << false;
    QTest::newRow("bold") << AttributeList { { QStringLiteral("font-weight"), "bold" } } << 15
                          << true << false << false;
    QTest::newRow("700 is regular") << AttributeList { { QStringLiteral("font-weight"), "700" } }
                                    << 15 << false << false << false;
    QTest::newRow("italic") << AttributeList { { QStringLiteral("font-style"), "italic" } } << 15
                            << false << true << false;
    QTest::newRow("underline") << AttributeList { { QStringLiteral("text-decoration"),
                                                    "underline" } }
                               << 15 << false << false << true;
    QTest::newRow("in style text")
        << AttributeList { { QStringLiteral("style"), "font-size:20;font-weight:bold" } } << 20
        << true << false << false;
}

void TestSvgElementText::fontFromStyle()
{
    QFETCH(AttributeList, attributes);
    QFETCH(int, pixelSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);

    CSVGDocument document;
    CSVGElementText *text = addText(document, attributes, QStringLiteral("Ab"));
    text->updateGeometry();
    CSVGElementTextContent *node = run(text, 0);
    QCOMPARE(node->pixelSize(), pixelSize);
    QCOMPARE(node->font().pixelSize(), pixelSize);
    QCOMPARE(node->isBold(), bold);
    QCOMPARE(node->font().weight(), bold ? 75 : 50);
    QCOMPARE(node->isItalic(), italic);
    QCOMPARE(node->font().italic(), italic);
    QCOMPARE(node->isUnderline(), underline);
    QCOMPARE(node->font().underline(), underline);
}

void TestSvgElementText::fontFamilyFallsBackToDocumentDefault()
{
    CSVGDocument document;
    CSVGElementText *named
        = addText(document, { { QStringLiteral("font-family"), "Serif" } }, QStringLiteral("a"));
    CSVGElementText *unnamed = addText(document, {}, QStringLiteral("a"));
    named->updateGeometry();
    unnamed->updateGeometry();
    QCOMPARE(run(named, 0)->fontFamily(), QStringLiteral("Serif"));
    QCOMPARE(run(unnamed, 0)->fontFamily(), document.defaultFontFamily());
    // A run in a tspan inherits from the text through the tspan.
    auto *part = qobject_cast<CSVGElementTspan *>(
        ZorbixTest::appendNewElement(named, QStringLiteral("tspan"), QString()));
    part->setText(QStringLiteral("b"), true);
    named->updateGeometry();
    QCOMPARE(run(part, 0)->fontFamily(), QStringLiteral("Serif"));
    QCOMPARE(run(part, 0)->pixelSize(), 15);
}

void TestSvgElementText::absurdFontSizesStayDrawable_data()
{
    QTest::addColumn<QString>("fontSize");
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-5";
    QTest::newRow("huge") << "1e12";
    QTest::newRow("huge points") << "99999999999pt";
}

void TestSvgElementText::absurdFontSizesStayDrawable()
{
    QFETCH(QString, fontSize);
    CSVGDocument document;
    CSVGElementText *text
        = addText(document, { { QStringLiteral("font-size"), fontSize } }, QStringLiteral("AB"));
    const CSVGRect box = text->localBounds();
    const int pixels = run(text, 0)->font().pixelSize();
    QVERIFY2(pixels >= 1 && pixels <= 100000, qPrintable(QString::number(pixels)));
    QVERIFY(std::isfinite(box.width) && std::isfinite(box.height));
}

void TestSvgElementText::hugeFontSizesDrawnAtTheLargestDrawable_data()
{
    QTest::addColumn<QString>("fontSize");
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("the largest drawable") << "65535" << 65535;
    // Beyond it the font system would give a tiny default glyph instead.
    QTest::newRow("just beyond") << "65536" << 65535;
    QTest::newRow("100000") << "100000" << 65535;
}

void TestSvgElementText::hugeFontSizesDrawnAtTheLargestDrawable()
{
    QFETCH(QString, fontSize);
    QFETCH(int, pixelSize);
    CSVGDocument document;
    CSVGElementText *reference
        = addText(document, { { QStringLiteral("font-size"), "1000" } }, QStringLiteral("H"));
    CSVGElementText *huge
        = addText(document, { { QStringLiteral("font-size"), fontSize } }, QStringLiteral("H"));
    const double ratio = huge->localBounds().height / reference->localBounds().height;
    QCOMPARE(run(huge, 0)->font().pixelSize(), pixelSize);
    QVERIFY2(std::fabs(ratio - pixelSize / 1000.0) < 0.01 * pixelSize / 1000.0,
             qPrintable(QString::number(ratio)));
}

void TestSvgElementText::sameLettersInOtherStylesKeepTheirOwnGlyphs()
{
    // Shaped runs are reused: a run of the same letters in another size or
    // style must still get the glyphs of its own font.
    const std::unique_ptr<CSVGDocument> document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"100mm\" "
        "viewBox=\"0 0 300 100\"><text x=\"10\" y=\"40\" font-size=\"10\">Ag"
        "<tspan font-size=\"30\">Ag</tspan><tspan font-weight=\"bold\">Ag</tspan>"
        "<tspan font-style=\"italic\">Ag</tspan><tspan font-size=\"10\">Ag</tspan></text></svg>"));
    QVERIFY(document);
    CSVGElement *text = document->getRootElement()->child(0);
    QVERIFY(text);
    QVector<CSVGElementTextContent *> runs { run(text, 0) };
    for (int i = 1; i <= 4; ++i) {
        QVERIFY(tspan(text, i));
        runs << run(tspan(text, i), 0);
    }
    for (CSVGElementTextContent *each : qAsConst(runs)) {
        QVERIFY(each);
        each->shape();
        QPainterPath expected;
        expected.addText(0.0, 0.0, each->font(), QStringLiteral("Ag"));
        QCOMPARE(each->shapedBox(), expected.boundingRect());
        QCOMPARE(each->advance(), QFontMetricsF(each->font()).horizontalAdvance(QStringLiteral("Ag")));
    }
    QVERIFY(runs.at(1)->shapedBox().width() > 2.0 * runs.at(0)->shapedBox().width());
    QCOMPARE(runs.at(4)->shapedBox(), runs.at(0)->shapedBox());
}

void TestSvgElementText::largerFontGivesLargerGlyphs()
{
    CSVGDocument document;
    CSVGElementText *small
        = addText(document, { { QStringLiteral("font-size"), "10" } }, QStringLiteral("HHH"));
    CSVGElementText *large
        = addText(document, { { QStringLiteral("font-size"), "40" } }, QStringLiteral("HHH"));
    const CSVGRect s = small->localBounds();
    const CSVGRect l = large->localBounds();
    QVERIFY2(s.height > 3 && s.height < 10, qPrintable(rectText(s)));
    const double ratio = l.height / s.height;
    QVERIFY2(ratio > 3.5 && ratio < 4.5, qPrintable(QString::number(ratio)));
    QVERIFY(l.width > 3.5 * s.width);
    // The glyphs sit on the baseline y = 0, above it.
    QVERIFY(s.y + s.height <= 0.5);
}

void TestSvgElementText::anchor_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::newRow("none") << QString();
    QTest::newRow("start") << QStringLiteral("start");
    QTest::newRow("middle") << QStringLiteral("middle");
    QTest::newRow("end") << QStringLiteral("end");
}

void TestSvgElementText::anchor()
{
    QFETCH(QString, anchor);
    CSVGDocument document;
    AttributeList attributes { { QStringLiteral("x"), "100" },
                               { QStringLiteral("y"), "50" },
                               { QStringLiteral("font-size"), "20" } };
    if (!anchor.isEmpty())
        attributes.append({ QStringLiteral("text-anchor"), anchor });
    CSVGElementText *text = addText(document, attributes, QStringLiteral("AB"));
    const QRectF glyphs = text->path().boundingRect();
    const CSVGRect box = text->localBounds();
    QVERIFY(glyphs.width() > 5);
    // The bounds are the box of the glyphs that are drawn (the font system
    // places glyphs on a grid of 1/64 unit).
    const double grid = 1.0 / 32;
    QVERIFY2(near(box.x, glyphs.left(), grid) && near(box.width, glyphs.width(), grid)
                 && near(box.y, glyphs.top(), grid) && near(box.height, glyphs.height(), grid),
             qPrintable(rectText(box)));

    // The anchor moves the box by its width; what remains is the glyphs' own
    // side bearing, a small part of the font size.
    const double bearing = 1.0;
    if (anchor == QLatin1String("middle"))
        QVERIFY(near(glyphs.center().x(), 100.0, bearing));
    else if (anchor == QLatin1String("end"))
        QVERIFY(near(glyphs.right(), 100.0, bearing));
    else
        QVERIFY(near(glyphs.left(), 100.0, bearing));
}

void TestSvgElementText::tspanStepsFollowThePrecedingSibling()
{
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"10\" y=\"40\" "
                       "font-size=\"20\"><textcontent>Abc</textcontent>"
                       "<tspan><textcontent>de</textcontent></tspan><textcontent>f</textcontent>"
                       "<tspan><textcontent>gh</textcontent></tspan></text></svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    text->updateGeometry();
    CSVGElementTspan *first = tspan(text, 1);
    CSVGElementTspan *second = tspan(text, 3);
    const QFontMetricsF metrics(run(text, 0)->font());
    const CSVGRect f = run(text, 2)->localBounds();

    // Each run starts where the one before ended.
    QVERIFY(near(first->x(), 10.0 + metrics.horizontalAdvance(QStringLiteral("Abc"))));
    QCOMPARE(first->y(), 40.0);
    const double fStart = first->x() + metrics.horizontalAdvance(QStringLiteral("de"));
    CSVGDocument reference;
    CSVGElementText *alone = addText(reference,
                                     { { QStringLiteral("x"), QString::number(fStart, 'g', 17) },
                                       { QStringLiteral("y"), "40" },
                                       { QStringLiteral("font-size"), "20" } },
                                     QStringLiteral("f"));
    const CSVGRect fAlone = alone->localBounds();
    QVERIFY2(near(f.x, fAlone.x, 1e-3) && near(f.width, fAlone.width, 1e-3)
                 && near(f.y, fAlone.y, 1e-3),
             qPrintable(rectText(f) + rectText(fAlone)));
    QVERIFY(near(second->x(), fStart + metrics.horizontalAdvance(QStringLiteral("f"))));

    // The text's path holds every glyph; its bounds hold every child's box.
    const CSVGRect all = text->localBounds();
    QVERIFY(all.x <= run(text, 0)->localBounds().x + 1e-9);
    QVERIFY(all.x + all.width >= second->localBounds().x + second->localBounds().width - 1e-9);
    QVERIFY(sameRect(all, CSVGRect::fromQRectF(text->path().boundingRect())));
}

void TestSvgElementText::runsFlowInReadingOrder_data()
{
    QTest::addColumn<QString>("content");

    QTest::newRow("nested tspans") << "a<tspan>b<tspan>c</tspan>d</tspan>e";
    QTest::newRow("links") << "a<a href=\"#x\">b<tspan>c</tspan>d</a>e";
    QTest::newRow("deeply nested")
        << "<tspan>a<tspan>b<tspan>c<tspan>d</tspan></tspan></tspan>e</tspan>";
}

void TestSvgElementText::runsFlowInReadingOrder()
{
    QFETCH(QString, content);
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"10\" y=\"40\" font-size=\"20\">") + content
        + QStringLiteral("</text><text x=\"10\" y=\"40\" font-size=\"20\">abcde</text></svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    auto *plain = qobject_cast<CSVGElementText *>(document->getRootElement()->child(1));
    QVERIFY(text && plain);
    QCOMPARE(text->text(), QStringLiteral("abcde"));
    // Every letter drawn once, where the same text in one run puts it: no
    // run left out, none laid over another.
    const QPainterPath glyphs = text->path();
    const QPainterPath expected = plain->path();
    QCOMPARE(glyphs.toSubpathPolygons().size(), expected.toSubpathPolygons().size());
    const QRectF box = glyphs.boundingRect();
    const QRectF whole = expected.boundingRect();
    QVERIFY2(near(box.left(), whole.left(), 0.05) && near(box.right(), whole.right(), 0.05),
             qPrintable(rectText(CSVGRect::fromQRectF(box))));
    QVERIFY(sameRect(text->localBounds(), CSVGRect::fromQRectF(box)));
}

void TestSvgElementText::anchorMovesTheWholeChunk()
{
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><text x=\"100\" y=\"40\" font-size=\"20\" text-anchor=\"end\">ab<tspan>cd</tspan>"
        "</text><text x=\"100\" y=\"40\" font-size=\"20\" text-anchor=\"end\">abcd</text></svg>"));
    auto *split = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    auto *whole = qobject_cast<CSVGElementText *>(document->getRootElement()->child(1));
    QVERIFY(split && whole);
    const QRectF a = split->path().boundingRect();
    const QRectF b = whole->path().boundingRect();
    QVERIFY2(near(a.left(), b.left(), 0.05) && near(a.right(), b.right(), 0.05),
             qPrintable(rectText(CSVGRect::fromQRectF(a))));
    QVERIFY(near(a.right(), 100.0, 1.0));
}

void TestSvgElementText::textPathLettersLieAlongTheGuide()
{
    // A guide going down from (50, 0): the letters stand on it turned by a
    // quarter, one below the other.
    auto document = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><defs><path id=\"guide\" d=\"M50 0 L50 200\"/></defs>"
        "<text font-size=\"20\"><textPath xlink:href=\"#guide\" startOffset=\"10\">HHHH"
        "</textPath></text></svg>"));
    CSVGElement *root = document->getRootElement();
    auto *text = qobject_cast<CSVGElementText *>(root->child(1));
    QVERIFY(text);
    QCOMPARE(text->childCount(), 1);
    QCOMPARE(text->child(0)->tagName(), QStringLiteral("textPath"));
    QCOMPARE(text->text(), QStringLiteral("HHHH"));
    const QPainterPath glyphs = text->path();
    QVERIFY(!glyphs.isEmpty());
    const QRectF box = glyphs.boundingRect();
    // Turned: taller than wide, standing on the guide with their tops to
    // its right (as letters on a rightward guide point up), starting 10 down.
    QVERIFY2(box.height() > 2 * box.width(), qPrintable(rectText(CSVGRect::fromQRectF(box))));
    QVERIFY(box.top() >= 10.0 - 0.5 && box.top() < 15.0);
    QVERIFY(box.left() >= 49.5 && box.right() < 75.0);
    QVERIFY(sameRect(text->localBounds(), CSVGRect::fromQRectF(box)));

    // Letters past the guide's end are not drawn; a missing guide draws none.
    auto shortGuide = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><path id=\"g\" d=\"M0 0 H30\"/><text font-size=\"20\">"
        "<textPath xlink:href=\"#g\">HHHHHHHH</textPath></text>"
        "<text font-size=\"20\"><textPath xlink:href=\"#none\">H</textPath></text></svg>"));
    auto *cut = qobject_cast<CSVGElementText *>(shortGuide->getRootElement()->child(1));
    QVERIFY(cut);
    // A letter is drawn while its middle is on the guide.
    QVERIFY(cut->path().boundingRect().right() <= 30.0 + 10.0);
    QVERIFY(!cut->path().isEmpty());
    auto *none = qobject_cast<CSVGElementText *>(shortGuide->getRootElement()->child(2));
    QVERIFY(none);
    QVERIFY(none->path().isEmpty());
}

void TestSvgElementText::trefTakesTheCharactersItRefersTo_data()
{
    QTest::addColumn<QString>("content"); // after the tref's text
    QTest::addColumn<QString>("characters");
    QTest::newRow("a text") << "<text id=\"t\">C<tspan>u</tspan>t</text>"
                            << "Cut";
    QTest::newRow("an element's own text") << "<desc id=\"t\">note</desc>"
                                           << "note";
    QTest::newRow("nothing") << QString() << QString();
    // The text it lies in, or a tref of a text holding it: no characters, and
    // no endless reference.
    QTest::newRow("its own text") << "<text id=\"t\">x</text>" << QString();
    QTest::newRow("a ring of trefs") << "<text id=\"t\"><tref xlink:href=\"#s\"/>y</text>"
                                     << "y";
}

void TestSvgElementText::trefTakesTheCharactersItRefersTo()
{
    QFETCH(QString, content);
    QFETCH(QString, characters);

    const QString own = QTest::currentDataTag() == QLatin1String("its own text")
        ? QStringLiteral(
            "<text id=\"s\" font-size=\"20\"><tref id=\"r\" xlink:href=\"#s\"/></text>")
        : QStringLiteral(
            "<text id=\"s\" font-size=\"20\"><tref id=\"r\" xlink:href=\"#t\"/></text>");
    const auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">%1%2</svg>")
            .arg(own, content));
    CSVGElement *tref = document->getElementById(QStringLiteral("r"));
    QVERIFY(tref);
    QCOMPARE(tref->text(), characters);
    auto *text = qobject_cast<CSVGElementText *>(document->getElementById(QStringLiteral("s")));
    text->updateGeometry();
    // Laid out and drawn as a run of those characters; written as it was.
    QCOMPARE(text->path().isEmpty(), characters.trimmed().isEmpty());
    QString written;
    SvgWriter::exportSvg(*document, written, CSVGRect(), -1, 0, -1, -1, false);
    QVERIFY2(written.contains(QStringLiteral("<tref ")), qPrintable(written));
}

void TestSvgElementText::tspanStepsGoDownInTopToBottomMode()
{
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"10\" y=\"40\" font-size=\"20\" writing-mode=\"tb\">"
                       "<textcontent>Abc</textcontent><tspan><textcontent>de</textcontent></"
                       "tspan></text></svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    text->updateGeometry();
    const CSVGRect abc = run(text, 0)->localBounds();
    QVERIFY(abc.height > 0);
    QCOMPARE(tspan(text, 1)->x(), 10.0);
    QCOMPARE(tspan(text, 1)->y(), 40.0 + abc.height);
}

void TestSvgElementText::tspanPositionAttributes()
{
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"10\" y=\"40\" "
                       "font-size=\"20\"><textcontent>Abcdef</textcontent>"
                       "<tspan x=\"200\" "
                       "dy=\"7\"><textcontent>H</textcontent><textcontent>H</textcontent>"
                       "</tspan><tspan "
                       "dx=\"3\"><textcontent>H</textcontent></tspan></text></svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    text->updateGeometry();
    const QFontMetricsF metrics(run(text, 0)->font());
    const double h = metrics.horizontalAdvance(QStringLiteral("H"));
    CSVGElementTspan *placed = tspan(text, 1);
    QCOMPARE(placed->x(), 200.0);
    QCOMPARE(placed->y(), 40.0);
    QCOMPARE(placed->dy(), 7.0);
    // The runs of one tspan follow each other, moved down by dy.
    const CSVGRect first = run(placed, 0)->localBounds();
    const CSVGRect second = run(placed, 1)->localBounds();
    QVERIFY(near(second.x, first.x + h, 1e-6));
    QVERIFY(near(second.y, first.y));
    QVERIFY(first.x >= 200.0);
    QVERIFY(first.y + first.height <= 47.5);
    QVERIFY(first.y + first.height > 40.5);

    // A tspan without a position goes on where the one before ended, dy kept.
    CSVGElementTspan *next = tspan(text, 2);
    QVERIFY(near(next->x(), 200.0 + 2 * h));
    QCOMPARE(next->y(), 47.0);
    QCOMPARE(next->dx(), 3.0);
    QVERIFY(run(next, 0)->localBounds().x >= 203.0 + 2 * h - 1e-6);

    // Changing the position lays the text out again.
    placed->setAttribute(QStringLiteral("x"), QStringLiteral("300"), true);
    text->updateGeometry();
    QCOMPARE(placed->x(), 300.0);

    // Without its "x" the tspan follows the text again, also in a copy.
    const double follow = 10.0 + metrics.horizontalAdvance(QStringLiteral("Abcdef"));
    QVERIFY(placed->removeAttribute(QStringLiteral("x")));
    text->updateGeometry();
    QVERIFY(near(placed->x(), follow));
    const std::unique_ptr<CSVGElement> copy = text->clone(true);
    auto *copied = qobject_cast<CSVGElementText *>(copy.get());
    QVERIFY(copied);
    copied->updateGeometry();
    QVERIFY(near(tspan(copied, 1)->x(), follow));
    QCOMPARE(tspan(copied, 1)->dy(), 7.0);
}

void TestSvgElementText::xListReadsTheFirstNumber()
{
    CSVGDocument document;
    CSVGElementText *text
        = addText(document, { { QStringLiteral("x"), "10 20 30" }, { QStringLiteral("y"), "5" } },
                  QStringLiteral("H"));
    QCOMPARE(text->x(), 10.0);
    QCOMPARE(text->y(), 5.0);
    QVERIFY(text->localBounds().x >= 10.0 && text->localBounds().x < 12.0);
}

void TestSvgElementText::emptyTextHasTheBoxOfCapitalI()
{
    CSVGDocument document;
    const AttributeList at { { QStringLiteral("x"), "30" },
                             { QStringLiteral("y"), "60" },
                             { QStringLiteral("font-size"), "20" } };
    const CSVGRect letter = addText(document, at, QStringLiteral("I"))->localBounds();
    QVERIFY(!letter.isEmpty());

    // No children at all, an empty run, and blanks only: one capital letter high.
    auto *childless = qobject_cast<CSVGElementText *>(ZorbixTest::appendNewElement(
        document.getRootElement(), QStringLiteral("text"), QString(), at));
    QVERIFY(sameRect(childless->localBounds(), letter));
    QVERIFY(sameRect(addText(document, at, QString())->localBounds(), letter));
    QVERIFY(sameRect(addText(document, at, QStringLiteral("   "))->localBounds(), letter));

    // Without a font-size the letter is 16 high.
    auto *bare = qobject_cast<CSVGElementText *>(ZorbixTest::appendNewElement(
        document.getRootElement(), QStringLiteral("text"), QString(),
        { { QStringLiteral("x"), "30" }, { QStringLiteral("y"), "60" } }));
    bare->removeAttribute(QStringLiteral("font-size"));
    bare->styleMap().remove(CSVGConfig::attributeId(QStringLiteral("font-size")));
    bare->markStyleDirty(true);
    const CSVGRect sixteen = bare->localBounds();
    const CSVGRect i16 = addText(document,
                                 { { QStringLiteral("x"), "30" },
                                   { QStringLiteral("y"), "60" },
                                   { QStringLiteral("font-size"), "16" } },
                                 QStringLiteral("I"))
                             ->localBounds();
    QVERIFY2(sameRect(sixteen, i16), qPrintable(rectText(sixteen)));
}

void TestSvgElementText::caretRect()
{
    CSVGDocument document;
    CSVGElementText *text = addText(document,
                                    { { QStringLiteral("x"), "40" },
                                      { QStringLiteral("y"), "50" },
                                      { QStringLiteral("font-size"), "20" } },
                                    QStringLiteral("AB"));
    const CSVGRect whole = text->localBounds();

    const CSVGRect none = text->caretRect(0);
    QCOMPARE(none.x, 40.0);
    QCOMPARE(none.width, 1.0);
    QVERIFY(none.height > 5);

    QVERIFY(sameRect(text->caretRect(5), whole));
    QVERIFY(sameRect(text->caretRect(-1), whole));
    QVERIFY(sameRect(text->caretRect(2), whole));
    const CSVGRect one = text->caretRect(1);
    QVERIFY(one.width > 1 && one.width < whole.width);
    QVERIFY(near(one.x, whole.x));

    // Only a text of exactly one run has a caret box.
    ZorbixTest::appendNewElement(text, QStringLiteral("tspan"), QString())
        ->setText(QStringLiteral("c"), true);
    QVERIFY(sameRect(text->caretRect(1), CSVGRect()));
    CSVGElementText *childless = qobject_cast<CSVGElementText *>(
        ZorbixTest::appendNewElement(document.getRootElement(), QStringLiteral("text"), QString()));
    QVERIFY(sameRect(childless->caretRect(0), CSVGRect()));
}

void TestSvgElementText::hitTest()
{
    CSVGDocument document;
    CSVGElementText *text = addText(document,
                                    { { QStringLiteral("id"), "label" },
                                      { QStringLiteral("x"), "10" },
                                      { QStringLiteral("y"), "30" },
                                      { QStringLiteral("font-size"), "20" },
                                      { QStringLiteral("stroke-width"), "2" },
                                      { QStringLiteral("transform"), "translate(100,0)" } },
                                    QStringLiteral("HH"));
    const CSVGRect box = text->localBounds();
    const QPointF centre(100 + box.x + box.width / 2, box.y + box.height / 2);
    QString id = QStringLiteral("untouched");
    QVERIFY(text->hitTest(centre, id));
    QCOMPARE(id, QStringLiteral("label"));

    // The stroke width widens the box on every side.
    QString grown;
    QVERIFY(text->hitTest(QPointF(100 + box.x - 1.5, centre.y()), grown));
    QString missed = QStringLiteral("untouched");
    QVERIFY(!text->hitTest(QPointF(100 + box.x - 2.5, centre.y()), missed));
    QCOMPARE(missed, QStringLiteral("untouched"));
    // Untransformed coordinates miss.
    QVERIFY(!text->hitTest(QPointF(box.x + box.width / 2, centre.y()), missed));
}

void TestSvgElementText::geometryFollowsSetTextWithoutNotify()
{
    CSVGDocument document;
    CSVGElementText *text
        = addText(document, { { QStringLiteral("font-size"), "20" } }, QStringLiteral("i"));
    const double narrow = text->localBounds().width;
    text->setText(QStringLiteral("WWWW"), false);
    QVERIFY(text->localBounds().width > 3 * narrow);
    // A run changed with notify lays its text out again.
    run(text, 0)->setText(QStringLiteral("i"), true);
    QVERIFY(near(text->localBounds().width, narrow));
}

void TestSvgElementText::copiesKeepChildrenAndPosition()
{
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"10\" y=\"40\"><textcontent>Ab</textcontent>"
                       "<tspan dx=\"4\"><textcontent>cd</textcontent></tspan></text></svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    const CSVGRect box = text->localBounds();

    for (bool keepIds : { false, true }) {
        std::unique_ptr<CSVGElement> copy = keepIds ? text->duplicate(true) : text->clone(true);
        auto *copied = qobject_cast<CSVGElementText *>(copy.get());
        QVERIFY(copied);
        QCOMPARE(copied->childCount(), 2);
        QCOMPARE(copied->text(), QStringLiteral("Abcd"));
        QCOMPARE(copied->x(), 10.0);
        QCOMPARE(copied->y(), 40.0);
        QCOMPARE(copied->child(0)->id() == text->child(0)->id(), keepIds);
        QVERIFY(document->getRootElement()->appendChild(copied, true, false));
        copy.release();
        copied->updateCTM(nullptr, false);
        QVERIFY2(sameRect(copied->localBounds(), box), qPrintable(rectText(copied->localBounds())));
    }
    std::unique_ptr<CSVGElement> shallow = text->clone(false);
    QCOMPARE(shallow->childCount(), 0);
}

void TestSvgElementText::runsAndTspansAreNotDisplayedOrAreaSelected()
{
    auto document = ZorbixTest::loadSvg(
        QStringLiteral("<svg><text x=\"10\" y=\"40\"><textcontent>Ab</textcontent>"
                       "<tspan><textcontent>cd</textcontent></tspan></text></svg>"));
    auto *text = qobject_cast<CSVGElementText *>(document->getRootElement()->child(0));
    QVERIFY(text);
    text->updateGeometry();
    QVERIFY(text->isDisplayed());
    QVERIFY(!text->child(0)->isDisplayed());
    QVERIFY(!text->child(1)->isDisplayed());
    QVERIFY(!text->child(1)->child(0)->isDisplayed());

    const CSVGRect everything(-1000, -1000, 5000, 5000);
    QVERIFY(!run(text, 0)->intersectsRect(everything));
    QVERIFY(text->intersectsRect(everything));
}

ZORBIX_TEST_MAIN(TestSvgElementText)
#include "tst_svgelementtext.moc"
