#include "document/svgdocument.h"
#include "editing/endsnapping.h"
#include "editing/pieceorder.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

#include <QPainterPath>

#include <algorithm>

using ZorbixTest::addFakeShape;
using ZorbixTest::addShapeGroup;
using ZorbixTest::rectPath;

namespace {

QPainterPath openLine(const QPointF &from, const QPointF &to)
{
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

} // namespace

class tst_EndSnapping : public QObject
{
    Q_OBJECT

private slots:
    void snapsToOpenEnds_data();
    void snapsToOpenEnds();
    void closedOutlineNeverSnaps();
    void returnsTheTopLevelAncestor();
    void leftEdgeOrder();
    void displayFlags();
};

void tst_EndSnapping::snapsToOpenEnds_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<double>("snapDistance");
    QTest::addColumn<bool>("snaps");
    QTest::addColumn<QPointF>("result");

    QTest::newRow("near the start") << QPointF(2, 3) << 5.0 << true << QPointF(0, 0);
    QTest::newRow("near the end") << QPointF(97, 49) << 5.0 << true << QPointF(100, 50);
    QTest::newRow("outside the bounds") << QPointF(-1, 0) << 5.0 << false << QPointF(-1, 0);
    QTest::newRow("exactly at the distance") << QPointF(3, 4) << 5.0 << false << QPointF(3, 4);
    QTest::newRow("within reach of both, start first") << QPointF(50, 25) << 200.0 << true
                                                        << QPointF(0, 0);
    QTest::newRow("in the middle") << QPointF(50, 25) << 5.0 << false << QPointF(50, 25);
}

void tst_EndSnapping::snapsToOpenEnds()
{
    QFETCH(QPointF, point);
    QFETCH(double, snapDistance);
    QFETCH(bool, snaps);
    QFETCH(QPointF, result);

    CSVGDocument document;
    CSVGElement *polyline = addFakeShape(document.getRootElement(),
                                         openLine(QPointF(0, 0), QPointF(100, 50)));
    document.setSnapDistance(snapDistance);
    QCOMPARE(EndSnapping::findOpenPathEnd(document, point), snaps ? polyline : nullptr);
    QCOMPARE(point, result);
}

void tst_EndSnapping::closedOutlineNeverSnaps()
{
    CSVGDocument document;
    addFakeShape(document.getRootElement(), rectPath(0, 0, 10, 10));
    QPointF point(1, 1);
    QVERIFY(!EndSnapping::findOpenPathEnd(document, point));
    QCOMPARE(point, QPointF(1, 1));
}

void tst_EndSnapping::returnsTheTopLevelAncestor()
{
    CSVGDocument document;
    CSVGElement *outer = addShapeGroup(document.getRootElement(), QStringLiteral("translate(10,0)"));
    CSVGElement *inner = addShapeGroup(outer);
    addFakeShape(inner, openLine(QPointF(0, 0), QPointF(20, 20)));
    // The outline is in document coordinates: it starts at (10, 0).
    QPointF point(11, 1);
    QCOMPARE(EndSnapping::findOpenPathEnd(document, point), outer);
    QCOMPARE(point, QPointF(10, 0));
}

void tst_EndSnapping::leftEdgeOrder()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElement *lowLeft = addFakeShape(root, rectPath(0, 50, 10, 10));
    CSVGElement *highNearlyLeft = addFakeShape(root, rectPath(0.0005, 0, 10, 10));
    CSVGElement *right = addFakeShape(root, rectPath(20, 0, 10, 10));
    auto plain = std::make_unique<CSVGElement>(&document, QStringLiteral("desc"), quint16(0));

    // Left edges within 0.001 mm: the higher piece first.
    QVERIFY(lessByLeftEdge(highNearlyLeft, lowLeft));
    QVERIFY(!lessByLeftEdge(lowLeft, highNearlyLeft));
    QVERIFY(lessByLeftEdge(lowLeft, right));
    QVERIFY(!lessByLeftEdge(right, lowLeft));
    // Elements that are not drawable go last.
    QVERIFY(lessByLeftEdge(right, plain.get()));
    QVERIFY(!lessByLeftEdge(plain.get(), right));
    QVERIFY(!lessByLeftEdge(plain.get(), plain.get()));

    QList<CSVGElement *> pieces { plain.get(), right, lowLeft, highNearlyLeft };
    std::sort(pieces.begin(), pieces.end(), &lessByLeftEdge);
    QCOMPARE(pieces, QList<CSVGElement *>({ highNearlyLeft, lowLeft, right, plain.get() }));
}

void tst_EndSnapping::displayFlags()
{
    CSVGDocument document;
    QVERIFY(!document.isPositionColor());
    QVERIFY(!document.isShowComment());
    QSignalSpy state(&document, &CSVGDocument::stateChanged);
    document.setPositionColor(true);
    document.setShowComment(true);
    QVERIFY(document.isPositionColor());
    QVERIFY(document.isShowComment());
    QCOMPARE(state.count(), 2);
}

ZORBIX_TEST_MAIN(tst_EndSnapping)
#include "tst_endsnapping.moc"
