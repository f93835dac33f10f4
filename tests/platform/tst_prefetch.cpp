#include "platform/prefetch.h"
#include "support/testenvironment.h"

#include <QtTest>

#include <string>

class tst_Prefetch : public QObject
{
    Q_OBJECT
private slots:
    void walkAsksEachIndexOnceBeforeItsVisit_data();
    void walkAsksEachIndexOnceBeforeItsVisit();
};

void tst_Prefetch::walkAsksEachIndexOnceBeforeItsVisit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("distance");
    QTest::addColumn<QString>("order");

    // a<i> asks for index i, v<i> visits it.
    QTest::newRow("nothing") << 0 << 4 << QString();
    QTest::newRow("one") << 1 << 4 << "a0 v0";
    QTest::newRow("distance 0") << 3 << 0 << "a0 v0 a1 v1 a2 v2";
    QTest::newRow("distance 1") << 3 << 1 << "a0 a1 v0 a2 v1 v2";
    QTest::newRow("distance 2") << 5 << 2 << "a0 a1 a2 v0 a3 v1 a4 v2 v3 v4";
    QTest::newRow("distance equal to count") << 3 << 3 << "a0 a1 a2 v0 v1 v2";
    QTest::newRow("distance beyond count") << 2 << 8 << "a0 a1 v0 v1";
}

void tst_Prefetch::walkAsksEachIndexOnceBeforeItsVisit()
{
    QFETCH(int, count);
    QFETCH(int, distance);
    QFETCH(QString, order);

    QStringList seen;
    Prefetch::walk(
        std::size_t(count), std::size_t(distance),
        [&](std::size_t i) {
            Prefetch::read(&seen);
            seen << QStringLiteral("a%1").arg(i);
        },
        [&](std::size_t i) {
            Prefetch::write(&seen);
            seen << QStringLiteral("v%1").arg(i);
        });
    QCOMPARE(seen.join(QLatin1Char(' ')), order);
}

ZORBIX_TEST_MAIN(tst_Prefetch)
#include "tst_prefetch.moc"
