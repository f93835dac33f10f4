/*
 * Checks the SVG reader against exact tree dumps, for well-formed input and for input that is cut
 * off, malformed or random. Table rows give a text and the tree it must yield, and most of them
 * run through both entry points, the one for QString and the one for UTF-8 bytes, which must
 * agree. The helpers clear a new document before reading, so that the dump holds nothing but what
 * the text made. Further tests cover id lookup, the nesting limit, writing and reading back, and
 * the result that tells whether the text ended early.
 */
#include "document/svgdocument.h"
#include "document/svgxmlreader.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"
#include "support/treedump.h"

#include <QRandomGenerator>

namespace {

// The document's tree after reading the text under the emptied document.
QString parsed(const QString &text)
{
    // A new document already has a root element; without clear() it would show up in the dump
    // beside the elements read.
    CSVGDocument doc;
    doc.clear();
    doc.parseXml(text, &doc);
    return ZorbixTest::dumpTree(&doc);
}

// The same, read from UTF-8 bytes.
QString parsedUtf8(const QByteArray &bytes)
{
    CSVGDocument doc;
    doc.clear();
    CSVGXmlReader::readUtf8(doc, bytes, &doc);
    return ZorbixTest::dumpTree(&doc);
}

// Ends with a line break like the dump does, so the expected and actual strings can be compared
// whole.
QString lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The element itself has depth 0 and its children depth 1, so an element without children gives 0.
int depthBelow(const CSVGElement *element)
{
    int deepest = 0;
    // Iterative, so that the check itself survives whatever depth it finds.
    QList<QPair<const CSVGElement *, int>> pending { { element, 0 } };
    while (!pending.isEmpty()) {
        // Taking from the end visits the last child first. The order does not matter, since only
        // the maximum is kept.
        const auto [current, depth] = pending.takeLast();
        deepest = qMax(deepest, depth);
        for (const CSVGElement *child : current->childElements())
            pending.append({ child, depth + 1 });
    }
    return deepest;
}

// Compares the tag name as the element stores it, case included.
int countTag(const CSVGElement *element, const QString &tagName)
{
    QList<CSVGElement *> all;
    element->collectDescendants(all, true);
    return int(std::count_if(all.cbegin(), all.cend(),
                             [&](const CSVGElement *e) { return e->tagName() == tagName; }));
}

// The ids of the elements below, in tree order; markup kept raw has none.
QStringList idsOfElements(const CSVGElement *top)
{
    QList<CSVGElement *> all;
    top->collectDescendants(all, true);
    QStringList ids;
    for (const CSVGElement *element : qAsConst(all)) {
        // Comments, doctypes and CDATA sections are left out because the writer gives them no id,
        // so theirs need not survive a round trip.
        const quint16 tag = element->tagId();
        if (tag != CSVGElementTag::CommentNode && tag != CSVGElementTag::Doctype
            && tag != CSVGElementTag::CData)
            ids.append(element->id());
    }
    return ids;
}

} // namespace

class tst_SvgXmlReader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    // Qt Test finds the rows for a test through the "_data" suffix; a slot and its data slot must
    // keep matching names.
    void readsTrees_data();
    void readsTrees();
    void decodesReferences_data();
    void decodesReferences();
    void preservesBlanksInText_data();
    void preservesBlanksInText();
    void readsUtf8InPlace();
    void repeatedTextsReadAsWritten();
    void registersIdsFromTheText();
    void readsUnderAnyParent();
    void nullTextOrParentReadsNothing();
    void capsNestingDepth_data();
    void capsNestingDepth();
    void survivesHugeValuesAndGarbage();
    void roundTripKeepsTheTree();
    void tellsWhenTheTextEndsEarly_data();
    void tellsWhenTheTextEndsEarly();
};

