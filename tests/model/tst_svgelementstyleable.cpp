/*
 * Tests how a styleable element arrives at its style. Declared values come from its own
 * attributes, the text of its style attribute and the classes of a style sheet; computedStyle()
 * combines them with the parent's computed style and keeps the result, which a notified change
 * marks dirty. The tests set attributes on small trees of shapes and compare single properties as
 * text, so 0.5 and 0.500000 count as different. Two local classes split the cases: shapes receive
 * dirty marks from their parent and take part in its expandStyle(), parts do not.
 */
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementstyle.h"
#include "model/svgelementstyleable.h"
#include "support/testenvironment.h"

namespace {

// A styleable element that counts as a shape, as the drawable classes do.
class StyledShape : public CSVGElementStyleable
{
public:
    explicit StyledShape(CSVGDocument *document, const QString &tag = QStringLiteral("rect"))
        : CSVGElementStyleable(document, tag, CSVGElementTag::Rect)
    {
    }
    // Overriding this is what lets the dirty marks and the expandStyle() of a parent reach the
    // element; StyledPart leaves it out and is skipped by both.
    bool isShape() const override { return true; }
};

// A styleable element that is not a shape (like a gradient stop).
class StyledPart : public CSVGElementStyleable
{
public:
    explicit StyledPart(CSVGDocument *document)
        : CSVGElementStyleable(document, QStringLiteral("stop"), CSVGElementTag::Stop)
    {
    }
};

// Gives the element to the tree and returns a pointer of its own type, so a test can go on calling
// methods of StyledShape, StyledPart or CSVGElementStyle without a cast.
template<class T> T *append(CSVGElement *parent, std::unique_ptr<T> element)
{
    T *raw = element.get();
    if (parent->appendChild(raw, true, false))
        element.release();
    return raw;
}

StyledShape *addShape(CSVGElement *parent)
{
    return append(parent, std::make_unique<StyledShape>(parent->document()));
}

// "name=value|name=value" set with notification.
void setAttributes(CSVGElement *element, const QString &attributes)
{
    // Pairs are set from left to right, and an empty string sets nothing, which the rows with an
    // undeclared level rely on.
    for (const QString &pair : attributes.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // The split is at the first equals sign. In style=fill:#00FF00;stroke:#000000 the name is
        // style and the rest, colons and semicolons included, is the value.
        const int equals = pair.indexOf(QLatin1Char('='));
        element->setAttribute(pair.left(equals), pair.mid(equals + 1), true);
    }
}

// Checks "name=value|..." against the computed style ("name=" means empty).
bool computedMatches(CSVGElementStyleable *element, const QString &expected, QString &message)
{
    // The style is resolved here even if expected is empty. Properties that are not listed are not
    // compared.
    CSVGElementStyleable::StyleMap &computed = element->computedStyle();
    for (const QString &pair : expected.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const int equals = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(equals);
        // A property missing from the map yields an empty string, so a pair such as stroke=
        // accepts both an absent and an empty value.
        const QString actual = computed.value(CSVGConfig::attributeId(name));
        if (actual != pair.mid(equals + 1)) {
            message = name + QStringLiteral(": '") + actual + QStringLiteral("' expected '")
                + pair.mid(equals + 1) + QLatin1Char('\'');
            return false;
        }
    }
    return true;
}

// The sheet joins the tree before its text is set, and textChanged() is called explicitly after
// setText(). Tests call this helper before they resolve a class, so that the rules can be found.
CSVGElementStyle *addSheet(CSVGDocument &doc, const QString &text)
{
    auto sheet = std::make_unique<CSVGElementStyle>(&doc);
    CSVGElementStyle *raw = append(doc.getRootElement(), std::move(sheet));
    raw->setText(text, false);
    raw->textChanged();
    return raw;
}

} // namespace

