/*
 * Checks how gradient and stop elements keep their attribute texts, turn some of them into fields
 * and write them back as XML. Elements come either from the document's factory through addElement
 * or from markup parsed by loadSvg, and the tests then compare field getters, getAttribute and
 * writeXml output with each other. Linear coordinates are read as numbers, while radial
 * coordinates and stop offsets stay as text. The notify flag of setAttribute matters here: both
 * settings store the value, but only a notified change to a recognised name marks geometry dirty.
 * Elements obtained by id or from addElement are raw pointers into the document, so the document
 * has to outlive them.
 */
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementgradient.h"
#include "model/svgelementpattern.h"
#include "model/svgelementstop.h"
#include "model/svgrect.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

namespace {

// Gives null for a null element as well as for one of another class, so a lookup by id can be
// passed in directly and a single QVERIFY on the result covers both cases.
template<class T> T *as(CSVGElement *element)
{
    return dynamic_cast<T *>(element);
}

// A factory-made element of the tag, appended to the document's root.
CSVGElement *addElement(CSVGDocument &doc, const QString &tag, CSVGElement *parent = nullptr)
{
    // Until the append succeeds the unique_ptr stays the owner, so a refused element is destroyed
    // on the early return instead of leaking.
    std::unique_ptr<CSVGElement> element = doc.createElement(tag);
    CSVGElement *raw = element.get();
    // A null parent stands for the document's root, which a newly constructed document already
    // has.
    if (!(parent ? parent : doc.getRootElement())->appendChild(raw, true, false))
        return nullptr;
    // The tree owns the element from here on. Without the release it would be deleted at the end
    // of this function while its parent still pointed to it.
    element.release();
    return raw;
}

// "name=value|name=value" set with the given notification.
void setAttributes(CSVGElement *element, const QString &attributes, bool notify)
{
    for (const QString &pair : attributes.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // Splitting at the first "=" lets a value contain further ones, and "x2=" sets an empty
        // value rather than being skipped. Each pair needs an "=".
        const int equals = pair.indexOf(QLatin1Char('='));
        element->setAttribute(pair.left(equals), pair.mid(equals + 1), notify);
    }
}

// Writes the element with its children at indent 0, so two trees can be compared as plain text.
QString written(CSVGElement *element)
{
    QString out;
    element->writeXml(out, 0, CSVGRect());
    return out;
}

// Walks up through the ancestors too, because a notified change is expected to mark the whole
// chain. A flag left over from building the tree would otherwise hide whether the change under
// test set it.
void clearGeometryDirty(CSVGElement *element)
{
    for (; element; element = element->parent())
        element->setGeometryDirty(false);
}

} // namespace

// Slots ending in "_data" fill the table for the slot of the same name, which Qt Test then runs
// once per row.
class tst_SvgElementGradient : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so settings
    // changed by one row can't reach the next.
    void init();

    void kinds_data();
    void kinds();
    void linearCoordinates_data();
    void linearCoordinates();
    void radialKeepsTexts();
    void commonFieldsAndBorrowedSettings();
    void stopOffsetAndStyle_data();
    void stopOffsetAndStyle();
    void loadWriteRoundTrip();
    void recognisedNamesMarkGeometry_data();
    void recognisedNamesMarkGeometry();
    void clonesKeepFields();
    void removedAttributesEmptyFields();
};

void tst_SvgElementGradient::init()
{
    ZorbixTest::resetSettings();
}

void tst_SvgElementGradient::kinds_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("className");
    // The ids are compared as plain numbers, so a change in the numbering of tags shows up here.
    QTest::addColumn<int>("tagId");
    QTest::addColumn<bool>("styleable");
    QTest::addColumn<bool>("displayed");

    QTest::newRow("linear") << "linearGradient"
                            << "CSVGElementLinearGradient" << 66 << false << false;
    QTest::newRow("radial") << "radialGradient"
                            << "CSVGElementRadialGradient" << 76 << false << false;
    // The stop counts as displayed only because it has no parent in this test; stopOffsetAndStyle
    // checks that the same element inside a gradient is not.
    QTest::newRow("stop") << "stop"
                          << "CSVGElementStop" << 80 << true << true;
}

