/*
 * Tests the undo history of a CSVGDocument, from the bare CActionStack and its composites up to
 * whole commands such as move, group, ungroup and paste. The usual course is to change the tree,
 * record the change as an action inside a step, then run undo and redo several times and compare
 * child order, attributes, selection, ids and numbers after each. Order matters while recording:
 * most actions have to be made before the change to catch the old state, and the value actions
 * read the new one on refresh. Ownership is the second theme, because an element taken out of the
 * tree belongs to the action that can bring it back, and QPointers show when it is really deleted.
 */
#include "document/svgaction.h"
#include "document/svgactionstack.h"
#include "document/svgcopypaste.h"
#include "document/svgdocument.h"
#include "document/svgelementactions.h"
#include "document/svggroupactions.h"
#include "document/svgtransformsaction.h"
#include "document/transformactionscope.h"
#include "editing/flipnudge.h"
#include "editing/svgwriter.h"
#include "model/svgconfig.h"
#include "support/compacttree.h"
#include "support/elementbuilder.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>

#include <algorithm>
#include <memory>

using ZorbixTest::childIds;
using ZorbixTest::compactChildren;

namespace {

const QString kTransform = QStringLiteral("transform");

// A drawable element: answers true to isShape, which the element classes of
// the drawing do.
class TestShape : public CSVGElement
{
public:
    TestShape(CSVGDocument *document, const QString &tagName)
        : CSVGElement(document, tagName, quint16(CSVGConfig::elementTagId(tagName)))
    {
    }
    // The ungroup code treats shapes differently from other elements, giving them the group's
    // matrix and selecting them, so the answer here decides which branch a test element takes.
    bool isShape() const override { return true; }
};

CSVGElement *addShape(CSVGElement *parent, const QString &tagName, const QString &id,
                      const ZorbixTest::AttributeList &attributes = {})
{
    return ZorbixTest::appendElement(
        parent, std::make_unique<TestShape>(parent->document(), tagName), id, attributes);
}

// Logs its calls and its destruction.
class RecordingAction : public CActionBase
{
public:
    // Passes no document, so the stack and the composites can be tested without one.
    RecordingAction(QStringList *log, const QString &name)
        : CActionBase(OtherKind, nullptr)
        , m_log(log)
        , m_name(name)
    {
    }
    // Logging the destruction lets a test tell an action that was dropped from one that was only
    // undone.
    ~RecordingAction() override { m_log->append(QLatin1Char('~') + m_name); }
    void undo() override { m_log->append(QLatin1Char('u') + m_name); }
    void redo() override { m_log->append(QLatin1Char('r') + m_name); }

private:
    // Not owned. The log has to outlive the action because the destructor still writes to it, so
    // the tests declare it ahead of the stack or composite.
    QStringList *m_log;
    QString m_name;
};

std::unique_ptr<RecordingAction> recording(QStringList *log, int number)
{
    return std::make_unique<RecordingAction>(log, QString::number(number));
}

// A document whose root has the id "root" and the given shapes as children.
struct Fixture
{
    // Sets the root's id and adds plain rectangles without recording anything, so the undo stack
    // of a new fixture is empty.
    explicit Fixture(const QStringList &ids)
    {
        root()->setAttribute(QStringLiteral("id"), QStringLiteral("root"), false);
        for (const QString &id : ids)
            addShape(root(), QStringLiteral("rect"), id);
    }
    CSVGElement *root() { return doc.getRootElement(); }
    CSVGElement *byId(const QString &id) { return doc.getElementById(id); }
    // The ids of the root's children joined by spaces, for example "e1 e2 e3", which makes a wrong
    // order easy to read in a failure.
    QString order() { return childIds(root()); }

    CSVGDocument doc;
};

// What the delete command does for one element.
void recordDeletion(CSVGDocument &doc, CActionComposite *step, CSVGElement *element)
{
    // The action must be made while the element is still in the tree, because it notes the parent
    // and the previous sibling there. After the detach both would be lost.
    step->add(std::make_unique<CActionDel>(&doc, element));
    element->detach(true);
}

// What the group command does: a new group at the end of the root takes the
// members, in order, and is selected.
CSVGElement *groupElements(Fixture &f, const QString &groupId, const QList<CSVGElement *> &members)
{
    // The stack owns the step; the returned pointer stays usable as long as the step is not
    // dropped.
    CActionComposite *step = f.doc.undoStack().push(std::make_unique<CActionComposite>(&f.doc));
    f.doc.clearSelection();
    CSVGElement *group = addShape(f.root(), QStringLiteral("g"), groupId);
    // Adopting takes each member out of its old place and adds it at the end of the group, so the
    // group's order is the order of the list.
    for (CSVGElement *member : members)
        group->adoptChild(member, true);
    f.doc.selectElement(group, Qt::green);
    // This action is made after the members have moved in, since it records a finished grouping.
    // Without places, undo returns the members to the end of the root.
    step->add(std::make_unique<CActionGroup>(&f.doc, group));
    return group;
}

// What the ungroup command does with one group: every child moves out after
// the group, keeping its order; shapes take over the group's matrix.
void ungroupElement(CSVGDocument &doc, CSVGElement *group)
{
    CActionComposite *step = doc.undoStack().push(std::make_unique<CActionComposite>(&doc));
    // Made first, while the group still has its parent and children, because undo needs their
    // order and the shapes' old transforms.
    step->add(std::make_unique<CActionUnGroup>(&doc, group));
    CSVGElement *parent = group->parent();
    // Read once, ahead of the loop. The same matrix goes into every child that is a shape.
    const CSVGMatrix groupMatrix = group->transformMatrix();
    const QList<CSVGElement *> children = group->childElements();
    // Runs backwards because each child is put directly behind the group. With a, d, b the root
    // goes from "grp b" to "grp d b" to "grp a d b", which is the old order.
    for (int i = children.size() - 1; i >= 0; --i) {
        CSVGElement *child = children.at(i);
        group->takeChild(child);
        parent->insertAfter(child, group, false);
        if (child->isShape()) {
            // The group's matrix on the left, the child's own on the right: this is the product
            // that placed the child inside the group, so it stays where it was on the drawing.
            CSVGMatrix product = groupMatrix;
            product.multiply(child->transformMatrix());
            child->setAttribute(kTransform, product.toString(), true);
            child->updateCTM(nullptr, true);
            doc.selectElement(child, Qt::green);
        }
    }
    // Comes last because the group was the anchor for the insertions. From here on the action
    // holds it.
    parent->takeChild(group);
}

bool sameMatrix(const CSVGMatrix &m, const CSVGMatrix &n)
{
    // An exact comparison, for places where two matrices must come from the same parse. Results
    // that went through computed text need fuzzyEqual instead.
    return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.e == n.e && m.f == n.f;
}

bool fuzzyEqual(const CSVGMatrix &m, const CSVGMatrix &n)
{
    // The matrix text keeps six decimals.
    const double eps = 1e-4;
    return std::abs(m.a - n.a) < eps && std::abs(m.b - n.b) < eps && std::abs(m.c - n.c) < eps
        && std::abs(m.d - n.d) < eps && std::abs(m.e - n.e) < eps && std::abs(m.f - n.f) < eps;
}

CSVGMatrix parsed(const QString &text)
{
    CSVGMatrix m;
    m.parse(text);
    return m;
}

// The design as saved, with the numbers of new ids and class names left out:
// the counters they come from run on in a design that pasted more.
QString savedWithoutNumbers(CSVGDocument &doc)
{
    QString out;
    SvgWriter::exportSvgDocument(doc, out, CSVGRect(), -1, 0.0, -1, -1, false);
    // Turns an id such as rect_12 into rect_n. The prefix is kept, so a reference to the wrong
    // kind of element would still show.
    static const QRegularExpression number(QStringLiteral("\\b([A-Za-z]+)_[0-9]+\\b"));
    // Class names made of st and digits, such as st3, become st_n in the same way.
    static const QRegularExpression className(QStringLiteral("\\bst[0-9]+\\b"));
    return out.replace(number, QStringLiteral("\\1_n")).replace(className, QStringLiteral("st_n"));
}

void collectSubtree(const CSVGElement *element, QSet<const CSVGElement *> &into)
{
    // The element itself belongs to the set, so collecting from the root covers the whole tree.
    into.insert(element);
    for (const CSVGElement *child : element->childElements())
        collectSubtree(child, into);
}

void collectIds(const CSVGElement *element, QStringList &into)
{
    // Elements without an id are passed over, or the list would fill up with empty strings.
    if (!element->id().isEmpty())
        into.append(element->id());
    for (const CSVGElement *child : element->childElements())
        collectIds(child, into);
}

// Pieces with a class, a gradient and a clip path, and a group of more
// members than a walk over them asks for ahead, a group among them.
QString pieceDesign()
{
    // Forty rectangles m0 to m39 at steps of 4, so m39 lies at x = 156. All of them use class k,
    // which gives the paste a style rule to carry along.
    QString members;
    for (int i = 0; i < 40; ++i)
        members += QStringLiteral("<rect id=\"m%1\" class=\"k\" x=\"%2\" width=\"3\" "
                                  "height=\"3\"/>")
                       .arg(i)
                       .arg(4 * i);
    // The piece a refers to a clip path and a gradient, and r refers to the same gradient, so two
    // pieces share one definition.
    return QStringLiteral("<svg width=\"400mm\" height=\"200mm\" viewBox=\"0 0 400 200\">"
                          "<style>.k{stroke:#00ff00}</style><defs>"
                          "<linearGradient id=\"g1\"><stop offset=\"0\"/></linearGradient>"
                          "<clipPath id=\"c\"><rect width=\"5\" height=\"5\"/></clipPath></defs>"
                          "<path id=\"a\" class=\"k\" clip-path=\"url(#c)\" fill=\"url(#g1)\" "
                          "d=\"M0 0 L10 0 L10 10 Z\"/><g id=\"b\">")
        + members
        + QStringLiteral("<g id=\"inner\"><ellipse id=\"e\" cx=\"5\" cy=\"5\" rx=\"4\" "
                         "ry=\"2\"/></g></g><rect id=\"r\" x=\"300\" width=\"5\" "
                         "height=\"5\" fill=\"url(#g1)\"/></svg>");
}

} // namespace

