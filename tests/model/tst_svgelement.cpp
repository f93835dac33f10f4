/*
 * Exercises CSVGElement as a node in a tree that belongs to a CSVGDocument: its attributes and
 * ids, the list of children, writing to XML, update marks, transforms and copies. The document's
 * id map and modified flag are shared by its elements, so several tests clear the flag once their
 * tree is built. A parent owns the children it holds, while a free element is the test's to
 * delete; the unique_ptr, release and takeChild calls follow that rule. Some tests apply a list of
 * steps to the real tree and to a simple model and compare both after each step.
 */
#include "document/svgdocument.h"
#include "model/svgelement.h"
#include "model/svgrect.h"
#include "model/svgxmlcompare.h"
#include "support/testenvironment.h"

#include <QBuffer>
#include <QSignalSpy>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A stand-in for a shape: its bounds are its x, y, width and height.
class BoxShape : public CSVGElement
{
public:
    BoxShape(CSVGDocument *document, const QString &tagName = QStringLiteral("rect"))
        : CSVGElement(document, tagName, CSVGElementTag::Rect)
    {
    }
    bool isShape() const override { return true; }
    // The bounds are read from the attributes at the time of the call, so a box may be placed in
    // the tree first and given its position later. A missing attribute counts as 0.
    bool liesInsideClip(const CSVGRect &clip) override
    {
        return clip.contains(CSVGRect(
            numberAttribute(QStringLiteral("x")), numberAttribute(QStringLiteral("y")),
            numberAttribute(QStringLiteral("width")), numberAttribute(QStringLiteral("height"))));
    }
};

// An element that is not drawn, like a definitions block.
class HiddenElement : public CSVGElement
{
public:
    explicit HiddenElement(CSVGDocument *document)
        : CSVGElement(document, QStringLiteral("defs"), CSVGElementTag::Defs)
    {
        // Children appended to this element take the flag over, which displayedFlagFollowsParent
        // relies on.
        setDisplayed(false);
    }
};

// Makes an element with a fixed id and, when a parent is given, appends it.
CSVGElement *add(CSVGElement *parent, std::unique_ptr<CSVGElement> element, const QString &id)
{
    // Without a parent the caller takes the free element over.
    CSVGElement *raw = element.release();
    // An empty id leaves the automatic one from the constructor in place. The false keeps this
    // set-up step from marking the document as modified.
    if (!id.isEmpty())
        raw->setAttribute(QStringLiteral("id"), id, false);
    if (parent)
        parent->appendChild(raw, true, false);
    return raw;
}

CSVGElement *add(CSVGElement *parent, CSVGDocument &doc, const QString &tag, quint16 tagId,
                 const QString &id)
{
    return add(parent, std::make_unique<CSVGElement>(&doc, tag, tagId), id);
}

// Gives the children in order as one string such as a b c, the form used by the columns of
// treeOperations. A parent without children gives an empty string.
QString childIds(const CSVGElement *parent)
{
    QStringList ids;
    for (const CSVGElement *child : parent->childElements())
        ids << child->id();
    return ids.join(QLatin1Char(' '));
}

// Takes the digits after the last underscore: rect_12 gives 12. An id without a number at its end
// gives 0.
quint64 idNumber(const QString &id)
{
    return id.mid(id.lastIndexOf(QLatin1Char('_')) + 1).toULongLong();
}

// The default clip is an empty rectangle, which the writer takes as no clip, so the whole tree is
// written.
QString xmlOf(CSVGElement *element, int indent, const CSVGRect &clip = CSVGRect())
{
    QString out;
    element->writeXml(out, indent, clip);
    return out;
}

using TreeBuilder = std::function<CSVGElement *(CSVGDocument &)>;

// Trees for the writer table. Each returns a free element the caller owns.

CSVGElement *attributeOrderTree(CSVGDocument &doc)
{
    // The attributes are set in another order than the one expected in the output, which is fill,
    // x, id, transform. That way the test shows that the writer sorts them and does not follow the
    // order of the calls.
    CSVGElement *e = add(nullptr, doc, QStringLiteral("rect"), 0, QString());
    e->setAttribute(QStringLiteral("transform"), QStringLiteral("scale(2)"), false);
    e->setAttribute(QStringLiteral("id"), QStringLiteral("r1"), false);
    e->setAttribute(QStringLiteral("x"), QStringLiteral("5"), false);
    // Present in the attribute map but empty, so it must not show up in the written tag.
    e->setAttribute(QStringLiteral("stroke"), QString(), false);
    e->setAttribute(QStringLiteral("fill"), QStringLiteral("red"), false);
    return e;
}

CSVGElement *titleTree(CSVGDocument &doc)
{
    CSVGElement *e = add(nullptr, doc, QStringLiteral("title"), 0, QStringLiteral("t1"));
    e->setText(QStringLiteral("Hello"), false);
    return e;
}

CSVGElement *tspanTree(CSVGDocument &doc)
{
    CSVGElement *text
        = add(nullptr, doc, QStringLiteral("text"), CSVGElementTag::Text, QStringLiteral("t"));
    // The tspan gets its id before x, yet x is expected first in the output.
    CSVGElement *span
        = add(text, doc, QStringLiteral("tspan"), CSVGElementTag::Tspan, QStringLiteral("s"));
    span->setAttribute(QStringLiteral("x"), QStringLiteral("4"), false);
    span->setText(QStringLiteral("AB"), false);
    return text;
}

CSVGElement *textContentTree(CSVGDocument &doc)
{
    CSVGElement *text
        = add(nullptr, doc, QStringLiteral("text"), CSVGElementTag::Text, QStringLiteral("t"));
    CSVGElement *run = add(text, doc, QStringLiteral("textcontent"), CSVGElementTag::Textcontent,
                           QStringLiteral("c"));
    run->setText(QStringLiteral("a b"), false);
    return text;
}

CSVGElement *nestedGroupTree(CSVGDocument &doc)
{
    CSVGElement *outer
        = add(nullptr, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("g1"));
    add(outer, doc, QStringLiteral("rect"), 0, QStringLiteral("r1"));
    CSVGElement *inner
        = add(outer, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("g2"));
    add(inner, doc, QStringLiteral("rect"), 0, QStringLiteral("r2"));
    return outer;
}

CSVGElement *escapingTree(CSVGDocument &doc)
{
    CSVGElement *e = add(nullptr, doc, QStringLiteral("desc"), 0, QStringLiteral("d1"));
    e->setAttribute(QStringLiteral("data-note"), QStringLiteral("a\"b<c>&d"), false);
    e->setText(QStringLiteral("x<y & z>"), false);
    return e;
}

CSVGElement *wideTextTree(CSVGDocument &doc)
{
    // The texts mix characters of two, three and four UTF-8 bytes with characters that need
    // escaping, so that a writer counting units instead of bytes, or escaping only in plain ASCII
    // text, would show.
    CSVGElement *e = add(nullptr, doc, QStringLiteral("title"), 0, QStringLiteral("t\u00e9"));
    e->setAttribute(QStringLiteral("data-note"), QStringLiteral("\u00c4 & \U0001F600"), false);
    e->setText(QStringLiteral("Gr\u00fc\u00dfe\r\u4e2d"), false);
    return e;
}

CSVGElement *rawMarkupTree(CSVGDocument &doc)
{
    // The three children carry their complete markup as text. It is written as held: no start or
    // end tag from the tag name, no id and no escaping, so the ampersand in the comment stays.
    CSVGElement *style
        = add(nullptr, doc, QStringLiteral("style"), CSVGElementTag::Style, QStringLiteral("st"));
    CSVGElement *comment
        = add(style, doc, QStringLiteral("comment_node"), CSVGElementTag::CommentNode, QString());
    comment->setText(QStringLiteral("<!-- a & b -->"), false);
    CSVGElement *doctype
        = add(style, doc, QStringLiteral("DOCTYPE"), CSVGElementTag::Doctype, QString());
    doctype->setText(QStringLiteral("<!DOCTYPE svg>"), false);
    CSVGElement *cdata
        = add(style, doc, QStringLiteral("[CDATA["), CSVGElementTag::CData, QString());
    cdata->setText(QStringLiteral("<![CDATA[.a{fill:red}]]>"), false);
    return style;
}

} // namespace

// Needed for a QTest column of this type. The macro specialises a Qt template and therefore has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(TreeBuilder)

class tst_SvgElement : public QObject
{
    Q_OBJECT

private slots:
    void automaticIdsCountOn();
    void automaticIdSkipsTakenIds();
    void automaticIdsAreUniqueAcrossThreads();
    void attributes();
    void numberAttributes();
    void writeXml_data();
    void writeXml();
    void escaping_data();
    void escaping();
    void writtenAlikeOnlyWhereWrittenTheSame_data();
    void writtenAlikeOnlyWhereWrittenTheSame();
    void longValuesAreWrittenAlikeEveryWay_data();
    void longValuesAreWrittenAlikeEveryWay();
    void clipAppliesToDirectChildrenOnly();
    void treeOperations_data();
    void treeOperations();
    void runsOfChangesFollowAPlainList_data();
    void runsOfChangesFollowAPlainList();
    void insertionRefusesCycles();
    void displayedFlagFollowsParent();
    void removalAndIdRegistration();
    void updateMarksFollowEveryElement_data();
    void updateMarksFollowEveryElement();
    void deletingAnElementForgetsIt();
    void siblingsAndCollections();
    void hasTearLine();
    void documentTearLineFollowsEveryChange_data();
    void documentTearLineFollowsEveryChange();
    void idTearLineAndMatrixFollowEveryWrite_data();
    void idTearLineAndMatrixFollowEveryWrite();
    void cloneEmptiesTheId();
    void duplicateKeepsTheId();
    void updateCTM();
    void normalizeTransform();
    void bigTreeBuildEditDelete();
};

