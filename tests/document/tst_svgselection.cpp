/*
 * Drives the selection of a CSVGDocument through small documents built from groups and rectangles,
 * and compares the selection list with what hangs on it: the highlighted element, the cached
 * selection rectangle, the markers, the picked handles and the selectionChanged signal. A
 * selection goes in through an element of the drawing, but the list holds the child of the root
 * that contains it. The later tests take pieces away by deletion, by moving them to a second
 * document or by undo, and look for traces left in the list or the markers. Numbering, the content
 * rectangle and the canvas tests are covered on the same kind of document.
 */
#include "document/svgaction.h"
#include "document/svgdocument.h"
#include "document/svgmarkers.h"
#include "model/svgelementshape.h"
#include "model/svgrect.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"
#include "editing/selectioncommands.h"
#include "editing/undoentry.h"

#include <QPainterPath>
#include <QSignalSpy>

using ZorbixTest::addShapeGroup;

namespace {

// A factory-made rectangle appended to parent, matrices up to date.
CSVGElementShape *addRect(CSVGElement *parent, double x, double y, double w, double h)
{
    // The unique_ptr keeps the element until the tree has accepted it, so a failed conversion or a
    // refused append deletes it on the way out and the caller gets null.
    std::unique_ptr<CSVGElement> element = parent->document()->createElement(QStringLiteral("rect"));
    element->setAttribute(QStringLiteral("x"), QString::number(x), false);
    element->setAttribute(QStringLiteral("y"), QString::number(y), false);
    element->setAttribute(QStringLiteral("width"), QString::number(w), false);
    element->setAttribute(QStringLiteral("height"), QString::number(h), false);
    CSVGElementShape *shape = CSVGElementShape::fromElement(element.get());
    if (!shape || !parent->appendChild(shape, true, false))
        return nullptr;
    // The parent owns the element from here on. Releasing before the append succeeded would leak
    // it on failure, and not releasing at all would delete it twice.
    element.release();
    // selectionRect and contentRect are read straight after elements are added, so the matrix has
    // to be computed here and not left to a later pass.
    shape->updateCTM(parent, false);
    return shape;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the rows for the slot of the same name without that ending, which then runs once for each
// row.
class tst_SvgSelection : public QObject
{
    Q_OBJECT

private slots:
    void innerElementSelectsItsPiece();
    void onlyTheClickedElementsLockCounts();
    void singleSelection();
    void unselectAndClear();
    void selectionRectIsCached();
    void numbering();
    void contentRect();
    void canvasTests_data();
    void canvasTests();
    void deletedElementsAreForgotten();
    void unselectWhileDroppedLeavesTheMarkersToTheClear();
    void selectAll();
    void membershipFollowsTheSelection_data();
    void membershipFollowsTheSelection();
};

void tst_SvgSelection::innerElementSelectsItsPiece()
{
    // The rectangle sits two groups deep, root, outer, inner, rect, so a climb that stopped at the
    // direct parent would give inner and fail the test.
    CSVGDocument document;
    CSVGElement *outer = addShapeGroup(document.getRootElement());
    CSVGElement *inner = addShapeGroup(outer);
    CSVGElement *rect = addRect(inner, 0, 0, 10, 10);
    // Created once the tree is built, so the count covers selections alone.
    QSignalSpy spy(&document, &CSVGDocument::selectionChanged);

    document.selectElement(rect, Qt::green);
    QCOMPARE(document.getSelection(), QList<CSVGElement *>{outer});
    QCOMPARE(document.highlightedElement(), rect);
    QCOMPARE(spy.count(), 1);

    // Selecting the same element again finds outer already in the list: there is no second entry
    // and no second signal.
    document.selectElement(rect, Qt::green);
    QCOMPARE(document.getSelection().size(), 1);
    QCOMPARE(spy.count(), 1);

    // A top-level element is selected as it is and leaves the highlight alone.
    CSVGElement *other = addRect(document.getRootElement(), 50, 0, 10, 10);
    document.selectElement(other, Qt::green);
    QCOMPARE(document.getSelection(), (QList<CSVGElement *>{outer, other}));
    QCOMPARE(document.highlightedElement(), rect);
}

void tst_SvgSelection::onlyTheClickedElementsLockCounts()
{
    // The lock is read from the element handed to selectElement, not from the ancestor that ends
    // up in the list. The two halves show this from both sides.
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *rect = addRect(group, 0, 0, 10, 10);
    CSVGElement *locked = addRect(document.getRootElement(), 0, 0, 10, 10);
    locked->setLocked(true);

    document.selectElement(locked, Qt::green);
    QVERIFY(document.getSelection().isEmpty());

    // The group is locked now but the clicked rectangle is not, so the group is still selected.
    group->setLocked(true);
    document.selectElement(rect, Qt::green);
    QCOMPARE(document.getSelection(), QList<CSVGElement *>{group});
}

void tst_SvgSelection::singleSelection()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *rect = addRect(group, 0, 0, 10, 10);
    CSVGElement *other = addRect(document.getRootElement(), 20, 0, 10, 10);
    // With nothing selected there is no single piece, and the answer is null.
    QCOMPARE(document.singleSelection(false), nullptr);

    document.selectElement(rect, Qt::green);
    // With true the highlighted element inside the piece is preferred, with false the top-level
    // piece itself is returned.
    QCOMPARE(document.singleSelection(true), rect);
    QCOMPARE(document.singleSelection(false), group);

    // Two pieces are selected now. The highlight still names an element inside the first one, yet
    // the answer must be null.
    document.selectElement(other, Qt::green);
    QCOMPARE(document.singleSelection(true), nullptr);
}

void tst_SvgSelection::unselectAndClear()
{
    CSVGDocument document;
    CSVGElement *a = addRect(document.getRootElement(), 0, 0, 10, 10);
    CSVGElement *b = addRect(document.getRootElement(), 20, 0, 10, 10);
    document.selectElement(a, Qt::green);
    document.selectElement(b, Qt::green);
    QSignalSpy spy(&document, &CSVGDocument::selectionChanged);

    // Lowered by hand, so that the raised flag seen below can only come from unselectElement.
    document.setMarkerRefresh(false);
    document.unselectElement(a);
    QCOMPARE(document.getSelection(), QList<CSVGElement *>{b});
    // Taking out one piece does not emit selectionChanged, unlike clearSelection further down.
    QCOMPARE(spy.count(), 0);
    QVERIFY(document.needsMarkerRefresh());

    // Opens a transform step for the piece still selected, so that clearSelection has an open step
    // to close.
    document.beginTransformAction();
    QVERIFY(document.openComposite());
    // Any index other than -1 would do; it shows that the clear resets the caret.
    document.setTextCaretIndex(3);
    document.clearSelection();
    QVERIFY(document.getSelection().isEmpty());
    QCOMPARE(document.openComposite(), nullptr);
    QCOMPARE(document.textCaretIndex(), -1);
    QCOMPARE(document.highlightedElement(), nullptr);
    // The one signal comes from clearSelection, since the count was still 0 after the unselect.
    QCOMPARE(spy.count(), 1);
}

void tst_SvgSelection::selectionRectIsCached()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addRect(root, 0, 0, 10, 10);
    CSVGElementShape *b = addRect(root, 20, 30, 10, 10);
    QCOMPARE(document.selectionRect(), QRectF());