// The first group of slots covers the stack and the composite on their own, the middle one the
// single kinds of action, and the last the steps that the document and its commands record.
class tst_SvgUndo : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and before each data row, not just once at the
    // start.
    void init();

    void stackPushUndoRedoDropClear();
    void stackDeletesItsActions();
    void compositeOrder_data();
    void compositeOrder();

    void deleteConsecutiveChildren();
    void deleteFirstChildComesBackAtFront();
    void addUndoRedoAndOwnership();
    void addsUndoRedoAndOwnership();
    void attributeAction_data();
    void attributeAction();
    void valueAction();
    void layerAction_data();
    void layerAction();
    void groupUndoRedoCycles();
    void groupUndoPutsMembersWithoutPlaceAtTheEnd_data();
    void groupUndoPutsMembersWithoutPlaceAtTheEnd();
    void ungroupRoundTrip_data();
    void ungroupRoundTrip();
    void ungroupWithSingularGroupMatrix();

    void oneDragIsOneStep();
    void beginTransformActionWithParent();
    void clearSelectionClosesTheOpenStep();
    void openCompositeForgottenWhenDeleted();
    void destroyingTheDocumentReleasesEverything();
    void droppedPasteLeavesNothingBehind_data();
    void droppedPasteLeavesNothingBehind();

    void selectionSteps();
    void numbering();
    void undoneMoveOfTwoPiecesKeepsMarkers();
    void movedPiecesComeBackEach_data();
    void movedPiecesComeBackEach();
    void transformsPutBackKeepTheirOwnParse_data();
    void transformsPutBackKeepTheirOwnParse();
};

void tst_SvgUndo::init()
{
    // Every test starts from the same settings, so a value changed by an earlier one cannot leak
    // into it.
    ZorbixTest::resetSettings();
}

void tst_SvgUndo::stackPushUndoRedoDropClear()
{
    QStringList log;
    CActionStack stack;
    for (int i = 1; i <= 5; ++i)
        stack.push(recording(&log, i));
    QCOMPARE(stack.count(), std::size_t(5));
    // The index counts the actions that are done. Those at or above it have been undone and are
    // waiting for a redo.
    QCOMPARE(stack.index(), std::size_t(5));

    stack.redo(); // at the top: nothing
    stack.undo();
    stack.undo();
    QCOMPARE(stack.index(), std::size_t(3));
    QVERIFY(stack.canRedo());
    // A push after undos drops the undone actions for good.
    stack.push(recording(&log, 6));
    QCOMPARE(stack.count(), std::size_t(4));
    QCOMPARE(stack.index(), std::size_t(4));
    QVERIFY(!stack.canRedo());
    // Undo runs from the top down, but the undone actions are deleted from the lower one up.
    // Neither is redone before it goes.
    QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("u5 u4 ~4 ~5"));

    log.clear();
    // The undo and redo leave action 6 done, so dropLast removes it without a further call to its
    // undo.
    stack.undo();
    stack.redo();
    stack.dropLast(); // forgotten, not undone
    QCOMPARE(stack.count(), std::size_t(3));
    QCOMPARE(stack.index(), std::size_t(3));
    for (int i = 0; i < 4; ++i)
        stack.undo(); // the fourth is at the bottom: nothing
    // Four calls on three actions: the last one must neither log anything nor push the index below
    // 0.
    QCOMPARE(stack.index(), std::size_t(0));
    QVERIFY(!stack.canUndo());
    stack.dropLast(); // at the bottom: nothing
    QCOMPARE(stack.count(), std::size_t(3));
    stack.redo();
    QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("u6 r6 ~6 u3 u2 u1 r1"));

    // dropLast also deletes the undone actions above the index.
    log.clear();
    // The index is 1 here with 2 and 3 undone above it. Action 1 is the last one done, so all
    // three go.
    stack.dropLast();
    QCOMPARE(stack.count(), std::size_t(0));
    QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("~1 ~2 ~3"));

    stack.push(recording(&log, 7));
    stack.push(std::unique_ptr<RecordingAction>()); // ignored
    QCOMPARE(stack.count(), std::size_t(1));
    log.clear();
    stack.clear();
    QCOMPARE(stack.count(), std::size_t(0));
    QCOMPARE(stack.index(), std::size_t(0));
    QCOMPARE(log, QStringList { QStringLiteral("~7") });
    // An index past the end gives null and not an invalid read.
    QCOMPARE(stack.action(0), nullptr);
}

void tst_SvgUndo::stackDeletesItsActions()
{
    // Declared outside the block, because the stack writes to it while being destroyed.
    QStringList log;
    {
        CActionStack stack;
        stack.push(recording(&log, 1));
        stack.push(recording(&log, 2));
        stack.undo();
    }
    // Done and undone actions are both deleted, from the bottom up, and no further undo or redo is
    // called on them.
    QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("u2 ~1 ~2"));
}

void tst_SvgUndo::compositeOrder_data()
{
    // Counts around the distances the walk over the children asks ahead by.
    QTest::addColumn<int>("count");
    for (int count : { 0, 1, 3, 8, 9, 24, 25, 60 })
        QTest::addRow("%d", count) << count;
}

void tst_SvgUndo::compositeOrder()
{
    QFETCH(int, count);
    QStringList log;
    {
        // A composite made without a document must still be able to undo and redo its children.
        CActionComposite step(nullptr);
        QCOMPARE(step.kind(), qint32(CActionBase::CompositeKind));
        for (int i = 1; i <= count; ++i)
            QCOMPARE(step.add(recording(&log, i))->kind(), qint32(CActionBase::OtherKind));
        QCOMPARE(step.count(), count);
        // Both ends of the range are tried: count is one past the last child, and -1 lies before
        // the first.
        QCOMPARE(step.child(count), nullptr);
        QCOMPARE(step.child(-1), nullptr);
        step.undo();
        step.redo();
        step.refresh(); // nothing
    }
    QStringList expected;
    // With a count of 3 the whole log reads u3 u2 u1 r1 r2 r3 ~1 ~2 ~3. Undo has to run backwards
    // because a later action may build on the state an earlier one left. With a count of 0 the log
    // stays empty.
    for (int i = count; i >= 1; --i)
        expected << QStringLiteral("u%1").arg(i);
    for (int i = 1; i <= count; ++i)
        expected << QStringLiteral("r%1").arg(i);
    for (int i = 1; i <= count; ++i)
        expected << QStringLiteral("~%1").arg(i);
    QCOMPARE(log, expected);
}

