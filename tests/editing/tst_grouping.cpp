#include "document/svgdocument.h"
#include "document/svgregion.h"
#include "document/svgutils.h"
#include "editing/grouping.h"
#include "editing/redoandrepair.h"
#include "editing/selectioncommands.h"
#include "editing/undoentry.h"
#include "model/svgconfig.h"
#include "support/compacttree.h"
#include "support/fakeshapes.h"
#include "support/svgload.h"
#include "support/testenvironment.h"

#include <QHash>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <functional>

using ZorbixTest::addFakeShape;
using ZorbixTest::addShapeGroup;
using ZorbixTest::childIds;
using ZorbixTest::rectPath;

class tst_Grouping : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void groupsShapeAndGroupInNumberOrder();
    void undoAndRedo();
    void undoPutsTheMembersBackWhereTheyStood_data();
    void undoPutsTheMembersBackWhereTheyStood();
    void undoDropsTheMembersPicks_data();
    void undoDropsTheMembersPicks();
    void oneSelectedDoesNothing();
    void holesAreMarked();
    void holeMarksAreThoseOfTheWholeTree_data();
    void holeMarksAreThoseOfTheWholeTree();
    void idsFindTheirElementsAfterEveryStep_data();
    void idsFindTheirElementsAfterEveryStep();
};

void tst_Grouping::groupsShapeAndGroupInNumberOrder()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addFakeShape(root, rectPath(0, 0, 10, 10));
    CSVGElement *group = addShapeGroup(root);
    CSVGElement *b = addFakeShape(group, rectPath(20, 0, 10, 10));
    CSVGElement *c = addFakeShape(group, rectPath(40, 0, 10, 10));
    CSVGElement *last = addFakeShape(root, rectPath(60, 0, 10, 10));
    document.numberAll();
    // Selected in the reverse of their order.
    document.selectElement(group, Qt::green);
    document.selectElement(a, Qt::green);

    Grouping::groupSelection(document);
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0), last);
    CSVGElement *made = root->child(1);
    QCOMPARE(made->tagName(), QStringLiteral("g"));
    QCOMPARE(made->childElements(), QList<CSVGElement *>({ a, b, c }));
    QVERIFY(!group->parent());
    QVERIFY(document.getSelection().isEmpty());
    QVERIFY(document.isContentChanged());
    QVERIFY(document.needsMarkerRefresh());
    QCOMPARE(document.undoStack().count(), std::size_t(1));
}

void tst_Grouping::undoAndRedo()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addFakeShape(root, rectPath(0, 0, 10, 10));
    CSVGElement *group = addShapeGroup(root, QStringLiteral("translate(5,0)"));
    addFakeShape(group, rectPath(20, 0, 10, 10));
    addFakeShape(group, rectPath(40, 0, 10, 10));
    document.numberAll();
    const QString before = ZorbixTest::compactTree(root);
    document.selectElement(a, Qt::green);
    document.selectElement(group, Qt::green);

    Grouping::groupSelection(document);
    const QString grouped = ZorbixTest::compactTree(root);
    QVERIFY(grouped != before);

    document.undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root), before);
    document.undoStack().redo();
    QCOMPARE(ZorbixTest::compactTree(root), grouped);
}

void tst_Grouping::undoPutsTheMembersBackWhereTheyStood_data()
{
    QTest::addColumn<bool>("makeGroup"); // the plain grouping of the print sheet
    QTest::addColumn<QString>("selected"); // ids; "g" is a group of "b" and "c"
    QTest::newRow("between other pieces") << false << QStringLiteral("a d");
    QTest::newRow("first, last and a group among others") << false << QStringLiteral("a g x");
    QTest::newRow("every piece") << false << QStringLiteral("a g d x");
    QTest::newRow("make group, between other pieces") << true << QStringLiteral("a d x");
}

