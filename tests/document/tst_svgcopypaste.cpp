/*
 * Tests how selected SVG pieces are copied, as text or as a CSVGCopy, and pasted into the same
 * design or another one. A typical test loads a small design, selects pieces by id, takes the copy
 * through copyPaste(), pastes it and then compares the tree, the ids, the selection, the undo
 * stack or the exported text. Helpers in the unnamed namespaces reduce elements to values that
 * compare easily, such as tags, boxes, definition counts and numbering faults. Tests build their
 * own documents, and init resets the stored settings before each row.
 */
#include "document/svgaction.h"
#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "editing/flipnudge.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "model/svgelementpath.h"
#include "model/svgelementshape.h"
#include "model/svgelementstyle.h"
#include "model/svgrect.h"
#include "support/compacttree.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QRegularExpression>
#include <QSettings>
#include <QSet>

namespace {

// Gives null for an id the document does not hold. The tests pass the result straight on to
// selectElement or a comparison, so the id has to be one the loaded design contains.
CSVGElement *byId(CSVGDocument &doc, const char *id)
{
    return doc.getElementById(QString::fromLatin1(id));
}

// An element that is no shape gives a null rectangle. Uniting with a null rectangle changes
// nothing, so boxes can be summed up with |= without testing for it first.
QRectF boundsOf(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    return shape ? shape->bounds().toQRectF() : QRectF();
}

// Keeps the order of the list, so one string comparison checks kinds, number and order together:
// "defs path path path" fails if a path is absent or the defs come later. An empty list gives an
// empty string.
QString tagsOf(const QList<CSVGElement *> &elements)
{
    QStringList tags;
    for (const CSVGElement *element : elements)
        tags.append(element->tagName());
    return tags.join(QLatin1Char(' '));
}

// The smallest design in which a copied piece depends on something outside itself: copying p1
// alone is complete only if the gradient g1, which lies in the defs, comes along.
const char *const kGradientDesign = "<svg width=\"200mm\" height=\"100mm\">"
                                    "<defs><linearGradient id=\"g1\">"
                                    "<stop offset=\"0\" stop-color=\"#FF0000\"/>"
                                    "</linearGradient></defs>"
                                    "<path id=\"p1\" d=\"M0 0 L10 0 L10 10 Z\" fill=\"url(#g1)\"/>"
                                    "</svg>";

// The design as saved, with the numbers of the ids and class names given to
// new elements left out: the counters and clocks they come from run on.
QString exported(CSVGDocument &doc)
{
    QString out;
    SvgWriter::exportSvgDocument(doc, out, CSVGRect(), -1, 0.0, -1, -1, false);
    // For example, id="path_17" becomes id="path_n" and class="st12" becomes class="st_n". Ids
    // without an underscore, such as a1 or g1, stay as they are, so a mix-up among those still
    // shows when two exports are compared.
    static const QRegularExpression number(QStringLiteral("\\b([A-Za-z]+)_[0-9]+\\b"));
    static const QRegularExpression className(QStringLiteral("\\bst[0-9]+\\b"));
    return out.replace(number, QStringLiteral("\\1_n")).replace(className, QStringLiteral("st_n"));
}

// Every pasted element and all it holds: an id of its own, new to the design
// and registered for it.
void verifyPastedIds(CSVGDocument &doc, const CSVGDocument::IdSet &idsBefore)
{
    // The selection holds the top pieces alone, so the members of pasted groups are gathered as
    // well. collectDescendants appends to the list it is given and, with false, leaves out the
    // element itself, which is why that is appended first.
    QList<CSVGElement *> pasted;
    for (CSVGElement *element : doc.getSelection()) {
        pasted.append(element);
        element->collectDescendants(pasted, false);
    }
    // idsBefore reveals a clash with the design, while this set reveals two pasted elements that
    // share an id with each other. A failed check here ends the helper and marks the test as
    // failed, but the calling test carries on.
    QSet<QString> seen;
    for (CSVGElement *element : qAsConst(pasted)) {
        const QString id = element->id();
        QVERIFY2(!id.isEmpty() && !idsBefore.count(id) && !seen.contains(id), qPrintable(id));
        seen.insert(id);
        // The lookup must lead to this very node. An id that is merely written in the attribute,
        // or is registered for another element, fails here.
        QCOMPARE(doc.getElementById(id), element);
    }
}

// The top-level elements whose ids start with "p": the pieces a test copies.
QList<CSVGElement *> piecesNamedP(CSVGDocument &doc)
{
    // Looks at the direct children of the root only, in their drawing order. An id such as path_5
    // begins with "p" as well, so a test that pastes into the same design has to take this list
    // before it pastes.
    QList<CSVGElement *> pieces;
    for (CSVGElement *child : doc.getRootElement()->childElements()) {
        if (child->id().startsWith(QLatin1Char('p')))
            pieces.append(child);
    }
    return pieces;
}

// Measures shownOutline(), where boundsOf measures bounds(). The test of moved pieces needs both:
// boundsOf gives the box that is centred on the point, and this gives what is compared before and
// after. An element that is no shape gives an empty box.
QRectF shownBox(CSVGElement *element)
{
    CSVGElementShape *shape = CSVGElementShape::fromElement(element);
    return shape ? shape->shownOutline().boundingRect() : QRectF();
}

// Compares the four edges rather than position and size. A copy goes through numbers written as
// text, so its edges can differ from the source in the last decimals; a thousandth of a unit is
// allowed for that.
bool sameBox(const QRectF &a, const QRectF &b)
{
    return std::abs(a.left() - b.left()) < 1e-3 && std::abs(a.top() - b.top()) < 1e-3
        && std::abs(a.right() - b.right()) < 1e-3 && std::abs(a.bottom() - b.bottom()) < 1e-3;
}

// What a design holds beside its pieces: the elements that are no shapes
// and the class rules of its sheets.
int definitionCount(CSVGDocument &doc)
{
    // Groups are shapes here, so they do not count, and neither does the rectangle inside a clip
    // path. The design of copyAndPasteRoundsAddNoDefinitions has a style, a defs, two gradients, a
    // stop and a clipPath, which with its two class rules makes 8.
    QList<CSVGElement *> all;
    doc.getRootElement()->collectDescendants(all, false);
    int count = 0;
    for (const CSVGElement *element : qAsConst(all))
        count += element->isShape() ? 0 : 1;
    // Rules are counted on their own because a paste could add one to a sheet that already exists,
    // which would leave the number of elements unchanged.
    for (const CSVGElementStyle *style : doc.styleElements())
        count += style->rules().size();
    return count;
}

// A closed square of 10 by 10 at the origin, written as a whole attribute so that it can be put
// straight into a tag.
const char *const kSquare = "d=\"M0 0 L10 0 L10 10 L0 10 Z\"";

// The elements a step records as added to the tree.
int addedCount(const CActionComposite &step)
{
    // One CActionAdds stands for as many elements as its count() says, and a CActionAdd for one.
    // Only the direct children of the step are looked at; other kinds of action add nothing to the
    // sum.
    int added = 0;
    for (int i = 0; i < step.count(); ++i) {
        if (const auto *adds = dynamic_cast<const CActionAdds *>(step.child(i)))
            added += adds->count();
        else if (dynamic_cast<const CActionAdd *>(step.child(i)))
            ++added;
    }
    return added;
}

} // namespace

// Every test loads the documents it needs, so the order in which the slots run does not matter. A
// slot ending in _data supplies the rows for the test of the same name.
class tst_SvgCopyPaste : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void copyWritesDefinitionsBeforeEachElement();
    void gradientPastedTwiceGetsOwnIds();
    void copyWritesClassRuleAsStyleBlock();
    void copyCarriesTheClassRulesAfterUngrouping_data();
    void copyCarriesTheClassRulesAfterUngrouping();
    void copyFollowsZOrderAndSkipsTearLines();
    void copyWritesPiecesInDrawingOrder_data();
    void copyWritesPiecesInDrawingOrder();
    void pasteWrapsFragments_data();
    void pasteWrapsFragments();
    void pasteIsOneUndoStep();
    void numberingAfterPasteIsAFreshOne_data();
    void numberingAfterPasteIsAFreshOne();
    void pasteAtCentresTheShapes();
    void pasteAtWithoutShapeMovesNothing();
    void pasteDuringTextEditingInsertsAtCaret();
    void pasteAtDuringTextEditingCentresTheText();
    void groupAllWrapsTheRootChildren();
    void undoOfPasteKeepsCollidingIds();
    void sharedDefinitionIsCopiedOnce();
    void droppedContentPastesAsOneCentredGroup();
    void pasteOfACopyGivesWhatItsTextGives_data();
    void pasteOfACopyGivesWhatItsTextGives();
    void pathChangedInPlaceIsCopiedAsItsText();
    void copyCarriesWhatItRefersTo_data();
    void copyCarriesWhatItRefersTo();
    void pastedPiecesShowWhatTheirSourcesShowMoved_data();
    void pastedPiecesShowWhatTheirSourcesShowMoved();
    void copyWritesEachDefinitionAndRuleOnce();
    void copyAndPasteRoundsAddNoDefinitions_data();
    void copyAndPasteRoundsAddNoDefinitions();
    void copyTextIsWrittenWhole_data();
    void copyTextIsWrittenWhole();
};

void tst_SvgCopyPaste::init()
{
    // Runs before every row, so that a row does not start with settings stored by the one before
    // it, such as the step size general/snapped, which the moving test reads.
    ZorbixTest::resetSettings();
}