    document.selectElement(a, Qt::green);
    document.selectElement(b, Qt::green);
    // The union of both pieces: a covers 0 to 10 both ways, b covers 20 to 30 across and 30 to 40
    // down, which gives a width of 30 and a height of 40. Reading it also fills the cache used in
    // the next step.
    QCOMPARE(document.selectionRect(), QRectF(0, 0, 30, 40));

    // Moved behind the selection's back: the cache still answers.
    b->setAttribute(QStringLiteral("x"), QStringLiteral("50"), true);
    b->updateCTM(root, false);
    QCOMPARE(document.selectionRect(), QRectF(0, 0, 30, 40));

    // A change of the selection throws the cached rectangle away. The next read is computed afresh
    // and finds b at its new x of 50.
    document.unselectElement(a);
    QCOMPARE(document.selectionRect(), QRectF(50, 30, 10, 10));
    document.clearSelection();
    QCOMPARE(document.selectionRect(), QRectF());
}

void tst_SvgSelection::numbering()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *group = addShapeGroup(root);
    CSVGElement *rect = addRect(group, 0, 0, 1, 1);
    CSVGElement *last = addRect(root, 0, 0, 1, 1);
    // An empty id makes numberAll invent one, which is checked below through its prefix and the
    // document's set of used ids.
    rect->setAttribute(QStringLiteral("id"), QString(), false);

    // Numbers go depth first with the parent before its children, starting at 1 for the root, so
    // an element drawn later has the higher number.
    document.numberAll();
    QCOMPARE(root->zNumber(), 1);
    QCOMPARE(group->zNumber(), 2);
    QCOMPARE(rect->zNumber(), 3);
    QCOMPARE(last->zNumber(), 4);
    QVERIFY(rect->id().startsWith(QLatin1String("rect_")));
    QVERIFY(document.usedIds().count(rect->id()) > 0);

    // allElements walks in the same order in which the numbers were given out.
    const std::vector<CSVGElement *> all = document.allElements();
    QCOMPARE(all, (std::vector<CSVGElement *>{root, group, rect, last}));
}