// Undone, a grouping leaves the design as it was: every member in its old
// place among the pieces that stayed, drawn in its old order.
void tst_Grouping::undoPutsTheMembersBackWhereTheyStood()
{
    QFETCH(bool, makeGroup);
    QFETCH(QString, selected);
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    QHash<QString, CSVGElement *> byName;
    const auto add = [&](CSVGElement *parent, const char *name, double x) {
        CSVGElement *shape = addFakeShape(parent, rectPath(x, 0, 10, 10));
        shape->setAttribute(QStringLiteral("id"), QLatin1String(name), false);
        byName.insert(QLatin1String(name), shape);
    };
    add(root, "a", 0);
    add(root, "w", 20);
    CSVGElement *group = addShapeGroup(root);
    group->setAttribute(QStringLiteral("id"), QStringLiteral("g"), false);
    byName.insert(QStringLiteral("g"), group);
    add(group, "b", 40);
    add(group, "c", 60);
    add(root, "d", 80);
    add(root, "y", 100);
    add(root, "x", 120);
    add(root, "z", 140);
    document.numberAll();
    const QString before = ZorbixTest::compactTree(root);
    // Selected last first, as a rubber band may leave them.
    const QStringList names = selected.split(QLatin1Char(' '));
    for (int i = names.size() - 1; i >= 0; --i)
        document.selectElement(byName.value(names.at(i)), Qt::green);

    if (makeGroup)
        SelectionCommands::makeGroup(document);
    else
        Grouping::groupSelection(document);
    const QString grouped = ZorbixTest::compactTree(root);
    QVERIFY(grouped != before);

    document.undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root), before);
    document.undoStack().redo();
    QCOMPARE(ZorbixTest::compactTree(root), grouped);
    document.undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root), before);
}

void tst_Grouping::undoDropsTheMembersPicks_data()
{
    QTest::addColumn<bool>("fromTheEntry"); // the window's undo, which drops the selection
    QTest::newRow("undo entry") << true;
    QTest::newRow("history") << false;
}

// Members put back by an undone grouping are selected anew, which drops the
// nodes picked on them, however the undo leaves the selection; a selected
// group is dissolved into members and made whole again.
void tst_Grouping::undoDropsTheMembersPicks()
{
    QFETCH(bool, fromTheEntry);
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addFakeShape(root, rectPath(0, 0, 10, 10));
    addFakeShape(root, rectPath(20, 0, 10, 10));
    CSVGElement *group = addShapeGroup(root);
    CSVGElement *b = addFakeShape(group, rectPath(40, 0, 10, 10));
    CSVGElement *d = addFakeShape(root, rectPath(60, 0, 10, 10));
    document.numberAll();
    const QString before = ZorbixTest::compactTree(root);
    document.selectElement(d, Qt::green);
    document.selectElement(group, Qt::green);
    document.selectElement(a, Qt::green);
    Grouping::groupSelection(document);
    // The corners of each, the one inside the group too.
    const QList<CSVGElement *> picked { a, b, d };
    for (CSVGElement *shape : picked) {
        CSVGElementShape::fromElement(shape)->pickPointsInRect(CSVGRect(-1, -1, 72, 12));
        QVERIFY(!CSVGElementShape::fromElement(shape)->pickedPoints().isEmpty());
    }

    if (fromTheEntry)
        UndoEntry::undo(document);
    else
        document.undoStack().undo();
    QCOMPARE(ZorbixTest::compactTree(root), before);
    for (CSVGElement *shape : picked)
        QVERIFY(CSVGElementShape::fromElement(shape)->pickedPoints().isEmpty());
    // The history's undo leaves the pieces selected (the dissolved group
    // whole again); the entry, nothing.
    QCOMPARE(document.getSelection().size(), fromTheEntry ? 0 : 3);
    for (CSVGElement *piece : { a, group, d })
        QCOMPARE(document.isSelected(piece), !fromTheEntry);
}

void tst_Grouping::oneSelectedDoesNothing()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addFakeShape(root, rectPath(0, 0, 10, 10));
    addFakeShape(root, rectPath(20, 0, 10, 10));
    const QString before = childIds(root);
    document.selectElement(a, Qt::green);

    Grouping::groupSelection(document);
    QCOMPARE(childIds(root), before);
    QCOMPARE(document.undoStack().count(), std::size_t(0));
    QCOMPARE(document.getSelection(), QList<CSVGElement *>({ a }));
}

void tst_Grouping::holesAreMarked()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *outer = addFakeShape(root, rectPath(0, 0, 100, 100));
    CSVGElement *inner = addFakeShape(root, rectPath(10, 10, 20, 20));
    document.numberAll();
    document.selectElement(outer, Qt::green);
    document.selectElement(inner, Qt::green);

    Grouping::groupSelection(document);
    CSVGElement *made = inner->parent();
    QVERIFY(made && made != root);
    QCOMPARE(inner->getAttribute(QStringLiteral("is_hole")), QStringLiteral("true"));
    QVERIFY(CSVGDocument::hasHoles(made));
}