void tst_SvgElementGradient::kinds()
{
    QFETCH(QString, tag);
    QFETCH(QString, className);
    QFETCH(int, tagId);
    QFETCH(bool, styleable);
    QFETCH(bool, displayed);

    CSVGDocument doc;
    // The element is never appended, so the test keeps ownership and the answers are those of an
    // element without a parent.
    const std::unique_ptr<CSVGElement> element = doc.createElement(tag);
    QVERIFY(element);
    // The meta-object reports the nearest class that declares Q_OBJECT, so this also fails if an
    // element class lacks that macro and shows up under its base's name.
    QCOMPARE(QString::fromLatin1(element->metaObject()->className()), className);
    QCOMPARE(element->tagName(), tag);
    QCOMPARE(int(element->tagId()), tagId);
    QCOMPARE(element->isStyleable(), styleable);
    QCOMPARE(element->isDisplayed(), displayed);
    QVERIFY(!element->isShape());
    QVERIFY(!element->isGroup());
}

void tst_SvgElementGradient::linearCoordinates_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QList<double>>("expected"); // x1, y1, x2, y2

    QTest::newRow("left to right") << "x1=0|y1=0|x2=1|y2=0" << QList<double> { 0, 0, 1, 0 };
    // A percentage is divided by 100: "50%" reads 0.5 and "25%" reads 0.25.
    QTest::newRow("percentages") << "x1=0%|y1=50%|x2=100%|y2=25%"
                                 << QList<double> { 0, 0.5, 1, 0.25 };
    // Here x1 and y1 are never set and x2 is set to an empty text. The three getters agree on 0,
    // and only y2 carries a number.
    QTest::newRow("missing and empty read 0") << "x2=|y2=1" << QList<double> { 0, 0, 0, 1 };
    // The unit is dropped without conversion, so "10mm" reads 10, and values outside 0 to 1 are
    // not clamped: -2.5 and 200 come back as they are.
    QTest::newRow("user units") << "x1=10mm|y1=-2.5|x2=200|y2=7"
                                << QList<double> { 10, -2.5, 200, 7 };
}

void tst_SvgElementGradient::linearCoordinates()
{
    QFETCH(QString, attributes);
    QFETCH(QList<double>, expected);

    CSVGDocument doc;
    auto *gradient
        = as<CSVGElementLinearGradient>(addElement(doc, QStringLiteral("linearGradient")));
    QVERIFY(gradient);
    // Set without notification, which shows that the number fields follow the text even when no
    // change is announced.
    setAttributes(gradient, attributes, false);
    QCOMPARE(gradient->x1(), expected.at(0));
    QCOMPARE(gradient->y1(), expected.at(1));
    QCOMPARE(gradient->x2(), expected.at(2));
    QCOMPARE(gradient->y2(), expected.at(3));
    // The texts themselves are what is stored and written.
    for (const QString &pair : attributes.split(QLatin1Char('|'))) {
        // Splits the pairs the same way as setAttributes, so the expected text for "x2=" is empty.
        // Reading "10mm" back unchanged shows that the parsed number never replaces the text.
        const int equals = pair.indexOf(QLatin1Char('='));
        QCOMPARE(gradient->getAttribute(pair.left(equals)), pair.mid(equals + 1));
    }
}

void tst_SvgElementGradient::radialKeepsTexts()
{
    CSVGDocument doc;
    auto *gradient
        = as<CSVGElementRadialGradient>(addElement(doc, QStringLiteral("radialGradient")));
    QVERIFY(gradient);
    // The values mix plain numbers, a percentage, a leading space and an exponent, so any parsing
    // or trimming on the way to the fields would change at least one of them.
    setAttributes(gradient, QStringLiteral("cx=0.5|cy=50%|r= .5|fx=0.25|fy=1e-1"), true);
    QCOMPARE(gradient->cx(), QStringLiteral("0.5"));
    QCOMPARE(gradient->cy(), QStringLiteral("50%"));
    QCOMPARE(gradient->r(), QStringLiteral(" .5"));
    QCOMPARE(gradient->fx(), QStringLiteral("0.25"));
    QCOMPARE(gradient->fy(), QStringLiteral("1e-1"));
    QCOMPARE(gradient->getAttribute(QStringLiteral("cy")), QStringLiteral("50%"));
    // Only the exact names feed the fields.
    gradient->setAttribute(QStringLiteral("CX"), QStringLiteral("9"), false);
    QCOMPARE(gradient->cx(), QStringLiteral("0.5"));
}