void tst_SvgUndo::deleteConsecutiveChildren()
{
    Fixture f({ "e1", "e2", "e3", "e4", "e5" });
    // A QPointer turns null when its element is deleted, so these show whether the elements
    // outlive the actions.
    QList<QPointer<CSVGElement>> deleted { f.byId("e2"), f.byId("e3"), f.byId("e4") };

    CActionComposite *step = f.doc.undoStack().push(std::make_unique<CActionComposite>(&f.doc));
    for (CSVGElement *element : deleted)
        recordDeletion(f.doc, step, element);
    // Each element was taken out before the next was recorded. That is why e1 is the previous
    // sibling in all three actions checked below.
    QCOMPARE(f.order(), QStringLiteral("e1 e5"));
    for (int i = 0; i < 3; ++i) {
        auto *action = static_cast<CActionDel *>(step->child(i));
        QCOMPARE(action->detachedElement(), deleted.at(i).data());
        QCOMPARE(action->parent(), f.root());
        QCOMPARE(action->previousSibling(), f.byId("e1"));
    }

    for (int cycle = 0; cycle < 3; ++cycle) {
        // Undo runs backwards and puts each element directly behind e1: first e4, then e3 in front
        // of it, then e2. A forward run would end as "e4 e3 e2".
        f.doc.undoStack().undo();
        QCOMPARE(f.order(), QStringLiteral("e1 e2 e3 e4 e5"));
        for (int i = 0; i < 3; ++i) {
            // Back in the tree, the element belongs to its parent again, and the action must no
            // longer hold it.
            QCOMPARE(static_cast<CActionDel *>(step->child(i))->detachedElement(), nullptr);
            // The same object comes back, and it is entered in the id map again.
            QCOMPARE(f.byId(deleted.at(i)->id()), deleted.at(i).data());
            QVERIFY(f.doc.getSelection().contains(deleted.at(i)));
        }
        // The whole document is renumbered depth first, the root being 1.
        QCOMPARE(f.byId("e3")->zNumber(), 4);
        QVERIFY(f.doc.isContentChanged());

        f.doc.undoStack().redo();
        QCOMPARE(f.order(), QStringLiteral("e1 e5"));
        QVERIFY(f.doc.getSelection().isEmpty());
        // A deleted element must not be found by its id, although the action still keeps it alive.
        QCOMPARE(f.byId("e3"), nullptr);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(static_cast<CActionDel *>(step->child(i))->detachedElement(),
                     deleted.at(i).data());
    }

    // A push after the undo deletes the deletion's actions, not the elements.
    f.doc.undoStack().undo();
    // The stack stood at 0 after the undo, so the push drops the deletion step and leaves the new
    // one alone in it.
    f.doc.undoStack().push(std::make_unique<CActionComposite>(&f.doc));
    QCOMPARE(f.doc.undoStack().count(), std::size_t(1));
    QCOMPARE(f.order(), QStringLiteral("e1 e2 e3 e4 e5"));
    for (const QPointer<CSVGElement> &element : deleted)
        QVERIFY(element);
}

void tst_SvgUndo::deleteFirstChildComesBackAtFront()
{
    Fixture f({ "e1", "e2", "e3" });
    // The first child has no previous sibling. Undo has to read that as "at the front" and not as
    // "place unknown".
    QPointer<CSVGElement> first = f.byId("e1");
    recordDeletion(f.doc, f.doc.undoStack().push(std::make_unique<CActionComposite>(&f.doc)),
                   first);
    QCOMPARE(f.order(), QStringLiteral("e2 e3"));
    f.doc.undoStack().undo();
    QCOMPARE(f.order(), QStringLiteral("e1 e2 e3"));
    // Puts the deletion in force again, so that clearing the stack finds an action which holds the
    // element.
    f.doc.undoStack().redo();
    QCOMPARE(f.order(), QStringLiteral("e2 e3"));
    QVERIFY(first);
    // While the deletion is in force its action owns the element.
    f.doc.undoStack().clear();
    QVERIFY(!first);
}

void tst_SvgUndo::addUndoRedoAndOwnership()
{
    Fixture f({ "e1" });
    // The element is put in the tree by hand. The action only records the addition and does not
    // perform it.
    QPointer<CSVGElement> added = addShape(f.root(), QStringLiteral("rect"), QStringLiteral("e2"));
    auto *action = f.doc.undoStack().push(std::make_unique<CActionAdd>(&f.doc, f.root(), added));
    QCOMPARE(action->kind(), qint32(CActionBase::AddKind));
    f.doc.selectElement(added, Qt::green);

    for (int cycle = 0; cycle < 2; ++cycle) {
        f.doc.undoStack().undo();
        QCOMPARE(f.order(), QStringLiteral("e1"));
        // While the addition is undone, the action owns the element.
        QCOMPARE(action->detachedElement(), added.data());
        QVERIFY(!f.doc.getSelection().contains(added));
        QCOMPARE(f.byId("e2"), nullptr);
        // Cleared so that the check after the redo proves that the redo sets the flag itself.
        f.doc.setContentChanged(false, false);

        f.doc.undoStack().redo();
        QCOMPARE(f.order(), QStringLiteral("e1 e2"));
        QCOMPARE(action->detachedElement(), nullptr);
        // Redo selects the returned element, although the undo had taken it out of the selection.
        QCOMPARE(f.doc.getSelection(), QList<CSVGElement *> { added });
        QCOMPARE(f.byId("e2"), added.data());
        QVERIFY(f.doc.isContentChanged());
    }

    // Forgetting a done addition leaves the element to the tree.
    f.doc.undoStack().clear();
    QVERIFY(added);
    QCOMPARE(f.order(), QStringLiteral("e1 e2"));

    // Forgetting an undone one deletes the element it holds.
    f.doc.undoStack().push(std::make_unique<CActionAdd>(&f.doc, f.root(), added));
    // Undone first, so that the action holds the element when the stack is cleared. In the done
    // state the tree would keep it, as shown above.
    f.doc.undoStack().undo();
    f.doc.undoStack().clear();
    QVERIFY(!added);

    // A null element is ignored.
    CActionAdd empty(&f.doc, f.root(), nullptr);
    empty.undo();
    empty.redo();
    QCOMPARE(f.order(), QStringLiteral("e1"));
}

void tst_SvgUndo::addsUndoRedoAndOwnership()
{
    Fixture f({ "e1" });
    QPointer<CSVGElement> e2 = addShape(f.root(), QStringLiteral("rect"), QStringLiteral("e2"));
    // A gradient from the document's own factory is a definition and not a drawn shape, so the
    // redo must put it back without selecting it.
    std::unique_ptr<CSVGElement> definition = f.doc.createElement(QStringLiteral("linearGradient"));
    QPointer<CSVGElement> d1 = ZorbixTest::appendElement(f.root(), std::move(definition),
                                                         QStringLiteral("d1"));
    QPointer<CSVGElement> e3 = addShape(f.root(), QStringLiteral("rect"), QStringLiteral("e3"));
    // One action records several new children of the same parent, where CActionAdd records one.
    auto adds = std::make_unique<CActionAdds>(&f.doc, f.root());
    // Appended in tree order, which is also the order in which redo brings them back.
    for (CSVGElement *element : { e2.data(), d1.data(), e3.data() })
        adds->append(element);
    CActionAdds *action = f.doc.undoStack().push(std::move(adds));
    f.doc.selectElement(e2, Qt::green);
    f.doc.selectElement(e3, Qt::green);

    for (int cycle = 0; cycle < 2; ++cycle) {
        f.doc.undoStack().undo();
        QCOMPARE(f.order(), QStringLiteral("e1"));
        QVERIFY(f.doc.getSelection().isEmpty());
        QCOMPARE(f.byId("e2"), nullptr);
        QCOMPARE(f.byId("d1"), nullptr);
        // Cleared so that the flag seen after the redo comes from the redo.
        f.doc.setContentChanged(false, false);

        f.doc.undoStack().redo();
        QCOMPARE(f.order(), QStringLiteral("e1 e2 d1 e3"));
        // The definition comes back unselected.
        QCOMPARE(f.doc.getSelection(), (QList<CSVGElement *> { e2, e3 }));
        QCOMPARE(f.byId("d1"), d1.data());
        QVERIFY(f.doc.isContentChanged());
    }
    QCOMPARE(action->count(), 3);

    // An element put back elsewhere while undone stays there; the others
    // come back behind it.
    f.doc.undoStack().undo();
    // The tree takes e3 back while the step is undone, so the action no longer has it to insert.
    f.root()->appendChild(e3, true, true);
    f.doc.undoStack().redo();
    // e3 stays behind e1, where it was appended by hand, and e2 and d1 are added after it.
    QCOMPARE(f.order(), QStringLiteral("e1 e3 e2 d1"));
    // Forgetting the step leaves every element to the tree.
    f.doc.undoStack().clear();
    QVERIFY(e2 && d1 && e3);
    QCOMPARE(f.order(), QStringLiteral("e1 e3 e2 d1"));

    // Forgetting an undone one deletes what it holds, and only that.
    adds = std::make_unique<CActionAdds>(&f.doc, f.root());
    adds->append(e2);
    adds->append(d1);
    f.doc.undoStack().push(std::move(adds));
    f.doc.undoStack().undo();
    // Of the two elements held by the undone step, d1 goes back to the tree. Clearing the stack
    // may then delete e2 only.
    f.root()->appendChild(d1, true, true);
    f.doc.undoStack().clear();
    QVERIFY(!e2);
    QVERIFY(d1);
    QCOMPARE(f.order(), QStringLiteral("e1 e3 d1"));
}

void tst_SvgUndo::attributeAction_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before"); // empty: absent
    QTest::addColumn<QString>("after");

    QTest::newRow("changed value") << "fill"
                                   << "red"
                                   << "blue";
    QTest::newRow("absent before") << "stroke"
                                   << ""
                                   << "#FF0000";
    QTest::newRow("removed value") << "fill"
                                   << "red"
                                   << "";
    QTest::newRow("transform") << "transform"
                               << "translate(5,6)"
                               << "matrix(2,0,0,2,1,1)";
}