// The number in an automatic id comes from one counter for all tag names: if the rect gets rect_7,
// the group made next gets g_8. The document itself takes no automatic id.
void tst_SvgElement::automaticIdsCountOn()
{
    CSVGDocument doc;
    QVERIFY(doc.id().isEmpty());
    std::unique_ptr<CSVGElement> rect = doc.createElement(QStringLiteral("rect"));
    std::unique_ptr<CSVGElement> group = doc.createElement(QStringLiteral("g"));
    QVERIFY(rect->id().startsWith(QLatin1String("rect_")));
    QVERIFY(group->id().startsWith(QLatin1String("g_")));
    QCOMPARE(idNumber(group->id()), idNumber(rect->id()) + 1);
    // The element is found by its id although it was never put into the tree: creation alone
    // registers it, and without marking the document as modified.
    QCOMPARE(doc.getElementById(rect->id()), rect.get());
    QVERIFY(!doc.isModified());
}

// With N as the probe's number, the next path would be path_N+1. The probe takes exactly that
// name, tag included, since an id is taken only when the whole text matches. For N = 7 the probe
// becomes path_8 and the new path must be path_9.
void tst_SvgElement::automaticIdSkipsTakenIds()
{
    CSVGDocument doc;
    std::unique_ptr<CSVGElement> probe = doc.createElement(QStringLiteral("circle"));
    const quint64 last = idNumber(probe->id());
    // The next candidate is taken, so the path skips to the number after it.
    probe->setAttribute(QStringLiteral("id"), QStringLiteral("path_%1").arg(last + 1), false);
    std::unique_ptr<CSVGElement> path = doc.createElement(QStringLiteral("path"));
    QCOMPARE(path->id(), QStringLiteral("path_%1").arg(last + 2));
}

// Each thread has its own document, so uniqueness cannot come from a document's id map; the
// counter has to be shared and must hand out a number once even under concurrent use.
void tst_SvgElement::automaticIdsAreUniqueAcrossThreads()
{
    constexpr int perThread = 3000;
    QVector<quint64> first, second;
    auto work = [](QVector<quint64> *numbers) {
        CSVGDocument doc;
        for (int i = 0; i < perThread; ++i) {
            // The element lives for one round of the loop. Its number must not be handed out again
            // after its destruction.
            CSVGElement element(&doc, QStringLiteral("rect"), CSVGElementTag::Rect);
            numbers->append(idNumber(element.id()));
        }
    };
    std::thread a(work, &first);
    std::thread b(work, &second);
    a.join();
    b.join();
    QSet<quint64> all;
    for (quint64 n : qAsConst(first))
        all.insert(n);
    for (quint64 n : qAsConst(second))
        all.insert(n);
    // A number handed out twice would collapse in the set and leave fewer than 6000 entries.
    QCOMPARE(all.size(), 2 * perThread);
}

// The last argument of setAttribute decides whether a write counts as a change: with false neither
// the document's modified flag nor the element's update mark is touched, with true both are set.
// The two flags are cleared first so that the effect of the calls below can be seen.
void tst_SvgElement::attributes()
{
    CSVGDocument doc;
    CSVGElement *rect = add(doc.getRootElement(), doc, QStringLiteral("rect"), 0, QString());
    doc.setModified(false);
    rect->setNeedsUpdate(false);

    QCOMPARE(rect->getAttribute(QStringLiteral("fill")), QString());
    rect->setAttribute(QStringLiteral("fill"), QString(), false);
    // getAttribute returns an empty string for an absent attribute and for an empty one. Only the
    // list of names tells them apart.
    QCOMPARE(rect->attributeNames().count(QStringLiteral("fill")), size_t(1)); // present, empty
    QVERIFY(!rect->startTag().contains(QLatin1String("fill")));
    QVERIFY(!doc.isModified());
    QVERIFY(!rect->needsUpdate());

    rect->setAttribute(QStringLiteral("fill"), QStringLiteral("red"), true);
    QVERIFY(doc.isModified());
    QVERIFY(rect->needsUpdate());
    QVERIFY(rect->startTag().contains(QLatin1String(" fill=\"red\"")));

    rect->setAttribute(QStringLiteral("id"), QStringLiteral("piece"), false);
    QCOMPARE(rect->id(), QStringLiteral("piece"));
    QCOMPARE(doc.getElementById(QStringLiteral("piece")), rect);

    // Removing the attribute leaves the id map alone.
    QVERIFY(rect->removeAttribute(QStringLiteral("id")));
    // After the removal the element reports no id, yet the map still leads from the old id to it.
    // Code that looks elements up by id must not conclude that the element found still carries
    // that id.
    QCOMPARE(rect->id(), QString());
    QCOMPARE(doc.getElementById(QStringLiteral("piece")), rect);
    QVERIFY(!rect->startTag().contains(QLatin1String("id=")));

    QVERIFY(rect->removeAllAttributes());
    // startTag gives the tag without its closing bracket, so that the writer can still choose
    // between an empty element and one with content.
    QCOMPARE(rect->startTag(), QStringLiteral("<rect"));

    QVERIFY(CSVGElement::isStyleAttribute(QStringLiteral("stroke")));
    QVERIFY(!CSVGElement::isStyleAttribute(QStringLiteral("transform")));
}

// Whole numbers are written without decimals and others with six, so 3.0 becomes 3 and 2.5 becomes
// 2.500000. An attribute that is not there reads as 0.
void tst_SvgElement::numberAttributes()
{
    CSVGDocument doc;
    std::unique_ptr<CSVGElement> rect = doc.createElement(QStringLiteral("rect"));
    QCOMPARE(rect->numberAttribute(QStringLiteral("x")), 0.0);
    rect->setNumberAttribute(QStringLiteral("x"), 3.0, false);
    rect->setNumberAttribute(QStringLiteral("y"), 2.5, false);
    QCOMPARE(rect->getAttribute(QStringLiteral("x")), QStringLiteral("3"));
    QCOMPARE(rect->getAttribute(QStringLiteral("y")), QStringLiteral("2.500000"));
    QCOMPARE(rect->numberAttribute(QStringLiteral("y")), 2.5);
    // A write under an empty name is ignored; it would otherwise produce a tag that is not valid
    // XML.
    rect->setNumberAttribute(QString(), 1.0, false);
    QVERIFY(!rect->attributeNames().count(QString()));
}

void tst_SvgElement::writeXml_data()
{
    QTest::addColumn<TreeBuilder>("build");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QString>("expected");

    QTest::newRow("attributes in id order")
        << TreeBuilder(attributeOrderTree) << 1
        << QStringLiteral(" <rect fill=\"red\" x=\"5\" id=\"r1\" transform=\"scale(2)\"/>\n");
    QTest::newRow("text without children")
        << TreeBuilder(titleTree) << 2 << QStringLiteral("  <title id=\"t1\">Hello</title>\n");
    // Inside a text element no blanks are put before a child, since they would become part of the
    // text. The end tag stands at the start of its line although the element itself is indented by
    // two.
    QTest::newRow("text with tspan")
        << TreeBuilder(tspanTree) << 2
        << QStringLiteral("  <text id=\"t\"><tspan x=\"4\" id=\"s\">AB</tspan>\n</text>\n");
    QTest::newRow("text run as textcontent")
        << TreeBuilder(textContentTree) << 1
        << QStringLiteral(" <text id=\"t\"><textcontent id=\"c\">a b</textcontent>\n</text>\n");
    // Indentation grows by one blank per level and is written in front of the child, with no line
    // break after the parent's start tag. Hence the first rect follows the group on the same line,
    // while end tags of groups are indented like their start.
    QTest::newRow("nested groups")
        << TreeBuilder(nestedGroupTree) << 0
        << QStringLiteral("<g id=\"g1\"> <rect id=\"r1\"/>\n"
                          " <g id=\"g2\">  <rect id=\"r2\"/>\n </g>\n</g>\n");
    QTest::newRow("escaping") << TreeBuilder(escapingTree) << 0
                              << QStringLiteral(
                                     "<desc id=\"d1\" data-note=\"a&quot;b&lt;c&gt;&amp;d\">"
                                     "x&lt;y &amp; z&gt;</desc>\n");
    QTest::newRow("text beyond ASCII")
        << TreeBuilder(wideTextTree) << 1
        << QStringLiteral(" <title id=\"t\u00e9\" data-note=\"\u00c4 &amp; \U0001F600\">"
                          "Gr\u00fc\u00dfe&#13;\u4e2d</title>\n");
    QTest::newRow("comment, doctype and cdata raw")
        << TreeBuilder(rawMarkupTree) << 0
        << QStringLiteral("<style id=\"st\"> <!-- a & b -->\n <!DOCTYPE svg>\n"
                          " <![CDATA[.a{fill:red}]]>\n</style>\n");
}

// Each row builds a free tree and compares its text with a literal, twice as text to show that
// writing changes nothing in the tree, and once as UTF-8.
void tst_SvgElement::writeXml()
{
    QFETCH(TreeBuilder, build);
    QFETCH(int, indent);
    QFETCH(QString, expected);
    CSVGDocument doc;
    // Declared after the document, so the tree is destroyed first, while the document its elements
    // belong to still exists.
    std::unique_ptr<CSVGElement> tree(build(doc));
    QCOMPARE(xmlOf(tree.get(), indent), expected);
    // Writing again gives the same text.
    QCOMPARE(xmlOf(tree.get(), indent), expected);
    // Written as UTF-8 bytes, the same text encoded.
    QByteArray utf8;
    tree->writeXmlUtf8(utf8, indent, CSVGRect());
    QCOMPARE(utf8, expected.toUtf8());
}

