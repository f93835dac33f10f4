/*
 * Tests the elements that organise an SVG rather than draw in it: definitions, patterns, scripts
 * and raw markup such as comments, CDATA sections and the doctype. The tests create elements
 * through a document or load a short SVG text, then compare the state of single elements or the
 * text that written() gives back. The pattern tests follow attributes from their text to a parsed
 * field, a dirty mark and the saved text, and on into copies. Settings are reset before each test
 * function, so none depends on what another one changed.
 */
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementpattern.h"
#include "model/svgelementstructure.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"
#include "support/treedump.h"

namespace {

// Creates an element through the document and appends it under parent, or under the root element
// when parent is null. Returns nullptr when appendChild() refuses it; the unique_ptr then still
// owns the element and deletes it.
CSVGElement *addElement(CSVGDocument &doc, const QString &tag, CSVGElement *parent = nullptr)
{
    std::unique_ptr<CSVGElement> element = doc.createElement(tag);
    CSVGElement *raw = element.get();
    if (!(parent ? parent : doc.getRootElement())->appendChild(raw, true, false))
        return nullptr;
    // The tree owns the element once appendChild() has accepted it. Releasing earlier would leak a
    // refused element, and not releasing would delete one that the tree still points to.
    element.release();
    return raw;
}

QString written(CSVGElement *element)
{
    QString out;
    element->writeXml(out, 0, CSVGRect());
    return out;
}

} // namespace

class tst_SvgElementStructure : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void kinds_data();
    void kinds();
    void definitionsHideTheirChildren();
    void rawMarkupKeepsItsText();
    void rawMarkupSurvivesRepeatedSaves();
    void patternAttributes();
    void patternMarksGeometryOnlyForItsOwnNames();
    void patternCopiesKeepFields();
};

void tst_SvgElementStructure::init()
{
    ZorbixTest::resetSettings();
}

// Each row gives a tag and what the element made for it must report. The names comment_node,
// [CDATA[ and DOCTYPE are not SVG tags, but createElement() takes them in the same way. The ids
// are written out as numbers, so renumbering the tags makes these rows fail.
void tst_SvgElementStructure::kinds_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("tagId");
    QTest::addColumn<bool>("styleable");
    QTest::addColumn<bool>("displayed");

    QTest::newRow("defs") << "defs"
                          << "CSVGElementDefs" << 25 << false << false;
    QTest::newRow("pattern") << "pattern"
                             << "CSVGElementPattern" << 73 << true << false;
    QTest::newRow("script") << "script"
                            << "CSVGElementScript" << 78 << false << true;
    QTest::newRow("comment") << "comment_node"
                             << "CSVGElementComment" << 7 << false << true;
    QTest::newRow("data section") << "[CDATA["
                                  << "CSVGElementDataSection" << 3 << false << true;
    QTest::newRow("doctype") << "DOCTYPE"
                             << "CSVGElementDoctype" << 9 << false << true;
}

void tst_SvgElementStructure::kinds()
{
    QFETCH(QString, tag);
    QFETCH(QString, className);
    QFETCH(int, tagId);
    QFETCH(bool, styleable);
    QFETCH(bool, displayed);

    CSVGDocument doc;
    // The element is declared after the document and so destroyed before it, which keeps the
    // document alive for the element's whole life.
    const std::unique_ptr<CSVGElement> element = doc.createElement(tag);
    QVERIFY(element);
    QCOMPARE(QString::fromLatin1(element->metaObject()->className()), className);
    QCOMPARE(element->tagName(), tag);
    QCOMPARE(int(element->tagId()), tagId);
    QCOMPARE(CSVGConfig::elementTagId(tag), tagId);
    QCOMPARE(element->isStyleable(), styleable);
    QCOMPARE(element->isDisplayed(), displayed);
    QVERIFY(!element->isShape());
    QVERIFY(!element->isGroup());
}

// An element inside defs or pattern is not displayed even when it is no direct child: deep is a
// path two levels below defs. The script and the path beside them are the counter-check that
// hiding does not spread to siblings.
void tst_SvgElementStructure::definitionsHideTheirChildren()
{
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><defs><g id=\"inner\"><path id=\"deep\" d=\"M0 0 L1 1\"/></g></defs>"
        "<pattern id=\"hatch\" width=\"8\" height=\"8\"><line id=\"stroke\" x2=\"8\" y2=\"8\"/>"
        "</pattern><script id=\"code\"/><path id=\"shown\" d=\"M0 0\"/></svg>"));
    for (const char *id : { "inner", "deep", "stroke" }) {
        const CSVGElement *element = doc->getElementById(QLatin1String(id));
        QVERIFY2(element, id);
        QVERIFY2(!element->isDisplayed(), id);
    }
    QVERIFY(doc->getElementById(QStringLiteral("code"))->isDisplayed());
    QVERIFY(doc->getElementById(QStringLiteral("shown"))->isDisplayed());
}