void tst_SvgXmlReader::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgXmlReader::readsTrees_data()
{
    // The second column is the whole dump, starting with the line for the document itself, with
    // two blanks of indent per level.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");

    QTest::newRow("nested elements")
        << "<svg><g><path d='M0 0'/></g></svg>"
        << lines({ "document", "  svg", "    g", "      path d=\"M0 0\"" });
    QTest::newRow("empty text") << "" << lines({ "document" });
    QTest::newRow("only blanks") << " \t\r\n " << lines({ "document" });
    // Any end tag closes the innermost open element: </g> closes the path and </path> closes the
    // g, so rect ends up beside g.
    QTest::newRow("end-tag names are not looked at")
        << "<g><path></g></path><rect/>" << lines({ "document", "  g", "    path", "  rect" });
    // After </x> there is nothing left to close. From then on a closed element stays current, so
    // </g> does not lead back out of g and the path lands inside it.
    QTest::newRow("surplus end tag leaves the last closed element current")
        << "<svg></svg></x><g></g><path/>" << lines({ "document", "  svg", "  g", "    path" });
    // The tree is the same as if the end tag had not been there at all; g has already been made by
    // its start tag.
    QTest::newRow("end tag cut off by the end")
        << "<svg><g></g" << lines({ "document", "  svg", "    g" });

    // Text runs.
    QTest::newRow("every text run kept in order, trailing blanks kept")
        << "<desc>a<title>b</title>c<!-- x -->\n d </desc>"
        << lines({ "document", "  desc \"ac d \"", "    title \"b\"",
                   "    comment_node \"<!-- x -->\"" });
    // Inside text each run becomes a textcontent child, while the text element's own string joins
    // the runs below it: "a", "b" and "c" give "abc". The font size is not in the input, yet the
    // dump shows it on text elements, so the expected lines carry it.
    QTest::newRow("runs around children of a text path")
        << "<text><textPath href=\"#p\">a<tspan>b</tspan>c</textPath></text>"
        << lines({ "document", "  text font-size=\"12pt\" \"abc\"", "    textPath href=\"#p\"",
                   "      textcontent \"a\"", "      tspan", "        textcontent \"b\"",
                   "      textcontent \"c\"" });
    // The link's runs count towards the outer text too: x, then a, b and c from the link, then y
    // give "xabcy".
    QTest::newRow("runs around children of a link in text")
        << "<text>x<a href=\"#p\">a<tspan>b</tspan>c</a>y</text>"
        << lines({ "document", "  text font-size=\"12pt\" \"xabcy\"", "    textcontent \"x\"",
                   "    a href=\"#p\"", "      textcontent \"a\"", "      tspan",
                   "        textcontent \"b\"", "      textcontent \"c\"",
                   "    textcontent \"y\"" });
    // Inside text a section is characters like any other, taken as they stand.
    QTest::newRow("cdata in a text is a run")
        << "<text>a<![CDATA[<b> & c]]><tspan><![CDATA[d]]></tspan></text>"
        << lines({ "document", "  text font-size=\"12pt\" \"a<b> & cd\"", "    textcontent \"a\"",
                   "    textcontent \"<b> & c\"", "    tspan", "      textcontent \"d\"" });
    // The dump shows height before width although the text has them the other way round, so
    // expected attributes do not follow the written order.
    QTest::newRow("carriage returns and tabs separate attributes")
        << "<svg><rect\rwidth=\"5\"\theight=\"6\"\r\n/></svg>"
        << lines({ "document", "  svg", "    rect height=\"6\" width=\"5\"" });
    // A run is stored when the next tag is met. "kept" has </desc> after it; "dropped" is followed
    // by the end of the text.
    QTest::newRow("text run without a following tag is dropped")
        << "<svg><desc>kept</desc>dropped" << lines({ "document", "  svg", "    desc \"kept\"" });
    // The two characters take five bytes in UTF-8 but two QChars, so a reader that mixed up byte
    // and character positions after the comment would cut them wrongly.
    QTest::newRow("non-ASCII after a comment")
        << QString::fromUtf8("<svg><!-- c -->\xc3\xa9\xe6\xbc\xa2</svg>")
        << lines({ "document", QString::fromUtf8("  svg \"\xc3\xa9\xe6\xbc\xa2\""),
                   "    comment_node \"<!-- c -->\"" });

    // Attributes.
    QTest::newRow("unquoted value takes the next quoted text")
        << "<rect x=5 y=\"7\"/>" << lines({ "document", "  rect x=\"7\"" });
    // The name stored here is "x" with the blank after it, which is why the dump has a gap before
    // the equals sign.
    QTest::newRow("name runs to the equals sign, untrimmed")
        << "<rect x =\"1\"/>" << lines({ "document", "  rect x =\"1\"" });
    // Everything up to the equals sign is the name, here "x><path d". No path element is made, and
    // the /> closes the rect.
    QTest::newRow("name swallows what lies before the equals sign")
        << "<rect x><path d=\"M\"/>" << lines({ "document", "  rect x><path d=\"M\"" });
    QTest::newRow("either quote, the other inside")
        << "<g font-family='\"A B\"' title=\"it's\"/>"
        << lines({ "document", "  g font-family=\"\\\"A B\\\"\" title=\"it's\"" });
    // The slash and the blank after it become part of the name, giving "/ x".
    QTest::newRow("slash not before > starts an attribute name")
        << "<rect / x=\"1\"/>" << lines({ "document", "  rect / x=\"1\"" });
    QTest::newRow("attribute without equals sign stops")
        << "<svg><path d" << lines({ "document", "  svg", "    path" });
    // No closing quote is found up to the end of the text, so the rect behind it is never reached.
    // The dump shows no d for the empty value.
    QTest::newRow("unterminated value is set empty and stops")
        << "<svg><path d=\"M0 0 L5 5/><rect/>" << lines({ "document", "  svg", "    path" });
    // The search for an opening quote runs to the end of the text; the path stays, without the
    // attribute.
    QTest::newRow("no quote after the equals sign")
        << "<svg><path d=M0/>" << lines({ "document", "  svg", "    path" });

    // Tags cut off or without a name.
    QTest::newRow("tag name cut off") << "<svg><pa" << lines({ "document", "  svg" });
    QTest::newRow("lone < at the end") << "<svg><" << lines({ "document", "  svg" });
    // <> makes no element but still counts as opened, so </> closes that and not the svg. Hence
    // "a" belongs to svg, g is still inside it, and </svg> puts rect beside it.
    QTest::newRow("nameless tags make nothing and absorb their end tag")
        << "<svg><>a</><g/></svg><rect/>"
        << lines({ "document", "  svg \"a\"", "    g", "  rect" });
    // The whole tag is passed over, attributes included, and its /> leaves nothing open, so g is a
    // direct child of svg.
    QTest::newRow("blank right after < makes no element")
        << "<svg>< path d=\"M\"/><g/></svg>" << lines({ "document", "  svg", "    g" });

    // Instructions, comments, declarations.
    QTest::newRow("xml declaration beside the root")
        << "<?xml version=\"1.0\"?>\n<svg/>"
        << lines({ "document", "  comment_node \"<?xml version=\\\"1.0\\\"?>\"", "  svg" });
    // The question mark after < also serves as the one before >, so the instruction ends after
    // three characters.
    QTest::newRow("<?> is complete")
        << "<?><svg/>" << lines({ "document", "  comment_node \"<?>\"", "  svg" });
    QTest::newRow("unterminated instruction stops")
        << "<svg><?xml version" << lines({ "document", "  svg" });
    QTest::newRow("comment kept raw")
        << "<svg><!-- a < b & c --></svg>"
        << lines({ "document", "  svg", "    comment_node \"<!-- a < b & c -->\"" });
    // The two dashes that open the comment also count as its end, so the g behind it is read as an
    // element.
    QTest::newRow("<!--> is a complete comment")
        << "<svg><!--><g/></svg>"
        << lines({ "document", "  svg", "    comment_node \"<!-->\"", "    g" });
    QTest::newRow("unterminated comment stops")
        << "<svg><!-- x <g/>" << lines({ "document", "  svg" });
    QTest::newRow("doctype") << "<!DOCTYPE svg PUBLIC \"a\" \"b\"><svg/>"
                             << lines({ "document",
                                        "  DOCTYPE \"<!DOCTYPE svg PUBLIC \\\"a\\\" \\\"b\\\">\"",
                                        "  svg" });
    // The name runs to the next blank, here the line break, and so becomes "DOCTYPE>". The search
    // for the closing > starts behind it and finds the one of <svg/>, which therefore makes no
    // element.
    QTest::newRow("doctype without blank runs on to the next >")
        << "<!DOCTYPE>\n<svg/>" << lines({ "document", "  DOCTYPE> \"<!DOCTYPE>\\n<svg/>\"" });
    // The first > belongs to the ENTITY line. What remains, "]>", is read as ordinary text and
    // goes to the document.
    QTest::newRow("doctype internal subset ends at its first >")
        << "<!DOCTYPE svg [ <!ENTITY e \"v\"> ]><svg/>"
        << lines({ "document \"]>\"", "  DOCTYPE \"<!DOCTYPE svg [ <!ENTITY e \\\"v\\\">\"",
                   "  svg" });
    // A lower-case doctype is a declaration under its own name, not the DOCTYPE one.
    QTest::newRow("names match case exactly")
        << "<!doctype svg><svg/>" << lines({ "document", "  doctype \"<!doctype svg>\"", "  svg" });
    QTest::newRow("cdata with a blank")
        << "<style><![CDATA[ a>b{} ]]></style>"
        << lines({ "document", "  style", "    [CDATA[ \"<![CDATA[ a>b{} ]]>\"" });
    // The > in "a>b" must not end the section; only ]]> does. The g after </style> shows that
    // reading resumes at the right place.
    QTest::newRow("cdata without a blank")
        << "<style><![CDATA[.a>b{fill:red}]]></style><g/>"
        << lines({ "document", "  style", "    [CDATA[ \"<![CDATA[.a>b{fill:red}]]>\"", "  g" });
    // The element is made as soon as the section opens, and its text is set only once the end is
    // found.
    QTest::newRow("cdata without end keeps the section without text")
        << "<svg><![CDATA[ abc" << lines({ "document", "  svg", "    [CDATA[" });
    QTest::newRow("declaration with a blank after <! is a comment")
        << "<! foo><svg/>" << lines({ "document", "  comment_node \"<! foo>\"", "  svg" });
    QTest::newRow("declaration of another name")
        << "<!ENTITY x \"y\"><svg/>"
        << lines({ "document", "  ENTITY \"<!ENTITY x \\\"y\\\">\"", "  svg" });
    // The name has no blank to end it before the text does, so nothing is made. In the <!DOCTYPE>
    // row above a line break follows the name, and there an element results.
    QTest::newRow("declaration name cut off by the end")
        << "<svg><!foo>" << lines({ "document", "  svg" });
    // The blank ends the name, so the element exists; without a > it gets no text.
    QTest::newRow("declaration without >")
        << "<svg><!ENTITY x" << lines({ "document", "  svg", "    ENTITY" });

    // A prefix bound to the SVG namespace names SVG's own element; a name is
    // otherwise kept as written (and written back so).
    QTest::newRow("svg prefix declared on the element itself")
        << "<svg:svg xmlns:svg=' http://www.w3.org/2000/svg '><svg:rect/></svg:svg>"
        << lines({ "document", "  svg xmlns:svg=\" http://www.w3.org/2000/svg \"", "    rect" });
    // The binding goes out of scope with </g>: the first s:rect becomes rect, the second keeps its
    // prefix.
    QTest::newRow("svg prefix bound inside its element only")
        << "<svg><g xmlns:s='http://www.w3.org/2000/svg'><s:rect/></g><s:rect/></svg>"
        << lines({ "document", "  svg", "    g xmlns:s=\"http://www.w3.org/2000/svg\"",
                   "      rect", "    s:rect" });
    // Inside g the prefix means urn:x, so the name is kept; after </g> the outer binding applies
    // again and the prefix is dropped.
    QTest::newRow("inner binding of the same prefix wins")
        << "<svg xmlns:s='http://www.w3.org/2000/svg'><g xmlns:s='urn:x'><s:rect/></g>"
           "<s:rect/></svg>"
        << lines({ "document", "  svg xmlns:s=\"http://www.w3.org/2000/svg\"",
                   "    g xmlns:s=\"urn:x\"", "      s:rect", "    rect" });
    // An empty prefix and an empty local name are kept as written too, as in ":rect" and "s:".
    QTest::newRow("prefix of another namespace or none kept")
        << "<svg xmlns:a='urn:x'><a:rect/><b:rect/><:rect/><s:/></svg>"
        << lines({ "document", "  svg xmlns:a=\"urn:x\"", "    a:rect", "    b:rect", "    :rect",
                   "    s:" });
    // Under xmlns="urn:x" a bare rect would belong to urn:x, so dropping the prefix would change
    // what the name means.
    QTest::newRow("svg prefix under another default namespace kept")
        << "<svg><g xmlns='urn:x' xmlns:s='http://www.w3.org/2000/svg'><s:rect/></g></svg>"
        << lines({ "document", "  svg",
                   "    g xmlns=\"urn:x\" xmlns:s=\"http://www.w3.org/2000/svg\"",
                   "      s:rect" });
    // The prefix is resolved and width is kept although the tag never reaches its end; height has
    // no closing quote and does not show.
    QTest::newRow("prefixed tag cut off keeps its attributes")
        << "<svg xmlns:s='http://www.w3.org/2000/svg'><s:rect width='5' height='"
        << lines({ "document", "  svg xmlns:s=\"http://www.w3.org/2000/svg\"",
                   "    rect width=\"5\"" });

    // The text ends at its first NUL character.
    QTest::newRow("NUL ends the text")
        << QStringLiteral("<svg><g/>") + QChar(0) + QStringLiteral("<rect/></svg>")
        << lines({ "document", "  svg", "    g" });
}

