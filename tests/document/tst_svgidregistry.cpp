/*
 * Checks how a CSVGDocument hands out, records and renews element ids, and how its style sheets
 * and class rules follow. Each test builds its own CSVGDocument, fills it through add() and
 * addStyle(), and then compares what the document and its elements report. Three pieces of
 * document state run through the tests: the map from id to element, the larger set of used ids,
 * and the counter that new ids start from. Renewal tests write references to old ids first, call
 * renewIds(), and then compare those references with the ids the elements carry afterwards.
 */
#include "document/svgdocument.h"
#include "model/svgconfig.h"
#include "model/svgelementstyle.h"
#include "model/svgelementstyleable.h"
#include "support/testenvironment.h"

namespace {

const QString kId = QStringLiteral("id");

// Makes an element through the factory, gives it an id and appends it.
CSVGElement *add(CSVGElement *parent, const QString &tag, const QString &id)
{
    // The unique_ptr owns the element until appendChild() reports success; release() then leaves
    // it to the tree. The returned pointer does not own the element, so a test must not delete it
    // while the parent holds it, unless deletion is what it tests.
    std::unique_ptr<CSVGElement> element = parent->document()->createElement(tag);
    CSVGElement *raw = element.get();
    // The id is written before the append, so the element enters the tree under the wanted id and
    // not under the automatic one from the factory.
    raw->setAttribute(kId, id, false);
    if (parent->appendChild(raw, true, false))
        element.release();
    return raw;
}

CSVGElementStyle *addStyle(CSVGElement *parent, const QString &sheet)
{
    // The cast relies on the factory making a CSVGElementStyle for the tag "style", which the
    // "style" row of factoryTable checks. The sheet has no id of its own choosing, hence the empty
    // string.
    auto *style = dynamic_cast<CSVGElementStyle *>(add(parent, QStringLiteral("style"), QString()));
    style->setText(sheet, false);
    // Tests read rules() as soon as this helper returns, so the text has to be set first and
    // announced second.
    style->textChanged();
    return style;
}

// A styleable shape, as the drawable classes are.
class StyledShape : public CSVGElementStyleable
{
public:
    // Takes the tag name and tag id of a path but is constructed directly, not through
    // createElement(). The test using it keeps the StyledShape pointer, through which it reads the
    // computed style and the dirty flag.
    explicit StyledShape(CSVGDocument *document)
        : CSVGElementStyleable(document, QStringLiteral("path"), CSVGElementTag::Path)
    {
    }
    bool isShape() const override { return true; }
};

} // namespace

// Qt Test calls the private slots in the order they are declared and runs a slot once for each row
// of the slot with the same name plus "_data". The class has no data members, so no test depends
// on an earlier one.
class tst_SvgIdRegistry : public QObject
{
    Q_OBJECT

private slots:
    void factoryTable_data();
    void factoryTable();
    void factoryRefusesEmptyName();

    void registerIdRaisesCounter_data();
    void registerIdRaisesCounter();
    void registerIdWithTrackingOff();
    void idMapLookups();
    void unregisteringFindsTheIdAfterEachWrite_data();
    void unregisteringFindsTheIdAfterEachWrite();
    void deletingATakenOutElementLeavesNoEntry_data();
    void deletingATakenOutElementLeavesNoEntry();

    void newIdSkipsUsedIds();

    void renewIdsKeepsEveryReference();
    void renewIdsFollowsReferencesOfKeptAndEarlierElements();
    void renewIdsRenamesRulesAndSheets();
    void renewIdsResolvesStylesAgain();
    void renewIdsWithoutRoot();

    void styleElementsAreListedPerDocument();
};

