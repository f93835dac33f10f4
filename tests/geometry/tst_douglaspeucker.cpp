#include "geometry/douglaspeucker.h"
#include "support/testenvironment.h"

#include <QPolygonF>

#include <cmath>

namespace {
QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}
} // namespace

class tst_DouglasPeucker : public QObject
{
    Q_OBJECT

private slots:
    void simplify_data();
    void simplify();
    void largeToleranceCollapsesToStart();
    void toleranceIsRelativeToSize();
    void longOutline();
};

void tst_DouglasPeucker::simplify_data()
{
    QTest::addColumn<QPolygonF>("input");
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<QPolygonF>("expected");

    const QPolygonF open = poly({ { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 } });
    QTest::newRow("open polyline unchanged") << open << 1e-6 << open;
    QTest::newRow("open polyline unchanged, huge tolerance") << open << 5.0 << open;
    QTest::newRow("single point unchanged") << poly({ { 3, 4 } }) << 1e-6 << poly({ { 3, 4 } });
    QTest::newRow("empty") << QPolygonF() << 1e-6 << QPolygonF();

    QTest::newRow("collinear point dropped")
        << poly({ { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } }) << 1e-6
        << poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } });
    QTest::newRow("collinear points on several edges dropped")
        << poly({ { 0, 0 },
                  { 4, 0 },
                  { 10, 0 },
                  { 10, 3 },
                  { 10, 10 },
                  { 2, 10 },
                  { 0, 10 },
                  { 0, 6 },
                  { 0, 0 } })
        << 1e-6 << poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } });
    QTest::newRow("repeated vertex dropped")
        << poly({ { 0, 0 }, { 10, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } }) << 1e-6
        << poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } });

    // 1e-5 off a 10-unit edge is 1e-6 of the size: kept at t = 0, dropped at 1e-6.
    const QPolygonF slightlyBent
        = poly({ { 0, 0 }, { 5, 0.00001 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } });
    QTest::newRow("t = 0 keeps a vertex slightly off its chord")
        << slightlyBent << 0.0 << slightlyBent;
    QTest::newRow("t = 0 drops an exactly collinear vertex")
        << poly({ { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } }) << 0.0
        << poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } });
    QTest::newRow("within tolerance dropped")
        << slightlyBent << 2e-6 << poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 }, { 0, 0 } });
    QTest::newRow("negative tolerance counts as 0")
        << poly({ { 0, 0 }, { 5, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } }) << -1.0
        << poly({ { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 0 } });

    // An outline that passes through its start again (two loops touching at
    // the start) keeps both the start and the touching vertex.
    const QPolygonF touching
        = poly({ { 0, 0 }, { 10, 2 }, { 10, 10 }, { 0, 0 }, { -10, 10 }, { -10, 3 }, { 0, 0 } });
    QTest::newRow("outline touching its start") << touching << 1e-6 << touching;

    const QPolygonF allEqual = poly({ { 2, 2 }, { 2, 2 }, { 2, 2 } });
    QTest::newRow("all points equal") << allEqual << 1e-6 << allEqual;
}

void tst_DouglasPeucker::simplify()
{
    QFETCH(QPolygonF, input);
    QFETCH(double, tolerance);
    QFETCH(QPolygonF, expected);
    DouglasPeuckerSimplify simplifier;
    QCOMPARE(simplifier.simplify(input, tolerance), expected);
}

void tst_DouglasPeucker::largeToleranceCollapsesToStart()
{
    // Normalised distances never exceed sqrt(2).
    DouglasPeuckerSimplify simplifier;
    const QPolygonF star = poly({ { 3, 1 }, { 7, 9 }, { -4, 2 }, { 11, 3 }, { -2, 8 }, { 3, 1 } });
    QCOMPARE(simplifier.simplify(star, 2.0), (poly({ { 3, 1 }, { 3, 1 } })));
    QCOMPARE(simplifier.simplify(star, 1e-6), star);
}

void tst_DouglasPeucker::toleranceIsRelativeToSize()
{
    // The same shape at two scales gives the same vertices.
    DouglasPeuckerSimplify simplifier;
    const QPolygonF small
        = poly({ { 0, 0 }, { 0.5, 0.01 }, { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } });
    QTransform grow;
    grow.scale(1000, 1000);
    const QPolygonF big = grow.map(small);
    QCOMPARE(simplifier.simplify(small, 0.02).size(), 5);
    QCOMPARE(simplifier.simplify(big, 0.02).size(), 5);
    QCOMPARE(simplifier.simplify(small, 0.005).size(), 6);
    QCOMPARE(simplifier.simplify(big, 0.005).size(), 6);
}

void tst_DouglasPeucker::longOutline()
{
    // A fine circle: every corner is off its neighbours' chord by about 1e-9
    // of the size, so all stay, and the long input does not exhaust the stack.
    const int corners = 100000;
    QPolygonF circle;
    for (int i = 0; i < corners; ++i) {
        const double a = 2 * M_PI * i / corners;
        circle << QPointF(1000 * std::cos(a), 1000 * std::sin(a));
    }
    circle << circle.first();
    DouglasPeuckerSimplify simplifier;
    QCOMPARE(simplifier.simplify(circle, 1e-12), circle);
    QVERIFY(simplifier.simplify(circle, 1e-6).size() < corners / 10);
}

ZORBIX_TEST_MAIN(tst_DouglasPeucker)
#include "tst_douglaspeucker.moc"