void tst_SvgSelection::contentRect()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    // A defs element alone has nothing drawn in it, so the content rectangle must stay null
    // although the root has a child.
    std::unique_ptr<CSVGElement> defs = document.createElement(QStringLiteral("defs"));
    root->appendChild(defs.release(), true, false);
    QVERIFY(document.contentRect().isNull());

    addRect(root, 10, 10, 10, 10);
    CSVGElement *group = addShapeGroup(root);
    addRect(group, 40, 0, 5, 5);
    // The rectangles span 10 to 20 and 40 to 45 across, 10 to 20 and 0 to 5 down. Their union
    // starts at (10, 0) and is 35 wide and 20 high, so a shape inside a group counts too.
    QCOMPARE(document.contentRect(), QRectF(10, 0, 35, 20));

    document.clear();
    QVERIFY(document.contentRect().isNull());
    QCOMPARE(document.documentWidth(), 0.0);
}

void tst_SvgSelection::canvasTests_data()
{
    // Two separate flags are needed because a box wholly outside the canvas is neither inside it
    // nor crossing its edge.
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<bool>("crosses");
    QTest::addColumn<bool>("inside");
    QTest::newRow("inside") << QRectF(10, 10, 20, 20) << false << true;
    // The canvas ends at x = 100 and this box runs from 90 to 110.
    QTest::newRow("half outside") << QRectF(90, 10, 20, 20) << true << false;
    QTest::newRow("wholly outside") << QRectF(200, 10, 20, 20) << false << false;
    // 80 + 20 lands exactly on 100. Touching the edge counts as inside and not as crossing.
    QTest::newRow("touching the edge from inside") << QRectF(80, 80, 20, 20) << false << true;
}

void tst_SvgSelection::canvasTests()
{
    QFETCH(QRectF, box);
    QFETCH(bool, crosses);
    QFETCH(bool, inside);
    CSVGDocument document;
    document.setCanvasRect(QRectF(0, 0, 100, 100));
    QCOMPARE(document.documentWidth(), 100.0);
    // crossesCanvasEdge takes a path and isInsideCanvas takes an element, so the same box is
    // supplied in both forms.
    QPainterPath path;
    path.addRect(box);
    QCOMPARE(document.crossesCanvasEdge(path), crosses);
    CSVGElement *rect = addRect(document.getRootElement(), box.x(), box.y(), box.width(),
                                box.height());
    QCOMPARE(document.isInsideCanvas(rect), inside);
    // Without an element there is nothing that could lie outside, and the answer is true.
    QVERIFY(document.isInsideCanvas(nullptr));
}

void tst_SvgSelection::deletedElementsAreForgotten()
{
    CSVGDocument document;
    CSVGElement *group = addShapeGroup(document.getRootElement());
    CSVGElement *rect = addRect(group, 0, 0, 10, 10);
    document.selectElement(rect, Qt::green);
    // This read fills the cached rectangle. Without it the null rectangle at the end would not
    // show that the deletion dropped the cache.
    QCOMPARE(document.selectionRect(), QRectF(0, 0, 10, 10));

    // The deleted element is the highlighted one and not the selected piece: the highlight goes,
    // its group stays in the list.
    delete rect;
    QCOMPARE(document.highlightedElement(), nullptr);
    // With the highlight already gone this must do nothing, in particular not reach for the
    // deleted element.
    document.clearHighlight();
    QCOMPARE(document.getSelection(), QList<CSVGElement *>{group});

    delete group;
    QVERIFY(document.getSelection().isEmpty());
    QVERIFY(document.selectionRect().isNull());
}