// Tag names are matched by exact case: "g" gives 60 and "clipPath" 21, while "G" and "clippath"
// fall through to 0. A name that falls through still yields an element, not null.
void tst_SvgIdRegistry::factoryTable_data()
{
    // The column names and types must agree with the QFETCH lines in factoryTable(), which look
    // the values up by name at run time.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tagId");
    QTest::addColumn<bool>("styleSheet");

    // Tags with a row keep their tag id, even while their class is pending.
    const QList<QPair<const char *, int>> rows = {
        { "[CDATA[", 3 },      { "comment_node", 7 },    { "DOCTYPE", 9 },
        { "a", 12 },           { "circle", 20 },         { "clipPath", 21 },
        { "defs", 25 },        { "ellipse", 27 },        { "g", 60 },
        { "image", 64 },       { "line", 65 },           { "linearGradient", 66 },
        { "path", 72 },        { "pattern", 73 },        { "polygon", 74 },
        { "polyline", 75 },    { "radialGradient", 76 }, { "rect", 77 },
        { "script", 78 },      { "stop", 80 },           { "style", 81 },
        { "svg", 82 },         { "switch", 83 },         { "symbol", 84 },
        { "text", 85 },        { "tspan", 89 },          { "use", 90 },
        { "textcontent", 94 },
    };
    // The third column is derived from the second: only tag id 81 expects a CSVGElementStyle, so
    // "style" gives true and "svg" with 82 gives false.
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << row.second
                                 << (row.second == 81);

    // Names without a row, or not in the table at all, are plain elements.
    for (const char *plain :
         { "title", "desc", "metadata", "marker", "mask", "filter", "foreignobject",
           "foreignObject", "clippath", "G", "Style", "sodipodi:namedview", "document_node" })
        QTest::newRow(plain) << QString::fromLatin1(plain) << 0 << false;
}

void tst_SvgIdRegistry::factoryTable()
{
    QFETCH(QString, name);
    QFETCH(int, tagId);
    QFETCH(bool, styleSheet);

    CSVGDocument doc;
    // Cleared first, so that the flag can only be true further down if createElement() set it.
    doc.setElementCreated(false);
    // Declared after the document and therefore destroyed before it, while the document the
    // element points to still exists. The other tests that hold an element this way keep the same
    // order.
    std::unique_ptr<CSVGElement> element = doc.createElement(name);
    QVERIFY(element);
    QCOMPARE(element->tagName(), name);
    QCOMPARE(int(element->tagId()), tagId);
    QCOMPARE(dynamic_cast<CSVGElementStyle *>(element.get()) != nullptr, styleSheet);
    QCOMPARE(element->document(), &doc);
    QCOMPARE(element->parent(), nullptr);
    QVERIFY(doc.isElementCreated());
    // Its automatic id is registered.
    QVERIFY(element->id().startsWith(name + QLatin1Char('_')));
    // The element has no parent at this point, so being found by id does not depend on being in
    // the tree.
    QCOMPARE(doc.getElementById(element->id()), element.get());
}

// An empty name is the one case here where the factory returns null, and it must then leave the
// created flag alone.
void tst_SvgIdRegistry::factoryRefusesEmptyName()
{
    CSVGDocument doc;
    doc.setElementCreated(false);
    QVERIFY(!doc.createElement(QString()));
    QVERIFY(!doc.isElementCreated());
}

// The counter never goes down: it becomes the larger of its old value and the number after the
// first underscore plus one. For "path_41" with counter 7 that is 42; for "rect_3" with counter 42
// it stays 42.
void tst_SvgIdRegistry::registerIdRaisesCounter_data()
{
    QTest::addColumn<int>("counter");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("expected");

    QTest::newRow("number above") << 7 << "path_41" << 42;
    QTest::newRow("number below") << 42 << "rect_3" << 42;
    QTest::newRow("number equal") << 3 << "g_3" << 4;
    QTest::newRow("no underscore") << 5 << "path41" << 5;
    // An id that ends at the underscore has no number part and leaves 0 as it is. In "a_b" there
    // is a part, which reads as 0, so the counter becomes 0 + 1 = 1, or stays 3 if it was 3.
    QTest::newRow("nothing after underscore") << 0 << "path_" << 0;
    QTest::newRow("no number, counter 0") << 0 << "a_b" << 1;
    QTest::newRow("no number, counter 3") << 3 << "a_b" << 3;
    // Reading starts after the first underscore and stops at the first character that is not a
    // digit: "5_90" reads as 5 and gives 6, not 91. In the same way "12abc" reads as 12 and gives
    // 13.
    QTest::newRow("first underscore counts") << 0 << "a_5_90" << 6;
    QTest::newRow("leading digits") << 0 << "path_12abc" << 13;
    // The number reads as -9, and -9 + 1 = -8 is below 2, so nothing changes.
    QTest::newRow("negative") << 2 << "x_-9" << 2;
    // 99999999999 does not fit an int. The counter stops at 2147483647, and adding one must not
    // wrap it round to a negative number.
    QTest::newRow("huge stays at the limit")
        << 0 << "x_99999999999" << std::numeric_limits<int>::max();
}

