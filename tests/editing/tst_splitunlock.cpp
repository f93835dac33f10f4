#include "document/svgdocument.h"
#include "document/toolnumbers.h"
#include "editing/linesplit.h"
#include "editing/unlock.h"
#include "model/svgelementshape.h"
#include "support/compacttree.h"
#include "support/elementbuilder.h"
#include "support/testenvironment.h"

#include <QtTest>

#include <algorithm>

using ZorbixTest::appendNewElement;

namespace {

CSVGElement *addRect(CSVGElement *parent, const QString &id, double x, double y, double w, double h)
{
    return appendNewElement(parent, QStringLiteral("rect"), id,
                            { { QStringLiteral("x"), QString::number(x) },
                              { QStringLiteral("y"), QString::number(y) },
                              { QStringLiteral("width"), QString::number(w) },
                              { QStringLiteral("height"), QString::number(h) } });
}

QRectF boundsOf(CSVGElement *element)
{
    return CSVGElementShape::fromElement(element)->bounds().toQRectF();
}

bool near(const QRectF &a, const QRectF &b, double tolerance = 0.01)
{
    return qAbs(a.left() - b.left()) < tolerance && qAbs(a.top() - b.top()) < tolerance
        && qAbs(a.width() - b.width()) < tolerance && qAbs(a.height() - b.height()) < tolerance;
}

} // namespace

class tst_SplitUnlock : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void splitRectangleAcrossItsMiddle_data();
    void splitRectangleAcrossItsMiddle();
    void splitLineThatMissesKeepsOutline();
    void splitWithoutSelectionOrShape();
    void unlockMakesSelectable();
};

void tst_SplitUnlock::splitRectangleAcrossItsMiddle_data()
{
    QTest::addColumn<QLineF>("line");
    QTest::newRow("upright") << QLineF(10, -5, 10, 15);
    // A slanted cut must separate as well as an upright one.
    QTest::newRow("diagonal") << QLineF(-5, 15, 25, -5);
}

void tst_SplitUnlock::splitRectangleAcrossItsMiddle()
{
    QFETCH(QLineF, line);
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *rect = addRect(root, QStringLiteral("r1"), 0, 0, 20, 10);
    const QString before = ZorbixTest::compactChildren(root);
    document.selectElement(rect, Qt::green);
    document.setCurrentTool(Tool::Split);

    LineSplit::splitShape(document, line);

    QCOMPARE(root->childCount(), 2);
    QVERIFY(!rect->parent());
    QRectF together;
    for (CSVGElement *piece : root->childElements()) {
        QCOMPARE(piece->tagName(), QStringLiteral("path"));
        together = together.united(boundsOf(piece));
    }
    QVERIFY(near(together, QRectF(0, 0, 20, 10)));
    QCOMPARE(document.currentTool(), 0);
    QVERIFY(document.isContentChanged());
    QVERIFY(!document.getSelection().contains(rect));
    QCOMPARE(document.undoStack().count(), std::size_t(1));

    document.undoStack().undo();
    QCOMPARE(ZorbixTest::compactChildren(root), before);
    QCOMPARE(root->child(0), rect);
}

void tst_SplitUnlock::splitLineThatMissesKeepsOutline()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *rect = addRect(root, QStringLiteral("r1"), 0, 0, 20, 10);
    document.selectElement(rect, Qt::green);

    LineSplit::splitShape(document, QLineF(50, 50, 60, 60));

    QCOMPARE(root->childCount(), 1);
    CSVGElement *piece = root->child(0);
    QCOMPARE(piece->tagName(), QStringLiteral("path"));
    QVERIFY(near(boundsOf(piece), QRectF(0, 0, 20, 10)));
    QCOMPARE(document.undoStack().count(), std::size_t(1));
}

void tst_SplitUnlock::splitWithoutSelectionOrShape()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    addRect(root, QStringLiteral("r1"), 0, 0, 20, 10);
    CSVGElement *gradient
        = appendNewElement(root, QStringLiteral("linearGradient"), QStringLiteral("lg"));
    document.setCurrentTool(Tool::Split);

    LineSplit::splitShape(document, QLineF(10, -5, 10, 15));
    document.selectElement(gradient, Qt::green);
    LineSplit::splitShape(document, QLineF(10, -5, 10, 15));

    QCOMPARE(ZorbixTest::childIds(root), QStringLiteral("r1 lg"));
    QCOMPARE(document.undoStack().count(), std::size_t(0));
    QCOMPARE(document.currentTool(), Tool::Split);
}

void tst_SplitUnlock::unlockMakesSelectable()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *group = appendNewElement(root, QStringLiteral("g"), QStringLiteral("g1"));
    CSVGElement *inner = addRect(group, QStringLiteral("inner"), 0, 0, 10, 10);
    CSVGElement *rect = addRect(root, QStringLiteral("r1"), 20, 0, 10, 10);
    for (CSVGElement *element : document.allElements())
        element->setLocked(true);
    document.selectElement(rect, Qt::green);
    QVERIFY(document.getSelection().isEmpty());

    Unlock::unlockAll(document);

    const std::vector<CSVGElement *> all = document.allElements();
    QVERIFY(std::none_of(all.begin(), all.end(), [](CSVGElement *e) { return e->isLocked(); }));
    QVERIFY(!inner->isLocked());
    document.selectElement(rect, Qt::green);
    QCOMPARE(document.getSelection(), QList<CSVGElement *>({ rect }));
    QCOMPARE(document.undoStack().count(), std::size_t(0));
}

ZORBIX_TEST_MAIN(tst_SplitUnlock)
#include "tst_splitunlock.moc"
