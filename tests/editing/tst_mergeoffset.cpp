#include "document/svgdocument.h"
#include "editing/mergeoffset.h"
#include "model/svgelementshape.h"
#include "support/compacttree.h"
#include "support/elementbuilder.h"
#include "support/testenvironment.h"

#include <QtTest>

using ZorbixTest::appendNewElement;
using ZorbixTest::compactChildren;

namespace {

CSVGElement *addRect(CSVGElement *parent, const QString &id, double x, double y, double w,
                     double h, const QString &positionId = QString())
{
    ZorbixTest::AttributeList attributes = { { QStringLiteral("x"), QString::number(x) },
                                             { QStringLiteral("y"), QString::number(y) },
                                             { QStringLiteral("width"), QString::number(w) },
                                             { QStringLiteral("height"), QString::number(h) } };
    if (!positionId.isEmpty())
        attributes.append({ QStringLiteral("position_id"), positionId });
    return appendNewElement(parent, QStringLiteral("rect"), id, attributes);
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

const QStringList kTreeAttributes = { QStringLiteral("transform"), QStringLiteral("d") };

} // namespace

class tst_MergeOffset : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void offsetRectangleOutward();
    void offsetGroupReplacesLargestLeafOnly();
    void offsetInwardTooFarLeavesPiece();
    void offsetWithNothingSelected();
    void mergeOverlappingRectangles();
    void mergeNeedsTwoSelected();
    void mergeRemovesPiecesWithoutUnion();
};

void tst_MergeOffset::offsetRectangleOutward()
{
    CSVGDocument document;
    document.setDefaultStroke(QStringLiteral("#112233"));
    document.setDefaultStrokeWidth(QStringLiteral("0.5"));
    document.setDefaultDashArray(QStringLiteral("none"));
    document.setDefaultFill(QStringLiteral("#445566"));
    document.setDefaultFillOpacity(QStringLiteral("0.3"));
    CSVGElement *root = document.getRootElement();
    CSVGElement *rect = addRect(root, QStringLiteral("r1"), 0, 0, 10, 10, QStringLiteral("P7"));
    const QString before = compactChildren(root, kTreeAttributes);
    document.selectElement(rect, Qt::green);

    MergeOffset::offsetSelection(document, 2, 0.01, ClipperLib::jtRound,
                                 ClipperLib::etClosedPolygon);

    QCOMPARE(root->childCount(), 1);
    CSVGElement *path = root->child(0);
    QCOMPARE(path->tagName(), QStringLiteral("path"));
    QVERIFY(!rect->parent());
    QVERIFY(near(boundsOf(path), QRectF(-2, -2, 14, 14)));
    // Round joins: the corner of the square box stays outside the outline.
    const QPainterPath outline = CSVGElementShape::fromElement(path)->outlinePath();
    QVERIFY(!outline.contains(QPointF(-1.8, -1.8)));
    QVERIFY(outline.contains(QPointF(-1.8, 5)));
    QVERIFY(!path->getAttribute(QStringLiteral("d")).contains(QLatin1Char('Z'), Qt::CaseInsensitive));
    QCOMPARE(path->getAttribute(QStringLiteral("transform")), QString());
    QCOMPARE(path->getAttribute(QStringLiteral("stroke")), QStringLiteral("#112233"));
    QCOMPARE(path->getAttribute(QStringLiteral("stroke-width")), QStringLiteral("0.5"));
    QCOMPARE(path->getAttribute(QStringLiteral("stroke-dasharray")), QStringLiteral("none"));
    QCOMPARE(path->getAttribute(QStringLiteral("stroke-opacity")), QStringLiteral("1"));
    QCOMPARE(path->getAttribute(QStringLiteral("fill")), QStringLiteral("#445566"));
    QCOMPARE(path->getAttribute(QStringLiteral("fill-opacity")), QStringLiteral("0.3"));
    QCOMPARE(path->getAttribute(QStringLiteral("position_id")), QStringLiteral("P7"));
    QVERIFY(document.getSelection().isEmpty());
    QVERIFY(document.isContentChanged());
    QCOMPARE(document.undoStack().count(), std::size_t(1));

    const QString after = compactChildren(root, kTreeAttributes);
    document.undoStack().undo();
    QCOMPARE(compactChildren(root, kTreeAttributes), before);
    QCOMPARE(root->child(0), rect);
    document.undoStack().redo();
    QCOMPARE(compactChildren(root, kTreeAttributes), after);
}

