#include "common/placement/triedplaces.h"

#include "support/testenvironment.h"

#include <random>
#include <set>
#include <utility>

using namespace Orvix::Placement::Strip;

class tst_TriedPlaces : public QObject
{
    Q_OBJECT
private slots:
    void answersAsASetWhileThereIsRoom_data();
    void answersAsASetWhileThereIsRoom();
    void neverCallsANewPlaceTried();
};

void tst_TriedPlaces::answersAsASetWhileThereIsRoom_data()
{
    QTest::addColumn<qint64>("lowest");
    QTest::addColumn<qint64>("highest");
    QTest::addColumn<int>("placesPerRound");
    // A few distinct values: the same x with other y, the same y with other x, repeats.
    QTest::newRow("few values") << qint64(0) << qint64(4) << 120;
    // Coordinates as the search has them, many sharing the slot of the table they hash to.
    QTest::newRow("strip coordinates") << qint64(0) << qint64(3000000) << 150;
    QTest::newRow("negative and far") << -(qint64(1) << 50) << (qint64(1) << 50) << 150;
}

void tst_TriedPlaces::answersAsASetWhileThereIsRoom()
{
    QFETCH(qint64, lowest);
    QFETCH(qint64, highest);
    QFETCH(int, placesPerRound);
    std::mt19937_64 random(11);
    std::uniform_int_distribution<ClipperLib::cInt> coordinate(lowest, highest);
    TriedPlaces tried;
    // Rounds after clears: nothing of an earlier round may be remembered.
    for (int round = 0; round < 50; ++round) {
        tried.clear();
        std::set<std::pair<ClipperLib::cInt, ClipperLib::cInt>> reference;
        for (int i = 0; i < placesPerRound; ++i) {
            const ClipperLib::cInt x = coordinate(random);
            const ClipperLib::cInt y = coordinate(random);
            const bool isNew = reference.insert({ x, y }).second;
            QCOMPARE(tried.add(x, y), isNew);
            QVERIFY(!tried.add(x, y));
        }
    }
}

void tst_TriedPlaces::neverCallsANewPlaceTried()
{
    // Far more places than the table holds: past its room it may forget, never invent.
    std::mt19937_64 random(5);
    std::uniform_int_distribution<ClipperLib::cInt> coordinate(0, 40);
    TriedPlaces tried;
    std::set<std::pair<ClipperLib::cInt, ClipperLib::cInt>> reference;
    int newOnes = 0;
    for (int i = 0; i < 5000; ++i) {
        const ClipperLib::cInt x = coordinate(random), y = coordinate(random);
        const bool isNew = reference.insert({ x, y }).second;
        const bool added = tried.add(x, y);
        if (isNew) {
            QVERIFY(added);
            ++newOnes;
        }
    }
    QVERIFY(newOnes > 1000);
}

ZORBIX_TEST_MAIN(tst_TriedPlaces)
#include "tst_triedplaces.moc"
