#include "model/svgattributevalues.h"
#include "support/testenvironment.h"

#include <QMap>
#include <QRandomGenerator>

class tst_SvgAttributeValues : public QObject
{
    Q_OBJECT

private slots:
    void followsAnOrderedMap();
    void copiesStayAsTheyWere();
};

namespace {

// The same keys and values in the same (ascending key) order.
void compareWithOracle(const CSVGAttributeValues &values, const QMap<int, QString> &oracle)
{
    QCOMPARE(values.size(), oracle.size());
    auto expected = oracle.cbegin();
    for (auto it = values.cbegin(); it != values.cend(); ++it, ++expected) {
        QCOMPARE(it.key(), expected.key());
        QCOMPARE(it.value(), expected.value());
        QCOMPARE(it.holdsHash(), expected.value().contains(QLatin1Char('#')));
    }
    for (int key = -1; key < 40; ++key) {
        QCOMPARE(values.value(key), oracle.value(key));
        QCOMPARE(values.contains(key), oracle.contains(key));
    }
}

} // namespace

void tst_SvgAttributeValues::followsAnOrderedMap()
{
    QRandomGenerator random(17);
    CSVGAttributeValues values;
    QMap<int, QString> oracle;
    for (int step = 0; step < 2000; ++step) {
        const int key = int(random.bounded(32));
        if (random.bounded(5) == 0) {
            // A batch merged at once, its values winning over equal keys.
            CSVGAttributeValues batch;
            for (int n = int(random.bounded(4)); n > 0; --n) {
                const int batchKey = int(random.bounded(32));
                const QString value
                    = (step % 3 ? QStringLiteral("b%1") : QStringLiteral("url(#b%1)")).arg(step);
                batch.insert(batchKey, value);
                oracle.insert(batchKey, value);
            }
            values.insertAll(batch);
        } else if (random.bounded(3) == 0) {
            values.remove(key);
            oracle.remove(key);
        } else {
            // A reference or a colour holds a "#" somewhere, other values none.
            const QString value = step % 4 == 0 ? QStringLiteral("#%1").arg(step)
                : step % 4 == 1                 ? QStringLiteral("%1 url(#a)").arg(step)
                                                : QString::number(step);
            values.insert(key, value);
            oracle.insert(key, value);
        }
        if (step % 50 == 0)
            compareWithOracle(values, oracle);
    }
    compareWithOracle(values, oracle);

    QVERIFY(values.find(1000) == values.end());
}

void tst_SvgAttributeValues::copiesStayAsTheyWere()
{
    // A frozen copy shares the array: writes to the original, through any
    // way in, leave the copy as it was taken.
    CSVGAttributeValues original;
    for (int key : { 5, 1, 9 })
        original.insert(key, QString::number(key));
    const CSVGAttributeValues copy = original;
    QMap<int, QString> taken { { 1, QStringLiteral("1") }, { 5, QStringLiteral("5") },
                               { 9, QStringLiteral("9") } };

    original.insert(5, QStringLiteral("changed"));
    compareWithOracle(copy, taken);
    original.insert(3, QStringLiteral("new"));
    original.remove(9);
    compareWithOracle(copy, taken);
    CSVGAttributeValues second = copy;
    second.insert(1, QStringLiteral("url(#written)"));
    compareWithOracle(copy, taken);
    QVERIFY(second != copy);
    QVERIFY(second.find(1).holdsHash());
    QVERIFY(original != copy);
    CSVGAttributeValues again = copy;
    QVERIFY(again == copy);
    // Merged into an empty array, then written: the merged-in copy stays.
    CSVGAttributeValues merged;
    merged.insertAll(copy);
    merged.insert(1, QStringLiteral("merged"));
    merged.insertAll(CSVGAttributeValues());
    compareWithOracle(copy, taken);
    QCOMPARE(merged.value(1), QStringLiteral("merged"));
}

ZORBIX_TEST_MAIN(tst_SvgAttributeValues)
#include "tst_svgattributevalues.moc"