void tst_SvgXmlReader::readsTrees()
{
    QFETCH(QString, text);
    QFETCH(QString, tree);
    // One expected tree serves both readers, so a difference between them fails the row.
    QCOMPARE(parsed(text), tree);
    QCOMPARE(parsedUtf8(text.toUtf8()), tree);
}

void tst_SvgXmlReader::decodesReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("predefined") << "&amp;&lt;&gt;&quot;&apos;"
                                << "&<>\"'";
    // Decimal and hexadecimal forms with leading zeros: &#x00063; is 0x63, "c", and &#0000068; is
    // 68, "D".
    QTest::newRow("numeric") << "&#65;&#x42;&#x00063;&#0000068;"
                             << "ABcD";
    // A QString holds this character as two units, D83D and DE00, so one reference has to yield a
    // surrogate pair.
    QTest::newRow("beyond the basic plane") << "&#x1F600;" << QString::fromUcs4(U"\U0001F600");
    // Decoding is a single pass: the & that comes out of the first reference is not combined with
    // the "amp;" behind it.
    QTest::newRow("nested ampersand") << "&amp;amp;"
                                      << "&amp;";
    // Names outside the five predefined ones stay as they are, and case counts, so &AMP; is not
    // &amp;.
    QTest::newRow("unknown name kept") << "a&nbsp;b&AMP;"
                                       << "a&nbsp;b&AMP;";
    // Zero, a lone surrogate, a value above 0x10FFFF, the noncharacter FFFE, and a number too
    // large for 32 bits. All are kept as text.
    QTest::newRow("not a character") << "&#0;&#xD800;&#x110000;&#xFFFE;&#99999999999;"
                                     << "&#0;&#xD800;&#x110000;&#xFFFE;&#99999999999;";
    // Among these, &#12a; has a letter among decimal digits, &#X41; a capital X, and the last &amp
    // lacks its semicolon.
    QTest::newRow("malformed kept") << "& ;&;&#;&#x;&#12a;&#X41;&amp"
                                    << "& ;&;&#;&#x;&#12a;&#X41;&amp";
    // The first & starts no reference and stands for itself; the second must still be recognised
    // right after it.
    QTest::newRow("ampersand before a reference") << "&&amp;"
                                                  << "&&";
    QTest::newRow("no semicolon nearby")
        << QStringLiteral("&") + QString(64, QLatin1Char('a')) + QStringLiteral(";")
        << QStringLiteral("&") + QString(64, QLatin1Char('a')) + QStringLiteral(";");
}