void tst_SvgUndo::attributeAction()
{
    QFETCH(QString, name);
    QFETCH(QString, before);
    QFETCH(QString, after);

    Fixture f({ "e1" });
    CSVGElement *element = f.byId("e1");
    // An empty text in the row means that the attribute does not exist, so it is left out and not
    // set to an empty value.
    if (!before.isEmpty())
        element->setAttribute(name, before, false);
    // Made before the change, because the constructor reads the old value from the element.
    auto *action = f.doc.undoStack().push(std::make_unique<CActionAttr>(&f.doc, element, name));
    QCOMPARE(action->kind(), qint32(CActionBase::AttrKind));
    QCOMPARE(action->oldValue(), before);
    // The row "removed value" needs a real removal, so that undo has to create the attribute
    // again.
    if (after.isEmpty())
        element->removeAttribute(name);
    else
        element->setAttribute(name, after, true);
    // Reads the new value once the change is complete. Without it, redo would have nothing to put
    // back.
    action->refresh();
    QCOMPARE(action->newValue(), after);

    for (int cycle = 0; cycle < 2; ++cycle) {
        // Lowered before the undo, so that the flag checked below shows that undo itself marks the
        // document as modified.
        f.doc.setModified(false);
        f.doc.undoStack().undo();
        QCOMPARE(element->getAttribute(name), before);
        QVERIFY(f.doc.isModified());
        QCOMPARE(f.doc.getSelection(), QList<CSVGElement *> { element });
        QVERIFY(f.doc.isContentChanged());
        // The root has no transform, so the matrix of e1 must equal the parse of its own
        // attribute. This fails if undo writes the text but leaves the matrix as it was.
        QVERIFY(element->ctm().toString() == parsed(element->getAttribute(kTransform)).toString());

        f.doc.undoStack().redo();
        QCOMPARE(element->getAttribute(name), after);
        QVERIFY(element->ctm().toString() == parsed(element->getAttribute(kTransform)).toString());
    }
}

void tst_SvgUndo::valueAction()
{
    Fixture f({});
    CSVGElement *text = addShape(f.root(), QStringLiteral("text"), QStringLiteral("t"));
    // Text with letters outside ASCII, which would come back damaged if the action stored it in a
    // narrower encoding.
    text->setText(QStringLiteral("Grüße"), false);
    // Follows the same order as the attribute action: made before the change, refreshed after it.
    auto *action = f.doc.undoStack().push(std::make_unique<CActionValue>(&f.doc, text));
    QCOMPARE(action->kind(), qint32(CActionBase::ValueKind));
    text->setText(QStringLiteral("Hallo"), true);
    action->refresh();

    f.doc.undoStack().undo();
    QCOMPARE(text->text(), QStringLiteral("Grüße"));
    QCOMPARE(f.doc.getSelection(), QList<CSVGElement *> { text });
    f.doc.undoStack().redo();
    QCOMPARE(text->text(), QStringLiteral("Hallo"));
    // A second undo after the redo shows that the old text is kept and not used up by the first.
    f.doc.undoStack().undo();
    QCOMPARE(text->text(), QStringLiteral("Grüße"));
}

void tst_SvgUndo::layerAction_data()
{
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("after"); // empty: to the front
    QTest::addColumn<QString>("order");

    QTest::newRow("last to front") << "e4"
                                   << ""
                                   << "e4 e1 e2 e3";
    QTest::newRow("first one back") << "e1"
                                    << "e2"
                                    << "e2 e1 e3 e4";
    QTest::newRow("first to the top") << "e1"
                                      << "e4"
                                      << "e2 e3 e4 e1";
}

void tst_SvgUndo::layerAction()
{
    QFETCH(QString, moved);
    QFETCH(QString, after);
    QFETCH(QString, order);

    Fixture f({ "e1", "e2", "e3", "e4" });
    CSVGElement *element = f.byId(moved);
    // The old place has to be recorded before the element moves.
    auto *action = f.doc.undoStack().push(std::make_unique<CActionLayer>(&f.doc, element));
    // insertBefore without a reference element, as called here, brings the element to the front of
    // the root's children.
    if (after.isEmpty())
        f.root()->insertBefore(element, nullptr, true, true);
    else
        f.root()->insertAfter(element, f.byId(after), true);
    // Records the new place, which redo needs.
    action->refresh();
    QCOMPARE(f.order(), order);
    // The new place is kept as the sibling in front of the element, with null standing for the
    // first position.
    QCOMPARE(action->previousAfter(), after.isEmpty() ? nullptr : f.byId(after));

    for (int cycle = 0; cycle < 2; ++cycle) {
        f.doc.undoStack().undo();
        QCOMPARE(f.order(), QStringLiteral("e1 e2 e3 e4"));
        // The root has number 1, so in the starting order e1 has 2 and e4 has 5.
        QCOMPARE(element->zNumber(), 1 + moved.midRef(1).toInt());
        f.doc.undoStack().redo();
        QCOMPARE(f.order(), order);
        // The position counts from 0 and the first child has number 2. For "e2 e3 e4 e1" the moved
        // e1 is at position 3 and gets 5.
        QCOMPARE(element->zNumber(), 2 + order.split(QLatin1Char(' ')).indexOf(moved));
        QCOMPARE(f.byId(moved), element);
    }
}

void tst_SvgUndo::groupUndoRedoCycles()
{
    Fixture f({ "x", "e1", "e2", "e3" });
    // The members e1 to e3 are the last children here, so returning them to the end of the root
    // also restores their old order.
    QPointer<CSVGElement> group
        = groupElements(f, QStringLiteral("grp"), { f.byId("e1"), f.byId("e2"), f.byId("e3") });
    // The action is the only child of the step, and the stack keeps both alive, so the pointer
    // stays good through the cycles.
    auto *action = static_cast<CActionGroup *>(
        static_cast<CActionComposite *>(f.doc.undoStack().action(0))->child(0));
    const QString grouped = QStringLiteral("rect#x g#grp(rect#e1 rect#e2 rect#e3)");
    QCOMPARE(compactChildren(f.root()), grouped);
    QCOMPARE(action->parent(), f.root());

    for (int cycle = 0; cycle < 3; ++cycle) {
        f.doc.undoStack().undo();
        QCOMPARE(compactChildren(f.root()), QStringLiteral("rect#x rect#e1 rect#e2 rect#e3"));
        // Once undone, the emptied group belongs to the action, which also remembers the members
        // for the redo.
        QCOMPARE(action->detachedGroup(), group.data());
        QCOMPARE(group->parent(), nullptr);
        QCOMPARE(group->childCount(), 0);
        QCOMPARE(action->children(),
                 (QList<CSVGElement *> { f.byId("e1"), f.byId("e2"), f.byId("e3") }));
        QCOMPARE(f.doc.getSelection(),
                 (QList<CSVGElement *> { f.byId("e1"), f.byId("e2"), f.byId("e3") }));
        QCOMPARE(f.byId("grp"), nullptr);

        f.doc.undoStack().redo();
        QCOMPARE(compactChildren(f.root()), grouped);
        QCOMPARE(action->detachedGroup(), nullptr);
        // The list of members is kept only while the grouping is undone. When it is in force, the
        // group's own children are the record.
        QVERIFY(action->children().isEmpty());
        QCOMPARE(f.byId("grp"), group.data());
        QCOMPARE(f.byId("e2")->parent(), group.data());
        QVERIFY(f.doc.getSelection().contains(group));
    }

    // Forgetting the undone grouping deletes the group once, not its members.
    f.doc.undoStack().undo();
    f.doc.undoStack().clear();
    // The action deletes the group it holds. The members are back in the root and not affected.
    QVERIFY(!group);
    QCOMPARE(f.order(), QStringLiteral("x e1 e2 e3"));
}

void tst_SvgUndo::groupUndoPutsMembersWithoutPlaceAtTheEnd_data()
{
    QTest::addColumn<QStringList>("placed"); // members whose place was recorded
    QTest::addColumn<QString>("undone");
    // "x e1 e2 e3", e1 and e3 grouped: "x e2 grp(e1 e3)". A member with its
    // place goes back there; the others follow at the end, in group order.
    QTest::newRow("every member") << QStringList { "e1", "e3" } << QStringLiteral("x e1 e2 e3");
    QTest::newRow("first only") << QStringList { "e1" } << QStringLiteral("x e1 e2 e3");
    QTest::newRow("last only") << QStringList { "e3" } << QStringLiteral("x e2 e3 e1");
    QTest::newRow("none") << QStringList {} << QStringLiteral("x e2 e1 e3");
}