void tst_SvgCopyPaste::copyWritesDefinitionsBeforeEachElement()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QString::fromLatin1(kGradientDesign));
    // With nothing selected the copy is an empty text, not an empty svg element.
    QCOMPARE(doc.copyPaste().selectionToSvgText(), QString());

    doc.selectElement(byId(doc, "p1"), Qt::green);
    const QString text = doc.copyPaste().selectionToSvgText();
    // The gradient has to stand at position 0: it is written bare, without the defs element it
    // lies in, and ahead of the path that refers to it.
    const int gradient = text.indexOf(QLatin1String("<linearGradient"));
    const int path = text.indexOf(QLatin1String("<path"));
    QVERIFY2(gradient == 0, qPrintable(text));
    QVERIFY(path > gradient);
    // An element ends its own line and a blank line follows it. copyTextIsWrittenWhole expects the
    // same two line ends after its pieces.
    QVERIFY(text.endsWith(QLatin1String("\n\n")));
    QVERIFY(!text.contains(QLatin1String("<svg")));
    QVERIFY(!text.contains(QLatin1String("<?xml")));
}

void tst_SvgCopyPaste::gradientPastedTwiceGetsOwnIds()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QString::fromLatin1(kGradientDesign));
    doc.selectElement(byId(doc, "p1"), Qt::green);
    const QString text = doc.copyPaste().selectionToSvgText();

    // Into its own design: the pasted paths refer to the gradient there.
    doc.copyPaste().pasteSvgText(text);
    // The second paste meets a design that already holds the result of the first. With the source
    // path that makes three paths, all naming g1, and still a single gradient inside the defs.
    doc.copyPaste().pasteSvgText(text);
    QList<CSVGElement *> children = doc.getRootElement()->childElements();
    QCOMPARE(tagsOf(children), QStringLiteral("defs path path path"));
    for (CSVGElement *path : children.mid(1))
        QCOMPARE(path->getAttribute(QStringLiteral("fill")), QStringLiteral("url(#g1)"));
    // The last paste is the selection.
    QCOMPARE(doc.getSelection(), QList<CSVGElement *> { children.at(3) });
    // Selecting is more than being listed: the pasted path must also have its marker, as an
    // element selected by hand would.
    QVERIFY(doc.markerSet().markerOf(children.at(3)));

    // Into a design without it, twice: the gradient comes once, under its
    // own id, and both paths refer to it.
    CSVGDocument empty;
    ZorbixTest::loadSvg(empty, QStringLiteral("<svg/>"));
    empty.copyPaste().pasteSvgText(text);
    empty.copyPaste().pasteSvgText(text);
    // The gradient appears directly under the root, not in a defs, because the copy text carries
    // it bare. It comes before the first path, and the second paste adds a path and nothing else.
    children = empty.getRootElement()->childElements();
    QCOMPARE(tagsOf(children), QStringLiteral("linearGradient path path"));
    QCOMPARE(children.at(0)->id(), QStringLiteral("g1"));
    for (CSVGElement *path : children.mid(1))
        QCOMPARE(path->getAttribute(QStringLiteral("fill")), QStringLiteral("url(#g1)"));
    // The text says id="p1" both times. One of the pasted paths at least has to take another id,
    // or the second would displace the first in the id lookup.
    QVERIFY(children.at(1)->id() != children.at(2)->id());

    // Into a design whose "g1" is another gradient: a gradient of its own,
    // under a fresh id.
    CSVGDocument other;
    ZorbixTest::loadSvg(other,
                        QStringLiteral("<svg><linearGradient id=\"g1\"><stop offset=\"1\"/>"
                                       "</linearGradient></svg>"));
    other.copyPaste().pasteSvgText(text);
    // The design's own gradient comes first, so index 1 is the pasted one and index 2 the path.
    // The two gradients share the name g1 but differ in their stop, and it is this content that
    // decides against reusing the one already there.
    children = other.getRootElement()->childElements();
    QCOMPARE(tagsOf(children), QStringLiteral("linearGradient linearGradient path"));
    const QString gradientId = children.at(1)->id();
    QVERIFY(gradientId != QLatin1String("g1"));
    QCOMPARE(other.getElementById(gradientId), children.at(1));
    // Renaming the gradient is only half the work: the fill of the pasted path has to follow it to
    // the new id, or the path would show the other design's gradient.
    QCOMPARE(children.at(2)->getAttribute(QStringLiteral("fill")),
             QLatin1String("url(#") + gradientId + QLatin1Char(')'));
}

void tst_SvgCopyPaste::copyWritesClassRuleAsStyleBlock()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><style>.st0{fill:#FF0000;}</style>"
                                       "<rect id=\"r\" class=\"st0\" width=\"5\" height=\"5\"/>"
                                       "</svg>"));
    doc.selectElement(byId(doc, "r"), Qt::green);
    const QString text = doc.copyPaste().selectionToSvgText();
    // The rule is found through the class attribute of the rectangle and written as a style block
    // of its own. It has to come first, with the rule starting on a new line after the opening
    // tag.
    const int style = text.indexOf(QLatin1String("<style type=\"text/css\">\n.st0{"));
    QVERIFY2(style == 0, qPrintable(text));
    QVERIFY(text.indexOf(QLatin1String("<rect")) > style);

    // Pasted where no rule has that name, the rule and the class keep it.
    CSVGDocument target;
    ZorbixTest::loadSvg(target, QStringLiteral("<svg/>"));
    target.copyPaste().pasteSvgText(text);
    QCOMPARE(tagsOf(target.getRootElement()->childElements()), QStringLiteral("style rect"));
    // The style element is added to the tree but is no piece, so the selection after the paste
    // holds the rectangle alone.
    QCOMPARE(tagsOf(target.getSelection()), QStringLiteral("rect"));
    QCOMPARE(target.getSelection().at(0)->getAttribute(QStringLiteral("class")),
             QStringLiteral("st0"));
    QCOMPARE(target.findStyleRule(QStringLiteral("st0"))->text(), QStringLiteral("fill:#FF0000;"));

    // Where another rule has it, the rule and the class move to a fresh name together.
    CSVGDocument other;
    ZorbixTest::loadSvg(other, QStringLiteral("<svg><style>.st0{fill:#0000FF;}</style></svg>"));
    other.copyPaste().pasteSvgText(text);
    // The name is read back from the pasted rectangle instead of being assumed. Looking up the
    // rule under it proves that class and rule were renamed together: red is found under the new
    // name, while st0 still gives the blue that was there before.
    const QString className = other.getSelection().at(0)->getAttribute(QStringLiteral("class"));
    QVERIFY(className != QLatin1String("st0"));
    QCOMPARE(other.findStyleRule(className)->text(), QStringLiteral("fill:#FF0000;"));
    QCOMPARE(other.findStyleRule(QStringLiteral("st0"))->text(), QStringLiteral("fill:#0000FF;"));
}

void tst_SvgCopyPaste::copyCarriesTheClassRulesAfterUngrouping_data()
{
    // "undo" has a meaning only together with "ungroup": the third row checks that taking the
    // ungrouping back leaves the class and its rule fit for copying as well.
    QTest::addColumn<bool>("ungroup");
    QTest::addColumn<bool>("undo");
    QTest::newRow("as loaded") << false << false;
    QTest::newRow("its layer ungrouped") << true << false;
    QTest::newRow("its layer ungrouped, then undone") << true << true;
}

// Ungrouping folds each member's class rule into its style; the pieces keep
// their class all the same, and a copy of them must carry the rule it names,
// or they are drawn and cut without it where they are pasted.
void tst_SvgCopyPaste::copyCarriesTheClassRulesAfterUngrouping()
{
    QFETCH(bool, ungroup);
    QFETCH(bool, undo);
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><style>.k{fill:#FF0000;}</style>"
                                       "<g id=\"layer\"><rect id=\"p\" class=\"k\" "
                                       "width=\"5\" height=\"5\"/></g></svg>"));
    if (ungroup) {
        doc.selectElement(byId(doc, "layer"), Qt::green);
        doc.ungroupSelection();
        if (undo)
            doc.undoStack().undo();
    }
    // Ungrouping and its undo may leave a selection behind. It is dropped so that the copy is made
    // from the rectangle p alone, or from the piece that selecting it stands for.
    doc.clearSelection();
    doc.selectElement(byId(doc, "p"), Qt::green);
    const QString text = doc.copyPaste().selectionToSvgText();

    CSVGDocument target;
    ZorbixTest::loadSvg(target, QStringLiteral("<svg/>"));
    target.copyPaste().pasteSvgText(text);
    QCOMPARE(target.getSelection().size(), 1);
    // Selecting the member selects its piece: the layer, while it stands.
    CSVGElement *piece = target.getSelection().at(0);
    // In the rows where the layer stands, loaded or restored by the undo, the paste gives a group
    // with the rectangle as its child. After ungrouping it gives the bare rectangle, which has no
    // children and is used as it is.
    if (piece->childCount() > 0)
        piece = piece->child(0);
    const QString className = piece->getAttribute(QStringLiteral("class"));
    QCOMPARE(className, QStringLiteral("k"));
    // The paste goes into an empty design, so the rule can only have come with the copy text. A
    // null here means that the piece names a class nobody defines.
    const CSVGStyleRule *rule = target.findStyleRule(className);
    QVERIFY2(rule, qPrintable(text));
    QCOMPARE(rule->text(), QStringLiteral("fill:#FF0000;"));
}