void tst_SvgIdRegistry::registerIdRaisesCounter()
{
    QFETCH(int, counter);
    QFETCH(QString, id);
    QFETCH(int, expected);

    CSVGDocument doc;
    doc.setNextId(counter);
    std::unique_ptr<CSVGElement> element = doc.createElement(QStringLiteral("foo"));
    // Set a second time because createElement() registers an automatic id, which can move the
    // counter before the call under test.
    doc.setNextId(counter);
    doc.registerId(element.get(), id);
    QCOMPARE(doc.nextId(), expected);
    QCOMPARE(doc.getElementById(id), element.get());
    QVERIFY(doc.usedIds().count(id));
}

void tst_SvgIdRegistry::registerIdWithTrackingOff()
{
    CSVGDocument doc;
    std::unique_ptr<CSVGElement> element = doc.createElement(QStringLiteral("path"));
    // Switched off only after the element exists, so its automatic id was still recorded. With
    // tracking on, "path_999999" would raise the counter to 1000000; here the map, the used ids
    // and the counter must all stay put.
    doc.setIdTracking(false);
    const int counter = doc.nextId();
    element->setAttribute(kId, QStringLiteral("path_999999"), true);
    QCOMPARE(doc.getElementById(QStringLiteral("path_999999")), nullptr);
    QVERIFY(!doc.usedIds().count(QStringLiteral("path_999999")));
    QCOMPARE(doc.nextId(), counter);
}

void tst_SvgIdRegistry::idMapLookups()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    // An empty id and ids that no element carries give null from the lookup.
    QCOMPARE(doc.getElementById(QStringLiteral("idnoused")), nullptr);
    QCOMPARE(doc.getElementById(QString()), nullptr);
    QCOMPARE(doc.getElementById(QStringLiteral("nothing")), nullptr);

    // Two elements with one id: the one registered last is found, and
    // unregistering either of them removes the entry.
    CSVGElement *first = add(root, QStringLiteral("path"), QStringLiteral("same"));
    CSVGElement *second = add(root, QStringLiteral("rect"), QStringLiteral("same"));
    QCOMPARE(doc.getElementById(QStringLiteral("same")), second);
    // Removal goes by the id and not by the element: "same" points to the second element, yet
    // unregistering the first one drops the entry.
    doc.unregisterElement(first);
    QCOMPARE(doc.getElementById(QStringLiteral("same")), nullptr);
    // The used ids outlive the map entry, which keeps newId() from handing out an id that was once
    // taken.
    QVERIFY(doc.usedIds().count(QStringLiteral("same")));

    // An element whose id is not in the map changes nothing.
    CSVGElement *third = add(root, QStringLiteral("g"), QStringLiteral("third"));
    // This first call removes the entry, so the next one for the same element finds nothing to
    // remove. The used ids are copied in between, to show that neither the repeated call nor a
    // null element changes them.
    doc.unregisterElement(third);
    const auto usedBefore = doc.usedIds();
    doc.unregisterElement(third);
    doc.unregisterElement(nullptr);
    QCOMPARE(doc.usedIds(), usedBefore);
    QCOMPARE(doc.getElementById(root->id()), root);
}

void tst_SvgIdRegistry::unregisteringFindsTheIdAfterEachWrite_data()
{
    // Writes of the id, "-" removing it, "=" registering the id from a text
    // built apart from the element's.
    QTest::addColumn<QStringList>("writes");
    QTest::newRow("set once") << QStringList { "a1" };
    QTest::newRow("renamed") << QStringList { "a1", "b2" };
    // Removing the attribute must not leave a stale link between element and map: after "a1", "-",
    // "c3" it is the entry for "c3" that unregistering has to find.
    QTest::newRow("removed and set again") << QStringList { "a1", "-", "c3" };
    QTest::newRow("registered from other text") << QStringList { "a1", "=" };
}

