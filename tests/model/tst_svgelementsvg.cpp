#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementsvg.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

namespace {

std::unique_ptr<CSVGElementSVG> newRoot(CSVGDocument &doc)
{
    std::unique_ptr<CSVGElement> element = doc.createElement(QStringLiteral("svg"));
    auto *root = qobject_cast<CSVGElementSVG *>(element.get());
    if (!root)
        return nullptr;
    element.release();
    return std::unique_ptr<CSVGElementSVG>(root);
}

} // namespace

class tst_SvgElementSvg : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void newRootIsCanvasSized();
    void newRootFollowsCanvasSetting();
    void viewBox_data();
    void viewBox();
    void sizeAndNamespaceAttributes();
    void writtenStartTagFollowsEveryChange();
    void loadedRootKeepsItsAttributes();
    void copiesKeepFields();
};

void tst_SvgElementSvg::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgElementSvg::newRootIsCanvasSized()
{
    CSVGDocument doc;
    const std::unique_ptr<CSVGElementSVG> root = newRoot(doc);
    QVERIFY(root);
    QCOMPARE(int(root->tagId()), 82);
    QVERIFY(root->isShape());
    QCOMPARE(root->getAttribute(QStringLiteral("width")), QStringLiteral("15000mm"));
    QCOMPARE(root->getAttribute(QStringLiteral("height")), QStringLiteral("1520mm"));
    QCOMPARE(root->width(), 15000.0);
    QCOMPARE(root->height(), 1520.0);
    QCOMPARE(root->viewBoxX(), 0.0);
    QCOMPARE(root->viewBoxY(), 0.0);
    QCOMPARE(root->viewBoxWidth(), 15000.0);
    QCOMPARE(root->viewBoxHeight(), 1520.0);
    QVERIFY(root->getAttribute(QStringLiteral("viewBox")).isEmpty());
    QVERIFY(root->viewBoxText().isEmpty());
    QCOMPARE(root->svgNamespace(), QStringLiteral("http://www.w3.org/2000/svg"));
    QCOMPARE(root->xlinkNamespace(), QStringLiteral("http://www.w3.org/1999/xlink"));

    // The document's own root gets the viewBox on top.
    auto *docRoot = qobject_cast<CSVGElementSVG *>(doc.getRootElement());
    QVERIFY(docRoot);
    QCOMPARE(docRoot->getAttribute(QStringLiteral("width")), QStringLiteral("15000mm"));
    QVERIFY(!docRoot->getAttribute(QStringLiteral("viewBox")).isEmpty());
}

void tst_SvgElementSvg::newRootFollowsCanvasSetting()
{
    CSVGConfig::setCanvasSize(QSizeF(1234.5, 1234567.0));
    CSVGDocument doc;
    const std::unique_ptr<CSVGElementSVG> root = newRoot(doc);
    QVERIFY(root);
    // Six significant digits, never the locale's decimal comma.
    QCOMPARE(root->getAttribute(QStringLiteral("width")), QStringLiteral("1234.5mm"));
    QCOMPARE(root->getAttribute(QStringLiteral("height")), QStringLiteral("1234567mm"));
    QCOMPARE(root->viewBoxWidth(), 1234.5);
}

void tst_SvgElementSvg::viewBox_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("applied");

    QTest::newRow("four numbers") << "0 0 210 297" << true;
    QTest::newRow("runs of white space") << "  0\t0\n 210  297 " << true;
    QTest::newRow("units ignored") << "0mm 0 210mm 297" << true;
    QTest::newRow("commas") << "0,0,210,297" << false;
    QTest::newRow("comma and blank") << "0, 0, 210, 297" << true;
    QTest::newRow("three numbers") << "0 0 210" << false;
    QTest::newRow("five numbers") << "0 0 210 297 1" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_SvgElementSvg::viewBox()
{
    QFETCH(QString, text);
    QFETCH(bool, applied);

    CSVGDocument doc;
    const std::unique_ptr<CSVGElementSVG> root = newRoot(doc);
    root->setAttribute(QStringLiteral("viewBox"), QStringLiteral("1 2 3 4"), false);
    root->setAttribute(QStringLiteral("viewBox"), text, false);
    // The text is always kept as given.
    QCOMPARE(root->viewBoxText(), text);
    QCOMPARE(root->getAttribute(QStringLiteral("viewBox")), text);
    if (applied) {
        QCOMPARE(root->viewBoxX(), 0.0);
        QCOMPARE(root->viewBoxY(), 0.0);
        QCOMPARE(root->viewBoxWidth(), 210.0);
        QCOMPARE(root->viewBoxHeight(), 297.0);
    } else {
        QCOMPARE(root->viewBoxX(), 1.0);
        QCOMPARE(root->viewBoxY(), 2.0);
        QCOMPARE(root->viewBoxWidth(), 3.0);
        QCOMPARE(root->viewBoxHeight(), 4.0);
    }
}