namespace {

// The marks every region of the group gives: all of them nested into one
// tree, the first-level leaves marked as holes.
void markHolesFromTheWholeTree(CSVGDocument &document, CSVGElement *group)
{
    CSVGRegionList regions;
    CSVGUtils::collectRegions(group, regions);
    if (regions.size() < 2)
        return;
    sortRegions(regions);
    const double minArea = CSVGConfig::value(QStringLiteral("NestingMinArea")).toDouble();
    regions.erase(std::remove_if(regions.begin(), regions.end(),
                                 [&](const CSVGRegion &region) {
                                     return region.source && region.source->parent() == group
                                         && region.area < minArea;
                                 }),
                  regions.end());
    if (regions.size() < 2)
        return;
    document.clearHoleMarks(group);
    const CSVGRegionList roots = buildRegionTree(regions);
    for (const CSVGRegion &outer : roots) {
        if (outer.children.empty() || !outer.source || !outer.source->parent())
            continue;
        bool found = false;
        for (const CSVGRegion &inner : outer.children) {
            if (!inner.children.empty())
                continue;
            if (inner.source)
                inner.source->setAttribute(QStringLiteral("is_hole"), QStringLiteral("true"), true);
            found = true;
        }
        if (found)
            outer.source->parent()->setAttribute(QStringLiteral("has_holes"),
                                                 QStringLiteral("true"), true);
    }
}

QString holeMarks(const CSVGElement *element)
{
    QString marks;
    for (const CSVGElement *child : element->childElements()) {
        marks += child->id() + QLatin1Char(':') + child->getAttribute(QStringLiteral("is_hole"))
            + QLatin1Char('/') + child->getAttribute(QStringLiteral("has_holes")) + QLatin1Char(' ')
            + holeMarks(child);
    }
    return marks;
}

} // namespace

// Members that touch no other are left out of the tree: the marks are the
// ones the tree of every region gives, stale marks and specks included.
void tst_Grouping::holeMarksAreThoseOfTheWholeTree_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<double>("minArea");
    const auto rect = [](const char *id, int x, int y, int side, const char *more = "") {
        return QStringLiteral("<rect id=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%4\" %5/>")
            .arg(QLatin1String(id))
            .arg(x)
            .arg(y)
            .arg(side)
            .arg(QLatin1String(more));
    };
    QTest::newRow("pieces apart, a stale mark") << rect("a", 0, 0, 10, "is_hole=\"true\"")
            + rect("b", 50, 0, 10) << 0.0;
    QTest::newRow("one piece with a stale mark") << rect("a", 0, 0, 10, "is_hole=\"true\"") << 0.0;
    QTest::newRow("a piece apart and a speck, a stale mark")
        << rect("a", 0, 0, 10, "is_hole=\"true\"") + rect("b", 50, 0, 1) << 5.0;
    QTest::newRow("piece in a piece, others apart")
        << rect("a", 0, 0, 100) + rect("b", 10, 10, 20) + rect("c", 200, 0, 10)
            + rect("d", 300, 0, 10) << 0.0;
    QTest::newRow("piece in a piece in a piece")
        << rect("a", 0, 0, 100) + rect("b", 10, 10, 50) + rect("c", 20, 20, 10) << 0.0;
    QTest::newRow("hole of a compound path, pieces apart")
        << QStringLiteral("<path id=\"a\" d=\"M0 0h100v100h-100z M10 10h20v20h-20z\"/>")
            + rect("b", 200, 0, 10) + rect("c", 300, 0, 10) << 0.0;
    QTest::newRow("turned piece in a piece")
        << rect("a", 0, 0, 100) + rect("b", 40, 40, 20, "transform=\"rotate(45 50 50)\"")
            + rect("c", 300, 0, 10) << 0.0;
    QTest::newRow("curved piece reaching past its neighbour's box")
        << QStringLiteral("<path id=\"a\" d=\"M0 50C0 -17 100 -17 100 50C100 117 0 117 0 50z\"/>")
            + rect("b", 40, 95, 10) + rect("c", 300, 0, 10) << 0.0;
    QTest::newRow("piece in a nested group's piece")
        << QStringLiteral("<g id=\"n\">") + rect("a", 0, 0, 100) + QStringLiteral("</g>")
            + rect("b", 10, 10, 20) + rect("c", 300, 0, 10) << 0.0;
    QTest::newRow("twin pieces apart from the rest")
        << rect("a", 0, 0, 10) + rect("b", 0, 0, 10) + rect("c", 300, 0, 10) << 0.0;
    QTest::newRow("a speck in a piece")
        << rect("a", 0, 0, 100) + rect("b", 10, 10, 1) + rect("c", 300, 0, 10) << 5.0;
}