// alike is the answer expected from the comparison, sameText whether the two written texts are
// equal. The answer may err in one direction: false for equal texts costs an extra write, but true
// for different texts would lose content. No row therefore has alike true with sameText false.
void tst_SvgElement::writtenAlikeOnlyWhereWrittenTheSame_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("alike");
    QTest::addColumn<bool>("sameText");
    const QString gradient = QStringLiteral(
        "<radialGradient id=\"g\" r=\"0.5\"><stop id=\"s0\" offset=\"0\" stop-color=\"#fff\"/>"
        "<stop id=\"s1\" offset=\"1\" stop-color=\"#369\"/></radialGradient>");
    QTest::newRow("the same gradient") << gradient << gradient << true << true;
    QTest::newRow("a stop differs")
        << gradient << QString(gradient).replace(QStringLiteral("#369"), QStringLiteral("#368"))
        << false << false;
    QTest::newRow("a stop fewer")
        << gradient
        << QStringLiteral("<radialGradient id=\"g\" r=\"0.5\"><stop id=\"s0\" offset=\"0\" "
                          "stop-color=\"#fff\"/></radialGradient>")
        << false << false;
    QTest::newRow("an attribute more")
        << gradient << QString(gradient).replace(QStringLiteral("r=\"0.5\""),
                                                 QStringLiteral("r=\"0.5\" cx=\"1\""))
        << false << false;
    QTest::newRow("character data differs")
        << QStringLiteral("<title id=\"g\">a</title>") << QStringLiteral("<title id=\"g\">b</title>")
        << false << false;
    // The attributes are equal and there are no children, so the tag name alone has to tell the
    // two apart.
    QTest::newRow("tag differs, same attributes")
        << QStringLiteral("<clipPath id=\"g\"/>") << QStringLiteral("<mask id=\"g\"/>") << false
        << false;
    // Not told apart without writing: the caller writes both.
    QTest::newRow("an empty attribute against none")
        << QStringLiteral("<clipPath id=\"g\" transform=\"\"/>") << QStringLiteral("<clipPath id=\"g\"/>")
        << false << true;
}

void tst_SvgElement::writtenAlikeOnlyWhereWrittenTheSame()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, alike);
    QFETCH(bool, sameText);
    // A QVERIFY that fails in the lambda leaves the lambda and not the test, so the child counts
    // are checked again below before the first child is used.
    const auto read = [](CSVGDocument &doc, const QString &element) {
        QVERIFY(doc.loadFromText(
            QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">") + element
                + QStringLiteral("</svg>"),
            false, false));
    };
    CSVGDocument a;
    CSVGDocument b;
    read(a, first);
    read(b, second);
    QCOMPARE(a.getRootElement()->childCount(), 1);
    QCOMPARE(b.getRootElement()->childCount(), 1);
    CSVGElement *const x = a.getRootElement()->childElements().constFirst();
    CSVGElement *const y = b.getRootElement()->childElements().constFirst();
    // Asked in both directions, because the result must not depend on which element comes first.
    QCOMPARE(CSVGXmlCompare::writtenAlike(*x, *y), alike);
    QCOMPARE(CSVGXmlCompare::writtenAlike(*y, *x), alike);
    // The oracle is the written text.
    QCOMPARE(xmlOf(x, 0) == xmlOf(y, 0), sameText);
}

// Content and attribute values follow the same rules except for tabs and line feeds, so the two
// expected columns differ in a single row.
void tst_SvgElement::escaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("attribute");
    QTest::newRow("nothing to escape")
        << QStringLiteral("M10.5 20 C1 2 3 4 5 6 Z") << QStringLiteral("M10.5 20 C1 2 3 4 5 6 Z")
        << QStringLiteral("M10.5 20 C1 2 3 4 5 6 Z");
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("markup characters at both ends")
        << QStringLiteral("<a & \"b\">") << QStringLiteral("&lt;a &amp; &quot;b&quot;&gt;")
        << QStringLiteral("&lt;a &amp; &quot;b&quot;&gt;");
    // An XML parser turns a literal carriage return into a line feed, and a literal tab or line
    // feed in an attribute value into a blank. Writing them as character references lets them
    // survive reading: the carriage return in both places, tab and line feed in attributes alone.
    QTest::newRow("line ends and tabs")
        << QStringLiteral("a\tb\nc\r\nd") << QStringLiteral("a\tb\nc&#13;\nd")
        << QStringLiteral("a&#9;b&#10;c&#13;&#10;d");
    // Attribute values are written in double quotes, so an apostrophe needs no escaping.
    QTest::newRow("apostrophes and text beyond ASCII stay")
        << QStringLiteral("l'\u00e9t\u00e9 \U0001F600 =?;")
        << QStringLiteral("l'\u00e9t\u00e9 \U0001F600 =?;")
        << QStringLiteral("l'\u00e9t\u00e9 \U0001F600 =?;");
}

void tst_SvgElement::escaping()
{
    QFETCH(QString, text);
    QFETCH(QString, content);
    QFETCH(QString, attribute);
    QCOMPARE(CSVGElement::escapeXml(text), content);
    QCOMPARE(CSVGElement::escapeAttribute(text), attribute);
}

namespace {

// The escaping rules, one character at a time: the oracle of the writers,
// which go over long values many units at a time.
QString escapedByHand(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size() + 64);
    // The loop goes over UTF-16 units. Both halves of a surrogate pair land in the default branch
    // and are copied in order, so the pair stays whole.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\t':
            // Tab and line feed are the two characters whose treatment depends on the place, which
            // is all the attribute flag is for.
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Where two long texts part, with a little of each there; empty when equal.
template<typename Text> QString firstDifference(const Text &actual, const Text &expected)
{
    // Equal texts are settled by one comparison. The character by character search runs after a
    // mismatch, so that a failure shows a short excerpt and not two texts of two million
    // characters.
    if (actual == expected)
        return QString();
    int i = 0;
    // The bounds are tested before the characters. If one text is the beginning of the other, i
    // stops at the length of the shorter one.
    while (i < actual.size() && i < expected.size() && actual.at(i) == expected.at(i))
        ++i;
    // Cuts 60 units starting 20 before the difference: for i = 100 these are 80 to 139. Near the
    // start the cut begins at 0. The template is used with QString and QByteArray, and both
    // convert to QString here.
    const auto around = [i](const Text &text) {
        return QString(QStringLiteral("%1")).arg(QString(text.mid(std::max(0, i - 20), 60)));
    };
    return QStringLiteral("at %1 of %2 and %3: \"%4\" for \"%5\"")
        .arg(i)
        .arg(actual.size())
        .arg(expected.size())
        .arg(around(actual), around(expected));
}

} // namespace

void tst_SvgElement::longValuesAreWrittenAlikeEveryWay_data()
{
    // One column is enough: the test computes the expected texts from the value with
    // escapedByHand.
    QTest::addColumn<QString>("value");
    // Two million units and more of base64-like text: three of the writer's
    // pieces, each many of its blocks.
    QString base(2100000, QLatin1Char('A'));
    // The 64 characters repeat over the whole length and none of them needs escaping, so the
    // special characters placed below are the only ones.
    for (int i = 0; i < base.size(); ++i)
        base[i] = QLatin1Char(
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64]);
    // Around the edges of a block of sixteen units and of a piece of 2^20.
    const QList<int> edges { 0,  1,  7,       8,       15,      16,      17,      31,
                             32, 33, 1048575, 1048576, 1048577, 2097151, 2097152, 2099999 };
    const QList<QPair<const char *, const char *>> kinds {
        { "markup, tabs and line ends", "&<>\"\r\t\n" },
        { "text beyond ASCII", "\xc3\xa9\xe6\xbc\xa2" },
    };
    for (const auto &kind : kinds) {
        QString value = base;
        const QString put = QString::fromUtf8(kind.second);
        // k hands out the special characters in turn, one per position: in the first row the
        // ampersand goes to 0, the less-than sign to 1, the greater-than sign to 7, the quote to 8
        // and the carriage return to 15. After the last character it starts over.
        int k = 0;
        for (int at : edges)
            value[at] = put.at(k++ % put.size());
        QTest::addRow("%s at block and piece edges", kind.first) << value;
    }
    // A character beyond the first plane, its two units across a piece's edge.
    QString pair = base;
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80");
    // The first half of the pair is the last unit of a piece and the second half the first unit of
    // the next. A writer that converts pieces to UTF-8 one by one would turn the halves into two
    // wrong characters. The same is done at the block edge between 15 and 16.
    pair[1048575] = face.at(0);
    pair[1048576] = face.at(1);
    pair[15] = face.at(0);
    pair[16] = face.at(1);
    QTest::newRow("pairs across edges") << pair;
}

// Character data and attribute values of every length, written as text, as
// UTF-8 and streamed to a device, come out as the rules say.
void tst_SvgElement::longValuesAreWrittenAlikeEveryWay()
{
    // The same value is used as attribute and as content, so one document covers both rule sets.
    // Five ways of writing are compared with the hand-made text: the two escaping functions, the
    // QString writer, the byte array writer and the device writer.
    QFETCH(QString, value);
    CSVGDocument doc;
    std::unique_ptr<CSVGElement> element(
        add(nullptr, doc, QStringLiteral("desc"), CSVGElementTag::Desc, QStringLiteral("d")));
    element->setAttribute(QStringLiteral("class"), value, false);
    element->setText(value, false);
    const QString expected = QLatin1String("<desc class=\"") + escapedByHand(value, true)
        + QLatin1String("\" id=\"d\">") + escapedByHand(value, false) + QLatin1String("</desc>\n");

    QCOMPARE(firstDifference(CSVGElement::escapeAttribute(value), escapedByHand(value, true)),
             QString());
    QCOMPARE(firstDifference(CSVGElement::escapeXml(value), escapedByHand(value, false)),
             QString());
    QCOMPARE(firstDifference(xmlOf(element.get(), 0), expected), QString());
    // The bytes already in the array must still be there afterwards: the writer appends and does
    // not replace.
    QByteArray utf8 = "before ";
    element->writeXmlUtf8(utf8, 0, CSVGRect());
    QCOMPARE(firstDifference(utf8, "before " + expected.toUtf8()), QString());
    QByteArray streamed;
    QBuffer device(&streamed);
    QVERIFY(device.open(QIODevice::WriteOnly));
    // This overload takes the clip as a pointer and gets null for none. Its result tells whether
    // the device took the data.
    QVERIFY(element->writeXmlUtf8(device, 0, nullptr));
    QCOMPARE(firstDifference(streamed, expected.toUtf8()), QString());
}