void tst_SvgElementGradient::commonFieldsAndBorrowedSettings()
{
    // The derived gradient leaves out x2 and gradientUnits, which base does set, so a value taken
    // over through the reference would be visible. The round one sets its own units, which must
    // win over those of base.
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><defs>"
        "<linearGradient id=\"base\" x1=\"0\" x2=\"1\" gradientUnits=\"userSpaceOnUse\">"
        "<stop offset=\"0\" stop-color=\"#000000\"/></linearGradient>"
        "<linearGradient id=\"derived\" xlink:href=\"#base\" gradientTransform=\"rotate(90)\"/>"
        "<radialGradient id=\"round\" xlink:href=\"#base\" gradientUnits=\"objectBoundingBox\"/>"
        "</defs></svg>"));
    // These pointers belong to the document and stay valid only as long as doc does.
    auto *base = as<CSVGElementLinearGradient>(doc->getElementById(QStringLiteral("base")));
    auto *derived = as<CSVGElementLinearGradient>(doc->getElementById(QStringLiteral("derived")));
    auto *round = as<CSVGElementRadialGradient>(doc->getElementById(QStringLiteral("round")));
    QVERIFY(base && derived && round);

    QCOMPARE(base->units(), QStringLiteral("userSpaceOnUse"));
    QCOMPARE(derived->href(), QStringLiteral("#base"));
    QCOMPARE(derived->getAttribute(QStringLiteral("xlink:href")), QStringLiteral("#base"));
    QCOMPARE(derived->gradientTransform(), QStringLiteral("rotate(90)"));
    QCOMPARE(round->href(), QStringLiteral("#base"));
    QCOMPARE(round->units(), QStringLiteral("objectBoundingBox"));
    // Nothing is borrowed from the referenced gradient.
    QCOMPARE(derived->units(), QString());
    // The referenced gradient has x2 at 1, so 0 here is the reading of a missing attribute. In the
    // same way childCount stays 0 although base has a stop.
    QCOMPARE(derived->x2(), 0.0);
    QCOMPARE(derived->childCount(), 0);
    QVERIFY(derived->getAttribute(QStringLiteral("gradientUnits")).isEmpty());
}

void tst_SvgElementGradient::stopOffsetAndStyle_data()
{
    QTest::addColumn<QString>("markup");

    // Both rows describe the same stop, once through the style text and once through single
    // attributes, and have to give identical results in the checks that follow.
    QTest::newRow("style text") << "<stop id=\"s\" offset=\"0.25\" "
                                   "style=\"stop-color:#FF0000;stop-opacity:0.5\"/>";
    QTest::newRow("attributes") << "<stop id=\"s\" offset=\"0.25\" stop-color=\"#FF0000\" "
                                   "stop-opacity=\"0.5\"/>";
}

void tst_SvgElementGradient::stopOffsetAndStyle()
{
    QFETCH(QString, markup);

    // The stop sits inside a gradient on purpose, since its parent decides whether it counts as
    // displayed.
    const std::unique_ptr<CSVGDocument> doc
        = ZorbixTest::loadSvg(QStringLiteral("<svg><linearGradient id=\"g\">") + markup
                              + QStringLiteral("</linearGradient></svg>"));
    auto *stop = as<CSVGElementStop>(doc->getElementById(QStringLiteral("s")));
    QVERIFY(stop);
    QCOMPARE(stop->offset(), QStringLiteral("0.25"));
    QCOMPARE(stop->getAttribute(QStringLiteral("offset")), QStringLiteral("0.25"));
    // A stop inside a gradient is not displayed either.
    QVERIFY(!stop->isDisplayed());

    const CSVGElementStyleable::StyleMap &style = stop->styleMap();
    // The map is keyed by the numeric attribute id and not by the name, so the name has to go
    // through CSVGConfig::attributeId first.
    QCOMPARE(style.value(CSVGConfig::attributeId(QStringLiteral("stop-color"))),
             QStringLiteral("#FF0000"));
    QCOMPARE(style.value(CSVGConfig::attributeId(QStringLiteral("stop-opacity"))),
             QStringLiteral("0.5"));
    // In the "style text" row no stop-color attribute was ever written, yet getAttribute finds the
    // value that came from the style text.
    QCOMPARE(stop->getAttribute(QStringLiteral("stop-color")), QStringLiteral("#FF0000"));
}