void tst_SvgIdRegistry::unregisteringFindsTheIdAfterEachWrite()
{
    QFETCH(QStringList, writes);
    CSVGDocument doc;
    CSVGElement *element = add(doc.getRootElement(), QStringLiteral("path"), QStringLiteral("p0"));
    for (const QString &write : writes) {
        if (write == QLatin1String("-")) {
            element->removeAttribute(kId);
        } else if (write == QLatin1String("=")) {
            // Constructing from a pointer and a size copies the characters into a new buffer. A
            // plain QString copy would share the buffer of the element's id, and the row would not
            // test an equal text held elsewhere.
            doc.registerId(element, QString(element->id().constData(), element->id().size()));
        } else {
            element->setAttribute(kId, write, false);
        }
    }
    // Read after the last write, since the steps above can change it: the "renamed" row ends with
    // "b2", the "=" row with "a1".
    const QString id = element->id();
    QVERIFY(!id.isEmpty());
    QCOMPARE(doc.getElementById(id), element);
    doc.unregisterElement(element);
    QCOMPARE(doc.getElementById(id), nullptr);
}

void tst_SvgIdRegistry::deletingATakenOutElementLeavesNoEntry_data()
{
    // What happens to the element after it is taken out of the tree (which
    // erases its id's entry) and before it is deleted.
    QTest::addColumn<QString>("between");
    QTest::newRow("nothing") << QString();
    QTest::newRow("put back") << QStringLiteral("put back");
    QTest::newRow("renamed") << QStringLiteral("renamed");
    QTest::newRow("given an earlier id untracked") << QStringLiteral("earlier id untracked");
}

// After the second id is set, both "p1" and "p2" lead to the element. Taking it out drops only
// "p2", so deletion has to clear the "p1" entry as well, or a lookup would return a pointer to a
// deleted object.
void tst_SvgIdRegistry::deletingATakenOutElementLeavesNoEntry()
{
    QFETCH(QString, between);
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    // Registered under a first id, then under a second one: the first still
    // points to it.
    const QString first = QStringLiteral("p1");
    CSVGElement *element = add(root, QStringLiteral("path"), first);
    element->setAttribute(kId, QStringLiteral("p2"), true);
    QCOMPARE(doc.getElementById(first), element);

    // removeChild() detaches the element without deleting it, so from here on the test owns it.
    QVERIFY(root->removeChild(element, false));
    QCOMPARE(doc.getElementById(QStringLiteral("p2")), nullptr);
    if (between == QLatin1String("put back")) {
        // Appending registers the current id again, so "p2" is back in the map before the
        // deletion.
        QVERIFY(root->appendChild(element, true, false));
        QCOMPARE(doc.getElementById(QStringLiteral("p2")), element);
    } else if (between == QLatin1String("renamed")) {
        element->setAttribute(kId, QStringLiteral("p3"), true);
        QCOMPARE(doc.getElementById(QStringLiteral("p3")), element);
    } else if (between == QLatin1String("earlier id untracked")) {
        // The very text it was first registered with, whose entry is still there.
        doc.setIdTracking(false);
        element->setAttribute(kId, first, true);
        // Turned on again before the deletion; only the id write is meant to go untracked.
        doc.setIdTracking(true);
    }
    // Copied before the delete, as the element cannot be asked afterwards. It is "p2" for
    // "nothing" and "put back", "p3" for "renamed" and "p1" for the untracked row.
    const QString last = element->id();
    delete element;
    for (const QString &id : { first, QStringLiteral("p2"), last })
        QCOMPARE(doc.getElementById(id), nullptr);
    // Clearing the entries of the deleted element must leave those of others in place.
    QCOMPARE(doc.getElementById(root->id()), root);
}