void tst_SvgXmlReader::decodesReferences()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(CSVGXmlReader::decodeReferences(text), decoded);

    // Both in attribute values and in text, never in markup kept raw.
    CSVGDocument doc;
    doc.clear();
    // arg() replaces all three places with the same text, so the attribute, the text and the
    // comment are tested on identical input.
    doc.parseXml(QStringLiteral("<text a=\"%1\">%1</text><!--%1-->").arg(text), &doc);
    QCOMPARE(doc.childCount(), 2);
    QCOMPARE(doc.child(0)->getAttribute(QStringLiteral("a")), decoded);
    QCOMPARE(doc.child(0)->text(), decoded);
    QCOMPARE(doc.child(1)->text(), QStringLiteral("<!--%1-->").arg(text));

    // The UTF-8 reader must decode the same references in the same two places.
    CSVGDocument fromUtf8;
    fromUtf8.clear();
    CSVGXmlReader::readUtf8(fromUtf8, QStringLiteral("<text a=\"%1\">%1</text>").arg(text).toUtf8(),
                            &fromUtf8);
    QCOMPARE(fromUtf8.child(0)->getAttribute(QStringLiteral("a")), decoded);
    QCOMPARE(fromUtf8.child(0)->text(), decoded);
}

void tst_SvgXmlReader::preservesBlanksInText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tree");

    QTest::newRow("blanks skipped without preserve")
        << "<text>  a</text>"
        << lines({ "document", "  text font-size=\"12pt\" \"a\"", "    textcontent \"a\"" });
    QTest::newRow("leading blanks kept")
        << "<text xml:space=\"preserve\">  a</text>"
        << lines({ "document", "  text font-size=\"12pt\" xml:space=\"preserve\" \"  a\"",
                   "    textcontent \"  a\"" });
    // The two blanks before <tspan> form a run of their own, and together with the one inside the
    // tspan the text begins with three.
    QTest::newRow("blanks before a tag are a run of their own")
        << "<text xml:space=\"preserve\">  <tspan> x</tspan></text>"
        << lines({ "document", "  text font-size=\"12pt\" xml:space=\"preserve\" \"   x\"",
                   "    textcontent \"  \"", "    tspan", "      textcontent \" x\"" });
    // The line break before </text> makes no run, even though blanks are being preserved. Once the
    // text is closed, blanks are skipped again, so g gets "c".
    QTest::newRow("blanks after a child do not replace the text")
        << "<g><text xml:space=\"preserve\"> a<tspan> b</tspan>\n</text>\n c</g>"
        << lines({ "document", "  g \"c\"",
                   "    text font-size=\"12pt\" xml:space=\"preserve\" \" a b\"",
                   "      textcontent \" a\"", "      tspan", "        textcontent \" b\"" });
    // Preserving works once per reading: the second text has the same attribute but loses its
    // leading blank.
    QTest::newRow("only the first preserving text of a reading")
        << "<text xml:space=\"preserve\"> a</text><text xml:space=\"preserve\"> b</text>"
        << lines({ "document", "  text font-size=\"12pt\" xml:space=\"preserve\" \" a\"",
                   "    textcontent \" a\"",
                   "  text font-size=\"12pt\" xml:space=\"preserve\" \"b\"",
                   "    textcontent \"b\"" });
    // It takes both a text element and the value "preserve"; either alone leaves leading blanks
    // skipped.
    QTest::newRow("other elements and values do not preserve")
        << "<g xml:space=\"preserve\"> a</g><text xml:space=\"default\"> b</text>"
        << lines({ "document", "  g xml:space=\"preserve\" \"a\"",
                   "  text font-size=\"12pt\" xml:space=\"default\" \"b\"",
                   "    textcontent \"b\"" });
}