void tst_SvgElementGradient::loadWriteRoundTrip()
{
    // What the gradient dialog produces, under the root and inside "defs".
    const QString definitions = QStringLiteral(
        " <defs id=\"d\">\n"
        "  <linearGradient id=\"lin\" x1=\"0\" x2=\"100%\" y1=\"0\" y2=\"0\" "
        "gradientUnits=\"objectBoundingBox\" xlink:href=\"#rad\" "
        "gradientTransform=\"matrix(1 0 0 1 5 5)\">\n"
        "   <stop id=\"s1\" offset=\"0\" style=\"stop-color:#0000FF;stop-opacity:1\"/>\n"
        "   <stop id=\"s2\" offset=\"1\" stop-color=\"#FFFF00\" stop-opacity=\"0.5\"/>\n"
        "  </linearGradient>\n"
        " </defs>\n"
        " <radialGradient id=\"rad\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"0.3\" fy=\"0.7\">\n"
        "  <stop id=\"s3\" offset=\"50%\" stop-color=\"red\"/>\n"
        " </radialGradient>\n");
    // The root gets an id of its own and is not part of the expected text below, which covers only
    // its children.
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(
        QStringLiteral("<svg id=\"root\">\n") + definitions + QStringLiteral("</svg>\n"));

    auto *lin = as<CSVGElementLinearGradient>(doc->getElementById(QStringLiteral("lin")));
    QVERIFY(lin);
    // "100%" becomes 1 in the field, while the expected output below still holds "100%": writing
    // uses the stored text and not the number.
    QCOMPARE(lin->x2(), 1.0);

    // Attributes come out in the order of the attribute table, as stored; a
    // first child follows its parent's start tag on the same line.
    const QString expected = QStringLiteral(
        " <defs id=\"d\">"
        "  <linearGradient x1=\"0\" x2=\"100%\" y1=\"0\" y2=\"0\" "
        "gradientUnits=\"objectBoundingBox\" xlink:href=\"#rad\" id=\"lin\" "
        "gradientTransform=\"matrix(1 0 0 1 5 5)\">"
        "   <stop style=\"stop-color:#0000FF;stop-opacity:1\" offset=\"0\" id=\"s1\"/>\n"
        "   <stop stop-color=\"#FFFF00\" stop-opacity=\"0.5\" offset=\"1\" id=\"s2\"/>\n"
        "  </linearGradient>\n"
        " </defs>\n"
        " <radialGradient cx=\"0.5\" cy=\"0.5\" r=\"0.5\" fx=\"0.3\" fy=\"0.7\" id=\"rad\">"
        "  <stop stop-color=\"red\" offset=\"50%\" id=\"s3\"/>\n"
        " </radialGradient>\n");
    // The children are written one by one at indent 1, which gives the single leading space before
    // "defs" and "radialGradient" in the expected text.
    CSVGElement *root = doc->getRootElement();
    QString out;
    for (CSVGElement *child : root->childElements())
        child->writeXml(out, 1, CSVGRect());
    QCOMPARE(out, expected);

    // Reading the written text gives the same fields again.
    const std::unique_ptr<CSVGDocument> again = ZorbixTest::loadSvg(written(root));
    auto *lin2 = as<CSVGElementLinearGradient>(again->getElementById(QStringLiteral("lin")));
    auto *rad2 = as<CSVGElementRadialGradient>(again->getElementById(QStringLiteral("rad")));
    auto *stop2 = as<CSVGElementStop>(again->getElementById(QStringLiteral("s2")));
    QVERIFY(lin2 && rad2 && stop2);
    QCOMPARE(lin2->x2(), 1.0);
    QCOMPARE(lin2->gradientTransform(), QStringLiteral("matrix(1 0 0 1 5 5)"));
    QCOMPARE(rad2->fy(), QStringLiteral("0.7"));
    QCOMPARE(stop2->offset(), QStringLiteral("1"));
    // Writing the reloaded document gives the same text again, so repeated saving and loading
    // doesn't drift.
    QCOMPARE(written(again->getRootElement()), written(root));
}