// While the selection is dropped an unselected element keeps its marker for
// the clear; deleted meanwhile, it must still leave no marker behind.
void tst_SvgSelection::unselectWhileDroppedLeavesTheMarkersToTheClear()
{
    CSVGDocument document;
    CSVGElement *const gone = addRect(document.getRootElement(), 0, 0, 10, 10);
    CSVGElement *const kept = addRect(document.getRootElement(), 20, 0, 10, 10);
    document.selectElement(gone, Qt::green);
    document.selectElement(kept, Qt::green);
    // The rectangle covers -1 to 39 across and -1 to 1 down, which takes in the corners (0, 0) and
    // (20, 0), so handles of both pieces can be picked.
    document.markerSet().pickHandlesInRect(CSVGRect(-1, -1, 40, 2));
    QVERIFY(!document.markerSet().pickedHandles().isEmpty());
    {
        // The named object keeps the selection in its dropped state up to the closing brace. An
        // unnamed temporary would end at the semicolon.
        const CSVGDocument::SelectionDropped dropped(&document);
        document.unselectElement(gone);
        // The list itself changes at once inside the scope; only the clean-up of the marker is put
        // off.
        QCOMPARE(document.getSelection(), QList<CSVGElement *>{ kept });
        delete gone;
        // Under the sanitizers a stale pointer is a use after free here.
        for (const CSVGMarker *marker : document.markerSet().markers())
            QCOMPARE(marker->element(), kept);
        // Handles carry an element pointer of their own, so they have to be cleaned separately
        // from the markers.
        for (const CSVGHandle &handle : document.markerSet().pickedHandles())
            QCOMPARE(handle.element, kept);
    }
    document.clearSelection();
    QVERIFY(document.markerSet().markers().empty());
    QVERIFY(document.markerSet().pickedHandles().isEmpty());

    // Outside the scope an unselected element loses its marker at once.
    document.selectElement(kept, Qt::green);
    document.unselectElement(kept);
    QVERIFY(document.markerSet().markers().empty());
}

void tst_SvgSelection::selectAll()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *first = addRect(root, 0, 0, 10, 10);
    CSVGElement *group = addShapeGroup(root);
    CSVGElement *inner = addRect(group, 20, 0, 10, 10);
    CSVGElement *locked = addRect(root, 40, 0, 10, 10);
    locked->setLocked(true);
    std::unique_ptr<CSVGElement> title = document.createElement(QStringLiteral("title"));
    // The pointer is given up only after the append was verified, because a failing QVERIFY
    // returns from the test and the unique_ptr must then still delete the title.
    QVERIFY(root->appendChild(title.get(), true, false));
    title.release();
    CSVGElement *last = addRect(root, 60, 0, 10, 10);

    // Puts group in the list and the highlight on inner before selectAll. If the old selection
    // were kept, group would come before first.
    document.selectElement(inner, Qt::green);
    // Lowered so that the raised flag below is known to come from selectAll.
    document.setMarkerRefresh(false);
    document.selectAll();
    // Every piece once, in child order, the earlier highlight gone; locked
    // pieces and non-shapes stay out.
    QCOMPARE(document.getSelection(), (QList<CSVGElement *>{ first, group, last }));
    QCOMPARE(document.highlightedElement(), nullptr);
    QVERIFY(document.needsMarkerRefresh());
    for (CSVGElement *element : document.getSelection())
        QCOMPARE(document.markerSet().markerOf(element)->color(), QColor(Qt::green));

    // Without a root there is nothing to select.
    document.clear();
    document.selectAll();
    QVERIFY(document.getSelection().isEmpty());
}

namespace {

// Ways a piece leaves or stays out of a selection.
enum class Leaving {
    Unselected,
    Cleared,
    Deleted,
    // The piece is detached and appended to the second document's root, so the same object lives
    // on under another document.
    MovedToAnotherDocument,
    // The piece is taken out of the tree first and held by the test, so clearing the document does
    // not delete it.
    DocumentClearedWhileHeldOutside,
    // The selected pieces are deleted by the command and brought back by the undo entry. They are
    // in the tree again but not selected.
    DeletionUndone,
    // A selection attempted while a SelectionDropped object is alive is not taken up.
    SelectedWhileDropped,
    // The second document selects its own piece, which must not disturb the first document's list.
    SelectedInTheOtherDocument,
};

} // namespace

// Needed for the enum to travel through addColumn and QFETCH. It specializes a global Qt template
// and therefore stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Leaving)

void tst_SvgSelection::membershipFollowsTheSelection_data()
{
    QTest::addColumn<Leaving>("leaving");
    // Which of a, b and c (the other document's piece) this document's
    // selection holds afterwards.
    QTest::addColumn<QString>("selected");
    QTest::newRow("unselected") << Leaving::Unselected << "b";
    QTest::newRow("cleared") << Leaving::Cleared << "";
    QTest::newRow("deleted") << Leaving::Deleted << "b";
    QTest::newRow("moved to another document") << Leaving::MovedToAnotherDocument << "b";
    QTest::newRow("document cleared, one held outside")
        << Leaving::DocumentClearedWhileHeldOutside << "";
    // Empty because the undo entry also clears the selection, although both pieces are back in the
    // tree.
    QTest::newRow("deletion undone") << Leaving::DeletionUndone << "";
    QTest::newRow("selected while dropped") << Leaving::SelectedWhileDropped << "b";
    QTest::newRow("selected in the other document") << Leaving::SelectedInTheOtherDocument
                                                    << "a b";
}