void tst_SvgElementSvg::sizeAndNamespaceAttributes()
{
    CSVGDocument doc;
    const std::unique_ptr<CSVGElementSVG> root = newRoot(doc);
    root->setAttribute(QStringLiteral("width"), QStringLiteral("210mm"), false);
    root->setAttribute(QStringLiteral("height"), QStringLiteral("1e2"), false);
    root->setAttribute(QStringLiteral("x"), QStringLiteral("-5.5"), false);
    root->setAttribute(QStringLiteral("y"), QStringLiteral("abc"), false);
    root->setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:other"), false);
    root->setAttribute(QStringLiteral("xmlns:xlink"), QStringLiteral("urn:links"), false);
    QCOMPARE(root->width(), 210.0);
    QCOMPARE(root->height(), 100.0);
    QCOMPARE(root->x(), -5.5);
    QCOMPARE(root->y(), 0.0);
    QCOMPARE(root->svgNamespace(), QStringLiteral("urn:other"));
    QCOMPARE(root->xlinkNamespace(), QStringLiteral("urn:links"));
    // Stored exactly as given.
    QCOMPARE(root->getAttribute(QStringLiteral("width")), QStringLiteral("210mm"));
    QCOMPARE(root->getAttribute(QStringLiteral("y")), QStringLiteral("abc"));

    // Other names are the styleable element's.
    root->setAttribute(QStringLiteral("fill"), QStringLiteral("#FF0000"), false);
    QCOMPARE(root->styleMap().value(CSVGConfig::attributeId(QStringLiteral("fill"))),
             QStringLiteral("#FF0000"));

    QVERIFY(root->removeAttribute(QStringLiteral("width")));
    QCOMPARE(root->width(), 0.0);
    QVERIFY(root->getAttribute(QStringLiteral("width")).isEmpty());
}

void tst_SvgElementSvg::writtenStartTagFollowsEveryChange()
{
    CSVGDocument doc;
    const std::unique_ptr<CSVGElementSVG> root = newRoot(doc);
    QVERIFY(root->startTag().contains(QStringLiteral("width=\"15000mm\"")));
    root->setAttribute(QStringLiteral("width"), QStringLiteral("300mm"), false);
    root->setAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 300 200"), false);
    root->setAttribute(QStringLiteral("stroke"), QStringLiteral("#00FF00"), false);
    const QString tag = root->startTag();
    QVERIFY2(tag.contains(QStringLiteral("width=\"300mm\"")), qPrintable(tag));
    QVERIFY2(tag.contains(QStringLiteral("viewBox=\"0 0 300 200\"")), qPrintable(tag));
    QVERIFY2(tag.contains(QStringLiteral("stroke=\"#00FF00\"")), qPrintable(tag));
    QVERIFY2(!tag.contains(QStringLiteral("15000")), qPrintable(tag));
}

void tst_SvgElementSvg::loadedRootKeepsItsAttributes()
{
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(
        QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"210mm\" height=\"297mm\" "
                       "viewBox=\"10 20 210 297\"><g id=\"g1\"/></svg>"));
    auto *root = qobject_cast<CSVGElementSVG *>(doc->getRootElement());
    QVERIFY(root);
    QCOMPARE(root->width(), 210.0);
    QCOMPARE(root->height(), 297.0);
    QCOMPARE(root->viewBoxX(), 10.0);
    QCOMPARE(root->viewBoxY(), 20.0);
    QCOMPARE(root->viewBoxWidth(), 210.0);
    QCOMPARE(root->viewBoxHeight(), 297.0);
    QCOMPARE(doc->canvasSize(), QSize(210, 297));
    QString out;
    root->writeXml(out, 0, CSVGRect());
    QVERIFY2(out.contains(QStringLiteral("width=\"210mm\"")), qPrintable(out));
    QVERIFY2(!out.contains(QStringLiteral("15000mm")), qPrintable(out));

    // A fragment gets a root of the canvas size with the canvas viewBox.
    const std::unique_ptr<CSVGDocument> fragment
        = ZorbixTest::loadSvg(QStringLiteral("<g id=\"g1\"/>"));
    auto *made = qobject_cast<CSVGElementSVG *>(fragment->getRootElement());
    QVERIFY(made);
    QCOMPARE(made->viewBoxWidth(), double(fragment->canvasSize().width()));
    QCOMPARE(made->childCount(), 1);
}

void tst_SvgElementSvg::copiesKeepFields()
{
    CSVGDocument doc;
    const std::unique_ptr<CSVGElementSVG> root = newRoot(doc);
    root->setAttribute(QStringLiteral("width"), QStringLiteral("300"), false);
    root->setAttribute(QStringLiteral("viewBox"), QStringLiteral("5 6 7 8"), false);
    root->setAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:x"), false);
    for (bool cloned : { true, false }) {
        const std::unique_ptr<CSVGElement> copy
            = cloned ? root->clone(false) : root->duplicate(false);
        auto *svg = qobject_cast<CSVGElementSVG *>(copy.get());
        QVERIFY(svg);
        QCOMPARE(svg->width(), 300.0);
        QCOMPARE(svg->viewBoxX(), 5.0);
        QCOMPARE(svg->viewBoxHeight(), 8.0);
        QCOMPARE(svg->svgNamespace(), QStringLiteral("urn:x"));
    }
}

ZORBIX_TEST_MAIN(tst_SvgElementSvg)
#include "tst_svgelementsvg.moc"