void tst_SvgElementGradient::recognisedNamesMarkGeometry_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    // True means that the element class reacts to the name by marking geometry; an unrecognised
    // name is still stored as an ordinary attribute.
    QTest::addColumn<bool>("recognised");

    QTest::newRow("linear x1") << "linearGradient"
                               << "x1" << true;
    QTest::newRow("linear units") << "linearGradient"
                                  << "gradientUnits" << true;
    QTest::newRow("linear href") << "linearGradient"
                                 << "xlink:href" << true;
    QTest::newRow("linear other") << "linearGradient"
                                  << "spreadMethod" << false;
    QTest::newRow("radial fx") << "radialGradient"
                               << "fx" << true;
    QTest::newRow("radial transform") << "radialGradient"
                                      << "gradientTransform" << true;
    // The same name is recognised on a linear gradient, so the answer depends on the class and not
    // on one shared list.
    QTest::newRow("radial x1") << "radialGradient"
                               << "x1" << false;
    QTest::newRow("stop offset") << "stop"
                                 << "offset" << true;
    QTest::newRow("stop colour") << "stop"
                                 << "stop-color" << false;
}

void tst_SvgElementGradient::recognisedNamesMarkGeometry()
{
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QFETCH(bool, recognised);

    CSVGDocument doc;
    // The extra level between the element and the root shows that the flag climbs through an
    // intermediate parent.
    CSVGElement *holder = addElement(doc, QStringLiteral("defs"));
    CSVGElement *element = addElement(doc, tag, holder);
    QVERIFY(element);

    // Has to follow the appends and come before the first setAttribute, as the checks below are
    // only meaningful from a clean chain.
    clearGeometryDirty(element);
    // Without notification the text is stored but the flag stays clear, even for recognised names.
    element->setAttribute(name, QStringLiteral("0.5"), false);
    QVERIFY(!element->isGeometryDirty());
    QCOMPARE(element->getAttribute(name), QStringLiteral("0.5"));

    // A value different from the one just stored, so that this call is a real change.
    element->setAttribute(name, QStringLiteral("1"), true);
    // The three flags go together: either the element, its parent and the root are all marked, or
    // none of them is.
    QCOMPARE(element->isGeometryDirty(), recognised);
    QCOMPARE(holder->isGeometryDirty(), recognised);
    QCOMPARE(doc.getRootElement()->isGeometryDirty(), recognised);
    QCOMPARE(element->getAttribute(name), QStringLiteral("1"));
    // Holds in the unrecognised rows as well: a new attribute text counts as a modification even
    // when it leaves geometry alone.
    QVERIFY(doc.isModified());
}