void tst_SvgUndo::groupUndoPutsMembersWithoutPlaceAtTheEnd()
{
    QFETCH(QStringList, placed);
    QFETCH(QString, undone);
    Fixture f({ "x", "e1", "e2", "e3" });
    const QList<CSVGElement *> members { f.byId("e1"), f.byId("e3") };
    // The places are collected before anything moves, since the index has to mean the position in
    // "x e1 e2 e3": 1 for e1 and 3 for e3.
    std::vector<CActionGroup::Place> places;
    for (CSVGElement *member : members) {
        if (placed.contains(member->id()))
            places.push_back({ member, f.root(), f.root()->indexOfChild(member) });
    }
    CActionComposite *step = f.doc.undoStack().push(std::make_unique<CActionComposite>(&f.doc));
    QPointer<CSVGElement> group = addShape(f.root(), QStringLiteral("g"), QStringLiteral("grp"));
    for (CSVGElement *member : members)
        group->adoptChild(member, true);
    f.doc.selectElement(group, Qt::green);
    // The places are handed over to the action, and the vector here is not used again.
    step->add(std::make_unique<CActionGroup>(&f.doc, group, std::move(places)));
    const QString grouped = QStringLiteral("rect#x rect#e2 g#grp(rect#e1 rect#e3)");
    QCOMPARE(compactChildren(f.root()), grouped);

    for (int cycle = 0; cycle < 2; ++cycle) {
        f.doc.undoStack().undo();
        // In the row "last only" the root holds "x e2" once the group is gone. e3 goes back
        // towards its recorded place at the end, then e1 follows without a place, which gives "x
        // e2 e3 e1".
        QCOMPARE(f.order(), undone);
        QCOMPARE(group->parent(), nullptr);
        QCOMPARE(group->childCount(), 0);
        // The selection follows the order of the group, whether or not a member had a recorded
        // place.
        QCOMPARE(f.doc.getSelection(), members);
        f.doc.undoStack().redo();
        QCOMPARE(compactChildren(f.root()), grouped);
    }
}

void tst_SvgUndo::ungroupRoundTrip_data()
{
    QTest::addColumn<bool>("followed");
    QTest::newRow("last child") << false;
    QTest::newRow("followed by a sibling") << true;
}

void tst_SvgUndo::ungroupRoundTrip()
{
    QFETCH(bool, followed);

    Fixture f({ "x" });
    // A rotation as well as a shift, so that multiplying the matrices in the wrong order gives a
    // different result.
    QPointer<CSVGElement> group = addShape(f.root(), QStringLiteral("g"), QStringLiteral("grp"),
                                           { { kTransform, "translate(10,20) rotate(30)" } });
    CSVGElement *a = addShape(group, QStringLiteral("rect"), QStringLiteral("a"),
                              { { kTransform, "translate(1,2) scale(3)" } });
    // Not a shape: it moves with the others but keeps its attributes.
    CSVGElement *d
        = ZorbixTest::appendNewElement(group, QStringLiteral("desc"), QStringLiteral("d"));
    // Has no transform of its own. Ungrouping gives it the group's matrix alone, and undo has to
    // take that away again.
    CSVGElement *b = addShape(group, QStringLiteral("rect"), QStringLiteral("b"));
    if (followed)
        addShape(f.root(), QStringLiteral("rect"), QStringLiteral("y"));
    // With y behind the group, undo must put the group back in front of it and not simply at the
    // end.
    const QString tail = followed ? QStringLiteral(" y") : QString();
    // Both matrices are read before the ungrouping, which rewrites a's transform and takes the
    // group out of the tree.
    const CSVGMatrix g = group->transformMatrix();
    const CSVGMatrix ma = a->transformMatrix();

    ungroupElement(f.doc, group);
    auto *action = static_cast<CActionUnGroup *>(
        static_cast<CActionComposite *>(f.doc.undoStack().action(0))->child(0));
    const QString dissolved = QStringLiteral("x a d b") + tail;
    QCOMPARE(f.order(), dissolved);
    QCOMPARE(action->detachedGroup(), group.data());
    QCOMPARE(action->children(), (QList<CSVGElement *> { a, d, b }));
    CSVGMatrix ga = g;
    // The expected matrix of a is worked out here separately: the group's matrix times a's own.
    ga.multiply(ma);
    const QString aDissolved = a->getAttribute(kTransform);
    QVERIFY(fuzzyEqual(parsed(aDissolved), ga));
    QVERIFY(fuzzyEqual(parsed(b->getAttribute(kTransform)), g));

    for (int cycle = 0; cycle < 3; ++cycle) {
        f.doc.undoStack().undo();
        QCOMPARE(f.order(), QStringLiteral("x grp") + tail);
        QCOMPARE(childIds(group), QStringLiteral("a d b"));
        QCOMPARE(action->detachedGroup(), nullptr);
        QVERIFY2(fuzzyEqual(parsed(a->getAttribute(kTransform)), ma),
                 qPrintable(a->getAttribute(kTransform) + " vs " + ma.toString()));
        // Undo may leave b without a transform or with one that amounts to none, so the values are
        // compared and not the text.
        QVERIFY(parsed(b->getAttribute(kTransform)).isIdentity()
                || fuzzyEqual(parsed(b->getAttribute(kTransform)), CSVGMatrix()));
        // The description never had a transform, and neither direction may give it one.
        QVERIFY(d->getAttribute(kTransform).isEmpty());
        QCOMPARE(f.doc.getSelection(), QList<CSVGElement *> { group });
        QCOMPARE(f.byId("grp"), group.data());

        f.doc.undoStack().redo();
        QCOMPARE(f.order(), dissolved);
        // The dissolved group is empty, so deleting it cannot take the children along.
        QCOMPARE(group->childCount(), 0);
        QCOMPARE(action->detachedGroup(), group.data());
        QVERIFY(fuzzyEqual(parsed(a->getAttribute(kTransform)), ga));
        QVERIFY(f.doc.getSelection().contains(a));
        // Redo selects the shapes that moved out, but not the description among them.
        QVERIFY(!f.doc.getSelection().contains(d));
        QCOMPARE(f.byId("a"), a);
    }

    // The dissolved group belongs to the action and is deleted with it, once.
    f.doc.undoStack().clear();
    QVERIFY(!group);
    QCOMPARE(f.order(), dissolved);
}

void tst_SvgUndo::ungroupWithSingularGroupMatrix()
{
    Fixture f({});
    // A scale of 0 has no inverse. An undo that tried to divide the group's matrix out again would
    // fail here, so it has to use the recorded text.
    CSVGElement *group = addShape(f.root(), QStringLiteral("g"), QStringLiteral("grp"),
                                  { { kTransform, "scale(0)" } });
    CSVGElement *a = addShape(group, QStringLiteral("rect"), QStringLiteral("a"),
                              { { kTransform, "translate(3,4)" } });
    ungroupElement(f.doc, group);
    QVERIFY(!a->getAttribute(kTransform).contains(QLatin1String("nan")));

    f.doc.undoStack().undo();
    // Compared as text: the old attribute comes back in its own spelling and not as a recomputed
    // matrix.
    QCOMPARE(a->getAttribute(kTransform), QStringLiteral("translate(3,4)"));
    QCOMPARE(compactChildren(f.root()), QStringLiteral("g#grp(rect#a)"));
}

void tst_SvgUndo::oneDragIsOneStep()
{
    Fixture f({ "e1", "e2", "e3" });
    CSVGElement *e1 = f.byId("e1");
    CSVGElement *e2 = f.byId("e2");
    // e2 starts with a transform and e1 with none, so undo has to restore one and remove the
    // other.
    e2->setAttribute(kTransform, QStringLiteral("translate(1,1)"), false);
    e2->setAttribute(QStringLiteral("d"), QStringLiteral("M0 0L1 1"), false);
    f.doc.selectElement(e1, Qt::green);
    f.doc.selectElement(e2, Qt::green);

    f.doc.endTransformAction(); // nothing open: nothing happens
    QCOMPARE(f.doc.undoStack().count(), std::size_t(0));
    {
        // The step is opened by the constructor and closed when the object leaves the block, which
        // is also where the new values are read.
        TransformActionScope drag(f.doc);
        CActionComposite *step = drag.composite();
        QVERIFY(step);
        QCOMPARE(f.doc.openComposite(), step);
        // The selected pieces' transforms, both in one record.
        QCOMPARE(step->count(), 1);
        // A further attribute of the same step joins the open composite.
        step->add(std::make_unique<CActionAttr>(&f.doc, e2, QStringLiteral("d")));
        for (int move = 1; move <= 20; ++move) {
            f.doc.beginTransformAction(); // every move asks; only the first opens
            const QString shift = QStringLiteral("translate(%1,0)").arg(move);
            e1->setAttribute(kTransform, shift, true);
            e2->setAttribute(kTransform, shift, true);
        }
        e2->setAttribute(QStringLiteral("d"), QStringLiteral("M5 5L6 6"), true);
        // After twenty moves the step still has two children, the joint record of transforms and
        // the one for d.
        QCOMPARE(step->count(), 2);
    }
    // With the scope ended, no step may stay open, or the next change would join this drag.
    QCOMPARE(f.doc.openComposite(), nullptr);
    QCOMPARE(f.doc.undoStack().count(), std::size_t(1));
    auto *step = static_cast<CActionComposite *>(f.doc.undoStack().action(0));
    // The cast confirms the kind of the record before its per-piece values are read.
    auto *transforms = dynamic_cast<CActionTransforms *>(step->child(0));
    QVERIFY(transforms);
    QCOMPARE(transforms->count(), 2);
    QCOMPARE(transforms->element(0), e1);
    // Only the last of the twenty positions is kept as the new value. The old value of e2 is the
    // one from before the first.
    QCOMPARE(transforms->newValue(0), QStringLiteral("translate(20,0)"));
    QCOMPARE(transforms->oldValue(1), QStringLiteral("translate(1,1)"));

    const QStringList attributes { kTransform, QStringLiteral("d") };
    // The state after the drag as text, used as the reference for the redo.
    const QString moved = compactChildren(f.root(), attributes);
    f.doc.undoStack().undo();
    QCOMPARE(compactChildren(f.root(), attributes),
             QStringLiteral("rect#e1 rect#e2[transform=translate(1,1) d=M0 0L1 1] rect#e3"));
    f.doc.undoStack().redo();
    QCOMPARE(compactChildren(f.root(), attributes), moved);
    QVERIFY(moved.contains(QLatin1String("rect#e2[transform=translate(20,0) d=M5 5L6 6]")));
}