void tst_SvgCopyPaste::copyFollowsZOrderAndSkipsTearLines()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><rect id=\"a\" width=\"1\" height=\"1\"/>"
                                       "<path id=\"t\" d=\"M0 0 L5 5\" tear_line=\"true\"/>"
                                       "<rect id=\"b\" width=\"2\" height=\"2\"/></svg>"));
    doc.numberAll();
    // Selected back to front, with the tear line in between, so a copy that merely followed the
    // order of selection would write b before a.
    doc.selectElement(byId(doc, "b"), Qt::green);
    doc.selectElement(byId(doc, "t"), Qt::green);
    doc.selectElement(byId(doc, "a"), Qt::green);

    const QString text = doc.copyPaste().selectionToSvgText();
    QVERIFY(text.indexOf(QLatin1String("id=\"a\"")) >= 0);
    QVERIFY(text.indexOf(QLatin1String("id=\"a\"")) < text.indexOf(QLatin1String("id=\"b\"")));
    QVERIFY(!text.contains(QLatin1String("id=\"t\"")));
    // After the copy the selection itself stands in drawing order. The tear line was left out of
    // the text but is still selected.
    QCOMPARE(doc.getSelection(),
             (QList<CSVGElement *> { byId(doc, "a"), byId(doc, "t"), byId(doc, "b") }));
}

void tst_SvgCopyPaste::pasteWrapsFragments_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pastedTags"); // every node added
    QTest::addColumn<QString>("selectedTags"); // the pieces among them

    QTest::newRow("fragment") << QStringLiteral("<path d='M0 0 L10 10'/>")
                              << QStringLiteral("path") << QStringLiteral("path");
    QTest::newRow("whole document")
        << QStringLiteral("<?xml version=\"1.0\"?><svg width=\"9mm\" id=\"outer\">"
                          "<defs/><rect width=\"1\" height=\"1\"/><circle r=\"2\"/></svg>")
        << QStringLiteral("defs rect circle") << QStringLiteral("rect circle");
    QTest::newRow("empty") << QString() << QString() << QString();
    // Words without any markup paste nothing as long as no text is being edited. The same kind of
    // input is inserted as characters in pasteDuringTextEditingInsertsAtCaret.
    QTest::newRow("plain words") << QStringLiteral("hello") << QString() << QString();
}

void tst_SvgCopyPaste::pasteWrapsFragments()
{
    QFETCH(QString, text);
    QFETCH(QString, pastedTags);
    QFETCH(QString, selectedTags);

    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><rect id=\"old\" width=\"1\" height=\"1\"/></svg>"));
    doc.selectElement(byId(doc, "old"), Qt::green);
    // The stack is counted first so that the check further down measures what the paste alone
    // adds, whatever loading and selecting did to it.
    const std::size_t before = doc.undoStack().count();

    CActionComposite *composite = doc.copyPaste().pasteSvgText(text);

    // A composite is pushed even when nothing pastes; the old selection is gone.
    QVERIFY(composite);
    QCOMPARE(doc.undoStack().count(), before + 1);
    QCOMPARE(tagsOf(doc.getSelection()), selectedTags);
    // mid(1) skips the rectangle "old", which was there first, so what remains is what the paste
    // appended, in order. For the whole document this is "defs rect circle", while the selection
    // has just "rect circle".
    QCOMPARE(tagsOf(doc.getRootElement()->childElements().mid(1)), pastedTags);
    // The step must record as many additions as the root gained children: one for the fragment,
    // three for the whole document and none for the two rows that paste nothing.
    QCOMPARE(addedCount(*composite), doc.getRootElement()->childCount() - 1);
    // This holds for the rows that paste nothing as well, since a step is pushed for them too.
    QVERIFY(doc.isContentChanged());
    // The source root's own attributes stay behind.
    QCOMPARE(doc.getElementById(QStringLiteral("outer")), nullptr);
}

void tst_SvgCopyPaste::pasteIsOneUndoStep()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><rect id=\"old\" width=\"1\" height=\"1\"/></svg>"));
    doc.copyPaste().pasteSvgText(
        QStringLiteral("<rect width=\"2\" height=\"2\"/><circle r=\"3\"/>"));
    QCOMPARE(doc.getRootElement()->childCount(), 3);
    // Selection entry 1 is the circle. Its id is kept as text because the element is out of the
    // tree after the undo.
    const QString pastedId = doc.getSelection().at(1)->id();

    doc.undoStack().undo();
    QCOMPARE(doc.getRootElement()->childCount(), 1);
    // Undo has to take the id out of the lookup along with the element; an entry left behind would
    // make the design hand out a node that is no longer in it.
    QCOMPARE(doc.getElementById(pastedId), nullptr);
    doc.undoStack().redo();
    // Redo brings back both elements in their old order behind "old", and the circle under the
    // same id as before.
    QCOMPARE(tagsOf(doc.getRootElement()->childElements()), QStringLiteral("rect rect circle"));
    QVERIFY(doc.getElementById(pastedId));
}

namespace {

// Where the z numbers differ from a count depth first from the root (1): the
// first such element's id and both numbers, or empty.
QString numberingFault(CSVGDocument &doc)
{
    // The root is put in first because collectDescendants with false leaves it out. Index 0 must
    // then have number 1, index 1 number 2, and so on; the list is in the same depth-first order
    // as the numbering.
    QList<CSVGElement *> all { doc.getRootElement() };
    doc.getRootElement()->collectDescendants(all, false);
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i)->zNumber() != i + 1)
            return QStringLiteral("%1: %2, counted %3")
                .arg(all.at(i)->id())
                .arg(all.at(i)->zNumber())
                .arg(i + 1);
    }
    return QString();
}

int elementCount(CSVGDocument &doc)
{
    // Counts through all levels, where childCount would see the top level alone. The pasted group
    // with its rectangle and circle counts as three elements, so a part left behind by an undo is
    // noticed.
    QList<CSVGElement *> all;
    doc.getRootElement()->collectDescendants(all, true);
    return all.size();
}

} // namespace

void tst_SvgCopyPaste::numberingAfterPasteIsAFreshOne_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("pasted");
    // "numberedBefore" tells whether the design's numbering is still current when the paste
    // begins; "atPoint" chooses pasteSvgTextAt, which moves the pieces as well as adding them.
    QTest::addColumn<bool>("numberedBefore");
    QTest::addColumn<bool>("atPoint");

    // The design's last element depth first lies two groups down.
    const QString nested = QStringLiteral(
        "<svg><rect id=\"a\" width=\"1\" height=\"1\"/><g id=\"g\"><rect id=\"b\" "
        "width=\"1\" height=\"1\"/><g id=\"h\"><rect id=\"c\" width=\"1\" "
        "height=\"1\"/></g></g></svg>");
    // A group with two members and then a single piece: the numbers given to the second piece have
    // to continue after the members of the first, not just after the group.
    const QString groupAndPiece = QStringLiteral(
        "<g><rect width=\"2\" height=\"2\"/><circle r=\"2\"/></g><rect width=\"3\" "
        "height=\"3\"/>");
    QTest::newRow("numbered design") << nested << groupAndPiece << true << false;
    QTest::newRow("numbered design, at a point") << nested << groupAndPiece << true << true;
    QTest::newRow("numbering out of date") << nested << groupAndPiece << false << false;
    // The pasted definition is this design's own and stays out.
    QTest::newRow("definition reused") << QString::fromLatin1(kGradientDesign)
                                       << QString::fromLatin1(kGradientDesign) << true << false;
}

void tst_SvgCopyPaste::numberingAfterPasteIsAFreshOne()
{
    QFETCH(QString, design);
    QFETCH(QString, pasted);
    QFETCH(bool, numberedBefore);
    QFETCH(bool, atPoint);

    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, design);
    doc.numberAll();
    // Taken before the paste as the number that every undo must return to.
    const int before = elementCount(doc);
    // Declares the numbering out of date without changing the order. The paste then has no valid
    // numbers to continue from and still must leave a current numbering.
    if (!numberedBefore)
        doc.noteOrderChange();
    if (atPoint)
        doc.copyPaste().pasteSvgTextAt(pasted, QPointF(40, 40));
    else
        doc.copyPaste().pasteSvgText(pasted);
    // Guards the row in which the definition is reused: leaving out the gradient must not mean
    // that the path is left out too.
    QVERIFY(elementCount(doc) > before);
    QVERIFY(doc.isNumberingCurrent());
    QCOMPARE(numberingFault(doc), QString());

    // The second round undoes a paste that was redone, not one that was just made, so the numbers
    // are also tested after having been through an undo and a redo.
    for (int round = 0; round < 2; ++round) {
        doc.undoStack().undo();
        QCOMPARE(elementCount(doc), before);
        // Undone at once, the paste leaves the numbering the design had.
        if (round == 0)
            QVERIFY(doc.isNumberingCurrent());
        // After a redo, or an undo following one, the numbering is allowed to be out of date. What
        // is not allowed is numbering that claims to be current and is wrong.
        if (doc.isNumberingCurrent())
            QCOMPARE(numberingFault(doc), QString());
        doc.undoStack().redo();
        if (doc.isNumberingCurrent())
            QCOMPARE(numberingFault(doc), QString());
    }
    // Pasted again over the undone paste, which the new step drops.
    doc.undoStack().undo();
    // The undone paste is still waiting to be redone at this point, and a new paste replaces it.
    // The numbers it had given must not disturb the new count.
    if (atPoint)
        doc.copyPaste().pasteSvgTextAt(pasted, QPointF(40, 40));
    else
        doc.copyPaste().pasteSvgText(pasted);
    QVERIFY(doc.isNumberingCurrent());
    QCOMPARE(numberingFault(doc), QString());
}