void tst_SvgXmlReader::preservesBlanksInText()
{
    QFETCH(QString, text);
    QFETCH(QString, tree);
    QCOMPARE(parsed(text), tree);
    QCOMPARE(parsedUtf8(text.toUtf8()), tree);
}

void tst_SvgXmlReader::readsUtf8InPlace()
{
    // A byte order mark is skipped; invalid sequences become replacement
    // characters, never delimiters; multi-byte names and values stay whole.
    const QByteArray bytes("\xEF\xBB\xBF<svg \xe5\x90\x8d=\"\xe5\x80\xbc\">"
                           "<desc>\xC3<title>\xe6\xbc</title></desc></svg>");
    // The byte C3 announces a second byte that never comes: it turns into one replacement
    // character, and the < behind it still opens the title. E6 BC is two bytes of a three-byte
    // sequence and gives two.
    QCOMPARE(parsedUtf8(bytes),
             lines({ "document", QString::fromUtf8("  svg \xe5\x90\x8d=\"\xe5\x80\xbc\""),
                     QStringLiteral("    desc \"") + QChar(0xFFFD) + QStringLiteral("\""),
                     QStringLiteral("      title \"") + QString(2, QChar(0xFFFD))
                         + QStringLiteral("\"") }));
    QCOMPARE(parsedUtf8(QByteArray()), lines({ "document" }));
}