void tst_SvgElement::clipAppliesToDirectChildrenOnly()
{
    CSVGDocument doc;
    auto box
        = [&doc](CSVGElement *parent, const QString &id, double x, double y, double w, double h) {
              // The attributes are set after the box is in the tree. This works because the bounds
              // are read when the clip is applied.
              CSVGElement *e = add(parent, std::make_unique<BoxShape>(&doc), id);
              e->setNumberAttribute(QStringLiteral("x"), x, false);
              e->setNumberAttribute(QStringLiteral("y"), y, false);
              e->setNumberAttribute(QStringLiteral("width"), w, false);
              e->setNumberAttribute(QStringLiteral("height"), h, false);
              return e;
          };
    std::unique_ptr<CSVGElement> top(
        add(nullptr, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("top")));
    // Spans 0 to 10 in both directions, exactly the clip, and must be written: lying on the edge
    // counts as inside.
    box(top.get(), QStringLiteral("edge"), 0, 0, 10, 10); // touches the clip's edges
    box(top.get(), QStringLiteral("out"), 5, 5, 5.001, 5); // sticks out by 0.001
    // A plain element that is no box. It is missing from the clipped output but present when the
    // clip is empty.
    add(top.get(), doc, QStringLiteral("defs"), CSVGElementTag::Defs, QStringLiteral("defs"));
    CSVGElement *group = box(top.get(), QStringLiteral("grp"), 1, 1, 2, 2);
    box(group, QStringLiteral("far"), 100, 100, 1, 1); // grandchild: always written

    // Three children are direct boxes, one of them ends at 5 + 5.001 = 10.001 and is dropped. The
    // box inside grp lies at 100, far outside, and is written all the same, because the clip is
    // asked for the children of the written element and not further down.
    const QString clipped = xmlOf(top.get(), 0, CSVGRect(0, 0, 10, 10));
    QCOMPARE(clipped,
             QStringLiteral("<g id=\"top\">"
                            " <rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" id=\"edge\"/>\n"
                            " <rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" id=\"grp\">"
                            "  <rect x=\"100\" y=\"100\" width=\"1\" height=\"1\" id=\"far\"/>\n"
                            " </rect>\n"
                            "</g>\n"));

    // An empty clip (width within 5e-7 of zero) writes everything.
    const QString all = xmlOf(top.get(), 0, CSVGRect(0, 0, 4e-7, 10));
    QVERIFY(all.contains(QLatin1String("id=\"out\"")));
    QVERIFY(all.contains(QLatin1String("<defs id=\"defs\"/>")));
}

namespace {
// The values name the call that treeOperations makes for a row. Keeping them as data lets one
// function hold the set-up, the checks and the question of who owns the child afterwards.
enum TreeOp {
    Append,
    Prepend,
    Adopt,
    InsertBefore,
    InsertAfter,
    Remove,
    Take,
    Delete,
    DeleteChildren,
    Detach,
};
} // namespace
// Makes the enum usable as a QTest column; it has to stand at global scope.
Q_DECLARE_METATYPE(TreeOp)

void tst_SvgElement::treeOperations_data()
{
    // Parent P holds a b c; Q holds y; x is free. "-" stands for null.
    QTest::addColumn<TreeOp>("op");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("childrenOfP");
    QTest::addColumn<QString>("childrenOfQ");
    // The calls pass false wherever they take a flag for marking the document. A true in this
    // column is therefore a mark that the operation sets regardless of the flag, or that it sets
    // because it has no such flag.
    QTest::addColumn<bool>("modified");

    QTest::newRow("append") << Append << "x"
                            << "-" << true << "a b c x"
                            << "y" << false;
    QTest::newRow("append null") << Append << "-"
                                 << "-" << false << "a b c"
                                 << "y" << false;
    // appendChild takes free elements only. An element that has a parent must be removed first or
    // moved with adoptChild.
    QTest::newRow("append parented") << Append << "y"
                                     << "-" << false << "a b c"
                                     << "y" << false;
    QTest::newRow("prepend") << Prepend << "x"
                             << "-" << true << "x a b c"
                             << "y" << false;
    QTest::newRow("adopt free") << Adopt << "x"
                                << "-" << true << "a b c x"
                                << "y" << false;
    // Adopting a child the parent already holds moves it to the end: a b c becomes b c a.
    QTest::newRow("adopt own child") << Adopt << "a"
                                     << "-" << true << "b c a"
                                     << "y" << false;
    QTest::newRow("adopt from other") << Adopt << "y"
                                      << "-" << true << "a b c y"
                                      << "" << false;
    // The element cannot become its own child. The refused call leaves both lists and the modified
    // flag as they were.
    QTest::newRow("adopt self") << Adopt << "P"
                                << "-" << false << "a b c"
                                << "y" << false;
    // A null reference means the front of the list here, unlike the DOM method of the same name,
    // which appends in that case.
    QTest::newRow("before null") << InsertBefore << "x"
                                 << "-" << true << "x a b c"
                                 << "y" << false;
    QTest::newRow("before b") << InsertBefore << "x"
                              << "b" << true << "a x b c"
                              << "y" << false;
    // The element is first taken from its place, and that step marks the document even though the
    // call passes false. Inserting a free element, as in the row before, leaves the flag alone.
    QTest::newRow("before, moving c") << InsertBefore << "c"
                                      << "a" << true << "c a b"
                                      << "y" << true;
    QTest::newRow("before, from other") << InsertBefore << "y"
                                        << "b" << true << "a y b c"
                                        << "" << true;
    // The reference is a child of Q and not of P, so there is no place to insert at and x stays
    // free.
    QTest::newRow("before foreign reference") << InsertBefore << "x"
                                              << "y" << false << "a b c"
                                              << "y" << false;
    QTest::newRow("before itself") << InsertBefore << "b"
                                   << "b" << false << "a b c"
                                   << "y" << false;
    // Into an empty list the same call with the same false does mark the document, in contrast to
    // the row with a null reference on P.
    QTest::newRow("before null into empty Q") << InsertBefore << "x"
                                              << "-" << true << "a b c"
                                              << "x" << true;
    QTest::newRow("after last") << InsertAfter << "x"
                                << "c" << true << "a b c x"
                                << "y" << true;
    // For insertAfter a null reference means the end of the list, the opposite of insertBefore.
    QTest::newRow("after null") << InsertAfter << "x"
                                << "-" << true << "a b c x"
                                << "y" << true;
    QTest::newRow("after a") << InsertAfter << "x"
                             << "a" << true << "a x b c"
                             << "y" << true;
    // The reference's position has to be found after a has left the list, as its removal moves c
    // from index 2 to 1.
    QTest::newRow("after, moving a") << InsertAfter << "a"
                                     << "c" << true << "b c a"
                                     << "y" << true;
    QTest::newRow("remove b") << Remove << "b"
                              << "-" << true << "a c"
                              << "y" << false;
    QTest::newRow("remove stranger") << Remove << "y"
                                     << "-" << false << "a b c"
                                     << "y" << false;
    // takeChild has no flag and marks the document as modified, while removeChild above follows
    // its argument.
    QTest::newRow("take b") << Take << "b"
                            << "-" << true << "a c"
                            << "y" << true;
    QTest::newRow("delete b") << Delete << "b"
                              << "-" << true << "a c"
                              << "y" << true;
    QTest::newRow("delete stranger") << Delete << "y"
                                     << "-" << false << "a b c"
                                     << "y" << false;
    QTest::newRow("delete null") << Delete << "-"
                                 << "-" << false << "a b c"
                                 << "y" << false;
    // Removing the children in one call leaves the modified flag clear, although deleting a single
    // child sets it. A caller that wants the change noticed has to mark the document itself.
    QTest::newRow("delete children") << DeleteChildren << "-"
                                     << "-" << true << ""
                                     << "y" << false;
    QTest::newRow("detach b") << Detach << "b"
                              << "-" << true << "a c"
                              << "y" << false;
}