void tst_SvgCopyPaste::pasteAtCentresTheShapes()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg/>"));
    doc.copyPaste().pasteSvgTextAt(
        QStringLiteral("<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\"/>"), QPointF(100, 100));

    QCOMPARE(doc.getSelection().size(), 1);
    CSVGElement *rect = doc.getSelection().constFirst();
    // The rectangle of 20 by 10 has its centre at (10, 5). Putting that on (100, 100) moves it by
    // (90, 95), which is then the new top left corner, with the size unchanged.
    QCOMPARE(boundsOf(rect), QRectF(90, 95, 20, 10));
    // The move is stored in the transform attribute, as a matrix.
    QVERIFY(rect->getAttribute(QStringLiteral("transform")).startsWith(QLatin1String("matrix(")));
    // The paste and its move are one step: one undo never leaves the copy
    // where the copied pieces stand.
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    // Paste and move are gathered in a composite that has to be closed again; if it stayed open,
    // later actions could be taken into the same step.
    QCOMPARE(doc.openComposite(), nullptr);

    doc.undoStack().undo();
    QCOMPARE(doc.getRootElement()->childCount(), 0);
    doc.undoStack().redo();
    // The comparison is of pointers: redo puts the same element back instead of building another,
    // and its place from the move comes back with it.
    QCOMPARE(doc.getRootElement()->childElements(), QList<CSVGElement *> { rect });
    QCOMPARE(boundsOf(rect), QRectF(90, 95, 20, 10));
}

void tst_SvgCopyPaste::pasteAtWithoutShapeMovesNothing()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg/>"));
    // A desc has no box and so no centre to bring to the point. The paste still has to add it as
    // one step, without giving it a transform.
    doc.copyPaste().pasteSvgTextAt(QStringLiteral("<desc>note</desc>"), QPointF(100, 100));

    QCOMPARE(tagsOf(doc.getRootElement()->childElements()), QStringLiteral("desc"));
    QCOMPARE(doc.getRootElement()->child(0)->getAttribute(QStringLiteral("transform")), QString());
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
}

void tst_SvgCopyPaste::pasteDuringTextEditingInsertsAtCaret()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><text id=\"t\" x=\"10\" y=\"20\">abcd</text></svg>"));
    CSVGElement *text = byId(doc, "t");
    doc.selectElement(text, Qt::green);
    // A selected text together with a caret position is what turns the paste into typing. Without
    // them "XY" would paste nothing, as the row "plain words" shows.
    doc.setTextCaretIndex(2);

    CActionComposite *composite = doc.copyPaste().pasteSvgText(QStringLiteral("XY"));

    QVERIFY(composite);
    // With the caret at 2, "abcd" splits into "ab" and "cd" and the new letters go between them.
    // The caret then stands behind them, at 2 + 2 = 4.
    QCOMPARE(text->text(), QStringLiteral("abXYcd"));
    QCOMPARE(doc.textCaretIndex(), 4);
    // No element was added and the text stays selected, so that editing can go on where it was.
    QCOMPARE(doc.getRootElement()->childCount(), 1);
    QCOMPARE(doc.getSelection(), QList<CSVGElement *> { text });
    QCOMPARE(doc.undoStack().count(), std::size_t(1));

    doc.undoStack().undo();
    QCOMPARE(text->text(), QStringLiteral("abcd"));

    // A caret past the end appends.
    doc.selectElement(text, Qt::green);
    // The text has four characters, so the position is taken as 4, not 99. After the insertion the
    // caret is at 5, the new end.
    doc.setTextCaretIndex(99);
    doc.copyPaste().pasteSvgText(QStringLiteral("!"));
    QCOMPARE(text->text(), QStringLiteral("abcd!"));
    QCOMPARE(doc.textCaretIndex(), 5);
}

void tst_SvgCopyPaste::pasteAtDuringTextEditingCentresTheText()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><text id=\"t\" x=\"10\" y=\"20\">abcd</text></svg>"));
    CSVGElement *text = byId(doc, "t");
    doc.selectElement(text, Qt::green);
    // The caret is at the end of the text, so "ef" is appended to it.
    doc.setTextCaretIndex(4);

    doc.copyPaste().pasteSvgTextAt(QStringLiteral("ef"), QPointF(500, 400));

    QCOMPARE(text->text(), QStringLiteral("abcdef"));
    QCOMPARE(doc.getRootElement()->childCount(), 1);
    // Measured after the paste, so the box includes the inserted letters. The text as it is now
    // has to be centred, not the shorter one from before.
    const QPointF centre = boundsOf(text).center();
    // The transform is written with six decimals.
    QVERIFY(qAbs(centre.x() - 500) < 1e-4);
    QVERIFY(qAbs(centre.y() - 400) < 1e-4);
    // One step: one undo gives the text and its place back.
    QCOMPARE(doc.undoStack().count(), std::size_t(1));
    doc.undoStack().undo();
    QCOMPARE(text->text(), QStringLiteral("abcd"));
    // The move had written a transform where there was none, and the undo has to remove it along
    // with the letters.
    QCOMPARE(text->getAttribute(QStringLiteral("transform")), QString());
}

void tst_SvgCopyPaste::groupAllWrapsTheRootChildren()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(
        doc,
        QStringLiteral("<svg class=\"layer\"><rect id=\"a\" width=\"1\" height=\"1\"/>"
                       "<circle id=\"b\" r=\"1\"/><desc id=\"c\"/></svg>"));
    // Gathers all children of the root into a new group, shapes or not: the desc goes in as well,
    // and the order a, b, c is kept.
    doc.groupAll();
    CSVGElement *root = doc.getRootElement();
    QCOMPARE(root->childCount(), 1);
    CSVGElement *group = root->child(0);
    QCOMPARE(group->tagName(), QStringLiteral("g"));
    QCOMPARE(ZorbixTest::childIds(group), QStringLiteral("a b c"));
    // The class of the root is found on the new group too, so that what it styled is styled the
    // same when the group is copied without its root.
    QCOMPARE(group->getAttribute(QStringLiteral("class")), QStringLiteral("layer"));
    // The children were moved in the tree, and a lookup by id must still lead to them in their new
    // place.
    QCOMPARE(doc.getElementById(QStringLiteral("b")), group->child(1));

    // One child: nothing to gather.
    doc.groupAll();
    QCOMPARE(root->child(0), group);
    QCOMPARE(group->parent(), root);
}

void tst_SvgCopyPaste::droppedContentPastesAsOneCentredGroup()
{
    CSVGDocument dropped;
    ZorbixTest::loadSvg(
        dropped,
        QStringLiteral("<svg><rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/>"
                       "<rect x=\"20\" y=\"0\" width=\"10\" height=\"10\"/>"
                       "<rect x=\"0\" y=\"20\" width=\"30\" height=\"10\"/></svg>"));
    // Without the group the three rectangles would be three pieces. Grouped first, they are
    // selected, copied and centred as one.
    dropped.groupAll();
    dropped.selectElement(dropped.getRootElement()->child(0), Qt::green);
    const QString text = dropped.copyPaste().selectionToSvgText();

    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg/>"));
    doc.copyPaste().pasteSvgTextAt(text, QPointF(200, 100));

    QCOMPARE(doc.getRootElement()->childCount(), 1);
    CSVGElement *group = doc.getRootElement()->child(0);
    QCOMPARE(group->tagName(), QStringLiteral("g"));
    QCOMPARE(group->childCount(), 3);
    // The three rectangles together cover 0 to 30 both ways, so their centre is (15, 15). Bringing
    // it to (200, 100) shifts them by (185, 85), and the box keeps its size of 30 by 30.
    QCOMPARE(boundsOf(group), QRectF(185, 85, 30, 30));
}

void tst_SvgCopyPaste::undoOfPasteKeepsCollidingIds()
{
    // The pasted text carries the ids the document already uses: the pasted
    // nodes get fresh ones, and no undo or redo hands an id to the wrong node.
    const QString content
        = QStringLiteral("<rect id=\"a\" width=\"1\" height=\"1\"/>"
                         "<g id=\"b\"><rect id=\"c\" width=\"2\" height=\"2\"/></g>");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, QStringLiteral("<svg>") + content + QStringLiteral("</svg>"));
    const QList<CSVGElement *> originals { byId(doc, "a"), byId(doc, "b"), byId(doc, "c") };
    // Compares pointers, not just whether the id is found: if a pasted node had taken over "a",
    // the lookup would still succeed but give the wrong element.
    const auto originalsKeepTheirIds = [&] {
        return byId(doc, "a") == originals.at(0) && byId(doc, "b") == originals.at(1)
            && byId(doc, "c") == originals.at(2);
    };

    doc.copyPaste().pasteSvgText(content);
    const QList<CSVGElement *> selection = doc.getSelection();
    QCOMPARE(selection.size(), 2);
    // The selection holds the two pasted pieces, the rectangle and the group. The member of the
    // group is added by hand, because its id "c" collides just as theirs do.
    const QList<CSVGElement *> pasted { selection.at(0), selection.at(1),
                                        selection.at(1)->child(0) };
    QStringList pastedIds;
    for (CSVGElement *element : pasted) {
        QVERIFY(!QStringList({ "a", "b", "c" }).contains(element->id()));
        QCOMPARE(doc.getElementById(element->id()), element);
        pastedIds.append(element->id());
    }
    QVERIFY(originalsKeepTheirIds());

    // Two cycles, because the second undo works on what the first redo registered; an id mixed up
    // on the way back in would come to light only then.
    for (int cycle = 0; cycle < 2; ++cycle) {
        doc.undoStack().undo();
        // Two top-level elements are the originals alone, and four are the originals with the
        // pasted pair.
        QCOMPARE(doc.getRootElement()->childCount(), 2);
        QVERIFY(originalsKeepTheirIds());
        QCOMPARE(doc.getElementById(pastedIds.at(0)), nullptr);
        QCOMPARE(doc.getElementById(pastedIds.at(1)), nullptr);

        doc.undoStack().redo();
        QCOMPARE(doc.getRootElement()->childCount(), 4);
        QVERIFY(originalsKeepTheirIds());
        // Redo must give the nodes the same fresh ids as before, including the member inside the
        // group, and not draw new ones.
        for (int i = 0; i < pasted.size(); ++i)
            QCOMPARE(doc.getElementById(pastedIds.at(i)), pasted.at(i));
    }
}