void tst_SvgUndo::beginTransformActionWithParent()
{
    Fixture f({ "e1" });
    f.doc.selectElement(f.byId("e1"), Qt::green);
    auto *outer = f.doc.undoStack().push(std::make_unique<CActionComposite>(&f.doc));
    // With a composite passed in, the new step becomes its child and is not pushed on the stack,
    // so the count stays at 1.
    f.doc.beginTransformAction(outer);
    QCOMPARE(f.doc.undoStack().count(), std::size_t(1));
    QCOMPARE(outer->count(), 1);
    // openComposite names the inner step, and endTransformAction closes that one while outer stays
    // on the stack.
    QCOMPARE(outer->child(0), f.doc.openComposite());
    f.byId("e1")->setAttribute(kTransform, QStringLiteral("scale(2)"), true);
    f.doc.endTransformAction();
    // A single undo on the stack reaches the transform through both levels of composites.
    f.doc.undoStack().undo();
    QVERIFY(f.byId("e1")->getAttribute(kTransform).isEmpty());
    f.doc.undoStack().redo();
    QCOMPARE(f.byId("e1")->getAttribute(kTransform), QStringLiteral("scale(2)"));
}

void tst_SvgUndo::clearSelectionClosesTheOpenStep()
{
    Fixture f({ "e1" });
    CSVGElement *e1 = f.byId("e1");
    f.doc.selectElement(e1, Qt::green);
    f.doc.beginTransformAction();
    // The transform changes while the step is open, and nothing calls endTransformAction.
    // clearSelection has to close the step by itself.
    e1->setAttribute(kTransform, QStringLiteral("translate(7,0)"), true);
    f.doc.clearSelection();
    QCOMPARE(f.doc.openComposite(), nullptr);
    // The step read its new value when it was closed: a later undo and redo
    // restore both ends.
    f.doc.undoStack().undo();
    QVERIFY(e1->getAttribute(kTransform).isEmpty());
    f.doc.undoStack().redo();
    QCOMPARE(e1->getAttribute(kTransform), QStringLiteral("translate(7,0)"));
}

void tst_SvgUndo::openCompositeForgottenWhenDeleted()
{
    Fixture f({ "e1" });
    f.doc.selectElement(f.byId("e1"), Qt::green);

    // Undone on the stack behind the document's back, then dropped by a push.
    f.doc.beginTransformAction();
    // The step is undone while the document still regards it as open, and the push that follows
    // deletes it. A pointer kept by the document would dangle.
    f.doc.undoStack().undo();
    f.doc.undoStack().push(std::make_unique<CActionComposite>(&f.doc));
    QCOMPARE(f.doc.openComposite(), nullptr);
    // With nothing open any more this must do nothing, and above all not refresh the deleted step.
    f.doc.endTransformAction();

    f.doc.beginTransformAction();
    QVERIFY(f.doc.openComposite());
    // dropLast deletes the open step directly, without an undo before it.
    f.doc.undoStack().dropLast();
    QCOMPARE(f.doc.openComposite(), nullptr);

    f.doc.beginTransformAction();
    // Clearing the document empties the stack too, and the open step goes with it.
    f.doc.clear();
    QCOMPARE(f.doc.openComposite(), nullptr);
    QCOMPARE(f.doc.undoStack().count(), std::size_t(0));
}

void tst_SvgUndo::destroyingTheDocumentReleasesEverything()
{
    // Held by pointer so that the document can be destroyed in the middle of the test, while the
    // QPointers are still there to look at.
    auto doc = std::make_unique<CSVGDocument>();
    CSVGElement *root = doc->getRootElement();
    for (const char *id : { "x", "e1", "e2", "e3", "gone", "added" })
        addShape(root, QStringLiteral("rect"), QLatin1String(id));
    QPointer<CSVGElement> gone = doc->getElementById(QStringLiteral("gone"));
    QPointer<CSVGElement> added = doc->getElementById(QStringLiteral("added"));

    // In force: a deletion.
    recordDeletion(*doc, doc->undoStack().push(std::make_unique<CActionComposite>(doc.get())),
                   gone);
    // In force: an ungrouping that holds its group.
    QPointer<CSVGElement> dissolved = addShape(root, QStringLiteral("g"), QStringLiteral("dis"));
    addShape(dissolved, QStringLiteral("rect"), QStringLiteral("inner"));
    // Leaves the empty group with its action and moves inner to the root, so the two are released
    // along different ways.
    ungroupElement(*doc, dissolved);
    // Undone: an addition (holds its element) and the step before it.
    doc->undoStack().push(std::make_unique<CActionAdd>(doc.get(), root, added));
    // This step goes above the addition, so it takes two undos to reach the addition.
    auto *step = doc->undoStack().push(std::make_unique<CActionComposite>(doc.get()));
    step->add(std::make_unique<CActionAttr>(doc.get(), doc->getElementById(QStringLiteral("x")),
                                            QStringLiteral("fill")));
    // The first undo takes back the attribute step, the second the addition. The deletion and the
    // ungrouping below them stay in force.
    doc->undoStack().undo();
    doc->undoStack().undo();
    // All three are alive but without a parent, so only the actions on the stack can delete them.
    QVERIFY(gone && added && dissolved);
    QCOMPARE(gone->parent(), nullptr);
    QCOMPARE(added->parent(), nullptr);
    QCOMPARE(dissolved->parent(), nullptr);

    // Stands for the elements that are still in the tree when the document goes.
    QPointer<CSVGElement> inner = doc->getElementById(QStringLiteral("inner"));
    doc.reset();
    QVERIFY(!gone);
    QVERIFY(!added);
    QVERIFY(!dissolved);
    QVERIFY(!inner);
}

void tst_SvgUndo::droppedPasteLeavesNothingBehind_data()
{
    QTest::addColumn<bool>("droppedByAPaste");
    QTest::newRow("dropped by the next paste") << true;
    QTest::newRow("dropped by a move") << false;
}

// An undone paste is deleted when the next step is pushed: nothing of it
// stays in the id map or the selection, and the design goes on as one that
// never pasted it.
void tst_SvgUndo::droppedPasteLeavesNothingBehind()
{
    QFETCH(bool, droppedByAPaste);
    CSVGDocument doc;
    // The twin takes the same steps except for the dropped paste and serves as the reference.
    CSVGDocument twin;
    // Each design's own copy: a paste refers to its own design's definitions.
    CSVGCopy docCopy;
    CSVGCopy twinCopy;
    // Picks the copy by the document's address, so the same code can run on both designs without
    // mixing up their definitions.
    const auto copyOf = [&](const CSVGDocument &d) -> const CSVGCopy & {
        return &d == &doc ? docCopy : twinCopy;
    };
    for (CSVGDocument *d : { &doc, &twin }) {
        ZorbixTest::loadSvg(*d, pieceDesign());
        d->selectAll();
        (d == &doc ? docCopy : twinCopy) = d->copyPaste().selectionCopy();
    }
    // The step that drops the undone paste. It is applied to both designs, so any difference left
    // between them comes from the dropped paste.
    const auto nextStep = [&](CSVGDocument &d) {
        if (droppedByAPaste) {
            d.copyPaste().pasteCopy(copyOf(d));
        } else {
            d.selectAll();
            FlipNudge::moveSelection(d, 3, 2);
        }
    };

    doc.copyPaste().pasteCopy(docCopy);
    // The ids are collected while the paste is in place, since its elements are gone once it has
    // been dropped.
    QStringList pastedIds;
    for (const CSVGElement *piece : doc.getSelection())
        collectIds(piece, pastedIds);
    // The pieces and the group's members with their own ids.
    QVERIFY(pastedIds.size() > 40);
    // The undo leaves the pasted elements with the action. The push inside nextStep is what
    // deletes them.
    doc.undoStack().undo();
    nextStep(doc);
    nextStep(twin);

    // Compared as addresses only: a dropped element must not be read.
    QSet<const CSVGElement *> inTree;
    collectSubtree(doc.getRootElement(), inTree);
    for (const QString &id : qAsConst(pastedIds)) {
        const CSVGElement *const found = doc.getElementById(id);
        // An id may be in use again after the next step, so finding an element is fine as long as
        // it belongs to the tree.
        QVERIFY2(!found || inTree.contains(found), qPrintable(id));
    }
    for (const CSVGElement *selected : doc.getSelection())
        QVERIFY(inTree.contains(selected));
    QCOMPARE(doc.getSelection().size(), twin.getSelection().size());
    // The originals must still be reachable by their ids, including the definitions g1 and c that
    // the dropped pieces referred to.
    for (const char *id : { "a", "b", "m0", "m39", "e", "r", "g1", "c" })
        QVERIFY(inTree.contains(doc.getElementById(QLatin1String(id))));

    QCOMPARE(savedWithoutNumbers(doc), savedWithoutNumbers(twin));
    // The comparison is repeated after an undo, a redo and one more paste, since a leftover might
    // show only when the history moves again.
    for (CSVGDocument *d : { &doc, &twin })
        d->undoStack().undo();
    QCOMPARE(savedWithoutNumbers(doc), savedWithoutNumbers(twin));
    for (CSVGDocument *d : { &doc, &twin })
        d->undoStack().redo();
    QCOMPARE(savedWithoutNumbers(doc), savedWithoutNumbers(twin));
    for (CSVGDocument *d : { &doc, &twin })
        d->copyPaste().pasteCopy(copyOf(*d));
    QCOMPARE(savedWithoutNumbers(doc), savedWithoutNumbers(twin));
    QCOMPARE(doc.getSelection().size(), twin.getSelection().size());
}

