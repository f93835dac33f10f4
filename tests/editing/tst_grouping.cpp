#include "document/svgdocument.h"
#include "editing/grouping.h"
#include "support/compacttree.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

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
