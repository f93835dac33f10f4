#include "document/idtable.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>

#include <unordered_map>

class tst_IdTable : public QObject
{
    Q_OBJECT

private slots:
    void followsAPlainMap_data();
    void followsAPlainMap();
    void erasesOnlyItsOwnValue();
    void setsCompareByContent();
};

namespace {

QString idOf(int number)
{
    return QStringLiteral("path_") + QString::number(number);
}

// Every id of the oracle is found with its value, and nothing else is listed.
void compareWithOracle(const CSVGIdTable<int> &table, const std::unordered_map<QString, int> &oracle)
{
    QCOMPARE(table.size(), oracle.size());
    for (const auto &entry : oracle) {
        const int *value = table.find(entry.first);
        QVERIFY2(value, qPrintable(entry.first));
        QCOMPARE(*value, entry.second);
    }
    std::size_t listed = 0;
    table.forEach([&](const QString &key, int value) {
        ++listed;
        const auto it = oracle.find(key);
        QVERIFY2(it != oracle.end() && it->second == value, qPrintable(key));
    });
    QCOMPARE(listed, oracle.size());
}

} // namespace

void tst_IdTable::followsAPlainMap_data()
{
    QTest::addColumn<int>("ids");
    // Out of 100 operations, how many erase: the erased slots are reused
    // by later ids and lengthen the searches past them until the table grows.
    QTest::addColumn<int>("erasePercent");
    QTest::addColumn<bool>("eraseEverythingBetweenRounds");

    QTest::newRow("growing only") << 5000 << 0 << false;
    QTest::newRow("a third erased") << 3000 << 33 << false;
    QTest::newRow("mostly erased") << 3000 << 70 << false;
    QTest::newRow("all erased, then others") << 2000 << 20 << true;
}

void tst_IdTable::followsAPlainMap()
{
    QFETCH(int, ids);
    QFETCH(int, erasePercent);
    QFETCH(bool, eraseEverythingBetweenRounds);

    QRandomGenerator random(ids * 131 + erasePercent);
    CSVGIdTable<int> table;
    std::unordered_map<QString, int> oracle;
    for (int round = 0; round < 3; ++round) {
        for (int step = 0; step < ids; ++step) {
            // Ids drawn from twice as many as are made, so that some come back.
            const QString id = idOf(round * ids + random.bounded(2 * ids));
            if (int(random.bounded(100)) < erasePercent) {
                QCOMPARE(table.erase(id), oracle.erase(id) == 1);
            } else {
                const bool fresh = oracle.find(id) == oracle.end();
                oracle[id] = step;
                QCOMPARE(table.insert(id, step), fresh);
            }
            QCOMPARE(table.size(), oracle.size());
        }
        compareWithOracle(table, oracle);
        if (eraseEverythingBetweenRounds) {
            for (const auto &entry : oracle)
                QVERIFY(table.erase(entry.first));
            oracle.clear();
            QVERIFY(table.empty());
        }
        // Absent ids are not found, however many erased slots lie in the way.
        for (int i = 0; i < 200; ++i) {
            const QString absent = QStringLiteral("rect_") + QString::number(i);
            QVERIFY(!table.find(absent));
        }
    }
    table.clear();
    QVERIFY(table.empty());
    QVERIFY(!table.find(idOf(1)));
    QVERIFY(table.insert(idOf(1), 7));
    QCOMPARE(*table.find(idOf(1)), 7);
}

void tst_IdTable::erasesOnlyItsOwnValue()
{
    // An element that left erases its id only while the id still names it.
    int first = 0;
    int second = 0;
    CSVGIdTable<int *> table;
    table.insert(QStringLiteral("a"), &first);
    QVERIFY(!table.eraseIfValue(QStringLiteral("a"), &second));
    QCOMPARE(*table.find(QStringLiteral("a")), &first);
    table.insert(QStringLiteral("a"), &second);
    QVERIFY(!table.eraseIfValue(QStringLiteral("a"), &first));
    QVERIFY(table.eraseIfValue(QStringLiteral("a"), &second));
    QVERIFY(!table.find(QStringLiteral("a")));
    QVERIFY(!table.eraseIfValue(QStringLiteral("absent"), nullptr));
}

void tst_IdTable::setsCompareByContent()
{
    CSVGIdSet forwards;
    CSVGIdSet backwards;
    for (int i = 0; i < 100; ++i) {
        forwards.insert(idOf(i));
        backwards.insert(idOf(99 - i));
    }
    QVERIFY(forwards == backwards);
    QCOMPARE(forwards.count(idOf(42)), std::size_t(1));
    QCOMPARE(forwards.count(idOf(100)), std::size_t(0));

    // Same size, one id different.
    backwards.insert(idOf(100));
    QVERIFY(forwards != backwards);
    forwards.insert(idOf(101));
    QVERIFY(forwards != backwards);
    QVERIFY(CSVGIdSet({ idOf(1), idOf(2) }) == CSVGIdSet({ idOf(2), idOf(1) }));
}

ZORBIX_TEST_MAIN(tst_IdTable)
#include "tst_idtable.moc"