// Builds the same small tree for each row, performs one operation and compares the result, both
// child lists and the modified flag. The rest is bookkeeping: after the call the child belongs to
// the tree, to the test or to nobody, depending on the operation and its success.
void tst_SvgElement::treeOperations()
{
    QFETCH(TreeOp, op);
    QFETCH(QString, child);
    QFETCH(QString, reference);
    QFETCH(bool, result);
    QFETCH(QString, childrenOfP);
    QFETCH(QString, childrenOfQ);
    QFETCH(bool, modified);

    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *p = add(root, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("P"));
    for (const char *id : { "a", "b", "c" })
        add(p, doc, QStringLiteral("rect"), 0, QString::fromLatin1(id));
    CSVGElement *q = add(root, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("Q"));
    add(q, doc, QStringLiteral("rect"), 0, QStringLiteral("y"));
    // x is free and owned here until an operation puts it into the tree. Rows that do not use it
    // or are refused leave its deletion to this pointer.
    std::unique_ptr<CSVGElement> x(
        add(nullptr, doc, QStringLiteral("rect"), 0, QStringLiteral("x")));
    // "before null into empty Q" works on an empty Q.
    std::unique_ptr<CSVGElement> y;
    // This row needs an empty parent, so y is taken out and Q takes the place of P for the
    // operation. y stays registered with the document but is held by the test.
    if (QTest::currentDataTag() == QByteArray("before null into empty Q")) {
        y.reset(q->child(0));
        QVERIFY(q->takeChild(y.get()));
        p = q;
    }
    // Building the tree, and taking y out, may have marked the document. From here on the flag
    // shows the effect of the operation alone.
    doc.setModified(false);

    // x is returned through its own pointer. The other names go through the id map, which also
    // knows P itself, as the row that adopts P into P needs.
    auto find = [&](const QString &id) -> CSVGElement * {
        if (id == QLatin1String("-"))
            return nullptr;
        if (id == QLatin1String("x"))
            return x.get();
        return doc.getElementById(id);
    };
    CSVGElement *c = find(child);
    CSVGElement *ref = find(reference);

    bool ok = false;
    switch (op) {
    case Append:
        ok = p->appendChild(c, true, false);
        break;
    case Prepend:
        ok = p->prependChild(c, true, false);
        break;
    case Adopt:
        ok = p->adoptChild(c, false);
        break;
    case InsertBefore:
        ok = p->insertBefore(c, ref, true, false);
        break;
    case InsertAfter:
        ok = p->insertAfter(c, ref, true);
        break;
    case Remove:
        ok = p->removeChild(c, false);
        break;
    case Take:
        ok = p->takeChild(c);
        break;
    case Delete:
        // On success c points to a deleted element. The checks further down therefore leave Delete
        // out and do not touch c.
        ok = p->deleteChild(c);
        break;
    case DeleteChildren:
        // The number of deleted children is the result, here a, b and c.
        ok = p->deleteChildren() == 3;
        break;
    case Detach:
        c->detach(false);
        ok = c->parent() == nullptr;
        break;
    }
    QCOMPARE(ok, result);
    // Back to the real P, which the expected child list refers to.
    if (y)
        p = doc.getElementById(QStringLiteral("P"));
    QCOMPARE(childIds(p), childrenOfP);
    QCOMPARE(childIds(q), childrenOfQ);
    QCOMPARE(doc.isModified(), modified);

    // Whatever was inserted sits under its new parent and has no stale flags.
    if (ok && c
        && (op == Append || op == Prepend || op == Adopt || op == InsertBefore
            || op == InsertAfter)) {
        QVERIFY(c->parent() == p || (y && c->parent() == q));
        QCOMPARE(c->document(), &doc);
        // A new position may mean a new matrix or outline, so an inserted element has to come out
        // marked, whichever call put it there.
        QVERIFY(c->needsUpdate());
        // The tree owns x now. Without the release it would be deleted twice, by this pointer and
        // by its parent.
        if (c == x.get())
            x.release();
    }
    // What left the tree belongs to the test now.
    if (ok && (op == Remove || op == Take || op == Detach))
        delete c;
}

void tst_SvgElement::runsOfChangesFollowAPlainList_data()
{
    // Steps on a parent whose children are c0 to c9, in order: "f" puts the
    // next free element first, "a3" after child c3, "e" at the end; "r3"
    // removes c3 (or the free element 3 put in), "t3" takes it, "rl" removes
    // the last child, "rf" the first.
    QTest::addColumn<QString>("steps");
    // Leaves 11 10 0 12 1 3 4. The two inserts at the front and the one after c0 shift the later
    // children by three, after which elements are removed by pointer from the end and the middle,
    // where a remembered position that was not shifted would miss them.
    QTest::newRow("removed from the end after inserts at the front")
        << "f f a0 rl rl rl rl t2 rl";
    // Leaves 4 6 7 8 9 10 11. Each removal at the front moves the rest down by one, and the
    // element appended between them is removed again at once.
    QTest::newRow("removed from the front after appends") << "e e rf rf r5 rf e rl rf";
    // Removes references that were just used, such as 4 after a4, and elements put in one or two
    // steps before, such as 14, which goes in at the front and is the first to be removed.
    QTest::newRow("mixed") << "a4 r4 f a9 t8 rl e r0 f rf a1 rl";
}

// The oracle: a plain list of the children, changed as each step says.
void tst_SvgElement::runsOfChangesFollowAPlainList()
{
    QFETCH(QString, steps);
    CSVGDocument doc;
    CSVGElement *parent
        = add(doc.getRootElement(), doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("P"));
    // Owns the twenty elements for the whole test, including those in the parent at the moment.
    // This is why steps use removeChild and takeChild, which do not delete, and why the parent is
    // emptied at the end.
    std::vector<std::unique_ptr<CSVGElement>> elements;
    QList<CSVGElement *> expected;
    for (int i = 0; i < 20; ++i) {
        elements.push_back(std::make_unique<CSVGElement>(&doc, QStringLiteral("rect"), 0));
        if (i < 10) {
            parent->appendChild(elements.back().get(), false, false);
            expected.append(elements.back().get());
        }
    }
    int nextFree = 10;
    // Called after a successful removal: the element must have lost its parent, and the plain list
    // is brought in line. In a lambda QVERIFY leaves the lambda alone, but the failure is
    // recorded.
    const auto out = [&](CSVGElement *element) {
        QVERIFY(element->parent() == nullptr);
        expected.removeOne(element);
    };

    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("f")) {
            CSVGElement *element = elements[std::size_t(nextFree++)].get();
            QVERIFY(parent->insertBefore(element, nullptr, false, false));
            expected.prepend(element);
        } else if (step == QLatin1String("e")) {
            CSVGElement *element = elements[std::size_t(nextFree++)].get();
            QVERIFY(parent->appendChild(element, false, false));
            expected.append(element);
        } else if (step.startsWith(QLatin1Char('a'))) {
            // The number names an element by creation order and not by its position, so a3 means
            // the same element however the list has changed.
            CSVGElement *reference = elements[std::size_t(step.mid(1).toInt())].get();
            CSVGElement *element = elements[std::size_t(nextFree++)].get();
            QVERIFY(parent->insertAfter(element, reference, false));
            expected.insert(expected.indexOf(reference) + 1, element);
        } else if (step == QLatin1String("rl") || step == QLatin1String("rf")) {
            CSVGElement *element = step == QLatin1String("rl") ? expected.constLast()
                                                               : expected.constFirst();
            QVERIFY(parent->removeChild(element, false));
            out(element);
        } else {
            CSVGElement *element = elements[std::size_t(step.mid(1).toInt())].get();
            // Both calls must behave alike for the list; they differ in their effect on the
            // document, which is tested elsewhere.
            QVERIFY(step.startsWith(QLatin1Char('t')) ? parent->takeChild(element)
                                                       : parent->removeChild(element, false));
            out(element);
            // Gone: a second removal finds nothing.
            QVERIFY(!parent->removeChild(element, false));
        }
        QCOMPARE(parent->childElements(), expected);
        // Asks for the index of each child after each step, so that a position kept from an
        // earlier state would be noticed right away and not at the end of the run.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(parent->indexOfChild(expected.at(i)), i);
    }
    // The parent owns what it still holds.
    for (CSVGElement *element : expected)
        parent->takeChild(element);
}

// The four insertion calls are each given the element itself or one of its ancestors, up to the
// root two levels above. They must refuse before changing anything, which the two parent checks
// confirm. A cycle would make the walks over descendants endless and cut the branch off from the
// document.
void tst_SvgElement::insertionRefusesCycles()
{
    CSVGDocument doc;
    CSVGElement *outer = add(doc.getRootElement(), doc, QStringLiteral("g"), CSVGElementTag::G,
                             QStringLiteral("outer"));
    CSVGElement *inner
        = add(outer, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("inner"));
    QVERIFY(!inner->appendChild(inner, true, true));
    QVERIFY(!inner->adoptChild(outer, true));
    QVERIFY(!inner->insertBefore(outer, nullptr, true, true));
    QVERIFY(!inner->insertAfter(doc.getRootElement(), nullptr, true));
    QCOMPARE(outer->parent(), doc.getRootElement());
    QCOMPARE(inner->parent(), outer);
}

// An appended child takes the displayed flag from its parent, a child inserted before a reference
// keeps its own. Anyone who inserts into a hidden parent with insertBefore has to set the flag.
void tst_SvgElement::displayedFlagFollowsParent()
{
    CSVGDocument doc;
    CSVGElement *defs
        = add(doc.getRootElement(), std::make_unique<HiddenElement>(&doc), QStringLiteral("defs"));
    CSVGElement *first = add(defs, doc, QStringLiteral("linearGradient"), 0, QStringLiteral("a"));
    QVERIFY(!first->isDisplayed());

    // Inserted before a reference: the flag keeps its value.
    std::unique_ptr<CSVGElement> shown(add(nullptr, doc, QStringLiteral("stop"), 0, QString()));
    QVERIFY(defs->insertBefore(shown.get(), first, false, false));
    // The parent owns the element since the insertion. release gives the pointer up and returns it
    // for the check in one step.
    QVERIFY(shown.release()->isDisplayed());

    std::unique_ptr<CSVGElement> appended(add(nullptr, doc, QStringLiteral("stop"), 0, QString()));
    // With a null reference insertAfter appends, so the flag is taken from the hidden parent as in
    // appendChild.
    QVERIFY(defs->insertAfter(appended.get(), nullptr, false));
    QVERIFY(!appended.release()->isDisplayed());
}