class tst_SvgElementStyleable : public QObject
{
    Q_OBJECT

private slots:
    void computedStyle_data();
    void computedStyle();
    void classWinsOverStyleOverOwn();
    void classNamesAreTheRunsBetweenSeparators_data();
    void classNamesAreTheRunsBetweenSeparators();
    void styleDeclarationsAppearAfterResolving();
    void setAttributeRewritesStyleText();
    void parseStyleText_data();
    void parseStyleText();
    void expandStylePrecedence();
    void dirtyMarksReachShapeDescendants();
    void parentOverride();
    void attributeNames();
};

// The first three columns are attributes for three nested shapes. The last two are what inner and
// leaf must compute; the result of the outer shape is not compared. An empty expectation leaves
// that level without a check of its values.
void tst_SvgElementStyleable::computedStyle_data()
{
    QTest::addColumn<QString>("outer");
    QTest::addColumn<QString>("inner");
    QTest::addColumn<QString>("leaf");
    QTest::addColumn<QString>("expectInner");
    QTest::addColumn<QString>("expectLeaf");

    // With nothing declared a shape still gets a black fill at opacity 1, while stroke and the
    // other properties listed stay empty.
    const QString plainDefaults = QStringLiteral(
        "fill=#000000|fill-opacity=1|stroke=|stroke-opacity=|opacity=|visibility=|display=");
    QTest::newRow("nothing declared") << ""
                                      << ""
                                      << "" << plainDefaults << plainDefaults;
    QTest::newRow("fill none on a leaf") << ""
                                         << ""
                                         << "fill=none"
                                         << ""
                                         << "fill=none|fill-opacity=0";
    // The same inherited none shows differently at the two levels: fill-opacity stays empty on
    // inner and is 0 on the innermost shape.
    QTest::newRow("fill none on a group") << "fill=none"
                                          << ""
                                          << ""
                                          << "fill=none|fill-opacity="
                                          << "fill=none|fill-opacity=0";
    QTest::newRow("fill gets opacity 1") << ""
                                         << ""
                                         << "fill=#FF0000"
                                         << ""
                                         << "fill=#FF0000|fill-opacity=1";
    QTest::newRow("fill-opacity alone") << ""
                                        << ""
                                        << "fill-opacity=0.3"
                                        << ""
                                        << "fill=#000000|fill-opacity=0.3";
    QTest::newRow("inherited three levels")
        << "stroke=#0000FF|fill=#00FF00"
        << ""
        << ""
        << "stroke=#0000FF|stroke-opacity=1|fill=#00FF00"
        << "stroke=#0000FF|stroke-opacity=1|fill=#00FF00|fill-opacity=1";
    QTest::newRow("own value kept") << "fill=#00FF00"
                                    << ""
                                    << "fill=#FF0000"
                                    << ""
                                    << "fill=#FF0000";
    // Unlike fill none, which gives the leaf fill-opacity 0, stroke none leaves stroke-opacity
    // empty.
    QTest::newRow("stroke none") << ""
                                 << ""
                                 << "stroke=none"
                                 << ""
                                 << "stroke=none|stroke-opacity=";
    // Opacity acts as an upper limit on the fill and stroke opacities and is not multiplied in:
    // 0.5 over 1 gives 0.5, and in the next row 0.5 over 0.2 leaves 0.2, where a product would be
    // 0.1.
    QTest::newRow("opacity caps") << ""
                                  << ""
                                  << "opacity=0.5|fill-opacity=1"
                                  << ""
                                  << "fill-opacity=0.5|opacity=0.5";
    QTest::newRow("opacity above") << ""
                                   << ""
                                   << "opacity=0.5|fill-opacity=0.2"
                                   << ""
                                   << "fill-opacity=0.2";
    QTest::newRow("opacity caps stroke") << ""
                                         << ""
                                         << "opacity=0.25|stroke=#000000"
                                         << ""
                                         << "stroke-opacity=0.25";
    // The limit is inherited too: leaf declares nothing, gets opacity 0.5 from outer, and its
    // default fill-opacity of 1 drops to 0.5.
    QTest::newRow("inherited opacity caps") << "opacity=0.5"
                                            << ""
                                            << ""
                                            << ""
                                            << "fill-opacity=0.5|opacity=0.5";
    // A stroke thinner than 1 is made fainter: width 0.5 turns opacity 1 into 0.5, written with
    // six decimals. The next two rows mark the ends of the range, where widths 1 and 0.001 leave
    // the opacity at 1.
    QTest::newRow("thin stroke fades") << ""
                                       << ""
                                       << "stroke=#FF0000|stroke-width=0.5"
                                       << ""
                                       << "stroke-opacity=0.500000";
    QTest::newRow("unit stroke") << ""
                                 << ""
                                 << "stroke=#FF0000|stroke-width=1"
                                 << ""
                                 << "stroke-opacity=1";
    QTest::newRow("lower bound excluded") << ""
                                          << ""
                                          << "stroke=#FF0000|stroke-width=0.001"
                                          << ""
                                          << "stroke-opacity=1";
    // The fading applies once, at the element whose stroke it is.
    QTest::newRow("thin stroke inherited")
        << ""
        << "stroke=#FF0000|stroke-width=0.5"
        << ""
        << "stroke-opacity=0.500000"
        << "stroke=#FF0000|stroke-width=0.5|stroke-opacity=0.500000";
    // Inner has a thin width but no stroke and ends at stroke-opacity 0. Leaf adds the stroke and
    // must start afresh from 1 with the inherited width 0.5, since carrying on from inner's 0
    // would leave it invisible.
    QTest::newRow("thin width above an own stroke") << ""
                                                    << "stroke-width=0.5"
                                                    << "stroke=#FF0000"
                                                    << "stroke-opacity=0"
                                                    << "stroke-opacity=0.500000";
    // Visibility is inherited, and an element's own value undoes it.
    QTest::newRow("hidden parent") << ""
                                   << "visibility=hidden"
                                   << "visibility=visible"
                                   << ""
                                   << "visibility=visible";
    QTest::newRow("hidden child") << ""
                                  << "visibility=visible"
                                  << "visibility=hidden"
                                  << ""
                                  << "visibility=hidden";
    QTest::newRow("visible without parent entry") << ""
                                                  << ""
                                                  << "visibility=visible"
                                                  << ""
                                                  << "visibility=visible";
    // Display works the other way round from visibility: a parent's none wins over the child's own
    // inline.
    QTest::newRow("display none parent") << ""
                                         << "display=none"
                                         << "display=inline"
                                         << ""
                                         << "display=none";
    QTest::newRow("display none child") << ""
                                        << "display=inline"
                                        << "display=none"
                                        << ""
                                        << "display=none";
    QTest::newRow("grandparent hidden") << "visibility=hidden"
                                        << ""
                                        << "visibility=visible"
                                        << "visibility=hidden"
                                        << "visibility=visible";
    QTest::newRow("style text inherited") << ""
                                          << "style=fill:#00FF00;stroke:#000000"
                                          << ""
                                          << "fill=#00FF00"
                                          << "fill=#00FF00|stroke=#000000|stroke-opacity=1";
}