void tst_SvgCopyPaste::sharedDefinitionIsCopiedOnce()
{
    // Two pieces of one class whose rule names a gradient: the copy text
    // carries the rule and the gradient once, in one style sheet.
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><defs><linearGradient id=\"g1\"/></defs>"
                                       "<style>.a{fill:url(#g1)}</style>"
                                       "<rect id=\"r1\" class=\"a\" width=\"1\" height=\"1\"/>"
                                       "<rect id=\"r2\" class=\"a\" width=\"1\" height=\"1\"/>"
                                       "</svg>"));
    // Neither rectangle names the gradient. The copy has to go from the piece to its class, from
    // there to the rule, and from the rule's fill to g1.
    doc.selectElement(byId(doc, "r1"), Qt::green);
    doc.selectElement(byId(doc, "r2"), Qt::green);
    const QString text = doc.copyPaste().selectionToSvgText();
    QCOMPARE(text.count(QStringLiteral(".a{")), 1);
    QCOMPARE(text.count(QStringLiteral("<style")), 1);
    QCOMPARE(text.count(QStringLiteral("<linearGradient id=\"g1\"")), 1);
    QVERIFY(text.indexOf(QStringLiteral("<linearGradient"))
            < text.indexOf(QStringLiteral("id=\"r1\"")));
}

void tst_SvgCopyPaste::pasteOfACopyGivesWhatItsTextGives_data()
{
    QTest::addColumn<QString>("design");
    // "standsAlone" is the value expected in the copy: true where it keeps elements that can be
    // pasted without reading the text. The rows with a use or with a text expect false and are
    // pasted from the text.
    QTest::addColumn<bool>("standsAlone");
    // Every design holds the copied pieces "a" and "b" and one piece "c"
    // left where it is.
    const QString c = QStringLiteral("<rect id=\"c\" x=\"300\" y=\"0\" width=\"5\" height=\"5\"/>");
    // Wraps the pieces in the same root each time and appends "c", so that the copied pieces are
    // never all that the design holds.
    const auto design = [&](const QString &pieces) {
        return QStringLiteral("<svg width=\"400mm\" height=\"200mm\" viewBox=\"0 0 400 200\" "
                              "xmlns:xlink=\"http://www.w3.org/1999/xlink\">")
            + pieces + c + QStringLiteral("</svg>");
    };
    QTest::newRow("paths, one moved by a transform")
        << design(QStringLiteral("<path id=\"a\" d=\"M0 0 C10 0 10 10 0 10 Z\" stroke=\"#000\"/>"
                                 "<path id=\"b\" transform=\"matrix(1,0,0,1,40,5)\" "
                                 "d=\"M0 0 L10 0 L10 10 Z M2 2 L8 2 L8 8 Z\" fill=\"none\"/>"))
        << true;
    // The counter of new ids cannot pass the highest number: the next free
    // name is found by asking the design.
    QTest::newRow("paths beside an id at the counter's limit")
        << design(QStringLiteral("<path id=\"a\" d=\"M0 0 L10 0 L10 10 Z\"/>"
                                 "<path id=\"b\" d=\"M20 0 L30 0 L30 10 Z\"/>"
                                 "<path id=\"path_2147483647\" d=\"M50 50 L60 50 L60 60 Z\"/>"))
        << true;
    QTest::newRow("basic shapes") << design(
        QStringLiteral("<rect id=\"a\" x=\"1\" y=\"2\" width=\"30\" height=\"20\"/>"
                       "<circle id=\"b\" cx=\"50\" cy=\"50\" r=\"7\" "
                       "style=\"fill:none;stroke:#ff0000\"/>"))
                                  << true;
    QTest::newRow("outline and its hole in a group, nested")
        << design(QStringLiteral("<g id=\"a\" has_holes=\"true\"><path id=\"a1\" "
                                 "d=\"M0 0 L40 0 L40 40 Z\"/><path id=\"a2\" d=\"M20 5 L30 5 "
                                 "L30 15 Z\"/></g><g id=\"b\" transform=\"rotate(30)\"><g "
                                 "id=\"b1\"><ellipse id=\"b2\" cx=\"5\" cy=\"5\" rx=\"4\" "
                                 "ry=\"2\"/><polygon id=\"b3\" points=\"0,0 9,0 9,9\"/></g></g>"))
        << true;
    // More members than a walk over them asks for ahead, each registered.
    QString members;
    // The rectangles stand 4 apart, at 0, 4 and so on up to 116. The string goes in twice, before
    // and after the inner group, so group "b" has 30 + 1 + 30 = 61 children.
    for (int i = 0; i < 30; ++i)
        members += QStringLiteral("<rect x=\"%1\" width=\"3\" height=\"3\"/>").arg(4 * i);
    QTest::newRow("a layer group of thirty members, a group among them")
        << design(QStringLiteral("<rect id=\"a\" width=\"3\" height=\"3\"/><g id=\"b\">")
                  + members
                  + QStringLiteral("<g><ellipse cx=\"5\" cy=\"5\" rx=\"4\" ry=\"2\"/></g>")
                  + members + QStringLiteral("</g>"))
        << true;
    QTest::newRow("a gradient fill")
        << design(QStringLiteral("<defs><linearGradient id=\"g1\"><stop offset=\"0\"/>"
                                 "</linearGradient></defs><path id=\"a\" d=\"M0 0 L10 0 L10 10 "
                                 "Z\" fill=\"url(#g1)\"/><rect id=\"b\" width=\"3\" "
                                 "height=\"3\"/>"))
        << true;
    QTest::newRow("a class rule") << design(
        QStringLiteral("<style>.k{stroke:#00ff00}</style><rect id=\"a\" class=\"k\" "
                       "width=\"3\" height=\"3\"/><rect id=\"b\" x=\"9\" "
                       "width=\"3\" height=\"3\"/>"))
                                  << true;
    QTest::newRow("clip paths, a gradient of another and a class, laid out") << design(
        QStringLiteral("<style>\n .k{stroke:#00ff00;fill:url(#h)}\n</style>\n<defs>\n"
                       " <linearGradient id=\"g1\">\n  <stop offset=\"0\"/>\n </linearGradient>\n"
                       " <linearGradient id=\"h\" xlink:href=\"#g1\"/>\n"
                       " <clipPath id=\"c\">\n  <rect width=\"5\" height=\"5\"/>\n </clipPath>\n"
                       "</defs>\n<path id=\"a\" class=\"k\" clip-path=\"url(#c)\" "
                       "d=\"M0 0 L10 0 L10 10 Z\"/>\n<g id=\"b\"><rect clip-path=\"url(#c)\" "
                       "width=\"3\" height=\"3\" fill=\"url(#g1)\"/></g>"))
                                  << true;
    QTest::newRow("a use of a definition") << design(
        QStringLiteral("<defs><path id=\"t\" d=\"M0 0 L10 0 L10 10 Z\"/></defs>"
                       "<use id=\"a\" xlink:href=\"#t\" x=\"20\"/><rect id=\"b\" x=\"9\" "
                       "width=\"3\" height=\"3\"/>"))
                                  << false;
    QTest::newRow("a text in a group")
        << design(QStringLiteral("<rect id=\"a\" width=\"3\" height=\"3\"/><g id=\"b\">"
                                 "<text x=\"5\" y=\"20\">Ab <tspan>c</tspan></text></g>"))
        << false;
}