void tst_SvgIdRegistry::newIdSkipsUsedIds()
{
    CSVGDocument doc;
    doc.setNextId(5);
    // A null element marks the id as used without tying it to anything. Registering "g_5" also
    // lifts the counter to 6, so it is put back to 5 to make newId() meet the used id.
    doc.registerId(nullptr, QStringLiteral("g_5"));
    doc.setNextId(5);

    // The search starts at the counter itself: "g_5" is used, so 6 is tried and kept. Later
    // "path_6" is free at once, while "g_6" is taken and leads to "g_7".
    QCOMPARE(doc.newId(QStringLiteral("g")), QStringLiteral("g_6"));
    QCOMPARE(doc.nextId(), 6);
    // The counter stays at the number handed out, so another prefix may share it.
    QCOMPARE(doc.newId(QStringLiteral("path")), QStringLiteral("path_6"));
    QCOMPARE(doc.newId(QStringLiteral("g")), QStringLiteral("g_7"));
    QCOMPARE(doc.nextId(), 7);
    // Handed-out ids count as used but are not in the id map.
    QVERIFY(doc.usedIds().count(QStringLiteral("path_6")));
    QCOMPARE(doc.getElementById(QStringLiteral("path_6")), nullptr);

    // A counter at the limit still finds a free id.
    doc.setNextId(std::numeric_limits<int>::max());
    const QString last = doc.newId(QStringLiteral("p"));
    // "p_2147483647" is used by now, so the search moves on to 2147483648, beyond the range of
    // int. The number in the id may grow past the limit, but the stored counter stays there.
    const QString beyond = doc.newId(QStringLiteral("p"));
    QCOMPARE(last, QStringLiteral("p_2147483647"));
    QCOMPARE(beyond, QStringLiteral("p_2147483648"));
    QCOMPARE(doc.nextId(), std::numeric_limits<int>::max());
}

void tst_SvgIdRegistry::renewIdsKeepsEveryReference()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *defs = add(root, QStringLiteral("defs"), QStringLiteral("defs1"));
    CSVGElement *linear = add(defs, QStringLiteral("linearGradient"), QStringLiteral("g1"));
    CSVGElement *radial = add(defs, QStringLiteral("radialGradient"), QStringLiteral("g2"));
    radial->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("#g1"), false);
    CSVGElement *clip = add(defs, QStringLiteral("clipPath"), QStringLiteral("c1"));
    // Old ids of the form the renewal hands out, so that new ids meet old
    // ones: each reference must still end at the element it named.
    CSVGElement *pathA = add(root, QStringLiteral("path"), QStringLiteral("path_13"));
    CSVGElement *pathB = add(root, QStringLiteral("path"), QStringLiteral("path_12"));
    pathA->setAttribute(QStringLiteral("fill"), QStringLiteral("url(#g1)"), false);
    pathA->setAttribute(QStringLiteral("stroke"), QStringLiteral("url(#g2)"), false);
    pathA->setAttribute(QStringLiteral("clip-path"), QStringLiteral("url(#c1)"), false);
    // No element has the id "outside", so this reference has to come through unchanged.
    pathA->setAttribute(QStringLiteral("mask"), QStringLiteral("url(#outside)"), false);
    // Two references in one value, in the opposite order to the fill and stroke attributes, so a
    // mix-up of the two gradients would show.
    pathA->setAttribute(QStringLiteral("style"), QStringLiteral("fill:url(#g2);stroke:url(#g1)"),
                        false);
    CSVGElement *use = add(root, QStringLiteral("use"), QStringLiteral("u1"));
    use->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("#path_12"), false);
    CSVGElement *use2 = add(root, QStringLiteral("use"), QStringLiteral("u2"));
    use2->setAttribute(QStringLiteral("href"), QStringLiteral("#path_13"), false);
    // An element with an empty id has nothing to map from but must still receive a new id.
    CSVGElement *unnamed = add(root, QStringLiteral("rect"), QString());
    const QString rootId = root->id();

    // The target document already uses some ids.
    const CSVGDocument::IdSet target
        = { QStringLiteral("defs_10"), QStringLiteral("path_14"), QStringLiteral("g1") };
    doc.setNextId(10);
    // Building the tree may have marked the document, so the flag is cleared to tie the later
    // check to renewIds() alone.
    doc.setModified(false);
    doc.renewIds(target);

    const QList<CSVGElement *> all
        = { defs, linear, radial, clip, pathA, pathB, use, use2, unnamed };
    QSet<QString> ids;
    for (CSVGElement *element : all) {
        const QString id = element->id();
        QVERIFY2(id.startsWith(element->tagName() + QLatin1Char('_')), qPrintable(id));
        QVERIFY2(!target.count(id), qPrintable(id));
        QCOMPARE(doc.getElementById(id), element);
        ids.insert(id);
    }
    // Equal sizes mean that no two elements share an id, since the set drops duplicates.
    QCOMPARE(ids.size(), all.size());
    // The root is left out of the renewal and keeps both its id and its map entry.
    QCOMPARE(root->id(), rootId);
    QCOMPARE(doc.getElementById(rootId), root);
    QVERIFY(doc.isModified());
    // The old ids that no element took over are gone from the map.
    QCOMPARE(doc.getElementById(QStringLiteral("g1")), nullptr);
    QCOMPARE(doc.getElementById(QStringLiteral("u1")), nullptr);

    auto url = [](const CSVGElement *element) {
        return QStringLiteral("url(#") + element->id() + QLatin1Char(')');
    };
    QCOMPARE(pathA->getAttribute(QStringLiteral("fill")), url(linear));
    QCOMPARE(pathA->getAttribute(QStringLiteral("stroke")), url(radial));
    QCOMPARE(pathA->getAttribute(QStringLiteral("clip-path")), url(clip));
    QCOMPARE(pathA->getAttribute(QStringLiteral("mask")), QStringLiteral("url(#outside)"));
    QCOMPARE(pathA->getAttribute(QStringLiteral("style")),
             QStringLiteral("fill:") + url(radial) + QStringLiteral(";stroke:") + url(linear));
    QCOMPARE(radial->getAttribute(QStringLiteral("xlink:href")), QLatin1Char('#') + linear->id());
    QCOMPARE(use->getAttribute(QStringLiteral("xlink:href")), QLatin1Char('#') + pathB->id());
    QCOMPARE(use2->getAttribute(QStringLiteral("href")), QLatin1Char('#') + pathA->id());
}