void tst_SvgElement::updateMarksFollowEveryElement_data()
{
    // Steps on svg > g1 > (g2 > (a, b), c), d, every mark cleared first:
    // "mark:X" and "clear:X" set X's mark, "take:X" takes X from its parent
    // (whose own outline changes, so it is marked), "put:X>Y" appends X to Y.
    QTest::addColumn<QString>("steps");
    QTest::newRow("a group marks its members") << "mark:g1";
    QTest::newRow("a member cleared alone") << "mark:g1 clear:a clear:g1";
    // The first step marks all seven elements, and the clears touch one element each. svg, g1, a
    // and c are left marked: clearing g2 must not clear a.
    QTest::newRow("the root marked, a grandchild cleared") << "mark:svg clear:b clear:g2 clear:d";
    QTest::newRow("nested marks, inner cleared first") << "mark:g2 mark:g1 clear:g2 clear:a";
    // After the mark on g1 its four descendants are marked too. g2 leaves with its mark, as do a
    // and b below it, although g1 is cleared afterwards. A mark that existed only as a note on g1
    // would be lost for them.
    QTest::newRow("a marked member taken keeps its mark") << "mark:g1 take:g2 clear:g1";
    QTest::newRow("a taken member's own member cleared") << "mark:g1 take:g2 clear:a";
    // g2 was cleared on its own before leaving and must not pick the mark up again on the way out,
    // while its members a and b stay marked.
    QTest::newRow("a cleared member taken stays clear") << "mark:g1 clear:g2 clear:c take:g2";
    // Appending g2 to d marks g2 and what is below it, so a, cleared before, is marked again. d
    // itself stays clear, because being given a child does not mark the new parent here.
    QTest::newRow("taken and put elsewhere") << "mark:g1 clear:a take:g2 put:g2>d clear:b";
    // c goes below a, two levels under the marked g2. Clearing c must hold although its new
    // ancestors are still marked.
    QTest::newRow("put under a marked group, then cleared") << "take:c mark:g2 put:c>a clear:c";
}

void tst_SvgElement::updateMarksFollowEveryElement()
{
    QFETCH(QString, steps);
    CSVGDocument doc;
    QHash<QString, CSVGElement *> elements { { QStringLiteral("svg"), doc.getRootElement() } };
    // The tree and the marks as the steps leave them, by name: a mark set on
    // an element sets every descendant's, a clear clears only its own.
    QHash<QString, QString> parentOf;
    // Names are kept by the test and not as ids. parentOf has no entry for svg, which is what ends
    // the walk upwards in markWithDescendants.
    const auto make = [&](const QString &name, const QString &parent) {
        elements.insert(name,
                        add(elements.value(parent), doc, QStringLiteral("g"), CSVGElementTag::G,
                            QString()));
        parentOf.insert(name, parent);
    };
    make(QStringLiteral("g1"), QStringLiteral("svg"));
    make(QStringLiteral("g2"), QStringLiteral("g1"));
    make(QStringLiteral("a"), QStringLiteral("g2"));
    make(QStringLiteral("b"), QStringLiteral("g2"));
    make(QStringLiteral("c"), QStringLiteral("g1"));
    make(QStringLiteral("d"), QStringLiteral("svg"));
    const QStringList names { "svg", "g1", "g2", "a", "b", "c", "d" };
    QHash<QString, bool> expected;
    // Each element has to be cleared by itself, as a clear does not reach the descendants.
    for (const QString &name : names) {
        elements.value(name)->setNeedsUpdate(false);
        expected.insert(name, false);
    }
    // Marks each name whose chain of parents passes through top, top included. For a the chain is
    // a, g2, g1, svg. An element that was taken out has no entry in parentOf, so a chain from
    // below stops there and marks on its former ancestors do not reach it.
    const auto markWithDescendants = [&](const QString &top) {
        for (const QString &name : names) {
            for (QString at = name; !at.isEmpty(); at = parentOf.value(at)) {
                if (at == top)
                    expected[name] = true;
            }
        }
    };

    // Keeps elements that were taken out alive until they are put back or the test ends.
    std::vector<std::unique_ptr<CSVGElement>> taken;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        // Splits a step such as put:g2>d into put, g2 and, further down, the target d. Steps
        // without a target give the whole rest as the name.
        const QString name = step.section(QLatin1Char(':'), 1).section(QLatin1Char('>'), 0, 0);
        CSVGElement *element = elements.value(name);
        if (what == QLatin1String("mark")) {
            element->setNeedsUpdate(true);
            markWithDescendants(name);
        } else if (what == QLatin1String("clear")) {
            element->setNeedsUpdate(false);
            expected[name] = false;
        } else if (what == QLatin1String("take")) {
            QVERIFY(element->parent()->takeChild(element));
            taken.emplace_back(element);
            // Removes the link to the parent and marks that parent in one go. Its other
            // descendants and its own parent keep their marks.
            expected[parentOf.take(name)] = true;
        } else {
            const QString target = step.section(QLatin1Char('>'), 1);
            // The new parent takes ownership, so the holder lets go of the element. The entry
            // stays in the vector as an empty pointer.
            for (auto &owned : taken) {
                if (owned.get() == element)
                    owned.release();
            }
            QVERIFY(elements.value(target)->appendChild(element, false, false));
            parentOf.insert(name, target);
            markWithDescendants(name);
        }
        // All seven are compared after each step, taken ones included. The message names the step
        // and the element.
        for (const QString &each : names)
            QVERIFY2(elements.value(each)->needsUpdate() == expected.value(each),
                     qPrintable(step + QLatin1String(", then ") + each));
    }
}

// Follows the id map through the ways out of the tree. takeChild leaves the element registered, as
// for a short absence; removeChild takes its own id out of the map but leaves the ids of its
// descendants; adoption registers the subtree again, in the document of the new parent.
void tst_SvgElement::removalAndIdRegistration()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *group
        = add(root, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("grp"));
    CSVGElement *leaf = add(group, doc, QStringLiteral("rect"), 0, QStringLiteral("leaf"));
    root->setNeedsUpdate(false);

    QVERIFY(root->takeChild(group));
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), group);
    // The parent's outline depends on its children, so losing one marks it for update.
    QVERIFY(root->needsUpdate());
    QVERIFY(root->appendChild(group, false, false));

    QVERIFY(root->removeChild(group, false));
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), nullptr);
    // leaf was not removed itself and can still be found through the document, although its parent
    // is out of the tree.
    QCOMPARE(doc.getElementById(QStringLiteral("leaf")), leaf);
    // An id once used stays on record after its element has gone from the map.
    QVERIFY(doc.usedIds().count(QStringLiteral("grp")));

    // Adoption registers the subtree again.
    QVERIFY(root->adoptChild(group, true));
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), group);
    QVERIFY(doc.isModified());

    // Elements move between documents with their whole subtree.
    CSVGDocument other;
    QVERIFY(other.getRootElement()->adoptChild(group, false));
    QCOMPARE(leaf->document(), &other);
    QCOMPARE(other.getElementById(QStringLiteral("leaf")), leaf);
    // The old document must forget the whole subtree. A pointer left in its map would dangle once
    // the other document deletes the elements.
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), nullptr);
    QCOMPARE(doc.getElementById(QStringLiteral("leaf")), nullptr);
}

// The destructor has to clean up after the element: its place in the parent's list and each id
// that leads to it, but no id that has passed to another element. A leftover in either place would
// be a dangling pointer.
void tst_SvgElement::deletingAnElementForgetsIt()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *group
        = add(root, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("grp"));
    CSVGElement *leaf = add(group, doc, QStringLiteral("rect"), 0, QStringLiteral("old"));
    // The element has been known by two ids. Both are looked up after the deletion, since an old
    // entry would still lead to it.
    leaf->setAttribute(QStringLiteral("id"), QStringLiteral("new"), false);
    const QString automatic = add(group, doc, QStringLiteral("rect"), 0, QString())->id();

    // A duplicate takes over the id "grp": the source's deletion leaves it.
    std::unique_ptr<CSVGElement> copy = group->duplicate(false);
    // The copy carries the same id and was registered later, so the map leads to the copy from now
    // on.
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), copy.get());

    delete group; // straight delete while still in the tree
    QCOMPARE(root->childCount(), 0);
    QCOMPARE(doc.getElementById(QStringLiteral("old")), nullptr);
    QCOMPARE(doc.getElementById(QStringLiteral("new")), nullptr);
    QCOMPARE(doc.getElementById(automatic), nullptr);
    // The entry belongs to the copy. The source, deleted under the same id, may remove an entry
    // only if it points to itself.
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), copy.get());

    // Deleting the root through the tree leaves the document without one.
    QVERIFY(doc.deleteChild(root));
    QCOMPARE(doc.getRootElement(), nullptr);
}

void tst_SvgElement::siblingsAndCollections()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *a = add(root, doc, QStringLiteral("g"), CSVGElementTag::G, QStringLiteral("a"));
    CSVGElement *a1 = add(a, doc, QStringLiteral("xlink:thing"), 0, QStringLiteral("a1"));
    a1->setAttribute(QStringLiteral("sodipodi:type"), QStringLiteral("arc"), false);
    CSVGElement *b = add(root, doc, QStringLiteral("rect"), 0, QStringLiteral("b"));

    QCOMPARE(a->nextSibling(), b);
    QCOMPARE(b->nextSibling(), nullptr);
    QCOMPARE(b->previousSibling(), a);
    QCOMPARE(a->previousSibling(), nullptr);
    QCOMPARE(root->child(1), b);
    // An index past the end gives null, so a caller can count up until nothing comes back.
    QCOMPARE(root->child(2), nullptr);
    QCOMPARE(doc.rootSvg(), root);

    QList<CSVGElement *> all;
    // The descendants come in document order, each parent before its children. The flag decides
    // whether the element itself heads the list.
    root->collectDescendants(all, false);
    QCOMPARE(all, (QList<CSVGElement *> { a, a1, b }));
    all.clear();
    a->collectDescendants(all, true);
    QCOMPARE(all, (QList<CSVGElement *> { a, a1 }));

    // Tag names and attribute names of the whole subtree go into one set, prefixes included. id
    // occurs on both elements and is listed once; attribute values are not collected.
    CSVGNameSet names;
    a->collectNames(names);
    QCOMPARE(names, (CSVGNameSet { "g", "id", "sodipodi:type", "xlink:thing" }));
}