void tst_SvgCopyPaste::pasteOfACopyGivesWhatItsTextGives()
{
    QFETCH(QString, design);
    QFETCH(bool, standsAlone);
    // Both load the same design. One gets the paste of the kept copy and the other the paste of
    // its text, and the two results are then held against each other.
    CSVGDocument doc;
    CSVGDocument twin;
    // Each design's own copy: their elements' automatic ids differ, and a
    // paste refers to a design's definitions only where they are the same.
    CSVGCopy copy;
    CSVGCopy twinCopy;
    // The same asked for its text only when needed.
    CSVGCopy lateText;
    for (CSVGDocument *d : { &doc, &twin }) {
        ZorbixTest::loadSvg(*d, design);
        d->selectElement(byId(*d, "a"), Qt::green);
        d->selectElement(byId(*d, "b"), Qt::green);
        (d == &doc ? copy : twinCopy) = d->copyPaste().selectionCopy();
        // Taken from the twin right after its ordinary copy, with the same selection, so the two
        // texts can be compared character by character further down.
        if (d == &twin)
            lateText = d->copyPaste().selectionCopy(CSVGCopyPaste::CopyText::WhenNeeded);
        d->clearSelection();
        // What changes after the copy is not in it.
        byId(*d, "a")->setAttribute(QStringLiteral("transform"),
                                    QStringLiteral("matrix(1,0,0,1,100,0)"), true);
    }
    QCOMPARE(copy.standsAlone, standsAlone);
    // A copy that stands alone keeps the two pieces a and b as elements. Otherwise the list is
    // empty and the text is all there is to paste from.
    QCOMPARE(copy.elements.size(), standsAlone ? std::size_t(2) : std::size_t(0));
    QVERIFY(copy.text.contains(QLatin1String("id=\"b")));
    // Asked for only when needed, the text is written from what the copy took.
    QCOMPARE(lateText.text.isEmpty(), standsAlone);
    // Where the text was put off, writtenText() must now give what the ordinary copy wrote, even
    // though piece "a" has been moved since. Where it was not put off, writtenText() must return
    // the text already there.
    QCOMPARE(lateText.writtenText(), lateText.text.isEmpty() ? twinCopy.text : lateText.text);
    // Taken after the transform on "a" was changed, so this is the state the undo below has to
    // come back to.
    const QString before = exported(doc);
    const std::size_t steps = doc.undoStack().count();
    const CSVGDocument::IdSet idsBefore = doc.usedIds();

    // The same point for both, so that any difference between the exports comes from the way of
    // pasting and not from the move.
    doc.copyPaste().pasteCopyAt(copy, QPointF(200, 100));
    twin.copyPaste().pasteSvgTextAt(twinCopy.text, QPointF(200, 100));
    verifyPastedIds(doc, idsBefore);

    const QString pasted = exported(doc);
    // The exports can be compared because exported() leaves out the numbers of automatic ids,
    // which differ between the two designs.
    QCOMPARE(pasted, exported(twin));
    QCOMPARE(tagsOf(doc.getSelection()), tagsOf(twin.getSelection()));
    // Two equal exports would also result if both pastes did nothing; the longer text shows that
    // something was added.
    QVERIFY(pasted.size() > before.size());
    QCOMPARE(doc.undoStack().count(), steps + 1);

    doc.undoStack().undo();
    QCOMPARE(exported(doc), before);
    doc.undoStack().redo();
    QCOMPARE(exported(doc), pasted);

    // Built from what the copy kept, the pieces are where their text puts them.
    const QList<CSVGElement *> built = doc.getSelection();
    const QList<CSVGElement *> read = twin.getSelection();
    QCOMPARE(built.size(), read.size());
    for (int i = 0; i < built.size(); ++i) {
        CSVGElementShape *a = CSVGElementShape::fromElement(built.at(i));
        CSVGElementShape *b = CSVGElementShape::fromElement(read.at(i));
        // Built and read pieces have to agree on being shapes before their geometry is compared,
        // because fromElement gives null for anything else.
        QCOMPARE(bool(a), bool(b));
        if (a) {
            QCOMPARE(a->bounds().toQRectF(), b->bounds().toQRectF());
            // The outline is compared as well as the box, since different shapes can fill the same
            // box.
            QCOMPARE(a->outlinePath(), b->outlinePath());
        }
    }

    // Pasted again: the ids the first paste took are taken.
    const CSVGDocument::IdSet idsOnce = doc.usedIds();
    // The same copy is pasted a second time, which shows that pasting does not use it up or leave
    // the ids of the first paste in it.
    doc.copyPaste().pasteCopyAt(copy, QPointF(200, 100));
    verifyPastedIds(doc, idsOnce);
}

// A tool that moved a node in place has not written "d" yet: the copy is
// what the text says, not what the segments were left as.
void tst_SvgCopyPaste::pathChangedInPlaceIsCopiedAsItsText()
{
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg><path id=\"a\" d=\"M0 0 L10 0 L10 10 Z\"/></svg>"));
    auto *path = qobject_cast<CSVGElementPath *>(byId(doc, "a"));
    QVERIFY(path);
    // Segment 1 is the line to (10, 0), whose end is moved to x = 50 in memory. The "d" attribute
    // still says 10, and the two now disagree on purpose.
    path->segment(1)->x = 50;
    path->invalidateGeometry();
    doc.selectElement(path, Qt::green);
    const CSVGCopy copy = doc.copyPaste().selectionCopy();
    // The disagreement must not drive the copy back to text: it still keeps elements, and these
    // have to be in line with the attribute.
    QVERIFY(copy.standsAlone);

    CSVGDocument target;
    ZorbixTest::loadSvg(target, QStringLiteral("<svg/>"));
    target.copyPaste().pasteCopy(copy);
    CSVGElementShape *pasted = CSVGElementShape::fromElement(target.getSelection().value(0));
    QVERIFY(pasted);
    // The box is 10 wide as in the "d" attribute. Had the moved segment been copied, it would
    // reach to 50.
    QCOMPARE(pasted->bounds().toQRectF(), QRectF(0, 0, 10, 10));
}

void tst_SvgCopyPaste::copyCarriesWhatItRefersTo_data()
{
    // Each row reaches its definition by another route: an attribute, the style text, a member of
    // a group, an href, or one definition that needs another.
    QTest::addColumn<QString>("content"); // the copied pieces have ids starting with "p"
    QTest::addColumn<int>("pieces");
    const QString square = QStringLiteral("d=\"M0 0 L10 0 L10 10 Z\"");
    const QString gradients
        = QStringLiteral("<defs><linearGradient id=\"g1\"><stop offset=\"0\"/></linearGradient>"
                         "<linearGradient id=\"g2\" xlink:href=\"#g1\"/></defs>");
    const QString clip = QStringLiteral(
        "<defs><clipPath id=\"c\"><rect width=\"5\" height=\"5\"/></clipPath></defs>");
    QTest::newRow("clip path") << clip + "<path id=\"p\" clip-path=\"url(#c)\" " + square + "/>"
                               << 1;
    QTest::newRow("stroke gradient and the one it inherits from")
        << gradients + "<path id=\"p\" stroke=\"url(#g2)\" " + square + "/>" << 1;
    QTest::newRow("gradient in the style text")
        << gradients + "<path id=\"p\" style=\"fill:url(#g1);stroke:#000\" " + square + "/>" << 1;
    QTest::newRow("piece inside a group")
        << clip + "<g id=\"p\"><path clip-path=\"url(#c)\" " + square + "/></g>" << 1;
    QTest::newRow("use of a definition")
        << "<defs><path id=\"t\" " + square + "/></defs><use id=\"p\" xlink:href=\"#t\"/>" << 1;
    // The target comes along, but not as a piece of its own.
    QTest::newRow("use of a piece left behind")
        << "<path id=\"t\" " + square + "/><use id=\"p\" xlink:href=\"#t\" x=\"20\"/>" << 1;
    QTest::newRow("use of a piece copied with it")
        << "<path id=\"p1\" " + square + "/><use id=\"p2\" xlink:href=\"#p1\" x=\"20\"/>" << 2;
    // Needs three steps: p names the clip path, the clip path contains a use, and the use names
    // the outline t. Stopping after the first would give a clip path with nothing in it.
    QTest::newRow("clip outline made by a use") << "<defs><path id=\"t\" " + square
            + "/><clipPath id=\"c\"><use xlink:href=\"#t\"/>"
              "</clipPath></defs><path id=\"p\" clip-path=\"url(#c)\" "
            + square + "/>" << 1;
    // The same reference again, once its definition is in the copy, and
    // once while the definition still lies inside the piece before.
    QTest::newRow("pieces repeating one reference")
        << clip + "<path id=\"p1\" clip-path=\"url(#c)\" " + square
            + "/><path id=\"p2\" clip-path=\"url(#c)\" " + square + "/>"
        << 2;
    QTest::newRow("a definition inside one piece, named by the next too")
        << "<g id=\"p1\"><defs><linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient>"
           "</defs><path fill=\"url(#g)\" "
            + square + "/></g><path id=\"p2\" fill=\"url(#g)\" " + square + "/>"
        << 2;
    // g1 names g2 and g2 names g1. Following references without noting what was already taken
    // would never end here.
    QTest::newRow("a ring of references")
        << "<defs><linearGradient id=\"g1\" xlink:href=\"#g2\"/><linearGradient id=\"g2\" "
           "xlink:href=\"#g1\"/></defs><path id=\"p\" fill=\"url(#g1)\" "
            + square + "/>"
        << 1;
}

