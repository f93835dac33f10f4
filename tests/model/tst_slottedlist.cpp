#include "model/slottedlist.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

struct Item
{
    int slot = -1;
};

using List = SlottedList<Item, &Item::slot>;

// Where the next change happens.
enum class Place { Front, Back, OnePlace, Anywhere };

} // namespace

Q_DECLARE_METATYPE(Place)

class tst_SlottedList : public QObject
{
    Q_OBJECT

private slots:
    void followsAPlainList_data();
    void followsAPlainList();
    void wholeListChanges();
};

void tst_SlottedList::followsAPlainList_data()
{
    QTest::addColumn<Place>("place");
    // Every how many changes the whole list is read (which closes the gap);
    // 0: only at the end.
    QTest::addColumn<int>("readEvery");

    QTest::newRow("front") << Place::Front << 0;
    QTest::newRow("back") << Place::Back << 0;
    QTest::newRow("one place") << Place::OnePlace << 0;
    QTest::newRow("one place, read now and then") << Place::OnePlace << 7;
    QTest::newRow("anywhere") << Place::Anywhere << 0;
    QTest::newRow("anywhere, read after each change") << Place::Anywhere << 1;
    QTest::newRow("anywhere, read now and then") << Place::Anywhere << 5;
}

// Insertions, removals and look-ups in runs at one place and anywhere, each
// followed by a comparison with a plain list doing the same.
void tst_SlottedList::followsAPlainList()
{
    QFETCH(Place, place);
    QFETCH(int, readEvery);

    std::vector<std::unique_ptr<Item>> pool;
    for (int i = 0; i < 400; ++i)
        pool.push_back(std::make_unique<Item>());
    QRandomGenerator random(int(place) * 100 + readEvery);
    List list;
    QList<Item *> plain;
    std::vector<Item *> outside;
    for (const auto &item : pool)
        outside.push_back(item.get());
    // Starts filled by appending, then changes with a bias towards insertion
    // while small and removal while large.
    for (int i = 0; i < 150; ++i) {
        list.append(outside.back());
        plain.append(outside.back());
        outside.pop_back();
    }

    int at = plain.size() / 2;
    const auto nextPlace = [&](int bound) {
        switch (place) {
        case Place::Front:
            return 0;
        case Place::Back:
            return bound;
        case Place::OnePlace:
            at = qBound(0, at + int(random.bounded(3)) - 1, bound);
            return at;
        case Place::Anywhere:
            break;
        }
        return int(random.bounded(bound + 1));
    };

    for (int step = 0; step < 3000; ++step) {
        // Room asked for now and then, the gap open or not, changes nothing.
        if (step % 13 == 0)
            list.reserveMore(int(random.bounded(40)));
        const bool grow
            = !outside.empty() && (plain.isEmpty() || random.bounded(400) >= plain.size());
        if (grow) {
            Item *item = outside.back();
            outside.pop_back();
            const int index = nextPlace(plain.size());
            list.insert(index, item);
            plain.insert(index, item);
        } else {
            const int index = qMin(nextPlace(plain.size() - 1), plain.size() - 1);
            Item *item = plain.at(index);
            // Half of the removals find the member first, as the commands do.
            if (random.bounded(2) == 0) {
                QVERIFY(list.removeOne(item));
            } else {
                QCOMPARE(list.indexOf(item), index);
                list.removeAt(index);
            }
            plain.removeAt(index);
            outside.push_back(item);
        }

        QCOMPARE(list.size(), plain.size());
        // Neighbours of the change and a few members anywhere, looked up.
        for (int k = 0; k < 4 && !plain.isEmpty(); ++k) {
            const int index = k < 2 ? qBound(0, at - 1 + k, plain.size() - 1)
                                    : int(random.bounded(plain.size()));
            QCOMPARE(list.at(index), plain.at(index));
            QCOMPARE(list.indexOf(plain.at(index)), index);
        }
        if (!outside.empty())
            QCOMPARE(list.indexOf(outside.front()), -1);
        if (readEvery > 0 && step % readEvery == 0)
            QCOMPARE(list.items(), plain);
    }
    QCOMPARE(list.items(), plain);
    for (int i = 0; i < plain.size(); ++i)
        QCOMPARE(list.indexOf(plain.at(i)), i);
}

void tst_SlottedList::wholeListChanges()
{
    std::vector<std::unique_ptr<Item>> pool;
    QList<Item *> items;
    for (int i = 0; i < 40; ++i) {
        pool.push_back(std::make_unique<Item>());
        items.append(pool.back().get());
    }
    List list;
    for (Item *item : items)
        list.append(item);
    list.removeAt(10);
    list.removeAt(10);
    QCOMPARE(list.size(), 38);

    // Sorting and replacing the members forget every remembered place.
    list.stableSort([](const Item *a, const Item *b) { return a > b; });
    QList<Item *> sorted = list.items();
    QVERIFY(std::is_sorted(sorted.cbegin(), sorted.cend(), std::greater<Item *>()));
    for (int i = 0; i < sorted.size(); ++i)
        QCOMPARE(list.indexOf(sorted.at(i)), i);
    QCOMPARE(list.indexOf(items.at(10)), -1);

    std::reverse(sorted.begin(), sorted.end());
    list.assign(sorted);
    for (int i = sorted.size() - 1; i >= 0; --i)
        QCOMPARE(list.indexOf(sorted.at(i)), i);

    list.removeAt(0);
    const QList<Item *> taken = list.takeAll();
    QCOMPARE(taken, sorted.mid(1));
    QVERIFY(list.isEmpty());
    QCOMPARE(list.indexOf(sorted.at(1)), -1);
    list.insert(0, items.at(3));
    QCOMPARE(list.items(), QList<Item *> { items.at(3) });
}

ZORBIX_TEST_MAIN(tst_SlottedList)
#include "tst_slottedlist.moc"
