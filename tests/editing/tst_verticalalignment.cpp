#include "document/svgdocument.h"
#include "editing/verticalalignment.h"
#include "model/svgelementshape.h"
#include "support/elementbuilder.h"
#include "support/testenvironment.h"

#include <QtTest>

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

QList<double> tops(const QList<CSVGElement *> &elements)
{
    QList<double> result;
    for (CSVGElement *element : elements)
        result.append(boundsOf(element).top());
    return result;
}

QList<double> centresX(const QList<CSVGElement *> &elements)
{
    QList<double> result;
    for (CSVGElement *element : elements)
        result.append(boundsOf(element).center().x());
    return result;
}

// A document with one rectangle per (x, top, height), selected in that order.
struct Pieces
{
    explicit Pieces(const QList<QVector<double>> &boxes)
    {
        int n = 0;
        for (const QVector<double> &box : boxes) {
            elements.append(addRect(document.getRootElement(), QStringLiteral("r%1").arg(++n),
                                    box[0], box[1], 10, box[2]));
        }
        for (CSVGElement *element : qAsConst(elements))
            document.selectElement(element, Qt::green);
    }
    CSVGDocument document;
    QList<CSVGElement *> elements;
};

} // namespace

class tst_VerticalAlignment : public QObject
{
    Q_OBJECT

private slots:
    void init() { ZorbixTest::resetSettings(); }

    void alignTopMovesToTopmost();
    void alignVerLineKeepsFirst();
    void alignVerSpace_data();
    void alignVerSpace();
    void alignVerSpaceNeedsShapesOnly();
    void tooFewSelectedDoNothing();
    void zoomSizeStepsAreOneUndo();
};

void tst_VerticalAlignment::alignTopMovesToTopmost()
{
    Pieces pieces({ { 0, 35, 10 }, { 20, 20, 10 }, { 40, 50, 5 } });
    CSVGDocument &document = pieces.document;

    VerticalAlignment::alignTop(document);

    QCOMPARE(tops(pieces.elements), QList<double>({ 20, 20, 20 }));
    QCOMPARE(boundsOf(pieces.elements[0]).left(), 0.0);
    QVERIFY(document.isContentChanged());
    QVERIFY(document.needsMarkerRefresh());
    QCOMPARE(document.undoStack().count(), std::size_t(1));
    QVERIFY(!document.openComposite());

    document.undoStack().undo();
    QCOMPARE(tops(pieces.elements), QList<double>({ 35, 20, 50 }));
}

void tst_VerticalAlignment::alignVerLineKeepsFirst()
{
    Pieces pieces({ { 30, 0, 10 }, { 0, 20, 10 }, { 100, 40, 10 } });
    VerticalAlignment::alignVerLine(pieces.document);
    QCOMPARE(centresX(pieces.elements), QList<double>({ 35, 35, 35 }));
    QCOMPARE(pieces.elements[0]->getAttribute(QStringLiteral("transform")),
             QStringLiteral("matrix(1,0,0,1,0,0)"));
    QCOMPARE(tops(pieces.elements), QList<double>({ 0, 20, 40 }));
    pieces.document.undoStack().undo();
    QCOMPARE(centresX(pieces.elements), QList<double>({ 35, 5, 105 }));
}

void tst_VerticalAlignment::alignVerSpace_data()
{
    QTest::addColumn<QList<QVector<double>>>("boxes"); // x, top, height in selection order
    QTest::addColumn<QList<double>>("expectedTops");

    QTest::newRow("even gaps") << QList<QVector<double>>{ { 0, 0, 10 }, { 0, 30, 10 }, { 0, 100, 10 } }
                               << QList<double>{ 0, 50, 100 };
    QTest::newRow("selected out of order")
        << QList<QVector<double>>{ { 0, 100, 10 }, { 0, 0, 10 }, { 0, 30, 10 } }
        << QList<double>{ 100, 0, 50 };
    // Overlapping neighbours give a negative gap: -5 + 25 over two gaps is 10.
    QTest::newRow("overlap counts negative")
        << QList<QVector<double>>{ { 0, 0, 10 }, { 0, 5, 10 }, { 0, 40, 10 } }
        << QList<double>{ 0, 20, 40 };
}

void tst_VerticalAlignment::alignVerSpace()
{
    QFETCH(QList<QVector<double>>, boxes);
    QFETCH(QList<double>, expectedTops);
    Pieces pieces(boxes);

    VerticalAlignment::alignVerSpace(pieces.document);

    QCOMPARE(tops(pieces.elements), expectedTops);
    // The selection is left in top-edge order.
    const QList<double> sortedTops = tops(pieces.document.getSelection());
    QVERIFY(std::is_sorted(sortedTops.begin(), sortedTops.end()));
    QCOMPARE(pieces.document.undoStack().count(), std::size_t(1));
    pieces.document.undoStack().undo();
    QList<double> originalTops;
    for (const QVector<double> &box : boxes)
        originalTops.append(box[1]);
    QCOMPARE(tops(pieces.elements), originalTops);
}

void tst_VerticalAlignment::alignVerSpaceNeedsShapesOnly()
{
    Pieces pieces({ { 0, 0, 10 }, { 0, 30, 10 }, { 0, 100, 10 } });
    CSVGElement *gradient = appendNewElement(pieces.document.getRootElement(),
                                             QStringLiteral("linearGradient"), QStringLiteral("lg"));
    pieces.document.selectElement(gradient, Qt::green);

    VerticalAlignment::alignVerSpace(pieces.document);

    QCOMPARE(tops(pieces.elements), QList<double>({ 0, 30, 100 }));
    QCOMPARE(pieces.document.undoStack().count(), std::size_t(0));
}

void tst_VerticalAlignment::tooFewSelectedDoNothing()
{
    Pieces two({ { 0, 0, 10 }, { 0, 30, 10 } });
    VerticalAlignment::alignVerSpace(two.document);
    Pieces one({ { 0, 0, 10 } });
    VerticalAlignment::alignTop(one.document);
    VerticalAlignment::alignVerLine(one.document);
    QCOMPARE(two.document.undoStack().count(), std::size_t(0));
    QCOMPARE(one.document.undoStack().count(), std::size_t(0));
    Pieces none({});
    VerticalAlignment::zoomSize(none.document, 5, 5, true);
    QCOMPARE(none.document.undoStack().count(), std::size_t(0));
}

void tst_VerticalAlignment::zoomSizeStepsAreOneUndo()
{
    Pieces pieces({ { 0, 0, 10 }, { 20, 0, 20 } });
    CSVGDocument &document = pieces.document;

    VerticalAlignment::zoomSize(document, 30, 15, false);
    QVERIFY(document.openComposite());
    VerticalAlignment::zoomSize(document, 40, 20, true);
    QVERIFY(!document.openComposite());

    QCOMPARE(boundsOf(pieces.elements[0]).size(), QSizeF(40, 20));
    QCOMPARE(boundsOf(pieces.elements[1]).size(), QSizeF(40, 20));
    QCOMPARE(document.undoStack().count(), std::size_t(1));

    document.undoStack().undo();
    QCOMPARE(boundsOf(pieces.elements[0]), QRectF(0, 0, 10, 10));
    QCOMPARE(boundsOf(pieces.elements[1]), QRectF(20, 0, 10, 20));
}

ZORBIX_TEST_MAIN(tst_VerticalAlignment)
#include "tst_verticalalignment.moc"
