#include "document/svgdocument.h"
#include "editing/propertychanges.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

namespace {

QString svg(const QString &body)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1500mm\" "
                          "height=\"1520mm\" viewBox=\"0 0 1500 1520\">")
        + body + QStringLiteral("</svg>");
}

const QString kTwoRectsAndText = svg(
    QStringLiteral("<rect id=\"a\" x=\"0\" y=\"0\" width=\"10\" height=\"10\" stroke=\"#000000\"/>"
                   "<rect id=\"b\" x=\"20\" y=\"0\" width=\"10\" height=\"10\" stroke=\"#000000\"/>"
                   "<text id=\"t\" x=\"50\" y=\"50\" font-weight=\"bold\">Hi</text>"
                   "<g id=\"g\"><rect id=\"inner\" x=\"0\" y=\"30\" width=\"5\" height=\"5\"/>"
                   "<rect id=\"other\" x=\"10\" y=\"30\" width=\"5\" height=\"5\"/></g>"));

} // namespace

class tst_PropertyChanges : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void canvasSizeWithEmptySelection_data();
    void canvasSizeWithEmptySelection();
    void strokeOnTwoRectsIsOneStepAndDefault();
    void boldToggles_data();
    void boldToggles();
    void textFillDefault();
    void textContent();
    void highlightedElementIsTheTarget();
    void unequalListsChangeNothing();
};

void tst_PropertyChanges::canvasSizeWithEmptySelection_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("viewBox");
    QTest::addColumn<QSize>("canvas");
    QTest::newRow("width") << "width"
                           << "2000mm"
                           << "2000mm"
                           << "1520mm"
                           << "0 0 2000 1520" << QSize(2000, 1520);
    QTest::newRow("height") << "height"
                            << "800.7"
                            << "1500mm"
                            << "800.7"
                            << "0 0 1500 800.700000" << QSize(1500, 800);
}

void tst_PropertyChanges::canvasSizeWithEmptySelection()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, kTwoRectsAndText));
    doc.setBackgroundRefresh(false);
    doc.setContentChanged(false, false);

    PropertyChanges::setProperties(doc, { name }, { value }, true);
    CSVGElement *root = doc.getRootElement();
    QTEST(root->getAttribute(QStringLiteral("width")), "width");
    QTEST(root->getAttribute(QStringLiteral("height")), "height");
    QTEST(root->getAttribute(QStringLiteral("viewBox")), "viewBox");
    QTEST(doc.canvasSize(), "canvas");
    QVERIFY(doc.needsBackgroundRefresh());
    QVERIFY(doc.isContentChanged());
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
    // The rectangles were not touched.
    QCOMPARE(doc.getElementById(QStringLiteral("a"))->getAttribute(QStringLiteral("width")),
             QStringLiteral("10"));
}

void tst_PropertyChanges::strokeOnTwoRectsIsOneStepAndDefault()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, kTwoRectsAndText));
    CSVGElement *a = doc.getElementById(QStringLiteral("a"));
    CSVGElement *b = doc.getElementById(QStringLiteral("b"));
    doc.selectElement(a, Qt::green);
    doc.selectElement(b, Qt::green);
    const QString width = doc.getRootElement()->getAttribute(QStringLiteral("width"));

    PropertyChanges::setProperties(doc, { "stroke", "width" }, { "#FF0000", "12" }, true);
    QCOMPARE(a->getAttribute(QStringLiteral("stroke")), QStringLiteral("#FF0000"));
    QCOMPARE(b->getAttribute(QStringLiteral("stroke")), QStringLiteral("#FF0000"));
    // With a selection "width" is the elements' attribute, not the canvas.
    QCOMPARE(a->getAttribute(QStringLiteral("width")), QStringLiteral("12"));
    QCOMPARE(doc.getRootElement()->getAttribute(QStringLiteral("width")), width);
    QCOMPARE(doc.defaultStroke(), QStringLiteral("#FF0000"));
    QCOMPARE(doc.undoStack().count(), std::size_t(1));

    doc.undoStack().undo();
    QCOMPARE(a->getAttribute(QStringLiteral("stroke")), QStringLiteral("#000000"));
    QCOMPARE(b->getAttribute(QStringLiteral("stroke")), QStringLiteral("#000000"));
    QCOMPARE(a->getAttribute(QStringLiteral("width")), QStringLiteral("10"));
}

void tst_PropertyChanges::boldToggles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("initial");
    QTest::newRow("bold") << "font-weight"
                          << "bold"
                          << "bold";
    QTest::newRow("Bold as the main window sends it") << "font-weight"
                                                      << "Bold"
                                                      << "bold";
    QTest::newRow("italic") << "font-style"
                            << "Italic"
                            << "";
    QTest::newRow("underline") << "text-decoration"
                               << "underline"
                               << "";
}

