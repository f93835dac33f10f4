/*
 * Pins the exact text that CSVGXmlNode writes: attributes in the order they were set, then the
 * children, with a line break after each tag. toString_data() builds the nodes and stores their
 * finished text, so toString() only compares two strings. childIsCopied() covers what a parent
 * holds and what can still be read from a node.
 */
#include "dialogs/svgxmlnode.h"
#include "support/testenvironment.h"

class tst_SvgXmlNode : public QObject
{
    Q_OBJECT
private slots:
    void toString_data();
    void toString();
    void childIsCopied();
};

void tst_SvgXmlNode::toString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    CSVGXmlNode line(QStringLiteral("line"));
    line.setAttribute("x1", "0");
    line.setAttribute("x2", "1");
    QTest::newRow("attributes") << line.toString() << "<line x1=\"0\" x2=\"1\">\n</line>\n";

    // Works on a copy, since line is used again below as a child and must still have x1 = 0.
    CSVGXmlNode again = line;
    again.setAttribute("x1", "5");
    QTest::newRow("set again moves to the end")
        << again.toString() << "<line x2=\"1\" x1=\"5\">\n</line>\n";

    CSVGXmlNode parent(QStringLiteral("g"));
    parent.appendChild(CSVGXmlNode(QStringLiteral("stop")));
    parent.appendChild(line);
    QTest::newRow("children in order")
        << parent.toString() << "<g>\n<stop>\n</stop>\n<line x1=\"0\" x2=\"1\">\n</line>\n</g>\n";

    // The four names starting with box are left out of the output, but the plain x between them is
    // kept.
    CSVGXmlNode box(QStringLiteral("rect"));
    box.setAttribute("boxx", "1");
    box.setAttribute("x", "2");
    box.setAttribute("boxy", "3");
    box.setAttribute("boxwidth", "4");
    box.setAttribute("boxheight", "5");
    QTest::newRow("layout attributes not written") << box.toString() << "<rect x=\"2\">\n</rect>\n";

    // Quotes, angle brackets and ampersands go out as they were set, so any escaping is up to the
    // caller.
    CSVGXmlNode raw(QStringLiteral("text"));
    raw.setAttribute("title", "a \"b\" <c> & d");
    QTest::newRow("nothing escaped")
        << raw.toString() << "<text title=\"a \"b\" <c> & d\">\n</text>\n";

    CSVGXmlNode renamed;
    renamed.setTagName(QStringLiteral("pattern"));
    QTest::newRow("no self-closing tag") << renamed.toString() << "<pattern>\n</pattern>\n";
}

void tst_SvgXmlNode::toString()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void tst_SvgXmlNode::childIsCopied()
{
    CSVGXmlNode child(QStringLiteral("stop"));
    CSVGXmlNode parent(QStringLiteral("g"));
    parent.appendChild(child);
    // Changes the child after it was appended; the parent's text must not show the offset.
    child.setAttribute("offset", "1");
    QCOMPARE(parent.toString(), QStringLiteral("<g>\n<stop>\n</stop>\n</g>\n"));
    // The held value of a layout attribute stays readable.
    child.setAttribute("boxx", "7");
    QCOMPARE(child.attribute("boxx"), QStringLiteral("7"));
    // The name list includes layout attributes too, although toString() leaves them out.
    QCOMPARE(child.attributeNames(), QStringList({ "offset", "boxx" }));
}

ZORBIX_TEST_MAIN(tst_SvgXmlNode)
#include "tst_svgxmlnode.moc"
