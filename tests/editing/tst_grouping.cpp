#include "document/svgdocument.h"
#include "editing/grouping.h"
#include "editing/selectioncommands.h"
#include "support/compacttree.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QHash>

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
    void oneSelectedDoesNothing();
    void holesAreMarked();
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

ZORBIX_TEST_MAIN(tst_Grouping)
#include "tst_grouping.moc"