void tst_PropertyChanges::boldToggles()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, initial);
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, kTwoRectsAndText));
    CSVGElement *text = doc.getElementById(QStringLiteral("t"));
    doc.selectElement(text, Qt::green);
    QCOMPARE(text->getAttribute(name), initial);

    const QString afterFirst = initial.isEmpty() ? value : QString();
    PropertyChanges::setProperties(doc, { name }, { value }, true);
    QCOMPARE(text->getAttribute(name), afterFirst);
    PropertyChanges::setProperties(doc, { name }, { value }, true);
    QCOMPARE(text->getAttribute(name), initial.isEmpty() ? QString() : value);

    // A rectangle never toggles.
    CSVGElement *rect = doc.getElementById(QStringLiteral("a"));
    rect->setAttribute(name, value, false);
    doc.clearSelection();
    doc.selectElement(rect, Qt::green);
    PropertyChanges::setProperties(doc, { name }, { value }, true);
    QCOMPARE(rect->getAttribute(name), value);
}

void tst_PropertyChanges::textFillDefault()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, kTwoRectsAndText));
    const QString shapeFill = doc.defaultFill();
    doc.selectElement(doc.getElementById(QStringLiteral("t")), Qt::green);
    PropertyChanges::setProperties(doc, { "fill" }, { "#00FF00" }, true);
    QCOMPARE(doc.defaultTextFill(), QStringLiteral("#00FF00"));
    QCOMPARE(doc.defaultFill(), shapeFill);

    // Two elements selected, one of them the text: the shape fill default.
    doc.selectElement(doc.getElementById(QStringLiteral("a")), Qt::green);
    PropertyChanges::setProperties(doc, { "fill" }, { "#0000FF" }, true);
    QCOMPARE(doc.defaultFill(), QStringLiteral("#0000FF"));
    QCOMPARE(doc.defaultTextFill(), QStringLiteral("#00FF00"));

    // Without the defaults flag nothing becomes a default.
    PropertyChanges::setProperties(doc, { "fill", "font-size" }, { "#123456", "30pt" }, false);
    QCOMPARE(doc.defaultFill(), QStringLiteral("#0000FF"));
    QVERIFY(doc.defaultFontSize() != QStringLiteral("30pt"));
}

void tst_PropertyChanges::textContent()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, kTwoRectsAndText));
    CSVGElement *text = doc.getElementById(QStringLiteral("t"));
    CSVGElement *rect = doc.getElementById(QStringLiteral("a"));
    doc.selectElement(text, Qt::green);
    doc.selectElement(rect, Qt::green);

    PropertyChanges::setProperties(doc, { "textcontent" }, { "Hello" }, true);
    QCOMPARE(text->text(), QStringLiteral("Hello"));
    QVERIFY(text->getAttribute(QStringLiteral("textcontent")).isEmpty());
    QCOMPARE(rect->getAttribute(QStringLiteral("textcontent")), QStringLiteral("Hello"));

    // Undo brings the old text back.
    doc.undoStack().undo();
    QCOMPARE(text->text(), QStringLiteral("Hi"));
    QVERIFY(rect->getAttribute(QStringLiteral("textcontent")).isEmpty());
}

void tst_PropertyChanges::highlightedElementIsTheTarget()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, kTwoRectsAndText));
    CSVGElement *inner = doc.getElementById(QStringLiteral("inner"));
    CSVGElement *other = doc.getElementById(QStringLiteral("other"));
    CSVGElement *group = doc.getElementById(QStringLiteral("g"));
    doc.selectElement(inner, Qt::green);
    QCOMPARE(doc.highlightedElement(), inner);
    QCOMPARE(doc.getSelection(), QList<CSVGElement *>({ group }));

    PropertyChanges::setProperties(doc, { "stroke-dasharray" }, { "2,2" }, true);
    QCOMPARE(inner->getAttribute(QStringLiteral("stroke-dasharray")), QStringLiteral("2,2"));
    QVERIFY(other->getAttribute(QStringLiteral("stroke-dasharray")).isEmpty());
    QVERIFY(group->getAttribute(QStringLiteral("stroke-dasharray")).isEmpty());
    QCOMPARE(doc.defaultDashArray(), QStringLiteral("2,2"));
}

void tst_PropertyChanges::unequalListsChangeNothing()
{
    CSVGDocument doc;
    QVERIFY(ZorbixTest::loadSvg(doc, kTwoRectsAndText));
    CSVGElement *a = doc.getElementById(QStringLiteral("a"));
    doc.selectElement(a, Qt::green);
    const QString stroke = doc.defaultStroke();
    doc.setContentChanged(false, false);

    PropertyChanges::setProperties(doc, { "stroke", "fill" }, { "#FF0000" }, true);
    QCOMPARE(a->getAttribute(QStringLiteral("stroke")), QStringLiteral("#000000"));
    QCOMPARE(doc.defaultStroke(), stroke);
    QCOMPARE(doc.undoStack().count(), std::size_t(0));
    QVERIFY(!doc.isContentChanged());

    doc.clearSelection();
    PropertyChanges::setProperties(doc, { "width" }, {}, true);
    QCOMPARE(doc.getRootElement()->getAttribute(QStringLiteral("width")), QStringLiteral("1500mm"));
}

ZORBIX_TEST_MAIN(tst_PropertyChanges)
#include "tst_propertychanges.moc"