void tst_SvgUndo::selectionSteps()
{
    Fixture f({ "e1" });
    CSVGElement *group = addShape(f.root(), QStringLiteral("g"), QStringLiteral("grp"));
    CSVGElement *inner = addShape(group, QStringLiteral("rect"), QStringLiteral("inner"));
    QSignalSpy selectionChanged(&f.doc, &CSVGDocument::selectionChanged);

    // An inner element is highlighted; its top-level ancestor is selected.
    f.doc.selectElement(inner, Qt::green);
    QCOMPARE(f.doc.getSelection(), QList<CSVGElement *> { group });
    QCOMPARE(f.doc.highlightedElement(), inner);
    f.doc.selectElement(inner, Qt::green);
    QCOMPARE(f.doc.getSelection().size(), 1);
    // Selecting the same inner element twice gives one signal, because its group is already listed
    // the second time.
    QCOMPARE(selectionChanged.count(), 1);

    CSVGElement *e1 = f.byId("e1");
    // A locked element is refused, so the size stays at 1.
    e1->setLocked(true);
    f.doc.selectElement(e1, Qt::green);
    QCOMPARE(f.doc.getSelection().size(), 1);

    // Takes the inner element as its argument and must at least drop the highlight on it.
    f.doc.unselectElement(inner);
    QCOMPARE(f.doc.highlightedElement(), nullptr);
    f.doc.selectElement(inner, Qt::green);
    // Removes the highlight and leaves the group selected, so the two can be given up separately.
    f.doc.clearHighlight();
    QCOMPARE(f.doc.highlightedElement(), nullptr);
    QCOMPARE(f.doc.getSelection(), QList<CSVGElement *> { group });

    f.doc.setTextCaretIndex(3);
    f.doc.setMarkerRefresh(false);
    f.doc.clearSelection();
    QVERIFY(f.doc.getSelection().isEmpty());
    QCOMPARE(f.doc.textCaretIndex(), -1);
    QVERIFY(f.doc.needsMarkerRefresh());
    // Two signals in total: one for the group's first selection and one for the clear. The steps
    // between them added none.
    QCOMPARE(selectionChanged.count(), 2);
}

void tst_SvgUndo::numbering()
{
    Fixture f({ "e1" });
    CSVGElement *group = addShape(f.root(), QStringLiteral("g"), QStringLiteral("grp"));
    CSVGElement *inner = addShape(group, QStringLiteral("rect"), QStringLiteral("inner"));
    CSVGElement *last = addShape(f.root(), QStringLiteral("rect"), QStringLiteral("last"));
    inner->setAttribute(QStringLiteral("id"), QString(), false);
    // A starting value far from small numbers makes it plain that the new id is built from this
    // counter.
    f.doc.setNextId(900000);
    f.doc.numberAll();
    QCOMPARE(inner->id(), QStringLiteral("rect_900000"));
    QCOMPARE(f.doc.getElementById(QStringLiteral("rect_900000")), inner);
    // An element that already has an id keeps it; only the empty one is filled in.
    QCOMPARE(last->id(), QStringLiteral("last"));
    QCOMPARE(f.root()->zNumber(), 1);
    QCOMPARE(f.byId("e1")->zNumber(), 2);
    QCOMPARE(group->zNumber(), 3);
    QCOMPARE(inner->zNumber(), 4);
    QCOMPARE(last->zNumber(), 5);
    int counter = 10;
    // The counter is raised before each number is given: the group gets 11 and inner 12, and 12 is
    // also what the caller reads back.
    f.doc.numberElements(group, counter);
    QCOMPARE(counter, 12);
    QCOMPARE(inner->zNumber(), 12);
}

void tst_SvgUndo::undoneMoveOfTwoPiecesKeepsMarkers()
{
    // Undo and redo rebuild the markers once, at the end of the step: each
    // piece's marker must still follow its own piece.
    const auto doc = ZorbixTest::loadSvg(
        QStringLiteral("<svg width=\"100\" height=\"100\">"
                       "<rect id=\"a\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"/>"
                       "<rect id=\"b\" x=\"20\" y=\"30\" width=\"5\" height=\"5\"/></svg>"));
    CSVGElement *a = doc->getElementById(QStringLiteral("a"));
    CSVGElement *b = doc->getElementById(QStringLiteral("b"));
    QVERIFY(a && b);
    // The first handle's position stands for the piece. The far-off fallback makes a missing
    // marker fail the comparison without dereferencing null.
    const auto corner = [&doc](const CSVGElement *element) {
        const CSVGMarker *marker = doc->markerSet().markerOf(element);
        return marker && !marker->handles().isEmpty() ? marker->handles().constFirst().position
                                                      : QPointF(-1000, -1000);
    };
    doc->selectElement(a, Qt::green);
    doc->selectElement(b, Qt::green);
    QCOMPARE(corner(a), QPointF(1, 2));
    QCOMPARE(corner(b), QPointF(20, 30));

    FlipNudge::moveSelection(*doc, 1, 1);
    // The distance is measured on a and then expected of b, so the test does not depend on how
    // large one move is.
    const QPointF step = corner(a) - QPointF(1, 2);
    QVERIFY(step.x() > 0 && step.y() > 0);
    QCOMPARE(corner(b), QPointF(20, 30) + step);

    // The history itself: the document's undo entry also clears the selection.
    for (int cycle = 0; cycle < 2; ++cycle) {
        doc->undoStack().undo();
        // The markers have to be back at the old corners without the test selecting anything
        // again.
        QCOMPARE(corner(a), QPointF(1, 2));
        QCOMPARE(corner(b), QPointF(20, 30));
        QCOMPARE(doc->getSelection(), (QList<CSVGElement *> { a, b }));
        doc->undoStack().redo();
        QCOMPARE(corner(a), QPointF(1, 2) + step);
        QCOMPARE(corner(b), QPointF(20, 30) + step);
    }
    // Two cycles later there are still two markers, so rebuilding replaces them and does not pile
    // them up.
    QCOMPARE(doc->markerSet().markers().size(), size_t(2));
}

void tst_SvgUndo::movedPiecesComeBackEach_data()
{
    // Counts around the distances the walks over the pieces ask ahead by.
    QTest::addColumn<int>("count");
    // A move inside an attribute step already open (a drag) joins it.
    QTest::addColumn<bool>("joined");
    // The counts are spread around 8 and 16, with 40 well beyond them, so both short and long
    // walks are run to their ends.
    for (int count : { 1, 8, 9, 17, 40 })
        QTest::addRow("%d", count) << count << false;
    QTest::addRow("17 joined") << 17 << true;
}