// An element has a tear line if its own attribute or that of a direct child says so. For the
// leaf's mark this gives true for leaf and inner and false for group, two levels up.
void tst_SvgElement::hasTearLine()
{
    CSVGDocument doc;
    const QString tear = QStringLiteral("tear_line");
    CSVGElement *group
        = add(doc.getRootElement(), doc, QStringLiteral("g"), CSVGElementTag::G, QString());
    CSVGElement *inner = add(group, doc, QStringLiteral("g"), CSVGElementTag::G, QString());
    CSVGElement *leaf = add(inner, doc, QStringLiteral("path"), CSVGElementTag::Path, QString());

    leaf->setAttribute(tear, QStringLiteral("true"), false);
    QVERIFY(leaf->hasTearLine());
    QVERIFY(inner->hasTearLine());
    QVERIFY(!group->hasTearLine()); // grandchildren do not count

    // The value must be exactly true; the comparison takes notice of case.
    leaf->setAttribute(tear, QStringLiteral("True"), false);
    QVERIFY(!leaf->hasTearLine());
    group->setAttribute(tear, QStringLiteral("true"), false);
    QVERIFY(group->hasTearLine());
}

void tst_SvgElement::documentTearLineFollowsEveryChange_data()
{
    // Steps on svg > g > (a, b), c, with a second document holding d:
    // "mark:X" / "unmark:X" write tear_line "true" / "false", "remove:X"
    // removes it, "clear:X" removes every attribute, "delete:X" deletes X,
    // "take:X" takes it out of its parent, "put:X" appends it to this
    // document's root, "give:X" appends it to the other document's root.
    QTest::addColumn<QString>("steps");
    QTest::newRow("a leaf marked") << "mark:a";
    QTest::newRow("marked, then written false") << "mark:a unmark:a";
    QTest::newRow("marked, then removed") << "mark:a remove:a";
    QTest::newRow("marked, then every attribute removed") << "mark:c clear:c";
    QTest::newRow("one of two unmarked") << "mark:a mark:c unmark:a";
    // The document counts drawn leaves. g has members and is not drawn itself, so the document's
    // answer stays false although the group's own attribute is true.
    QTest::newRow("a marked group with members is no leaf") << "mark:g";
    QTest::newRow("a marked leaf deleted") << "mark:a delete:a";
    // While b is out of the tree its mark must not count, and it counts again once b is back, with
    // no write to the attribute in between.
    QTest::newRow("taken out, then put back") << "mark:b take:b put:b";
    QTest::newRow("given to another document") << "mark:c give:c";
    QTest::newRow("received from another document") << "mark:d put:d";
    QTest::newRow("received, then given back") << "mark:d put:d give:d";
}

// Compares the document's answer with a fresh walk over the tree after each step. The steps change
// attributes and structure in different ways, so an answer that is kept between calls would fail
// at the first change it does not follow.
void tst_SvgElement::documentTearLineFollowsEveryChange()
{
    QFETCH(QString, steps);
    CSVGDocument doc;
    // The trees are read from text so that the paths get their proper classes; a path made as a
    // plain CSVGElement might not count as a shape.
    doc.loadFromText(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                    "<g id=\"g\"><path id=\"a\" d=\"M0 0L1 1\"/>"
                                    "<path id=\"b\" d=\"M0 0L2 2\"/></g>"
                                    "<path id=\"c\" d=\"M0 0L3 3\"/></svg>"),
                     false, false);
    CSVGDocument other;
    other.loadFromText(QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                      "<path id=\"d\" d=\"M0 0L4 4\"/></svg>"),
                       false, false);
    QHash<QString, CSVGElement *> elements;
    for (const char *name : { "g", "a", "b", "c" })
        elements.insert(QLatin1String(name), doc.getElementById(QLatin1String(name)));
    elements.insert(QStringLiteral("d"), other.getElementById(QStringLiteral("d")));
    // Stops before the steps if an id was not found, as they use the pointers without a check.
    for (CSVGElement *element : qAsConst(elements))
        QVERIFY(element);
    // A walk over the drawn leaves, as the document's answer is defined.
    const std::function<bool(const CSVGElement *)> leafMarked = [&](const CSVGElement *element) {
        // An element without children counts if it is a shape and marked. For an element with
        // children its own mark is ignored and the answer comes from below, so an emptied group
        // gives false.
        if (element->childElements().isEmpty())
            return element->isShape() && element->hasTearLine();
        for (const CSVGElement *child : element->childElements()) {
            if (leafMarked(child))
                return true;
        }
        return false;
    };

    const QString tear = QStringLiteral("tear_line");
    std::unique_ptr<CSVGElement> taken;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        CSVGElement *element = elements.value(step.section(QLatin1Char(':'), 1));
        if (what == QLatin1String("mark") || what == QLatin1String("unmark")) {
            element->setAttribute(tear, QLatin1String(what == QLatin1String("mark") ? "true" : "false"),
                                  true);
        } else if (what == QLatin1String("remove")) {
            element->removeAttribute(tear);
        } else if (what == QLatin1String("clear")) {
            element->removeAllAttributes();
        } else if (what == QLatin1String("delete")) {
            // The pointer in elements is invalid from here on, so a row must not name the element
            // again after deleting it.
            QVERIFY(element->parent()->deleteChild(element));
        } else if (what == QLatin1String("take")) {
            QVERIFY(element->parent()->takeChild(element));
            taken.reset(element);
        } else {
            CSVGDocument &to = what == QLatin1String("put") ? doc : other;
            // appendChild refuses an element that has a parent. One taken earlier is free already
            // and merely changes its owner; another one has to be removed from its tree first.
            if (taken.get() == element)
                taken.release();
            else
                QVERIFY(element->parent()->removeChild(element, true));
            // The receiving root may belong to the other document, so this step also moves the
            // element from one document to the other.
            QVERIFY(to.getRootElement()->appendChild(element, true, true));
        }
        // Both documents are checked each time, because a move changes the answer of the one that
        // loses the element as well.
        QVERIFY2(doc.hasTearLine() == leafMarked(doc.getRootElement()), qPrintable(step));
        QVERIFY2(other.hasTearLine() == leafMarked(other.getRootElement()), qPrintable(step));
    }
}

void tst_SvgElement::idTearLineAndMatrixFollowEveryWrite_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("tearLine");
    QTest::addColumn<double>("moved"); // the x offset of the own matrix

    // The empty name matches none of the branches, so this row checks the starting state: id
    // start, marked, moved by 5.
    QTest::newRow("as made") << QString() << QStringLiteral("start") << true << 5.0;
    QTest::newRow("id set") << QStringLiteral("set id") << QStringLiteral("piece") << true << 5.0;
    QTest::newRow("id removed") << QStringLiteral("remove id") << QString() << true << 5.0;
    QTest::newRow("mark set false")
        << QStringLiteral("unmark") << QStringLiteral("start") << false << 5.0;
    QTest::newRow("mark removed") << QStringLiteral("remove mark") << QStringLiteral("start")
                                  << false << 5.0;
    QTest::newRow("transform set")
        << QStringLiteral("move") << QStringLiteral("start") << true << 7.0;
    QTest::newRow("transform removed")
        << QStringLiteral("remove transform") << QStringLiteral("start") << true << 0.0;
    // One call has to reset three things at once. Without a transform the matrix is the identity,
    // hence the offset 0.
    QTest::newRow("all removed") << QStringLiteral("remove all") << QString() << false << 0.0;
    // A copy takes the attribute map whole, then drops the id.
    QTest::newRow("copy") << QStringLiteral("copy") << QString() << true << 5.0;
    // The source has had its mark removed before copying, and the copy must not show the earlier
    // true.
    QTest::newRow("copy of an unmarked one")
        << QStringLiteral("unmarked copy") << QString() << false << 5.0;
    QTest::newRow("copy of a moved one")
        << QStringLiteral("moved copy") << QString() << true << 7.0;
}

// id, tear line and matrix can be read without searching the attributes, and such kept values must
// follow each way of writing: setting, removing one, removing all, and copying. A row does one
// write and then checks the three together.
void tst_SvgElement::idTearLineAndMatrixFollowEveryWrite()
{
    QFETCH(QString, write);
    QFETCH(QString, id);
    QFETCH(bool, tearLine);
    QFETCH(double, moved);
    CSVGDocument doc;
    const QString idName = QStringLiteral("id");
    const QString tear = QStringLiteral("tear_line");
    const QString transform = CSVGElement::transformName();
    CSVGElement *path
        = add(doc.getRootElement(), doc, QStringLiteral("path"), CSVGElementTag::Path, QString());
    path->setAttribute(idName, QStringLiteral("start"), false);
    path->setAttribute(tear, QStringLiteral("true"), false);
    path->setAttribute(transform, QStringLiteral("translate(5,0)"), false);
    // The matrix is parsed before the write, so that a stale one would show.
    QCOMPARE(path->transformMatrix().e, 5.0);
    std::unique_ptr<CSVGElement> copy;

    if (write == QLatin1String("set id")) {
        path->setAttribute(idName, QStringLiteral("piece"), false);
    } else if (write == QLatin1String("remove id")) {
        path->removeAttribute(idName);
    } else if (write == QLatin1String("unmark")) {
        path->setAttribute(tear, QStringLiteral("false"), false);
    } else if (write == QLatin1String("remove mark")) {
        path->removeAttribute(tear);
    } else if (write == QLatin1String("move")) {
        path->setAttribute(transform, QStringLiteral("translate(7,0)"), false);
    } else if (write == QLatin1String("remove transform")) {
        path->removeAttribute(transform);
    } else if (write == QLatin1String("remove all")) {
        path->removeAllAttributes();
    } else if (write == QLatin1String("copy")) {
        copy = path->clone(false);
    } else if (write == QLatin1String("unmarked copy")) {
        path->removeAttribute(tear);
        copy = path->clone(false);
    } else if (write == QLatin1String("moved copy")) {
        path->setAttribute(transform, QStringLiteral("translate(7,0)"), false);
        copy = path->clone(false);
    }
    // The rows that copy check the copy, the others the element that was written to.
    const CSVGElement *written = copy ? copy.get() : path;
    QCOMPARE(written->id(), id);
    // The id must agree with the attribute it comes from, including after a copy, where both are
    // empty.
    QCOMPARE(written->id(), written->getAttribute(idName));
    QCOMPARE(written->hasTearLine(), tearLine);
    QCOMPARE(written->transformMatrix().e, moved);
}