// Pasted into another design, every reference of the copied pieces finds
// its definition there, and no definition became a piece.
void tst_SvgCopyPaste::copyCarriesWhatItRefersTo()
{
    QFETCH(QString, content);
    QFETCH(int, pieces);
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">")
                            + content + QStringLiteral("</svg>"));
    // Selects the top-level pieces by the letter their id starts with, so definitions and the
    // piece "t" that is left behind are not selected.
    for (CSVGElement *child : doc.getRootElement()->childElements()) {
        if (child->id().startsWith(QLatin1Char('p')))
            doc.selectElement(child, Qt::green);
    }
    const QString text = doc.copyPaste().selectionToSvgText();
    // Each element once.
    CSVGNameSet written;
    static const QRegularExpression idPattern(QStringLiteral("\\bid=\"([^\"]*)\""));
    for (auto match = idPattern.globalMatch(text); match.hasNext();) {
        const QString id = match.next().captured(1);
        QVERIFY2(!written.count(id), qPrintable(text));
        written.insert(id);
    }

    CSVGDocument target;
    ZorbixTest::loadSvg(target, QStringLiteral("<svg/>"));
    target.copyPaste().pasteSvgText(text);
    // Counts the shapes that stand directly under the root. An outline that came along just
    // because a use names it must not be among them, or it would be drawn as a piece of its own.
    int shown = 0;
    for (CSVGElement *child : target.getRootElement()->childElements()) {
        if (child->isShape())
            ++shown;
    }
    QCOMPARE(shown, pieces);
    // Saved, the design holds every element its references name.
    QString saved;
    SvgWriter::exportSvgDocument(target, saved, CSVGRect(), -1, 0.0, -1, -1, false);
    static const QRegularExpression reference(
        QStringLiteral("url\\(#([^)]*)\\)|href=\"#([^\"]*)\""));
    int references = 0;
    for (auto match = reference.globalMatch(saved); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // One of the two alternatives matches and the other capture is empty, so joining them
        // gives the id either way: url(#c) gives "c" from the first, href="#t" gives "t" from the
        // second.
        const QString id = found.captured(1) + found.captured(2);
        ++references;
        QVERIFY2(target.getElementById(id), qPrintable(id + QLatin1Char('\n') + saved));
        // Being known to the open design is not enough. The element must also be written to the
        // file, or the reference would lead nowhere once the design is loaded again.
        QVERIFY2(saved.contains(QStringLiteral("id=\"") + id + QLatin1Char('"')),
                 qPrintable(saved));
    }
    // If no reference were found, the loop above would check nothing and the test would pass all
    // the same.
    QVERIFY(references > 0);
}

void tst_SvgCopyPaste::pastedPiecesShowWhatTheirSourcesShowMoved_data()
{
    QTest::addColumn<QString>("content"); // the copied pieces have ids starting with "p"
    QTest::addColumn<bool>("intoAnotherDesign");
    const QString square = QString::fromLatin1(kSquare);
    // The clip covers 2 to 7 across and 3 to 7 down, well inside the square. It is off centre, so
    // a clip that moved differently from its piece would change the box shown.
    const QString clip = QStringLiteral("<defs><clipPath id=\"c\"><rect x=\"2\" y=\"3\" "
                                        "width=\"5\" height=\"4\"/></clipPath></defs>");
    // In the row with the boxes' units, fractions count from the box of the piece: for a square of
    // 10 the clip begins at 0.2 x 10 = 2 and is 0.5 x 10 = 5 wide. One definition thus serves two
    // pieces at different places.
    const QList<QPair<const char *, QString>> designs {
        { "clip path", clip + "<path id=\"p\" clip-path=\"url(#c)\" " + square + "/>" },
        { "clip path of a piece moved by its transform",
          clip + "<path id=\"p\" clip-path=\"url(#c)\" transform=\"translate(40 7)\" "
              + square + "/>" },
        { "clipped member of a group",
          clip + "<g id=\"p\"><path clip-path=\"url(#c)\" " + square
              + "/><rect x=\"20\" y=\"0\" width=\"5\" height=\"5\"/></g>" },
        { "two pieces, one clip in their boxes' units",
          "<defs><clipPath id=\"c\" clipPathUnits=\"objectBoundingBox\"><rect x=\"0.2\" "
          "y=\"0.2\" width=\"0.5\" height=\"0.5\"/></clipPath></defs>"
          "<path id=\"p1\" clip-path=\"url(#c)\" "
              + square + "/><path id=\"p2\" clip-path=\"url(#c)\" transform=\"translate(30 0)\" "
              + square + "/>" },
        { "gradient and class",
          "<style>.k{fill:url(#g);stroke:#000000}</style><defs><linearGradient id=\"g\">"
          "<stop offset=\"0\"/></linearGradient></defs><path id=\"p\" class=\"k\" "
              + square + "/>" },
    };
    // Every design is tested twice: pasted where its definitions already exist, and where they
    // have to come with the text.
    for (const auto &design : designs) {
        QTest::newRow(qPrintable(QStringLiteral("%1, same design").arg(design.first)))
            << design.second << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, another design").arg(design.first)))
            << design.second << true;
    }
}

// Pasted at a point, every pasted piece shows what its source shows, moved
// by as much as the centre of the copied pieces' box moved to the point;
// and so it stays when the pasted selection moves on.
void tst_SvgCopyPaste::pastedPiecesShowWhatTheirSourcesShowMoved()
{
    QFETCH(QString, content);
    QFETCH(bool, intoAnotherDesign);
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc,
                        QStringLiteral("<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\">")
                            + content + QStringLiteral("</svg>"));
    // Taken before the paste, because pasted pieces in the same design may have ids that start
    // with "p" too.
    const QList<CSVGElement *> sources = piecesNamedP(doc);
    QRectF copied;
    QList<QRectF> shownBefore;
    for (CSVGElement *source : sources) {
        doc.selectElement(source, Qt::green);
        // The union of the pieces' boxes is what gets centred on the point. Its centre, not that
        // of a single piece, decides how far all of them move.
        copied |= boundsOf(source);
        shownBefore.append(shownBox(source));
        // An empty box would compare equal to another empty box near it and prove nothing, so
        // every source has to show something at the start.
        QVERIFY(!shownBefore.constLast().isEmpty());
    }
    const QString text = doc.copyPaste().selectionToSvgText();

    CSVGDocument other;
    ZorbixTest::loadSvg(other, QStringLiteral("<svg/>"));
    // A reference, so that the rest of the test is the same for both cases. With the same design,
    // sources and pasted pieces lie side by side in one document.
    CSVGDocument &target = intoAnotherDesign ? other : doc;
    const QPointF point(200, 150);
    target.copyPaste().pasteSvgTextAt(text, point);
    // For a single square with its centre at (5, 5) the shift is (200 - 5, 150 - 5) = (195, 145).
    // With two pieces the shift is the same for both, which keeps their distance from each other.
    const QPointF shift = point - copied.center();

    const QList<CSVGElement *> pasted = target.getSelection();
    // Sources and pasted pieces are matched by position in the loop below, so the two lists must
    // be of equal length and in the same order.
    QCOMPARE(pasted.size(), sources.size());
    for (int i = 0; i < pasted.size(); ++i) {
        QVERIFY(pasted.at(i)->isShape());
        const QRectF expected = shownBefore.at(i).translated(shift);
        QVERIFY2(sameBox(shownBox(pasted.at(i)), expected),
                 qPrintable(QStringLiteral("piece %1 shows at %2,%3 %4x%5")
                                .arg(i)
                                .arg(shownBox(pasted.at(i)).x())
                                .arg(shownBox(pasted.at(i)).y())
                                .arg(shownBox(pasted.at(i)).width())
                                .arg(shownBox(pasted.at(i)).height())));
    }
    // The sources stay as they were.
    for (int i = 0; i < sources.size(); ++i)
        QVERIFY(sameBox(shownBox(sources.at(i)), shownBefore.at(i)));

    // What moves the selection on moves the pieces with what they show.
    FlipNudge::moveSelection(target, 5, 0);
    // moveSelection counts in steps, and this setting is the length of one. The value is read and
    // not assumed, so the five steps to the right come to 5 * step in any case.
    const double step = QSettings().value(QStringLiteral("general/snapped")).toDouble();
    for (int i = 0; i < pasted.size(); ++i)
        QVERIFY(sameBox(shownBox(pasted.at(i)), shownBefore.at(i).translated(shift).translated(5 * step, 0)));
}

void tst_SvgCopyPaste::copyWritesPiecesInDrawingOrder_data()
{
    // The places in the drawing of the pieces, in the order they are selected.
    QTest::addColumn<QList<int>>("selectedOrder");
    // Then the last piece put first and the design numbered again.
    QTest::addColumn<bool>("lastMovedFirst");
    // The rows with a single piece out of place sit near the start, the middle and the end, so
    // that a look at just the first or last pair cannot take an unsorted selection for a sorted
    // one.
    QTest::newRow("in order") << QList<int> { 0, 1, 2, 3, 4, 5 } << false;
    QTest::newRow("reversed") << QList<int> { 5, 4, 3, 2, 1, 0 } << false;
    QTest::newRow("first two swapped") << QList<int> { 1, 0, 2, 3, 4, 5 } << false;
    QTest::newRow("last two swapped") << QList<int> { 0, 1, 2, 3, 5, 4 } << false;
    QTest::newRow("one from the middle last") << QList<int> { 0, 1, 3, 4, 5, 2 } << false;
    QTest::newRow("in order, then the last moved first") << QList<int> { 0, 1, 2, 3, 4, 5 } << true;
}

void tst_SvgCopyPaste::copyWritesPiecesInDrawingOrder()
{
    QFETCH(QList<int>, selectedOrder);
    QFETCH(bool, lastMovedFirst);
    QString design = QStringLiteral("<svg>");
    // Six rectangles p0 to p5, ten units apart. The digit is the place in the drawing, and
    // selectedOrder uses it as an index.
    for (int i = 0; i < 6; ++i)
        design += QStringLiteral("<rect id=\"p%1\" x=\"%2\" width=\"5\" height=\"5\"/>")
                      .arg(i)
                      .arg(10 * i);
    design += QStringLiteral("</svg>");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, design);
    doc.numberAll();
    const QList<CSVGElement *> pieces = piecesNamedP(doc);
    for (int place : selectedOrder)
        doc.selectElement(pieces.at(place), Qt::green);
    if (lastMovedFirst) {
        QList<CSVGElement *> order = doc.getRootElement()->childElements();
        // The drawing order goes from p0 ... p5 to p5, p0 ... p4. The pieces were selected before
        // this, so an order worked out at that time no longer holds.
        order.move(order.indexOf(pieces.constLast()), 0);
        doc.setChildOrder(doc.getRootElement(), order);
        doc.numberAll();
    }
    // Read again after the move: this is the order expected from here on, while "pieces" keeps the
    // old one.
    const QList<CSVGElement *> drawn = piecesNamedP(doc);

    // Both kinds of copy have to keep the order: the text written at once and the one written
    // later from what the copy took.
    for (const auto kind : { CSVGCopyPaste::CopyText::Only, CSVGCopyPaste::CopyText::WhenNeeded }) {
        const CSVGCopy copy = doc.copyPaste().selectionCopy(kind);
        const QString text = copy.writtenText();
        // Starts at -1, which is also what indexOf gives for a piece that is absent. One
        // comparison thus catches a piece that is left out and one that comes too early.
        int last = -1;
        for (const CSVGElement *piece : drawn) {
            const int at = text.indexOf(QStringLiteral("id=\"%1\"").arg(piece->id()));
            QVERIFY2(at > last, qPrintable(piece->id() + QStringLiteral(" out of place")));
            last = at;
        }
        // Copying leaves the selection in drawing order too, whatever order the pieces were picked
        // in.
        QCOMPARE(doc.getSelection(), drawn);
    }
}