// References are followed in both directions: from elements placed before the definition they
// name, and from an element that keeps its own id.
void tst_SvgIdRegistry::renewIdsFollowsReferencesOfKeptAndEarlierElements()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    // Referring before the definition they name.
    CSVGElement *piece = add(root, QStringLiteral("path"), QStringLiteral("p"));
    piece->setAttribute(QStringLiteral("fill"), QStringLiteral("url(#g)"), false);
    CSVGElement *use = add(root, QStringLiteral("use"), QStringLiteral("u"));
    use->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("#b"), false);
    // A definition that keeps its id and links to one that cannot.
    CSVGElement *kept = add(root, QStringLiteral("linearGradient"), QStringLiteral("a"));
    kept->setAttribute(QStringLiteral("xlink:href"), QStringLiteral("#b"), false);
    kept->setAttribute(QStringLiteral("fill"), QStringLiteral("url(#g) url(#p)"), false);
    CSVGElement *taken = add(root, QStringLiteral("linearGradient"), QStringLiteral("b"));
    CSVGElement *gradient = add(root, QStringLiteral("linearGradient"), QStringLiteral("g"));
    // Renamed and referred to by nothing.
    CSVGElement *alone = add(root, QStringLiteral("rect"), QStringLiteral("r"));

    CSVGDocument::KeptNames names;
    // Asking to keep an id is not enough if the target already uses it. "a" is free there and
    // stays; "b" is in both sets and is renamed.
    names.ids = { QStringLiteral("a"), QStringLiteral("b") };
    doc.renewIds({ QStringLiteral("b") }, names);

    QCOMPARE(kept->id(), QStringLiteral("a"));
    for (CSVGElement *renamed : { piece, use, taken, gradient, alone })
        QVERIFY2(renamed->id().startsWith(renamed->tagName() + QLatin1Char('_')),
                 qPrintable(renamed->id()));
    const auto url = [](const CSVGElement *element) {
        return QStringLiteral("url(#") + element->id() + QLatin1Char(')');
    };
    QCOMPARE(piece->getAttribute(QStringLiteral("fill")), url(gradient));
    QCOMPARE(use->getAttribute(QStringLiteral("xlink:href")), QLatin1Char('#') + taken->id());
    QCOMPARE(kept->getAttribute(QStringLiteral("xlink:href")), QLatin1Char('#') + taken->id());
    // Both references in the one value are replaced, although the gradient comes after this
    // element in the tree and the path before it.
    QCOMPARE(kept->getAttribute(QStringLiteral("fill")),
             url(gradient) + QLatin1Char(' ') + url(piece));
    QCOMPARE(doc.getElementById(taken->id()), taken);
}