void tst_SvgElementStyleable::computedStyle()
{
    QFETCH(QString, outer);
    QFETCH(QString, inner);
    QFETCH(QString, leaf);
    QFETCH(QString, expectInner);
    QFETCH(QString, expectLeaf);

    CSVGDocument doc;
    // Under a plain element: the three levels inherit nothing from the root's
    // own computed style.
    CSVGElement *holder = append(
        doc.getRootElement(), std::make_unique<CSVGElement>(&doc, QStringLiteral("metadata"), 0));
    StyledShape *outerShape = addShape(holder);
    StyledShape *innerShape = addShape(outerShape);
    StyledShape *leafShape = addShape(innerShape);
    setAttributes(outerShape, outer);
    setAttributes(innerShape, inner);
    setAttributes(leafShape, leaf);

    // Asking the leaf first resolves its ancestors top-down.
    QString message;
    QVERIFY2(computedMatches(leafShape, expectLeaf, message), qPrintable(message));
    // These two checks must come before inner is asked for its own style, which would clean it and
    // hide a leaf that resolved without its ancestors.
    QVERIFY(!innerShape->isStyleDirty());
    QVERIFY(!outerShape->isStyleDirty());
    QVERIFY2(computedMatches(innerShape, expectInner, message), qPrintable(message));
}