void tst_SvgXmlReader::repeatedTextsReadAsWritten()
{
    // Short names and values repeat and differ by a character, a case, a
    // reference or a character beyond ASCII; each element keeps its own.
    const QStringList values { QStringLiteral("cls-0"),
                               QStringLiteral("cls-1"),
                               QStringLiteral("Cls-0"),
                               QStringLiteral("cls-0 "),
                               QStringLiteral("url(#shared1)"),
                               QStringLiteral("url(#shared2)"),
                               QStringLiteral("a&amp;b"),
                               QStringLiteral("a&b"),
                               QString::fromUtf8("caf\xc3\xa9"),
                               QStringLiteral("cafe"),
                               QString(),
                               QStringLiteral("0.2"),
                               QStringLiteral("0.25") };
    const QStringList names { QStringLiteral("data-a"), QStringLiteral("data-b"),
                              QStringLiteral("data-ab"), QString::fromUtf8("data-\xc3\xa9") };
    // The fixed seed makes every run produce the same text, so a failure can be repeated.
    QRandomGenerator random(5);
    QString text = QStringLiteral("<svg>");
    QList<QPair<QString, QString>> written;
    for (int i = 0; i < 400; ++i) {
        // Four names and thirteen values make 52 pairs, so over 400 elements a pair comes up about
        // eight times on average.
        const QString name = names.at(int(random.bounded(names.size())));
        const QString value = values.at(int(random.bounded(values.size())));
        written.append({ name, value });
        text += QStringLiteral("<g %1=\"%2\"/>").arg(name, value);
    }
    text += QStringLiteral("</svg>");
    for (const bool utf8 : { false, true }) {
        CSVGDocument doc;
        doc.clear();
        if (utf8)
            CSVGXmlReader::readUtf8(doc, text.toUtf8(), &doc);
        else
            doc.parseXml(text, &doc);
        const CSVGElement *svg = doc.child(0);
        QVERIFY(svg);
        // Checked before the loop so that child(i) stays within range.
        QCOMPARE(svg->childCount(), written.size());
        for (int i = 0; i < written.size(); ++i) {
            QString expected = written.at(i).second;
            // &amp; is the only reference among the values. After this, "a&amp;b" and "a&b" both
            // expect "a&b".
            expected.replace(QLatin1String("&amp;"), QLatin1String("&"));
            QCOMPARE(svg->child(i)->getAttribute(written.at(i).first), expected);
        }
    }
}