void tst_SvgIdRegistry::renewIdsRenamesRulesAndSheets()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    root->setAttribute(QStringLiteral("class"), QStringLiteral("st1"), false);
    CSVGElement *defs = add(root, QStringLiteral("defs"), QStringLiteral("d"));
    CSVGElement *gradient = add(defs, QStringLiteral("linearGradient"), QStringLiteral("g1"));
    CSVGElementStyle *style
        = addStyle(root,
                   QStringLiteral("/* sheet */\n.st0{fill:url(#g1);stroke:url(#g1)}\n"
                                  "rect{fill:red}\n.st1,.st2{stroke:#000000}"));
    // Only class selectors count as rules here: ".st0" gives one, ".st1,.st2" gives one each, and
    // "rect" gives none.
    QCOMPARE(style->rules().size(), 3);
    CSVGElement *single = add(root, QStringLiteral("rect"), QStringLiteral("r1"));
    single->setAttribute(QStringLiteral("class"), QStringLiteral("st0"), false);
    CSVGElement *several = add(root, QStringLiteral("rect"), QStringLiteral("r2"));
    // A space and a semicolon both separate class names and must survive the renaming. "other" has
    // no rule, so it stays as written.
    several->setAttribute(QStringLiteral("class"), QStringLiteral("st0 other;st2"), false);

    // An empty target set does not mean that nothing needs renaming: ids and class names are
    // renewed regardless.
    doc.renewIds({});

    const QList<CSVGStyleRule *> rules = style->rules();
    const QString st0 = rules.at(0)->name();
    const QString st1 = rules.at(1)->name();
    const QString st2 = rules.at(2)->name();
    for (const QString &name : { st0, st1, st2 }) {
        QVERIFY2(QRegularExpression(QStringLiteral("^st\\d{11,}$")).match(name).hasMatch(),
                 qPrintable(name));
    }
    QCOMPARE(QSet<QString>({ st0, st1, st2 }).size(), 3);
    QCOMPARE(doc.findStyleRule(QStringLiteral("st0")), nullptr);
    QCOMPARE(doc.findStyleRule(st0), rules.at(0));

    // Every reference in the rule's declarations follows the gradient.
    const QString gradientUrl = QStringLiteral("url(#") + gradient->id() + QLatin1Char(')');
    QCOMPARE(rules.at(0)->properties().value(QStringLiteral("fill")), gradientUrl);
    QCOMPARE(rules.at(0)->properties().value(QStringLiteral("stroke")), gradientUrl);

    QCOMPARE(single->getAttribute(QStringLiteral("class")), st0);
    QCOMPARE(several->getAttribute(QStringLiteral("class")), st0 + QStringLiteral(" other;") + st2);
    // The root's class list follows the renamed rule, even though the root is exempt from getting
    // a new id.
    QCOMPARE(root->getAttribute(QStringLiteral("class")), st1);

    // The sheet's text carries the new names, so that a save keeps them; the
    // rest of the text stays as it was.
    QCOMPARE(style->text(),
             QStringLiteral("/* sheet */\n.") + st0 + QStringLiteral("{fill:") + gradientUrl
                 + QStringLiteral(";stroke:") + gradientUrl + QStringLiteral("}\nrect{fill:red}\n.")
                 + st1 + QStringLiteral(",.") + st2 + QStringLiteral("{stroke:#000000}"));
    // Parsing the text in a fresh document shows that it agrees with the renamed rules and does
    // not merely look right.
    CSVGDocument reread;
    addStyle(reread.getRootElement(), style->text());
    QVERIFY(reread.findStyleRule(st0));
    QVERIFY(reread.findStyleRule(st2));
    QCOMPARE(reread.findStyleRule(st0)->properties().value(QStringLiteral("fill")), gradientUrl);
}

