/*
 * Exercises HpglFlattening::largestPolygon, which turns a painter path into one polygon.
 * Rectangles show which subpath is chosen, and a circle shows how a threshold kept in QSettings
 * controls curve accuracy. Because that setting outlives a test function, init() resets the
 * settings before each one.
 */
#include "output/hpglflattening.h"
#include "support/testenvironment.h"

#include <QSettings>

#include <cmath>

namespace {

QPainterPath squarePath(double x, double y, double side)
{
    QPainterPath p;
    p.addRect(x, y, side, side);
    return p;
}

void setThreshold(double value)
{
    QSettings settings;
    settings.setValue(QStringLiteral("hpgl/BezierFlatteningThreshold"), value);
    settings.sync();
}

} // namespace

class tst_HpglFlattening : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void largestBoxWins();
    void curvesFollowTheThreshold();
};

void tst_HpglFlattening::init()
{
    ZorbixTest::resetSettings();
}

void tst_HpglFlattening::largestBoxWins()
{
    // The small square is added first and lies inside the large one, so simply taking the first
    // subpath would fail.
    QPainterPath ring = squarePath(3, 3, 4);
    ring.addPath(squarePath(0, 0, 10));
    QCOMPARE(HpglFlattening::largestPolygon(ring), QPolygonF(QRectF(0, 0, 10, 10)));

    // Equal boxes: the subpath added first wins.
    QPainterPath twins = squarePath(0, 0, 5);
    twins.addPath(squarePath(20, 0, 5));
    QCOMPARE(HpglFlattening::largestPolygon(twins).first(), QPointF(0, 0));

    QPainterPath lone;
    lone.moveTo(1, 1);
    QVERIFY(HpglFlattening::largestPolygon(lone).isEmpty());
}

void tst_HpglFlattening::curvesFollowTheThreshold()
{
    QPainterPath circle;
    circle.addEllipse(QPointF(0, 0), 50, 50);

    const QPolygonF fine = HpglFlattening::largestPolygon(circle); // default 0.05
    QVERIFY(fine.size() > 16);
    // Checks vertices only, not the chords between them.
    for (const QPointF &p : fine)
        QVERIFY(std::abs(std::hypot(p.x(), p.y()) - 50.0) < 0.05);

    setThreshold(1.0);
    const QPolygonF coarse = HpglFlattening::largestPolygon(circle);
    QVERIFY(coarse.size() >= 4);
    QVERIFY(coarse.size() < fine.size());
}

ZORBIX_TEST_MAIN(tst_HpglFlattening)
#include "tst_hpglflattening.moc"