void tst_MergeOffset::offsetGroupReplacesLargestLeafOnly()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *group = appendNewElement(root, QStringLiteral("g"), QStringLiteral("g1"),
                                          { { QStringLiteral("transform"),
                                              QStringLiteral("translate(10,5)") } });
    CSVGElement *small = addRect(group, QStringLiteral("small"), 30, 0, 5, 5);
    CSVGElement *large = addRect(group, QStringLiteral("large"), 0, 0, 20, 20);
    root->updateCTM(nullptr, false);
    document.selectElement(group, Qt::green);

    MergeOffset::offsetSelection(document, 1, 0.01, ClipperLib::jtRound,
                                 ClipperLib::etClosedPolygon);

    QCOMPARE(group->childCount(), 2);
    QCOMPARE(group->child(0), small);
    QVERIFY(!large->parent());
    CSVGElement *path = group->child(1);
    QCOMPARE(path->tagName(), QStringLiteral("path"));
    // The outline was computed in document coordinates; the path undoes the
    // group's move so that it lies where the large rectangle lay.
    CSVGMatrix inverse;
    inverse.parse(path->getAttribute(QStringLiteral("transform")));
    QCOMPARE(inverse.map(QPointF(10, 5)), QPointF(0, 0));
    QVERIFY(near(boundsOf(path), QRectF(9, 4, 22, 22)));

    document.undoStack().undo();
    QCOMPARE(group->childElements(), QList<CSVGElement *>({ small, large }));
}

void tst_MergeOffset::offsetInwardTooFarLeavesPiece()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *rect = addRect(root, QStringLiteral("r1"), 0, 0, 10, 10);
    document.selectElement(rect, Qt::green);

    MergeOffset::offsetSelection(document, -6, 0.01, ClipperLib::jtRound,
                                 ClipperLib::etClosedPolygon);

    QCOMPARE(root->childElements(), QList<CSVGElement *>({ rect }));
    QVERIFY(document.getSelection().isEmpty());
}

void tst_MergeOffset::offsetWithNothingSelected()
{
    CSVGDocument document;
    addRect(document.getRootElement(), QStringLiteral("r1"), 0, 0, 10, 10);
    MergeOffset::offsetSelection(document, 2, 0.01, ClipperLib::jtRound,
                                 ClipperLib::etClosedPolygon);
    QCOMPARE(document.undoStack().count(), std::size_t(0));
    QCOMPARE(document.getRootElement()->childCount(), 1);
}

void tst_MergeOffset::mergeOverlappingRectangles()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addRect(root, QStringLiteral("a"), 0, 0, 10, 10);
    CSVGElement *b = addRect(root, QStringLiteral("b"), 5, 5, 10, 10);
    const QString before = compactChildren(root);
    document.selectElement(a, Qt::green);
    document.selectElement(b, Qt::green);

    MergeOffset::mergeShapes(document);

    QCOMPARE(root->childCount(), 1);
    CSVGElement *path = root->child(0);
    QCOMPARE(path->tagName(), QStringLiteral("path"));
    QVERIFY(near(boundsOf(path), QRectF(0, 0, 15, 15)));
    QVERIFY(!a->parent() && !b->parent());
    QVERIFY(document.getSelection().isEmpty());
    QVERIFY(document.isContentChanged());
    QCOMPARE(document.undoStack().count(), std::size_t(1));

    document.undoStack().undo();
    QCOMPARE(compactChildren(root), before);
}

void tst_MergeOffset::mergeNeedsTwoSelected()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = addRect(root, QStringLiteral("a"), 0, 0, 10, 10);
    addRect(root, QStringLiteral("b"), 5, 5, 10, 10);
    document.selectElement(a, Qt::green);

    MergeOffset::mergeShapes(document);

    QCOMPARE(compactChildren(root), QStringLiteral("rect#a rect#b"));
    QCOMPARE(document.undoStack().count(), std::size_t(0));
    QCOMPARE(document.getSelection(), QList<CSVGElement *>({ a }));
}

void tst_MergeOffset::mergeRemovesPiecesWithoutUnion()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *a = appendNewElement(root, QStringLiteral("g"), QStringLiteral("a"));
    CSVGElement *b = appendNewElement(root, QStringLiteral("g"), QStringLiteral("b"));
    document.selectElement(a, Qt::green);
    document.selectElement(b, Qt::green);

    MergeOffset::mergeShapes(document);

    QCOMPARE(root->childCount(), 0);
    document.undoStack().undo();
    QCOMPARE(compactChildren(root), QStringLiteral("g#a g#b"));
}

ZORBIX_TEST_MAIN(tst_MergeOffset)
#include "tst_mergeoffset.moc"