void tst_SvgXmlReader::registersIdsFromTheText()
{
    CSVGDocument doc;
    doc.clear();
    // No separate registration step follows: the ids must be found as soon as reading is done, for
    // the outer and the nested element alike.
    doc.parseXml(QStringLiteral("<svg id=\"top\"><path id=\"p1\"/></svg>"), &doc);
    CSVGElement *svg = doc.child(0);
    QVERIFY(svg);
    QCOMPARE(doc.getElementById(QStringLiteral("top")), svg);
    QCOMPARE(doc.getElementById(QStringLiteral("p1")), svg->child(0));
    // Reading alone never marks the document modified.
    QVERIFY(!doc.isModified());
}

void tst_SvgXmlReader::readsUnderAnyParent()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    // The parent here is the root element, not the document. The three end tags have nothing of
    // this text to close, and the rect must still land under the root beside g.
    doc.parseXml(QStringLiteral("<g/></svg></svg></svg><rect/>"), root);
    // Surplus end tags never climb above the parent.
    QCOMPARE(doc.childCount(), 1);
    QCOMPARE(ZorbixTest::dumpTree(root).section(QLatin1Char('\n'), 1), lines({ "  g", "  rect" }));
}

void tst_SvgXmlReader::nullTextOrParentReadsNothing()
{
    CSVGDocument doc;
    const QString before = ZorbixTest::dumpTree(&doc, ZorbixTest::DumpWithIds);
    // A null text does not clear the document, and neither does a null parent: the existing root
    // stays with its id.
    doc.parseXml(QString(), &doc);
    doc.parseXml(QStringLiteral("<g/>"), nullptr);
    QCOMPARE(ZorbixTest::dumpTree(&doc, ZorbixTest::DumpWithIds), before);
}

void tst_SvgXmlReader::capsNestingDepth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("groups");

    // This has to stay above CSVGXmlReader::MaxDepth, or the limit would never be reached.
    const int n = 20000;
    QTest::newRow("nested start tags") << QStringLiteral("<g>").repeated(n)
            + QStringLiteral("<path/>") + QStringLiteral("</g>").repeated(n)
            + QStringLiteral("<rect/>") << n;
    // Closed elements stay current after a surplus end tag, so this nests too.
    QTest::newRow("open and close after a surplus end tag")
        << QStringLiteral("</x>") + QStringLiteral("<g></g>").repeated(n) << n;
}

void tst_SvgXmlReader::capsNestingDepth()
{
    QFETCH(QString, text);
    QFETCH(int, groups);

    CSVGDocument doc;
    doc.clear();
    doc.parseXml(text, &doc);
    // Every element is made; none lies deeper than one below the deepest open one.
    QCOMPARE(countTag(&doc, QStringLiteral("g")), groups);
    // At the limit further elements are still made but not opened, so they become children of the
    // deepest open element, one level below it.
    QVERIFY(depthBelow(&doc) <= CSVGXmlReader::MaxDepth + 1);

    // The string must equal the row's name; only that row has a path and a rect to look for.
    if (QByteArray(QTest::currentDataTag()) == "nested start tags") {
        // The unopened elements' end tags are matched before the open ones'.
        QCOMPARE(doc.childElements().constLast()->tagName(), QStringLiteral("rect"));
        QCOMPARE(countTag(&doc, QStringLiteral("path")), 1);
    }
    // Writing and destroying recurse over the tree; both must come through.
    QString out;
    doc.child(0)->writeXml(out, 0, CSVGRect());
    QVERIFY(!out.isEmpty());
}

void tst_SvgXmlReader::survivesHugeValuesAndGarbage()
{
    // 8 * 1024 * 1024 is 8388608 characters, which a QString holds in 16 MiB.
    const QString huge(8 * 1024 * 1024, QLatin1Char('7'));
    CSVGDocument doc;
    doc.clear();
    doc.parseXml(QStringLiteral("<path d=\"") + huge + QStringLiteral("\"/>"), &doc);
    QCOMPARE(doc.child(0)->getAttribute(QStringLiteral("d")).size(), huge.size());

    // Random bytes, random markup characters: whatever comes out, reading ends.
    QRandomGenerator random(20240611);
    // Made of the characters that steer the reader, so that random picks often form tags,
    // comments, sections and references.
    const QByteArray alphabet("<>/!?-=\"' \n[]CDATA&#;x");
    for (int round = 0; round < 300; ++round) {
        // The bytes start uninitialised; the loop below writes each of them before they are read.
        // The length is 1 to 2047, as the upper bound is exclusive.
        QByteArray bytes(int(random.bounded(1, 2048)), Qt::Uninitialized);
        // Even rounds draw from the markup alphabet, odd rounds from all 256 byte values.
        const bool markup = round % 2 == 0;
        for (char &byte : bytes)
            byte = markup ? alphabet.at(int(random.bounded(alphabet.size())))
                          : char(random.bounded(256));
        CSVGDocument garbage;
        // Loading succeeds and leaves a root element whatever the text is, so callers can rely on
        // getRootElement() afterwards.
        QVERIFY(garbage.loadFromText(QString::fromUtf8(bytes), false));
        QVERIFY(garbage.getRootElement());
    }
}