// clone makes a new piece: attributes and text are copied, the id is emptied, and the document
// counts as modified. With false the children are left out, with true they are copied with their
// ids emptied too.
void tst_SvgElement::cloneEmptiesTheId()
{
    CSVGDocument doc;
    // Made by the factory: a copy is of the same class as its source.
    CSVGElement *group
        = add(doc.getRootElement(), doc.createElement(QStringLiteral("g")), QStringLiteral("grp"));
    group->setAttribute(QStringLiteral("fill"), QStringLiteral("red"), false);
    group->setText(QStringLiteral("note"), false);
    add(group, doc, QStringLiteral("rect"), 0, QStringLiteral("kid"));
    doc.setModified(false);

    std::unique_ptr<CSVGElement> shallow = group->clone(false);
    QCOMPARE(shallow->tagName(), QStringLiteral("g"));
    QCOMPARE(shallow->id(), QString());
    QCOMPARE(shallow->getAttribute(QStringLiteral("fill")), QStringLiteral("red"));
    QCOMPARE(shallow->text(), QStringLiteral("note"));
    QCOMPARE(shallow->childCount(), 0);
    QCOMPARE(shallow->parent(), nullptr);
    QVERIFY(doc.isModified());
    // The copy has no id and so does not take the source's place in the map.
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), group);

    std::unique_ptr<CSVGElement> deep = group->clone(true);
    QCOMPARE(deep->childCount(), 1);
    QCOMPARE(deep->child(0)->id(), QString());
    QCOMPARE(deep->child(0)->parent(), deep.get());
    // The empty ids are not written, so neither tag has an id. The text comes before the children.
    QCOMPARE(xmlOf(deep.get(), 0), QStringLiteral("<g fill=\"red\">note<rect/>\n</g>\n"));
}

void tst_SvgElement::duplicateKeepsTheId()
{
    CSVGDocument doc;
    CSVGElement *group = add(doc.getRootElement(), doc, QStringLiteral("g"), CSVGElementTag::G,
                             QStringLiteral("grp"));
    group->setAttribute(QStringLiteral("stroke"), QStringLiteral("blue"), false);
    add(group, doc, QStringLiteral("rect"), 0, QStringLiteral("kid"));
    doc.setModified(false);

    std::unique_ptr<CSVGElement> copy = group->duplicate(true);
    QCOMPARE(copy->id(), QStringLiteral("grp"));
    QCOMPARE(copy->getAttribute(QStringLiteral("stroke")), QStringLiteral("blue"));
    QCOMPARE(copy->child(0)->id(), QStringLiteral("kid"));
    // Two elements now share each id and the map leads to the copies. Looking up the sources by id
    // no longer works, although they are still in the tree.
    QCOMPARE(doc.getElementById(QStringLiteral("grp")), copy.get());
    QCOMPARE(doc.getElementById(QStringLiteral("kid")), copy->child(0));
    QVERIFY(!doc.isModified());
    QCOMPARE(xmlOf(copy.get(), 0), xmlOf(group, 0));
}

// updateCTM combines the matrix of the parent with the element's own transform, stores the result
// and goes down to the children. The second argument decides whether the changed signal is sent.
void tst_SvgElement::updateCTM()
{
    CSVGDocument doc;
    CSVGElement *group = add(doc.getRootElement(), doc, QStringLiteral("g"), CSVGElementTag::G,
                             QStringLiteral("grp"));
    group->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(10,20)"), false);
    CSVGElement *leaf = add(group, doc, QStringLiteral("rect"), 0, QStringLiteral("leaf"));
    leaf->setAttribute(QStringLiteral("transform"), QStringLiteral("scale(2)"), false);

    QStringList order;
    connect(group, &CSVGElement::changed, this, [&] { order << QStringLiteral("group"); });
    connect(leaf, &CSVGElement::changed, this, [&] { order << QStringLiteral("leaf"); });
    group->updateCTM(nullptr, true);
    // The signals come from the bottom up: when the group reports its change, the leaf below it is
    // already up to date.
    QCOMPARE(order, (QStringList { "leaf", "group" }));
    QCOMPARE(leaf->ctm().toString(), QStringLiteral("matrix(2,0,0,2,10,20)"));
    // The leaf's scale applies first and the group's shift after it: 1 becomes 2, then 2 + 10 = 12
    // and 2 + 20 = 22.
    QCOMPARE(leaf->ctm().map(QPointF(1, 1)), QPointF(12, 22));

    // A given parent element stands in for the real parent.
    CSVGElement *other
        = add(doc.getRootElement(), doc, QStringLiteral("g"), CSVGElementTag::G, QString());
    other->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(5,0)"), false);
    // Has to run before the leaf's update, which builds on the matrix stored in this element.
    other->updateCTM(nullptr, false);
    leaf->updateCTM(other, false);
    QCOMPARE(leaf->ctm().toString(), QStringLiteral("matrix(2,0,0,2,5,0)"));
    // combinedMatrix takes the outer matrix as an argument. With the group's it gives the earlier
    // result again, although the leaf's stored matrix has meanwhile been built on the other
    // element.
    QCOMPARE(leaf->combinedMatrix(group->ctm()).toString(),
             QStringLiteral("matrix(2,0,0,2,10,20)"));
    // Still the two signals of the first call: updates with false send none.
    QCOMPARE(order.size(), 2);
}

// Rewrites a transform list as one matrix and does the same for the descendants. The appearance
// stays the same: a shift by 10 and 20 followed by a scale of 2 is the matrix 2,0,0,2,10,20.
void tst_SvgElement::normalizeTransform()
{
    CSVGDocument doc;
    CSVGElement *group
        = add(doc.getRootElement(), doc, QStringLiteral("g"), CSVGElementTag::G, QString());
    group->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(10,20) scale(2)"),
                        false);
    CSVGElement *plain = add(group, doc, QStringLiteral("rect"), 0, QString());
    CSVGElement *turned = add(group, doc, QStringLiteral("rect"), 0, QString());
    turned->setAttribute(QStringLiteral("transform"), QStringLiteral("translate(1.5)"), false);
    doc.setModified(false);

    group->normalizeTransform();
    QCOMPARE(group->getAttribute(QStringLiteral("transform")),
             QStringLiteral("matrix(2,0,0,2,10,20)"));
    // translate with one number leaves y at 0. The fraction is written with six decimals and the
    // whole numbers without any, as in setNumberAttribute.
    QCOMPARE(turned->getAttribute(QStringLiteral("transform")),
             QStringLiteral("matrix(1,0,0,1,1.500000,0)"));
    // A missing transform stays missing; no identity matrix is written for it.
    QVERIFY(plain->getAttribute(QStringLiteral("transform")).isEmpty());
    QVERIFY(doc.isModified());
}

void tst_SvgElement::bigTreeBuildEditDelete()
{
    // Runs under the sanitizers: any leak or stale pointer fails the test run.
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    // Fifty groups of twenty rects, a thousand leaves with automatic ids.
    for (int g = 0; g < 50; ++g) {
        CSVGElement *group = add(root, doc, QStringLiteral("g"), CSVGElementTag::G, QString());
        for (int i = 0; i < 20; ++i)
            add(group, doc, QStringLiteral("rect"), 0, QString());
    }
    QCOMPARE(root->childCount(), 50);
    // Move, clone, take and delete in a mix.
    for (int g = 0; g < 50; g += 5) {
        CSVGElement *group = root->child(static_cast<unsigned>(g));
        // Moves the first member to the next group. Each round adds one clone to the root and
        // deletes one child, so the count stays at 50 and the index g + 2, at most 47, exists in
        // each round.
        root->child(static_cast<unsigned>(g + 1))->adoptChild(group->child(0), true);
        // The root owns the clone once it is appended, hence the release.
        root->appendChild(group->clone(true).release(), true, true);
        // The second child exists in each round: a group starts with 20 members, and a clone
        // reached in the last round still has more than two. The pointer deletes the element at
        // the end of the round.
        std::unique_ptr<CSVGElement> taken(group->child(1));
        QVERIFY(group->takeChild(taken.get()));
        // Deletes a group together with its members, one of the later groups that has not been
        // worked on yet.
        QVERIFY(root->deleteChild(root->child(static_cast<unsigned>(g + 2))));
    }
    QString out;
    QVERIFY(root->writeXml(out, 0, CSVGRect()));
    QVERIFY(out.size() > 1000);
    doc.clear();
    QCOMPARE(doc.childCount(), 0);
}

ZORBIX_TEST_MAIN(tst_SvgElement)
#include "tst_svgelement.moc"