void tst_SvgElementGradient::clonesKeepFields()
{
    const std::unique_ptr<CSVGDocument> doc = ZorbixTest::loadSvg(QStringLiteral(
        "<svg><linearGradient id=\"lin\" x2=\"1\" y2=\"50%\" gradientUnits=\"userSpaceOnUse\">"
        "<stop id=\"s\" offset=\"0.4\" stop-color=\"#00FF00\"/></linearGradient>"
        "<radialGradient id=\"rad\" r=\"0.5\" xlink:href=\"#lin\"/></svg>"));
    CSVGElement *lin = doc->getElementById(QStringLiteral("lin"));
    CSVGElement *rad = doc->getElementById(QStringLiteral("rad"));
    QVERIFY(lin && rad);

    // Runs the same checks on both ways of copying, clone for false and duplicate for true, as
    // either has to fill the fields from the copied attributes.
    for (bool keepId : { false, true }) {
        // The copy is owned by this unique_ptr and was never appended anywhere, so its fields
        // can't depend on being placed in a document.
        const std::unique_ptr<CSVGElement> copy = keepId ? lin->duplicate(true) : lin->clone(true);
        auto *linCopy = as<CSVGElementLinearGradient>(copy.get());
        QVERIFY(linCopy);
        QCOMPARE(linCopy->x2(), 1.0);
        QCOMPARE(linCopy->y2(), 0.5);
        QCOMPARE(linCopy->units(), QStringLiteral("userSpaceOnUse"));
        QVERIFY(!linCopy->isDisplayed());
        // The copy has to hold its own stop as a child of the right class, with the offset field
        // and the attribute text both carried over.
        auto *stopCopy = as<CSVGElementStop>(linCopy->child(0));
        QVERIFY(stopCopy);
        QCOMPARE(stopCopy->offset(), QStringLiteral("0.4"));
        QCOMPARE(stopCopy->getAttribute(QStringLiteral("offset")), QStringLiteral("0.4"));
        QCOMPARE(stopCopy->getAttribute(QStringLiteral("stop-color")), QStringLiteral("#00FF00"));

        // This gradient has no children, so it is copied with false where the linear one above
        // needs true to bring its stop along.
        const std::unique_ptr<CSVGElement> radCopy
            = keepId ? rad->duplicate(false) : rad->clone(false);
        auto *radial = as<CSVGElementRadialGradient>(radCopy.get());
        QVERIFY(radial);
        QCOMPARE(radial->r(), QStringLiteral("0.5"));
        QCOMPARE(radial->href(), QStringLiteral("#lin"));
    }
}

void tst_SvgElementGradient::removedAttributesEmptyFields()
{
    CSVGDocument doc;
    auto *lin = as<CSVGElementLinearGradient>(addElement(doc, QStringLiteral("linearGradient")));
    auto *rad = as<CSVGElementRadialGradient>(addElement(doc, QStringLiteral("radialGradient")));
    auto *stop = as<CSVGElementStop>(addElement(doc, QStringLiteral("stop"), lin));
    QVERIFY(lin && rad && stop);
    setAttributes(lin, QStringLiteral("x1=1|y1=2|x2=3|gradientUnits=userSpaceOnUse"), false);
    setAttributes(rad, QStringLiteral("cx=1|fy=2"), false);
    stop->setAttribute(QStringLiteral("offset"), QStringLiteral("0.5"), false);

    // Removing one attribute resets only its own field: x2 falls from 3 to 0 while x1 keeps 1.
    lin->removeAttribute(QStringLiteral("x2"));
    QCOMPARE(lin->x2(), 0.0);
    QCOMPARE(lin->x1(), 1.0);
    rad->removeAttribute(QStringLiteral("cx"));
    QCOMPARE(rad->cx(), QString());
    QCOMPARE(rad->fy(), QStringLiteral("2"));
    stop->removeAttribute(QStringLiteral("offset"));
    QCOMPARE(stop->getAttribute(QStringLiteral("offset")), QString());
    // The name must be gone from the output as well; an attribute left behind with an empty value
    // would still be found here.
    QVERIFY(!written(stop).contains(QStringLiteral("offset")));

    // Clearing everything has to reset the fields too, not only the stored texts. Before this call
    // x1 was 1, y1 was 2 and the units were set.
    lin->removeAllAttributes();
    QCOMPARE(lin->x1(), 0.0);
    QCOMPARE(lin->y1(), 0.0);
    QCOMPARE(lin->units(), QString());
    rad->removeAllAttributes();
    QCOMPARE(rad->fy(), QString());
}

// The Q_OBJECT class is declared in a source file and not in a header, so its moc output has to be
// included after it for the meta-object code to be linked.
ZORBIX_TEST_MAIN(tst_SvgElementGradient)
#include "tst_svgelementgradient.moc"