// Four fills compete. White as an attribute loses to green in the style text, green loses to the
// class rules, and between a and b the last name in the class text decides: "a b" gives blue,
// "b;a" gives red.
void tst_SvgElementStyleable::classWinsOverStyleOverOwn()
{
    CSVGDocument doc;
    addSheet(doc, QStringLiteral(".a{fill:#FF0000;stroke:#111111}.b{fill:#0000FF}"));
    StyledShape *shape = addShape(doc.getRootElement());
    shape->setAttribute(QStringLiteral("fill"), QStringLiteral("#FFFFFF"), true);
    shape->setAttribute(QStringLiteral("style"), QStringLiteral("fill:#00FF00;stroke-width:2"),
                        true);
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#00FF00"));

    // Later class names win; classes win over the "style" text.
    shape->setAttribute(QStringLiteral("class"), QStringLiteral("a b"), true);
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#0000FF"));
    // Winning is decided per property: b has no stroke, so the one from a remains, and
    // stroke-width still comes from the style text.
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Stroke), QStringLiteral("#111111"));
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::StrokeWidth), QStringLiteral("2"));
    shape->setAttribute(QStringLiteral("class"), QStringLiteral("b;a"), true);
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#FF0000"));

    // A rule that changes later is seen at the next notified change only.
    doc.findStyleRule(QStringLiteral("a"))->parseDeclarations(QStringLiteral("fill:#123456"));
    // The rule has changed, but the shape was not marked dirty and returns its stored result.
    // Setting opacity, a property the rule does not hold, is enough to have the classes looked up
    // again.
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#FF0000"));
    shape->setAttribute(QStringLiteral("opacity"), QStringLiteral("1"), true);
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#123456"));
}

void tst_SvgElementStyleable::classNamesAreTheRunsBetweenSeparators_data()
{
    QTest::addColumn<QString>("classText");
    QTest::addColumn<QString>("fill");
    // The shape's own fill, expected back when no name in the text has a rule.
    const QString own = QStringLiteral("#FFFFFF");
    const QString a = QStringLiteral("#FF0000");
    const QString b = QStringLiteral("#0000FF");
    QTest::newRow("one name") << "a" << a;
    QTest::newRow("spaces around") << " a  " << a;
    QTest::newRow("space") << "a b" << b;
    QTest::newRow("comma") << "b,a" << a;
    QTest::newRow("semicolon") << "a;b" << b;
    // Empty stretches between separators give no names, so this reads as b, then a, and the last
    // one wins.
    QTest::newRow("runs of separators") << ",; b ;,a;" << a;
    QTest::newRow("unknown name between") << "b x a" << a;
    // Only spaces, "," and ";" separate: "a<tab>b" is one name, with no rule.
    QTest::newRow("tab") << "a\tb" << own;
    QTest::newRow("separators only") << " ,; " << own;
}

void tst_SvgElementStyleable::classNamesAreTheRunsBetweenSeparators()
{
    QFETCH(QString, classText);
    QFETCH(QString, fill);
    CSVGDocument doc;
    addSheet(doc, QStringLiteral(".a{fill:#FF0000}.b{fill:#0000FF}"));
    StyledShape *shape = addShape(doc.getRootElement());
    shape->setAttribute(QStringLiteral("fill"), QStringLiteral("#FFFFFF"), true);
    shape->setAttribute(QStringLiteral("class"), classText, true);
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), fill);
}