void tst_SvgXmlReader::roundTripKeepsTheTree()
{
    // Combines what needs care in writing: double quotes in a single-quoted value, references in
    // text and values, a comment, a CDATA section and ids that other attributes refer to.
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<svg width=\"100mm\" height=\"50mm\" viewBox=\"0 0 100 50\">\n"
        "  <!-- made by hand -->\n"
        "  <defs><linearGradient id=\"grad\"><stop offset=\"0\" style=\"stop-color:#FF0000\"/>"
        "</linearGradient></defs>\n"
        "  <g id=\"group\" title='say \"hi\" &amp; &lt;go&gt;'>\n"
        "    <path id=\"p\" d=\"M0 0 C1 1 2 2 3 3\" fill=\"url(#grad)\"/>\n"
        "    <text x=\"1\">a &lt; b &amp; \"c\" 'd' &gt;e</text>\n"
        "    <text><tspan>x&amp;y</tspan></text>\n"
        "  </g>\n"
        "  <style><![CDATA[.a{fill:red}]]></style>\n"
        "</svg>\n");

    const std::unique_ptr<CSVGDocument> first = ZorbixTest::loadSvg(text);
    const CSVGElement *group = first->getElementById(QStringLiteral("group"));
    QVERIFY(group);
    QCOMPARE(group->getAttribute(QStringLiteral("title")), QStringLiteral("say \"hi\" & <go>"));
    // The blanks between the tags make no children, so the path is child 0 and the text child 1.
    QCOMPARE(group->child(1)->text(), QStringLiteral("a < b & \"c\" 'd' >e"));

    QString written;
    first->getRootElement()->writeXml(written, 0, CSVGRect());
    const std::unique_ptr<CSVGDocument> second = ZorbixTest::loadSvg(written);
    // Trees are compared rather than texts, which leaves the writer free in its layout and choice
    // of quotes.
    QCOMPARE(ZorbixTest::dumpTree(second->getRootElement()),
             ZorbixTest::dumpTree(first->getRootElement()));
    // Elements keep their ids; comments and sections are written without one.
    QCOMPARE(idsOfElements(second->getRootElement()), idsOfElements(first->getRootElement()));
}

void tst_SvgXmlReader::tellsWhenTheTextEndsEarly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("complete");

    QTest::newRow("whole") << "<?xml version=\"1.0\"?>\n<svg><rect/></svg>\n" << true;
    QTest::newRow("empty root") << "<svg/>" << true;
    // What follows the closed root does not make the text incomplete, be it characters or, in the
    // next row, a surplus end tag.
    QTest::newRow("text after the root") << "<svg></svg> end" << true;
    QTest::newRow("surplus end tag") << "<svg></svg></x>" << true;
    // Nothing is cut in the middle of a tag here; an element still open at the end is enough to
    // report false.
    QTest::newRow("root left open") << "<svg><rect/>" << false;
    QTest::newRow("cut in a value") << "<svg><rect x=\"1" << false;
    QTest::newRow("cut in a tag name") << "<svg><re" << false;
    QTest::newRow("cut in a comment") << "<svg><!-- x" << false;
    // The end tag has no >, and the svg is open as well.
    QTest::newRow("cut in an end tag") << "<svg><g></g" << false;
}

void tst_SvgXmlReader::tellsWhenTheTextEndsEarly()
{
    QFETCH(QString, text);
    QFETCH(bool, complete);
    CSVGDocument doc;
    doc.clear();
    // The result reports completeness only. The document has been filled either way, so it is
    // cleared before the second reader gets the same text.
    QCOMPARE(CSVGXmlReader::read(doc, text, &doc), complete);
    doc.clear();
    QCOMPARE(CSVGXmlReader::readUtf8(doc, text.toUtf8(), &doc), complete);
}

ZORBIX_TEST_MAIN(tst_SvgXmlReader)
#include "tst_svgxmlreader.moc"