void tst_SvgElementStructure::rawMarkupKeepsItsText()
{
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(
        QStringLiteral("<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">\n"
                       "<svg id=\"root\">\n"
                       "<!-- a & b < c -->\n"
                       "<?app-data key=\"v\"?>\n"
                       "<script id=\"code\"><![CDATA[ if (a < b && c) run(); ]]></script>\n"
                       "</svg>\n"));
    CSVGElement *root = doc->getRootElement();
    QVERIFY(root);
    // The comment, the processing instruction and the script count; the line breaks between them
    // add no children, so the indexes below hold.
    QCOMPARE(root->childCount(), 3);
    CSVGElement *comment = root->child(0);
    CSVGElement *instruction = root->child(1);
    CSVGElement *script = root->child(2);
    QVERIFY(qobject_cast<CSVGElementComment *>(comment));
    QVERIFY(qobject_cast<CSVGElementComment *>(instruction));
    QVERIFY(qobject_cast<CSVGElementScript *>(script));
    QCOMPARE(comment->text(), QStringLiteral("<!-- a & b < c -->"));
    QCOMPARE(instruction->text(), QStringLiteral("<?app-data key=\"v\"?>"));
    QVERIFY(qobject_cast<CSVGElementDataSection *>(script->child(0)));
    // The declaration beside the root is read but not part of the design.
    QVERIFY(qobject_cast<CSVGElementDoctype *>(doc->child(0)));

    // Raw nodes are written as their text: no tag, no id, nothing escaped.
    QCOMPARE(written(comment), QStringLiteral("<!-- a & b < c -->\n"));
    // A child is indented by one blank per level. No line break follows the script's start tag, so
    // that blank stands between the tag and the CDATA section.
    QCOMPARE(written(script),
             QStringLiteral("<script id=\"code\">"
                            " <![CDATA[ if (a < b && c) run(); ]]>\n"
                            "</script>\n"));
    QString doctype;
    doc->child(0)->writeXml(doctype, 2, CSVGRect());
    QCOMPARE(doctype, QStringLiteral("  <!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">\n"));
}

// Each round loads the previous save and must give the tree of the first load and the same text
// again, so a wrapper or an indent that grew with each save would be caught.
void tst_SvgElementStructure::rawMarkupSurvivesRepeatedSaves()
{
    QString text = QStringLiteral("<svg id=\"root\"><!-- note --><defs id=\"d\"><!-- inner -->"
                                  "</defs><style id=\"st\"><![CDATA[.a{fill:red}]]></style></svg>");
    const std::unique_ptr<CSVGDocument> first = ZorbixTest::loadSvg(text);
    const QString dump = ZorbixTest::dumpTree(first->getRootElement());
    QString saved = written(first->getRootElement());
    for (int round = 0; round < 3; ++round) {
        const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(saved);
        // No extra level of wrapping per save.
        QCOMPARE(ZorbixTest::dumpTree(doc->getRootElement()), dump);
        const QString again = written(doc->getRootElement());
        QCOMPARE(again, saved);
        saved = again;
    }
    // Equal saves alone would not reveal a comment that was doubled or written under its internal
    // tag name from the start, so the text itself is checked too.
    QCOMPARE(saved.count(QStringLiteral("<!-- note -->")), 1);
    QVERIFY(!saved.contains(QStringLiteral("comment_node")));
}

// The parsed fields and the attribute texts are kept side by side: x="1mm" reads as 1.0 and
// width="50%" as 0.5, yet both are written back with their unit.
void tst_SvgElementStructure::patternAttributes()
{
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(
        QStringLiteral("<svg><pattern id=\"hatch\" x=\"1mm\" y=\"-2\" width=\"50%\" height=\"8\" "
                       "patternContentUnits=\"objectBoundingBox\" patternUnits=\"userSpaceOnUse\" "
                       "fill=\"#FF0000\" style=\"stroke:#00FF00\"/></svg>"));
    auto *pattern
        = qobject_cast<CSVGElementPattern *>(doc->getElementById(QStringLiteral("hatch")));
    QVERIFY(pattern);
    QCOMPARE(pattern->x(), 1.0);
    QCOMPARE(pattern->y(), -2.0);
    QCOMPARE(pattern->width(), 0.5);
    QCOMPARE(pattern->height(), 8.0);
    QCOMPARE(pattern->patternContentUnits(), QStringLiteral("objectBoundingBox"));
    // Presentation properties land in the style map as on any styleable element.
    const CSVGElementStyleable::StyleMap &style = pattern->styleMap();
    QCOMPARE(style.value(CSVGConfig::attributeId(QStringLiteral("fill"))),
             QStringLiteral("#FF0000"));
    QCOMPARE(style.value(CSVGConfig::attributeId(QStringLiteral("stroke"))),
             QStringLiteral("#00FF00"));
    // Everything is written back as read.
    const QString out = written(pattern);
    for (const char *attribute :
         { "x=\"1mm\"", "y=\"-2\"", "width=\"50%\"", "height=\"8\"",
           "patternContentUnits=\"objectBoundingBox\"", "patternUnits=\"userSpaceOnUse\"",
           "fill=\"#FF0000\"", "style=\"stroke:#00FF00\"" })
        QVERIFY2(out.contains(QLatin1String(attribute)), attribute);
}

// A notified change of one of the five names marks both the pattern and the root; without
// notification the value is stored and nothing is marked. For patternTransform even a notified
// change is stored without a geometry mark.
void tst_SvgElementStructure::patternMarksGeometryOnlyForItsOwnNames()
{
    CSVGDocument doc;
    CSVGElement *pattern = addElement(doc, QStringLiteral("pattern"));
    QVERIFY(pattern);
    // Both flags are cleared before each name, since the marks left by the previous one would
    // otherwise decide the next check.
    const auto clean = [&] {
        pattern->setGeometryDirty(false);
        doc.getRootElement()->setGeometryDirty(false);
    };
    for (const char *name : { "x", "y", "width", "height", "patternContentUnits" }) {
        clean();
        pattern->setAttribute(QLatin1String(name), QStringLiteral("3"), false);
        QVERIFY2(!pattern->isGeometryDirty(), name);
        pattern->setAttribute(QLatin1String(name), QStringLiteral("4"), true);
        QVERIFY2(pattern->isGeometryDirty() && doc.getRootElement()->isGeometryDirty(), name);
        QCOMPARE(pattern->getAttribute(QLatin1String(name)), QStringLiteral("4"));
    }
    clean();
    pattern->setAttribute(QStringLiteral("patternTransform"), QStringLiteral("rotate(45)"), true);
    QVERIFY(!pattern->isGeometryDirty());
    QCOMPARE(pattern->getAttribute(QStringLiteral("patternTransform")),
             QStringLiteral("rotate(45)"));
}

void tst_SvgElementStructure::patternCopiesKeepFields()
{
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(
        QStringLiteral("<svg><pattern id=\"hatch\" x=\"2\" width=\"8\" height=\"4\" "
                       "patternContentUnits=\"userSpaceOnUse\" fill=\"#0000FF\">"
                       "<line x2=\"8\" y2=\"4\"/></pattern></svg>"));
    CSVGElement *source = doc->getElementById(QStringLiteral("hatch"));
    QVERIFY(source);
    // Runs the same checks on a clone() and a duplicate(). The parsed fields must come across
    // along with the attribute texts, or a copied pattern would report a size of 0.
    for (bool keepId : { false, true }) {
        const std::unique_ptr<CSVGElement> copy
            = keepId ? source->duplicate(true) : source->clone(true);
        auto *pattern = qobject_cast<CSVGElementPattern *>(copy.get());
        QVERIFY(pattern);
        QCOMPARE(pattern->x(), 2.0);
        QCOMPARE(pattern->width(), 8.0);
        QCOMPARE(pattern->height(), 4.0);
        QCOMPARE(pattern->patternContentUnits(), QStringLiteral("userSpaceOnUse"));
        QCOMPARE(pattern->getAttribute(QStringLiteral("fill")), QStringLiteral("#0000FF"));
        QCOMPARE(pattern->childCount(), 1);
        // The child is hidden in the copy too, although this test appends the copy to no tree.
        QVERIFY(!pattern->child(0)->isDisplayed());
    }

    auto *pattern = qobject_cast<CSVGElementPattern *>(source);
    // Removing an attribute has to reset its parsed field: width goes from 8 to 0 while height
    // keeps 4. Removing all of them takes x from 2 to 0 and the units back to an empty string.
    pattern->removeAttribute(QStringLiteral("width"));
    QCOMPARE(pattern->width(), 0.0);
    QCOMPARE(pattern->height(), 4.0);
    pattern->removeAllAttributes();
    QCOMPARE(pattern->x(), 0.0);
    QCOMPARE(pattern->patternContentUnits(), QString());
}

ZORBIX_TEST_MAIN(tst_SvgElementStructure)
#include "tst_svgelementstructure.moc"