// The style text is stored whole and its declarations are taken over while resolving, so fill is
// empty before computedStyle() and #FF0000 afterwards.
void tst_SvgElementStyleable::styleDeclarationsAppearAfterResolving()
{
    CSVGDocument doc;
    StyledShape *shape = addShape(doc.getRootElement());
    shape->setAttribute(QStringLiteral("style"), QStringLiteral("fill:#FF0000"), true);
    QCOMPARE(shape->getAttribute(QStringLiteral("fill")), QString());
    QCOMPARE(shape->getAttribute(QStringLiteral("style")), QStringLiteral("fill:#FF0000"));
    shape->computedStyle();
    QCOMPARE(shape->getAttribute(QStringLiteral("fill")), QStringLiteral("#FF0000"));
    // Non-presentation attributes come from the attribute map.
    shape->setAttribute(QStringLiteral("x"), QStringLiteral("5"), true);
    QCOMPARE(shape->getAttribute(QStringLiteral("x")), QStringLiteral("5"));
    QCOMPARE(shape->styleMap().value(CSVGConfig::attributeId(QStringLiteral("x"))), QString());
}

void tst_SvgElementStyleable::setAttributeRewritesStyleText()
{
    CSVGDocument doc;
    StyledShape *shape = addShape(doc.getRootElement());
    // The leading blank and the quote match an attribute named fill, not the fill: inside the
    // style text.
    const QString fillTag = QStringLiteral(" fill=\"");
    shape->setAttribute(QStringLiteral("style"), QStringLiteral("stroke:#000000;fill:#FF0000"),
                        true);
    // Clears any mark left by the set-up, so that the later check sees the effect of the fill
    // change alone.
    doc.setModified(false);
    shape->setAttribute(QStringLiteral("fill"), QStringLiteral("#00FF00"), true);
    // The property is replaced inside the style text and not stored beside it, where the old
    // declaration would win. The text is rebuilt in the process: fill now stands before stroke and
    // each declaration ends in a semicolon.
    QCOMPARE(shape->getAttribute(QStringLiteral("style")),
             QStringLiteral("fill:#00FF00;stroke:#000000;"));
    QVERIFY(doc.isModified());
    QVERIFY2(!shape->startTag().contains(fillTag), qPrintable(shape->startTag()));
    QVERIFY(shape->startTag().contains(QStringLiteral(" style=\"fill:#00FF00;stroke:#000000;\"")));
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#00FF00"));

    // A property the text does not hold is set as an attribute of its own.
    shape->setAttribute(QStringLiteral("opacity"), QStringLiteral("0.5"), true);
    QVERIFY(shape->startTag().contains(QStringLiteral(" opacity=\"0.5\"")));
    QCOMPARE(shape->getAttribute(QStringLiteral("style")),
             QStringLiteral("fill:#00FF00;stroke:#000000;"));

    // Without notification nothing is rewritten.
    shape->setAttribute(QStringLiteral("stroke"), QStringLiteral("#0000FF"), false);
    QCOMPARE(shape->getAttribute(QStringLiteral("style")),
             QStringLiteral("fill:#00FF00;stroke:#000000;"));
    QVERIFY(shape->startTag().contains(QStringLiteral(" stroke=\"#0000FF\"")));
}

// Each row pins a rule of the parser. Blanks are skipped in front of a name or value but kept
// after it, and runs of colons or semicolons count as one separator. A name extends to the next
// colon or the end of the text, so a;fill is a single name. It is cut after 32 characters, in the
// long row the 26 letters and the digits 0 to 5.
void tst_SvgElementStyleable::parseStyleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("declarations");

    QTest::newRow("plain") << "fill:#FF0000;stroke:#000000"
                           << QStringList { "fill=#FF0000", "stroke=#000000" };
    QTest::newRow("blanks stay in name and value")
        << "  fill : red ;" << QStringList { "fill =red " };
    QTest::newRow("several separators")
        << "fill::  red;;;stroke:\tblue" << QStringList { "fill=red", "stroke=blue" };
    QTest::newRow("name runs into next") << "a;fill:red" << QStringList { "a;fill=red" };
    QTest::newRow("last without colon")
        << "fill:red;stroke" << QStringList { "fill=red", "stroke=" };
    QTest::newRow("later wins") << "fill:red;fill:blue" << QStringList { "fill=blue" };
    QTest::newRow("name cut at 32") << "abcdefghijklmnopqrstuvwxyz0123456789:1"
                                    << QStringList { "abcdefghijklmnopqrstuvwxyz012345=1" };
    QTest::newRow("empty") << "" << QStringList {};
}

