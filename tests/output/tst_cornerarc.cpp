#include "output/cornerarc.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>
#include <QVector>

#include <cmath>

namespace {

using UnitPoints = QVector<QPair<qint64, qint64>>;

// The turn as it was first written, a sine and a cosine for every point,
// each point rounded to whole units as the job writes it.
UnitPoints exactTurn(const QPointF &centre, const QPointF &from, const QPointF &to, double t,
                     double arcStep)
{
    UnitPoints points;
    if (!(arcStep > 0.0) || !std::isfinite(arcStep))
        return points;
    const double step = std::max(arcStep, 1.0 / t);
    const double a0 = std::atan2(from.y() - centre.y(), from.x() - centre.x());
    double v = std::atan2(to.y() - centre.y(), to.x() - centre.x()) - a0;
    if (v > M_PI)
        v -= 2.0 * M_PI;
    else if (v < -M_PI)
        v += 2.0 * M_PI;
    const auto writeAt = [&](double a) {
        points.append({ std::llround(centre.x() + std::cos(a) * t),
                        std::llround(centre.y() + std::sin(a) * t) });
    };
    if (v >= 0.0) {
        for (double a = a0 + step; a0 + v > a;) {
            writeAt(a);
            const double next = a + step;
            if (next == a)
                break;
            a = next;
        }
    } else {
        for (double a = a0 - step; a > a0 + v;) {
            writeAt(a);
            const double next = a - step;
            if (next == a)
                break;
            a = next;
        }
    }
    return points;
}

UnitPoints turned(const QPointF &centre, const QPointF &from, const QPointF &to, double t,
                  double arcStep)
{
    UnitPoints points;
    CornerArc(t, arcStep).turn(centre, from, to,
                               [&points](qint64 x, qint64 y) { points.append({ x, y }); });
    return points;
}

QPointF onCircle(const QPointF &centre, double radius, double degrees)
{
    const double a = qDegreesToRadians(degrees);
    return centre + radius * QPointF(std::cos(a), std::sin(a));
}

} // namespace

class tst_CornerArc : public QObject
{
    Q_OBJECT

private slots:
    void roundsAsTheExactTurn_data();
    void roundsAsTheExactTurn();
    void manyCornersRoundAsExactOnes();
};