// Whether a piece counts as selected is what the selection's list says, in
// each document, after any way of leaving it; selecting every piece again
// lists each once.
void tst_SvgSelection::membershipFollowsTheSelection()
{
    QFETCH(Leaving, leaving);
    QFETCH(QString, selected);

    CSVGDocument document;
    CSVGDocument other;
    CSVGElement *a = addRect(document.getRootElement(), 0, 0, 10, 10);
    CSVGElement *b = addRect(document.getRootElement(), 20, 0, 10, 10);
    CSVGElement *const c = addRect(other.getRootElement(), 40, 0, 10, 10);
    // Declared after both documents and so destroyed before them, which means a held piece goes
    // while its document is still alive.
    std::unique_ptr<CSVGElement> heldOutside;
    const auto selectBoth = [&] {
        document.selectElement(a, Qt::green);
        document.selectElement(b, Qt::green);
    };

    switch (leaving) {
    case Leaving::Unselected:
        selectBoth();
        document.unselectElement(a);
        break;
    case Leaving::Cleared:
        selectBoth();
        document.clearSelection();
        break;
    case Leaving::Deleted:
        selectBoth();
        delete a;
        // The loop over the pieces skips null pointers, so a deleted piece must not leave its old
        // address here.
        a = nullptr;
        break;
    case Leaving::MovedToAnotherDocument:
        selectBoth();
        a->detach(false);
        QVERIFY(other.getRootElement()->appendChild(a, true, false));
        QCOMPARE(a->document(), &other);
        break;
    case Leaving::DocumentClearedWhileHeldOutside:
        selectBoth();
        a->detach(false);
        // A detached piece has no parent that would delete it, so the test takes it over.
        heldOutside.reset(a);
        document.clear();
        b = nullptr; // deleted with the tree
        break;
    case Leaving::DeletionUndone:
        selectBoth();
        QVERIFY(SelectionCommands::deleteSelection(document));
        QVERIFY(document.getSelection().isEmpty());
        UndoEntry::undo(document);
        // Undo puts the same object back, which is why the old pointers a and b can still be used
        // below.
        QCOMPARE(a->parent(), document.getRootElement());
        break;
    case Leaving::SelectedWhileDropped: {
        document.selectElement(b, Qt::green);
        // The braces of this case end the scope at the break, so the checks after the switch run
        // with the selection back in its normal state.
        const CSVGDocument::SelectionDropped dropped(&document);
        document.selectElement(a, Qt::green);
        break;
    }
    case Leaving::SelectedInTheOtherDocument:
        selectBoth();
        other.selectElement(c, Qt::green);
        break;
    }

    QStringList names;
    // The order fixes how the names are joined below, for example "a b" and not "b a".
    const std::pair<CSVGElement *, const char *> pieces[]
        = { { a, "a" }, { b, "b" }, { c, "c" } };
    for (const auto &piece : pieces) {
        if (!piece.first)
            continue;
        CSVGDocument *const home = piece.first->document();
        // isSelected and the list are compared in both documents, because a mark that survived on
        // the piece would answer true in a document that does not list it.
        QCOMPARE(document.isSelected(piece.first),
                 document.getSelection().contains(piece.first));
        QCOMPARE(other.isSelected(piece.first), other.getSelection().contains(piece.first));
        // The name is noted before the piece is selected again, so the reselection cannot alter
        // the result. In the row "unselected" a is passed over, then selected once more, and the
        // text stays "b".
        if (document.isSelected(piece.first))
            names.append(QLatin1String(piece.second));
        // Selected again in its own document: listed once.
        home->selectElement(piece.first, Qt::green);
        QCOMPARE(home->getSelection().count(piece.first), 1);
        QVERIFY(home->isSelected(piece.first));
        // A piece may be listed only by the document it belongs to, and this holds for one that
        // has moved as well.
        QCOMPARE(document.getSelection().contains(piece.first), home == &document);
        QCOMPARE(other.getSelection().contains(piece.first), home == &other);
    }
    QCOMPARE(names.join(QLatin1Char(' ')), selected);
    // Leaves both selections empty before heldOutside deletes its piece at the end of the
    // function.
    document.clearSelection();
    other.clearSelection();
}

// The include of the moc file below is needed because the Q_OBJECT class is declared in this
// source file and not in a header.
ZORBIX_TEST_MAIN(tst_SvgSelection)
#include "tst_svgselection.moc"