void tst_SvgElementStyleable::parseStyleText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, declarations);

    CSVGElementStyleable::StyleMap target;
    CSVGElementStyleable::parseStyleText(target, text);
    QStringList actual;
    for (auto it = target.cbegin(); it != target.cend(); ++it)
        actual << CSVGConfig::attributeName(it.key()) + QLatin1Char('=') + it.value();
    actual.sort();
    declarations.sort();
    QCOMPARE(actual, declarations);
    // With its trailing blank "fill " is a different name, so the real fill property must stay
    // unset.
    if (text.startsWith(QLatin1String("  fill :")))
        QVERIFY(!target.contains(CSVGStyleId::Fill));
}

// Contrasts two orders of precedence on one shape. Resolving lets class beat style and style beat
// own, giving #444444; expandStyle() lets style beat own and takes from the class what is still
// missing, giving #222222 and a stroke-width of 2.
void tst_SvgElementStyleable::expandStylePrecedence()
{
    CSVGDocument doc;
    addSheet(doc, QStringLiteral(".c{fill:#444444;stroke-width:2}.a{stroke:#555555}"));
    StyledShape *shape = addShape(doc.getRootElement());
    StyledShape *child = addShape(shape);
    StyledPart *part = append(shape, std::make_unique<StyledPart>(&doc));
    shape->setAttribute(QStringLiteral("fill"), QStringLiteral("#111111"), true);
    shape->setAttribute(QStringLiteral("style"), QStringLiteral("fill:#222222;stroke:#333333"),
                        true);
    shape->setAttribute(QStringLiteral("class"), QStringLiteral("c"), true);
    child->setAttribute(QStringLiteral("class"), QStringLiteral("c a"), true);
    part->setAttribute(QStringLiteral("style"), QStringLiteral("fill:#666666"), true);
    // The lazy resolution: class over style over own.
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#444444"));
    // Resolving the child now puts the class values into its style map. expandStyle() looks up "c
    // a" as one rule and finds none, so without this call #444444 would not be there afterwards.
    child->computedStyle();

    shape->expandStyle();
    // For good: style over own, and the class only fills gaps.
    const CSVGElementStyleable::StyleMap &declared = shape->styleMap();
    QCOMPARE(declared.value(CSVGStyleId::Fill), QStringLiteral("#222222"));
    QCOMPARE(declared.value(CSVGStyleId::Stroke), QStringLiteral("#333333"));
    QCOMPARE(declared.value(CSVGStyleId::StrokeWidth), QStringLiteral("2"));
    // Style and class leave the map with the expansion; otherwise the next resolution would apply
    // the class again and bring #444444 back.
    QCOMPARE(declared.value(CSVGStyleId::Style), QString());
    QCOMPARE(declared.value(CSVGStyleId::Class), QString());
    const CSVGElementStyleable::StyleMap &computed = shape->computedStyle();
    QCOMPARE(computed.value(CSVGStyleId::Fill), QStringLiteral("#222222"));
    QCOMPARE(computed.value(CSVGStyleId::Stroke), QStringLiteral("#333333"));
    // The written attributes stay.
    QVERIFY(shape->startTag().contains(QStringLiteral(" class=\"c\"")));
    QVERIFY(shape->startTag().contains(QStringLiteral(" style=\"")));

    // Shape children follow; the whole class text names one rule, so "c a"
    // finds none and is simply dropped.
    QCOMPARE(child->styleMap().value(CSVGStyleId::Class), QString());
    QCOMPARE(child->styleMap().value(CSVGStyleId::Fill), QStringLiteral("#444444"));
    // Parts that are not shapes are left alone.
    QCOMPARE(part->styleMap().value(CSVGStyleId::Style), QStringLiteral("fill:#666666"));

    // A later recomputation keeps the folded values.
    shape->setAttribute(QStringLiteral("opacity"), QStringLiteral("1"), true);
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#222222"));
}