void tst_CornerArc::roundsAsTheExactTurn_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<double>("fromDegrees");
    QTest::addColumn<double>("toDegrees");
    QTest::addColumn<double>("radius");
    QTest::addColumn<double>("arcStep");
    QTest::addColumn<int>("points"); // -1: any number, as the exact turn has

    const QPointF c(1000.0, 2000.0);
    QTest::newRow("right angle") << c << 0.0 << 90.0 << 37.8 << 0.05 << 31;
    QTest::newRow("half turn") << c << 0.0 << 180.0 << 37.8 << 0.05 << -1;
    QTest::newRow("half turn back") << c << 180.0 << 0.0 << 37.8 << 0.05 << -1;
    QTest::newRow("clockwise") << c << 90.0 << -30.0 << 37.8 << 0.05 << -1;
    QTest::newRow("across the back") << c << 170.0 << -170.0 << 37.8 << 0.05 << -1;
    QTest::newRow("straight on") << c << 45.0 << 45.0 << 37.8 << 0.05 << 0;
    QTest::newRow("below a step") << c << 10.0 << 12.5 << 37.8 << 0.05 << 0;
    QTest::newRow("just past a step") << c << 10.0 << 13.0 << 37.8 << 0.05 << 1;
    // Turns within a hair of one step, on either side of where the turn is
    // told to give no point without its angles.
    const double step = 0.05;
    for (const double share : { 1.0 - 1e-5, 1.0 - 1e-7, 1.0, 1.0 + 1e-9 }) {
        const double turn = qRadiansToDegrees(step * share);
        QTest::addRow("%.9f of a step", share) << c << 10.0 << 10.0 + turn << 37.8 << step << -1;
        QTest::addRow("%.9f of a step back", share)
            << c << 10.0 << 10.0 - turn << 37.8 << step << -1;
    }
    // Turns within a hair of a whole number of steps, where the last point
    // is that of to's direction or one short of it, on either side of the
    // hair below which the angles decide.
    for (const int steps : { 2, 31 }) {
        for (const double hair : { -1e-8, -1e-10, -1e-13, 0.0, 1e-13, 1e-10, 1e-8 }) {
            const double turn = qRadiansToDegrees(steps * step + hair);
            QTest::addRow("%d steps and %g", steps, hair)
                << c << 30.0 << 30.0 + turn << 37.8 << step << -1;
            QTest::addRow("%d steps and %g back", steps, hair)
                << c << 30.0 << 30.0 - turn << 37.8 << step << -1;
        }
    }
    QTest::newRow("a hair short of a half turn")
        << c << 0.0 << 180.0 - 1e-9 << 37.8 << 0.05 << -1;
    QTest::newRow("a hair past a half turn") << c << 0.0 << 180.0 + 1e-9 << 37.8 << 0.05 << -1;
    // Whole radius about half units: the points at the top and the foot
    // of the circle lie on half units in x.
    QTest::newRow("half-unit centre")
        << QPointF(10.5, -20.5) << -90.0 << 90.0 << 40.0 << 0.01 << -1;
    // A point of the turn a hair's breadth beside the half unit: turned by
    // the step instead of computed, it would round the other way.
    QTest::newRow("a hair beside a half unit")
        << QPointF(10.5, 0.5) << qRadiansToDegrees(M_PI_2 - 2 * 0.0534)
        << qRadiansToDegrees(M_PI_2 + 0.5) << 40.0 << 0.0534 << -1;
    // The same away from the axes, where the points of a long turn are
    // found a batch at a time: half units in the middle of a batch.
    QTest::newRow("half-unit centre, long turn")
        << QPointF(1000.5, 2000.5) << -90.0 << 90.0 << 40.0 << 0.01 << -1;
    QTest::newRow("a hair beside a half unit, away from the axes")
        << QPointF(1010.5, 1000.5) << qRadiansToDegrees(M_PI_2 - 2 * 0.0534)
        << qRadiansToDegrees(M_PI_2 + 0.5) << 40.0 << 0.0534 << -1;
    QTest::newRow("negative side") << QPointF(-300.25, -7.5) << 200.0 << 20.0 << 12.0 << 0.1 << -1;
    QTest::newRow("far along the film")
        << QPointF(7.4e8 + 0.5, 36000.5) << 95.0 << -85.0 << 37.8 << 0.05 << -1;
    QTest::newRow("past a billion units")
        << QPointF(3.0e9 + 0.5, 0.5) << 0.0 << 120.0 << 37.8 << 0.05 << -1;
    QTest::newRow("wide blade") << c << 0.0 << 170.0 << 5000.0 << 0.0001 << -1;
    QTest::newRow("small blade, fine step") << c << 0.0 << 170.0 << 2.0 << 1e-6 << -1;
    QTest::newRow("no flatness") << c << 0.0 << 90.0 << 37.8 << 0.0 << 0;
    QTest::newRow("flatness not a number") << c << 0.0 << 90.0 << 37.8 << qQNaN() << 0;
}

void tst_CornerArc::roundsAsTheExactTurn()
{
    QFETCH(QPointF, centre);
    QFETCH(double, fromDegrees);
    QFETCH(double, toDegrees);
    QFETCH(double, radius);
    QFETCH(double, arcStep);
    QFETCH(int, points);

    const QPointF from = onCircle(centre, radius, fromDegrees);
    const QPointF to = onCircle(centre, radius, toDegrees);
    const UnitPoints expected = exactTurn(centre, from, to, radius, arcStep);
    if (points >= 0)
        QCOMPARE(expected.size(), points);
    QCOMPARE(turned(centre, from, to, radius, arcStep), expected);
}

void tst_CornerArc::manyCornersRoundAsExactOnes()
{
    // Corners of every size and direction about whole, half and quarter
    // units, with blades and steps as the cutter settings give them.
    QRandomGenerator random(80);
    for (int i = 0; i < 20000; ++i) {
        const QPointF centre(random.bounded(200000) * 0.25 - 10000.0,
                             random.bounded(80000) * 0.5 - 1000.0);
        const double radius = 1.0 + random.generateDouble() * 300.0;
        const double arcStep = random.generateDouble() * 0.2;
        const QPointF from = onCircle(centre, radius, random.generateDouble() * 360.0);
        const QPointF to = onCircle(centre, radius * (0.5 + random.generateDouble()),
                                    random.generateDouble() * 360.0);
        const UnitPoints expected = exactTurn(centre, from, to, radius, arcStep);
        const UnitPoints actual = turned(centre, from, to, radius, arcStep);
        if (actual != expected)
            QFAIL(qPrintable(QStringLiteral("corner %1 about (%2, %3) turns differently")
                                 .arg(i)
                                 .arg(centre.x(), 0, 'g', 17)
                                 .arg(centre.y(), 0, 'g', 17)));
    }
}

ZORBIX_TEST_MAIN(tst_CornerArc)
#include "tst_cornerarc.moc"