void tst_SvgIdRegistry::renewIdsResolvesStylesAgain()
{
    CSVGDocument doc;
    CSVGElement *root = doc.getRootElement();
    CSVGElement *first = add(root, QStringLiteral("linearGradient"), QStringLiteral("g1"));
    CSVGElement *second = add(root, QStringLiteral("linearGradient"), QStringLiteral("g2"));
    addStyle(root, QStringLiteral(".st0{stroke:url(#g2)}"));
    auto owned = std::make_unique<StyledShape>(&doc);
    StyledShape *shape = owned.get();
    // The parent takes over the shape here, and the raw pointer fetched before release() is used
    // from now on.
    QVERIFY(root->appendChild(owned.release(), true, false));
    shape->setAttribute(QStringLiteral("fill"), QStringLiteral("url(#g2)"), true);
    shape->setAttribute(QStringLiteral("style"), QStringLiteral("fill:url(#g1)"), true);
    shape->setAttribute(QStringLiteral("class"), QStringLiteral("st0"), true);
    // The "style" text wins over the plain attribute, hence g1 and not g2. Reading it before the
    // renewal also gets the style resolved once with old ids, so a result kept from that time
    // would be caught below.
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill), QStringLiteral("url(#g1)"));

    doc.renewIds({});
    // The plain attribute and the "style" text keep their own references.
    QCOMPARE(shape->getAttribute(QStringLiteral("style")),
             QStringLiteral("fill:url(#") + first->id() + QLatin1Char(')'));
    QVERIFY(shape->startTag().contains(QStringLiteral(" fill=\"url(#") + second->id()));
    // Checked before computedStyle() is called again, because that call resolves the style anew.
    QVERIFY(shape->isStyleDirty());
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Fill),
             QStringLiteral("url(#") + first->id() + QLatin1Char(')'));
    QCOMPARE(shape->computedStyle().value(CSVGStyleId::Stroke),
             QStringLiteral("url(#") + second->id() + QLatin1Char(')'));
}

// On a cleared document the renewal leaves the used ids as they were and does not merge in those
// of the target.
void tst_SvgIdRegistry::renewIdsWithoutRoot()
{
    CSVGDocument doc;
    doc.clear();
    doc.registerId(nullptr, QStringLiteral("kept"));
    doc.renewIds({ QStringLiteral("other") });
    QVERIFY(doc.usedIds().count(QStringLiteral("kept")));
    QVERIFY(!doc.usedIds().count(QStringLiteral("other")));
}

void tst_SvgIdRegistry::styleElementsAreListedPerDocument()
{
    CSVGDocument doc;
    CSVGElementStyle *first = addStyle(doc.getRootElement(), QStringLiteral(".a{fill:#FF0000}"));
    // The second ".a" replaces the declarations of the first instead of adding to them: only the
    // stroke remains and the fill is gone. The rule object itself stays in the first sheet, and
    // ".b" belongs to the second.
    CSVGElementStyle *second
        = addStyle(doc.getRootElement(), QStringLiteral(".a{stroke:#000000}.b{fill:none}"));
    // The extra parentheses keep the comma inside the braces from being read as a separator of
    // macro arguments.
    QCOMPARE(doc.styleElements(), (QList<CSVGElementStyle *> { first, second }));
    // One rule "a", in the first sheet, with the second sheet's declarations.
    QCOMPARE(doc.findStyleRule(QStringLiteral("a")), first->findRule(QStringLiteral("a")));
    QCOMPARE(second->findRule(QStringLiteral("a")), nullptr);
    QCOMPARE(doc.findStyleRule(QStringLiteral("a"))->text(), QStringLiteral("stroke:#000000"));
    QCOMPARE(doc.findStyleRule(QStringLiteral("b")), second->findRule(QStringLiteral("b")));
    QCOMPARE(doc.findStyleRule(QStringLiteral("c")), nullptr);

    // A sheet moved into another document is listed there, and only there.
    CSVGDocument other;
    // The sheet sits inside a group, so moving the group has to carry along sheets further down
    // and not just direct children.
    CSVGElement *group = add(doc.getRootElement(), QStringLiteral("g"), QStringLiteral("grp"));
    CSVGElementStyle *moved = addStyle(group, QStringLiteral(".m{fill:#00FF00}"));
    QVERIFY(doc.findStyleRule(QStringLiteral("m")));
    doc.getRootElement()->removeChild(group, false);
    QVERIFY(other.getRootElement()->appendChild(group, true, false));
    QCOMPARE(other.styleElements(), QList<CSVGElementStyle *> { moved });
    QVERIFY(!doc.styleElements().contains(moved));
    QVERIFY(other.findStyleRule(QStringLiteral("m")));
    QCOMPARE(doc.findStyleRule(QStringLiteral("m")), nullptr);

    // A deleted sheet takes its rules with it.
    QVERIFY(doc.getRootElement()->deleteChild(first));
    QCOMPARE(doc.styleElements(), QList<CSVGElementStyle *> { second });
    QCOMPARE(doc.findStyleRule(QStringLiteral("a")), nullptr);
}

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included at the
// end, after the class definition.
ZORBIX_TEST_MAIN(tst_SvgIdRegistry)
#include "tst_svgidregistry.moc"