void tst_SvgElementStyleable::dirtyMarksReachShapeDescendants()
{
    CSVGDocument doc;
    StyledShape *group = addShape(doc.getRootElement());
    StyledShape *child = addShape(group);
    StyledShape *grandchild = addShape(child);
    StyledPart *part = append(group, std::make_unique<StyledPart>(&doc));
    group->setAttribute(QStringLiteral("fill"), QStringLiteral("#FF0000"), true);
    // Resolving the grandchild and the part first makes all four elements clean, so a mark found
    // later comes from the change under test.
    QCOMPARE(grandchild->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#FF0000"));
    QCOMPARE(part->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#FF0000"));

    // Without notification nothing is marked.
    group->setAttribute(QStringLiteral("fill"), QStringLiteral("#00FF00"), false);
    QVERIFY(!group->isStyleDirty());
    QCOMPARE(grandchild->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#FF0000"));

    group->setAttribute(QStringLiteral("stroke"), QStringLiteral("#000000"), true);
    QVERIFY(group->isStyleDirty());
    QVERIFY(child->isStyleDirty());
    QVERIFY(grandchild->isStyleDirty());
    QVERIFY(!part->isStyleDirty());
    // The recomputation also picks up the green that was stored earlier without a mark, next to
    // the new stroke.
    QCOMPARE(grandchild->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#00FF00"));
    QCOMPARE(grandchild->computedStyle().value(CSVGStyleId::Stroke), QStringLiteral("#000000"));
}

// effectiveStyle() resolves a shape as if its argument were the parent, and the result stays in
// place for later computedStyle() calls. Here shown sits under the red parent but takes blue and
// hidden from user; null goes back to the parent in the tree and to red.
void tst_SvgElementStyleable::parentOverride()
{
    CSVGDocument doc;
    StyledShape *parent = addShape(doc.getRootElement());
    StyledShape *shown = addShape(parent);
    StyledShape *user = addShape(doc.getRootElement());
    parent->setAttribute(QStringLiteral("fill"), QStringLiteral("#FF0000"), true);
    user->setAttribute(QStringLiteral("fill"), QStringLiteral("#0000FF"), true);
    user->setAttribute(QStringLiteral("visibility"), QStringLiteral("hidden"), true);

    shown->effectiveStyle(user);
    QCOMPARE(shown->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#0000FF"));
    QCOMPARE(shown->computedStyle().value(CSVGStyleId::Visibility), QStringLiteral("hidden"));
    shown->effectiveStyle(nullptr);
    QCOMPARE(shown->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("#FF0000"));
}

// A new shape lists five names that this test does not set: fill, fill-opacity, id, stroke and
// stroke-opacity. The plain attribute x and the property font-size are set without notification
// and have to appear in the same list.
void tst_SvgElementStyleable::attributeNames()
{
    CSVGDocument doc;
    StyledShape *shape = addShape(doc.getRootElement());
    shape->setAttribute(QStringLiteral("x"), QStringLiteral("1"), false);
    shape->setAttribute(QStringLiteral("font-size"), QStringLiteral("12"), false);
    const CSVGNameSet expected = { QStringLiteral("fill"),      QStringLiteral("fill-opacity"),
                                   QStringLiteral("font-size"), QStringLiteral("id"),
                                   QStringLiteral("stroke"),    QStringLiteral("stroke-opacity"),
                                   QStringLiteral("x") };
    QCOMPARE(shape->attributeNames(), expected);
    QVERIFY(shape->isStyleable());
    QVERIFY(!StyledPart(&doc).isShape());
}

ZORBIX_TEST_MAIN(tst_SvgElementStyleable)
#include "tst_svgelementstyleable.moc"
