#include "geometry/clippergrid.h"
#include "support/testenvironment.h"

#include <QTransform>

#include <cmath>
#include <limits>

class tst_ClipperGrid : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsTenthsOfMicrometres();
    void offset_data();
    void offset();
};

void tst_ClipperGrid::roundTripKeepsTenthsOfMicrometres()
{
    const QPolygonF square(
        QVector<QPointF> { QPointF(0, 0), QPointF(10.00005, 0), QPointF(10, -3.25) });
    const ClipperLib::Path path = ClipperGrid::toPath(square);
    QCOMPARE(path.size(), std::size_t(3));
    QCOMPARE(path[1].X, ClipperLib::cInt(100000)); // truncated toward zero
    QCOMPARE(path[2].Y, ClipperLib::cInt(-32500));
    const QPolygonF back = ClipperGrid::toClosedPolygon(path);
    QCOMPARE(back.size(), 4);
    QCOMPARE(back.constLast(), back.constFirst());
    QCOMPARE(back.at(2), QPointF(10, -3.25));
    // Reversed, and refused as a whole when one point leaves the grid.
    QCOMPARE(ClipperGrid::toPath(square, true).front().Y, ClipperLib::cInt(-32500));
    QVERIFY(ClipperGrid::toPath(QPolygonF(QVector<QPointF> { QPointF(0, 0), QPointF(1e15, 0) }))
                .empty());
}

void tst_ClipperGrid::offset_data()
{
    QTest::addColumn<double>("delta");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QRectF>("box");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("grown") << 1.0 << 1.0 << true << QRectF(-1, -1, 12, 12);
    QTest::newRow("shrunk") << -2.0 << 1.0 << true << QRectF(2, 2, 6, 6);
    QTest::newRow("shrunk away") << -6.0 << 1.0 << true << QRectF();
    QTest::newRow("NaN distance") << nan << 1.0 << false << QRectF();
    QTest::newRow("outline off the grid") << 1.0 << 1e15 << false << QRectF();
}

void tst_ClipperGrid::offset()
{
    QFETCH(double, delta);
    QFETCH(double, scale);
    QFETCH(bool, done);
    QFETCH(QRectF, box);
    const QPolygonF square = QPolygonF(QRectF(0, 0, 10, 10)) * QTransform::fromScale(scale, scale);
    ClipperLib::Paths solution;
    QCOMPARE(ClipperGrid::offset(square, delta, 2.0, 10.0, ClipperLib::jtMiter,
                                 ClipperLib::etClosedPolygon, solution),
             done);
    QRectF bounds;
    for (const ClipperLib::Path &piece : solution)
        bounds |= ClipperGrid::toClosedPolygon(piece).boundingRect();
    QVERIFY2(std::abs(bounds.left() - box.left()) < 1e-6
                 && std::abs(bounds.width() - box.width()) < 1e-6
                 && std::abs(bounds.height() - box.height()) < 1e-6,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(bounds.left())
                            .arg(bounds.top())
                            .arg(bounds.width())
                            .arg(bounds.height())));
}

ZORBIX_TEST_MAIN(tst_ClipperGrid)
#include "tst_clippergrid.moc"