void tst_Grouping::holeMarksAreThoseOfTheWholeTree()
{
    QFETCH(QString, members);
    QFETCH(double, minArea);
    QSettings().setValue(QStringLiteral("hpgl/NestingMinArea"), minArea);
    const QString text = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"g\">")
        + members + QStringLiteral("</g></svg>");
    const std::unique_ptr<CSVGDocument> marked = ZorbixTest::loadSvg(text);
    const std::unique_ptr<CSVGDocument> expected = ZorbixTest::loadSvg(text);
    CSVGElement *group = marked->getElementById(QStringLiteral("g"));
    QVERIFY(group);
    marked->markHoles(group);
    markHolesFromTheWholeTree(*expected, expected->getElementById(QStringLiteral("g")));
    QCOMPARE(holeMarks(marked->getRootElement()), holeMarks(expected->getRootElement()));
}

void tst_Grouping::idsFindTheirElementsAfterEveryStep_data()
{
    // Steps: "ungroup" dissolves the layer, "group" groups every piece (the
    // layer dissolved with them), "delete" deletes the layer's first piece,
    // "undo" and "redo" as the window does them.
    QTest::addColumn<QString>("steps");
    QTest::newRow("ungroup, undo") << QStringLiteral("ungroup undo");
    QTest::newRow("ungroup, undo, redo, undo") << QStringLiteral("ungroup undo redo undo");
    QTest::newRow("a deletion undone between")
        << QStringLiteral("ungroup delete undo undo redo undo");
    QTest::newRow("group, undo, redo, undo") << QStringLiteral("group undo redo undo");
    QTest::newRow("ungroup undone inside a group") << QStringLiteral("ungroup group undo undo");
}

// Whatever moves pieces in and out of groups, every id of the tree finds its
// own element: the tree walked here is the oracle, not the id table.
void tst_Grouping::idsFindTheirElementsAfterEveryStep()
{
    QFETCH(QString, steps);
    CSVGDocument document;
    QVERIFY(ZorbixTest::loadSvg(
        document,
        QStringLiteral("<svg><rect id=\"loose\" width=\"5\" height=\"5\"/>"
                       "<g id=\"layer\" transform=\"translate(3,4)\">"
                       "<rect id=\"r1\" x=\"10\" width=\"5\" height=\"5\"/>"
                       "<g id=\"pair\"><rect id=\"outer\" x=\"20\" width=\"9\" height=\"9\"/>"
                       "<rect id=\"hole\" x=\"22\" width=\"2\" height=\"2\"/></g>"
                       "<rect id=\"r2\" x=\"40\" width=\"5\" height=\"5\" "
                       "transform=\"rotate(10)\"/></g></svg>")));
    document.numberAll();
    CSVGElement *const root = document.getRootElement();
    const auto check = [&](const QString &after) {
        int found = 0;
        const std::function<void(CSVGElement *)> walk = [&](CSVGElement *element) {
            if (!element->id().isEmpty()) {
                QVERIFY2(document.getElementById(element->id()) == element,
                         qPrintable(element->id() + QStringLiteral(" after ") + after));
                ++found;
            }
            for (CSVGElement *child : element->childElements())
                walk(child);
        };
        walk(root);
        QVERIFY2(found >= 6, qPrintable(after));
    };
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        if (step == QLatin1String("ungroup")) {
            document.clearSelection();
            document.selectElement(document.getElementById(QStringLiteral("layer")), Qt::green);
            document.ungroupSelection();
        } else if (step == QLatin1String("group")) {
            document.selectAll();
            Grouping::groupSelection(document);
        } else if (step == QLatin1String("delete")) {
            document.clearSelection();
            document.selectElement(document.getElementById(QStringLiteral("r1")), Qt::green);
            QVERIFY(SelectionCommands::deleteSelection(document));
        } else if (step == QLatin1String("undo")) {
            UndoEntry::undo(document);
        } else {
            RedoAndRepair::redo(document);
        }
        check(step);
        if (QTest::currentTestFailed())
            return;
    }
}

ZORBIX_TEST_MAIN(tst_Grouping)
#include "tst_grouping.moc"