void tst_SvgUndo::movedPiecesComeBackEach()
{
    // A move of many pieces, some without a transform, some with one of
    // their own: undone, every piece has its own text and place back, an
    // absent transform stays absent; redone, every piece has what the move
    // wrote. Undo selects the pieces last first, redo first first.
    QFETCH(int, count);
    QFETCH(bool, joined);
    // Given out in turn by i % 4, so a run of nine pieces or more has at least two of each kind
    // and neighbours always differ. A value restored to the wrong piece is therefore noticed.
    const QStringList transforms { QString(), QStringLiteral("translate(1,2)"),
                                   QStringLiteral("rotate(30)"),
                                   QStringLiteral("matrix(2,0,0,3,4,5)") };
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << QStringLiteral("e%1").arg(i);
    Fixture f(ids);
    QList<CSVGElement *> pieces;
    QStringList before;
    for (int i = 0; i < count; ++i) {
        CSVGElement *piece = f.byId(ids.at(i));
        const QString &transform = transforms.at(i % transforms.size());
        if (!transform.isEmpty())
            piece->setAttribute(kTransform, transform, false);
        // Brings the matrix in line with the attribute that was just written, since the move
        // starts from it.
        piece->updateCTM(nullptr, false);
        pieces << piece;
        // The old texts are kept by position. The empty one stands for an absent transform.
        before << transform;
        f.doc.selectElement(piece, Qt::green);
    }
    const QString treeBefore = compactChildren(f.root(), { kTransform });

    {
        // Stays null in the ordinary rows. When filled, its step is still open during the move and
        // is closed at the end of this block.
        std::unique_ptr<TransformActionScope> open;
        if (joined)
            open = std::make_unique<TransformActionScope>(f.doc);
        FlipNudge::moveSelection(f.doc, 3, 2);
    }
    QCOMPARE(f.doc.openComposite(), nullptr);
    // One step in both cases: a joined move adds to the open step and does not push a second one.
    QCOMPARE(f.doc.undoStack().count(), std::size_t(1));
    QStringList after;
    for (int i = 0; i < count; ++i) {
        // The expected matrix is derived from the old text and not from what the move wrote, so a
        // wrong move cannot confirm itself.
        CSVGMatrix moved = parsed(before.at(i));
        moved.preTranslate(3, 2);
        QVERIFY2(fuzzyEqual(pieces.at(i)->ctm(), moved), qPrintable(ids.at(i)));
        // The new texts are taken as they are, since redo has to bring back exactly these.
        after << pieces.at(i)->getAttribute(kTransform);
    }
    const QString treeAfter = compactChildren(f.root(), { kTransform });
    // Guards against a move that did nothing, which would let all comparisons below succeed.
    QVERIFY(treeAfter != treeBefore);

    QList<CSVGElement *> lastFirst = pieces;
    std::reverse(lastFirst.begin(), lastFirst.end());
    for (int cycle = 0; cycle < 2; ++cycle) {
        // Emptied before each direction, so that the order found in the list afterwards is the one
        // undo or redo produced.
        f.doc.clearSelection();
        f.doc.undoStack().undo();
        QCOMPARE(compactChildren(f.root(), { kTransform }), treeBefore);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(pieces.at(i)->getAttribute(kTransform), before.at(i));
            // The matrix is checked next to the text, because drawing uses the matrix and a
            // restored text alone would not move the piece.
            QVERIFY(fuzzyEqual(pieces.at(i)->ctm(), parsed(before.at(i))));
        }
        QCOMPARE(f.doc.getSelection(), lastFirst);

        f.doc.clearSelection();
        f.doc.undoStack().redo();
        QCOMPARE(compactChildren(f.root(), { kTransform }), treeAfter);
        for (int i = 0; i < count; ++i)
            QCOMPARE(pieces.at(i)->getAttribute(kTransform), after.at(i));
        QCOMPARE(f.doc.getSelection(), pieces);
    }
}

void tst_SvgUndo::transformsPutBackKeepTheirOwnParse_data()
{
    // What is undone and redone: a move, a move after which one piece's
    // transform was written outside the history, or an ungrouping, also of a
    // group holding a clip path (no shape: it keeps its transform) among its shapes.
    QTest::addColumn<QString>("step");
    QTest::newRow("move") << QStringLiteral("move");
    QTest::newRow("move, then a write outside the history") << QStringLiteral("written");
    QTest::newRow("ungroup") << QStringLiteral("ungroup");
    QTest::newRow("ungroup, a clip path among the shapes") << QStringLiteral("clip");
}

void tst_SvgUndo::transformsPutBackKeepTheirOwnParse()
{
    // Whatever an undo or redo puts back, each piece's matrix, the one every
    // drawing and hit test uses, is exactly the parse of the text it holds,
    // and its place follows from it.
    QFETCH(QString, step);
    // Five kinds for eleven pieces, so piece 10 starts the third round with no transform, like
    // pieces 0 and 5.
    const QStringList transforms { QString(), QStringLiteral("translate(1,2)"),
                                   QStringLiteral("rotate(30)"),
                                   QStringLiteral("matrix(2,0,0,3,4,5)"),
                                   QStringLiteral("translate(1,2) scale(3)") };
    // Enough pieces for a matrix parsed for one piece to be noticed if it were handed to another.
    const int count = 11;
    Fixture f({});
    CSVGElement *holder = f.root();
    const bool ungroup = step == QLatin1String("ungroup") || step == QLatin1String("clip");
    // For an ungrouping the pieces go into a group that is both shifted and rotated, so each
    // shape's transform has to change.
    if (ungroup)
        holder = addShape(f.root(), QStringLiteral("g"), QStringLiteral("grp"),
                          { { kTransform, "translate(10,20) rotate(30)" } });
    QList<CSVGElement *> pieces;
    for (int i = 0; i < count; ++i) {
        const QString &transform = transforms.at(i % transforms.size());
        const QString id = QStringLiteral("e%1").arg(i);
        // Piece 1 becomes the clip path. It has translate(1,2) of its own, so a wrongly applied
        // group matrix would be visible in its text.
        CSVGElement *piece = step == QLatin1String("clip") && i == 1
            ? ZorbixTest::appendNewElement(holder, QStringLiteral("clipPath"), id)
            : addShape(holder, QStringLiteral("rect"), id);
        if (!transform.isEmpty())
            piece->setAttribute(kTransform, transform, false);
        pieces << piece;
    }
    // Called on the root once the pieces are in place. The pieces were given their transforms
    // without an update of their own.
    f.root()->updateCTM(nullptr, false);
    // The argument names the stage and goes into the failure message with the piece's id and text,
    // as the same checks run at several stages.
    const auto check = [&](const char *when) {
        for (CSVGElement *piece : qAsConst(pieces)) {
            const QString text = piece->getAttribute(kTransform);
            const QString where = QLatin1String(when) + QLatin1Char(' ') + piece->id()
                + QLatin1Char(' ') + text;
            // Compared without tolerance: a matrix computed alongside the text would differ from
            // its parse in the last digits.
            QVERIFY2(sameMatrix(piece->transformMatrix(), parsed(text)), qPrintable(where));
            // A clip path is placed by the piece using it, not by its parent.
            if (!piece->isShape())
                continue;
            CSVGMatrix placed = piece->parent()->ctm();
            // The place is the parent's matrix times the piece's own. The tolerance covers the
            // rounding in the product.
            placed.multiply(parsed(text));
            QVERIFY2(fuzzyEqual(piece->ctm(), placed), qPrintable(where));
        }
    };

    if (ungroup) {
        f.doc.selectElement(holder, Qt::green);
        // The document's own command, unlike the helper further up that copies its steps.
        f.doc.ungroupSelection();
    } else {
        for (CSVGElement *piece : qAsConst(pieces))
            f.doc.selectElement(piece, Qt::green);
        FlipNudge::moveSelection(f.doc, 3, 2);
        if (step == QLatin1String("written")) {
            // Pieces 2 and 3 started with a rotation and a full matrix. They are overwritten after
            // the move was recorded, so the action knows nothing of it.
            for (int i : { 2, 3 }) {
                pieces.at(i)->setAttribute(kTransform, QStringLiteral("scale(2)"), true);
                pieces.at(i)->updateCTM(nullptr, false);
            }
        }
    }
    // The write outside the history must not appear as a step of its own.
    QCOMPARE(f.doc.undoStack().count(), std::size_t(1));
    QStringList done;
    // In the row with the outside write this holds scale(2) for pieces 2 and 3, not the text that
    // the move gave them.
    for (CSVGElement *piece : qAsConst(pieces))
        done << piece->getAttribute(kTransform);
    check("done");
    for (int cycle = 0; cycle < 2; ++cycle) {
        f.doc.undoStack().undo();
        // Undo restores the recorded old text, whatever the attribute holds at that moment, and so
        // also replaces the outside write.
        for (int i = 0; i < count; ++i)
            QCOMPARE(pieces.at(i)->getAttribute(kTransform), transforms.at(i % transforms.size()));
        check("undone");
        // The redo works from the recorded new texts, and the check that follows shows that each
        // matrix was parsed from the text now in place.
        f.doc.undoStack().redo();
        check("redone");
    }
    if (step == QLatin1String("written")) {
        // The write outside the history is gone: the redo wrote the move's own.
        for (int i : { 2, 3 })
            QVERIFY(pieces.at(i)->getAttribute(kTransform) != done.at(i));
    }
}

ZORBIX_TEST_MAIN(tst_SvgUndo)
#include "tst_svgundo.moc"