void tst_SvgCopyPaste::copyWritesEachDefinitionAndRuleOnce()
{
    // Five pieces of one class and one gradient, a sixth of another class.
    QString design = QStringLiteral("<svg><style>.a{fill:url(#g)} .b{stroke:#FF0000}</style>"
                                    "<defs><linearGradient id=\"g\"/></defs>");
    // These five name the gradient twice over, through the rule of class a and through their own
    // fill, and still must bring it along once.
    for (int i = 0; i < 5; ++i)
        design += QStringLiteral("<rect id=\"p%1\" class=\"a\" x=\"%2\" width=\"5\" height=\"5\" "
                                 "fill=\"url(#g)\"/>")
                      .arg(i)
                      .arg(10 * i);
    // Names b before a. The rule for a is already in the copy through the first five pieces and b
    // is new, so part of its list is to be written and part skipped.
    design += QStringLiteral("<rect id=\"p5\" class=\"b a\" width=\"5\" height=\"5\"/></svg>");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, design);
    for (CSVGElement *piece : piecesNamedP(doc))
        doc.selectElement(piece, Qt::green);

    const QString text = doc.copyPaste().selectionToSvgText();
    QCOMPARE(text.count(QStringLiteral("<style")), 1);
    QCOMPARE(text.count(QStringLiteral(".a{")), 1);
    QCOMPARE(text.count(QStringLiteral(".b{")), 1);
    QCOMPARE(text.count(QStringLiteral("<linearGradient")), 1);
    QCOMPARE(text.count(QStringLiteral("<rect")), 6);
}

void tst_SvgCopyPaste::copyAndPasteRoundsAddNoDefinitions_data()
{
    QTest::addColumn<bool>("intoAnotherDesign");
    QTest::newRow("same design") << false;
    QTest::newRow("another design") << true;
}

// Copy all and paste, three rounds: the pasted pieces refer to the
// definitions and rules the design holds, which neither multiply nor grow.
void tst_SvgCopyPaste::copyAndPasteRoundsAddNoDefinitions()
{
    QFETCH(bool, intoAnotherDesign);
    QString design = QStringLiteral(
        "<svg><style>.a{stroke:#000000} .b{fill:url(#g)}</style><defs>"
        "<linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient>"
        "<linearGradient id=\"h\" xlink:href=\"#g\"/>"
        "<clipPath id=\"c\"><rect width=\"5\" height=\"5\"/></clipPath></defs>");
    // Pieces 0, 2 and 4 have both classes and 1 and 3 have class a alone. All of them use the
    // gradient h, which inherits from g, and the clip path c.
    for (int i = 0; i < 5; ++i)
        design += QStringLiteral("<path id=\"p%1\" class=\"%2\" fill=\"url(#h)\" clip-path=\"url(#c)\" %3/>")
                      .arg(i)
                      .arg(i % 2 ? QStringLiteral("a") : QStringLiteral("a b"))
                      .arg(QString::fromLatin1(kSquare));
    design += QStringLiteral("</svg>");
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, design);
    CSVGDocument other;
    ZorbixTest::loadSvg(other, QStringLiteral("<svg/>"));
    CSVGDocument &target = intoAnotherDesign ? other : doc;

    // -1 means not measured yet. The first paste may bring definitions into an empty design, so
    // the count is taken after it and must hold for the later rounds.
    int definitions = -1;
    int pieces = 5;
    for (int round = 0; round < 3; ++round) {
        // Selects in the source design every time. If that is also the target, the pieces pasted
        // in earlier rounds are copied along.
        doc.selectAll();
        const QString text = doc.copyPaste().selectionToSvgText();
        QCOMPARE(text.count(QStringLiteral("<style")), 1);
        target.copyPaste().pasteSvgText(text);
        // Into the same design the pieces double: 5, 10, 20 and 40 after the third round. Pasting
        // elsewhere leaves the source at 5.
        pieces += intoAnotherDesign ? 0 : pieces;
        if (definitions < 0)
            definitions = definitionCount(target);
        QCOMPARE(definitionCount(target), definitions);
        // The rules have to stay in one style sheet; a second sheet with the same rules would add
        // to the file with every round.
        QCOMPARE(target.styleElements().size(), 1);
    }
    // The 2 are the style and the defs of the source design. It ends with 2 + 40 = 42 children
    // when pasted into itself, and with 2 + 5 = 7 otherwise.
    QCOMPARE(doc.getRootElement()->childCount(), 2 + pieces);
}

// The copy text is made at a size guessed from the values before it is
// written: values that grow when escaped, indents deeper than the guess
// allows and a text far longer than its first piece must still come out
// whole, character for character.
void tst_SvgCopyPaste::copyTextIsWrittenWhole_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("expected");

    // Attributes are written in the order of their names' ids, here the
    // order of the design.
    const QString escaped = QStringLiteral("&amp;&lt;&quot;").repeated(300);
    const QString noted = QStringLiteral("<path d=\"M0 0 L1 1\" id=\"p\" data-note=\"") + escaped
        + QStringLiteral("\"/>");
    // The design is given in escaped form, is read into plain characters and must be escaped again
    // to the same text. Only the blank line that ends a piece is added.
    QTest::newRow("values longer escaped") << QStringLiteral("<svg>") + noted
            + QStringLiteral("</svg>") << noted + QStringLiteral("\n\n");

    // Forty groups in each other: the innermost piece stands forty blanks in
    // (a start tag is followed by its first child's indent, not a new line).
    QString nested = QStringLiteral("<svg>");
    QString nestedText;
    constexpr int Depth = 40;
    // Builds the input without any white space and the expected text with one blank per level: g0
    // stands at the margin, g1 one blank in, g39 thirty-nine.
    for (int level = 0; level < Depth; ++level) {
        nested += QStringLiteral("<g id=\"g%1\">").arg(level);
        nestedText
            += QString(level, QLatin1Char(' ')) + QStringLiteral("<g id=\"g%1\">").arg(level);
    }
    const QString rect = QStringLiteral("<rect width=\"1\" height=\"2\" id=\"r\"/>");
    nested += rect;
    nestedText += QString(Depth, QLatin1Char(' ')) + rect + QLatin1Char('\n');
    // The end tags run back from the innermost group to the outermost, each on a line of its own
    // and as far in as its start tag would be.
    for (int level = Depth - 1; level >= 0; --level) {
        nested += QStringLiteral("</g>");
        nestedText += QString(level, QLatin1Char(' ')) + QStringLiteral("</g>\n");
    }
    // The last end tag already has its line end; the one added here makes the blank line after the
    // piece.
    QTest::newRow("indents deeper than allowed")
        << nested + QStringLiteral("</svg>") << nestedText + QLatin1Char('\n');

    // A short piece, then a thousand long ones after it.
    QString many = QStringLiteral("<svg><rect width=\"1\" height=\"1\" id=\"a\"/>");
    QString manyText = QStringLiteral("<rect width=\"1\" height=\"1\" id=\"a\"/>\n\n");
    // The path data is 4 + 50 x 10 + 2 = 506 characters long, against 35 for the whole first
    // piece. A size guessed from that first piece falls far short of the thousand that follow.
    const QString d
        = QStringLiteral("M0 0") + QStringLiteral(" L1 2 L3 4").repeated(50) + QStringLiteral(" Z");
    for (int i = 0; i < 1000; ++i) {
        const QString piece = QStringLiteral("<path d=\"%1\" id=\"p%2\"/>").arg(d).arg(i);
        many += piece;
        // Every piece is followed by its own blank line, so the expected text is the pieces strung
        // together with nothing more at the end.
        manyText += piece + QStringLiteral("\n\n");
    }
    QTest::newRow("many pieces after a short one") << many + QStringLiteral("</svg>") << manyText;
}

void tst_SvgCopyPaste::copyTextIsWrittenWhole()
{
    QFETCH(QString, design);
    QFETCH(QString, expected);
    CSVGDocument doc;
    ZorbixTest::loadSvg(doc, design);
    // Everything in the design is selected, so the text covers all its pieces.
    doc.selectAll();
    const QString text = doc.copyPaste().selectionToSvgText();
    // Compared first, so that a text cut short is reported by its two lengths instead of by a long
    // stretch of characters.
    QCOMPARE(text.size(), expected.size());
    QCOMPARE(text, expected);
}

ZORBIX_TEST_MAIN(tst_SvgCopyPaste)
#include "tst_svgcopypaste.moc"
