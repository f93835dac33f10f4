/*
 * Tests the index of square cells, 150 units wide, with which a CSVGDocument finds the element at
 * a point. Shapes with a known outline are put in the tree, numbered, and then entered into the
 * cells they cover; elementAt looks up the cell of a point and returns the topmost shape that is
 * hit there. Numbering has to come before insertion because the list in a cell is ordered by these
 * numbers. The remaining tests remove or delete shapes, or give them enormous coordinates, and
 * check that the index neither keeps stale entries nor grows without bound.
 */
#include "document/svgdocument.h"
#include "document/svgtiles.h"
#include "model/svgelementshape.h"
#include "model/svgconfig.h"
#include "model/svgelementtag.h"
#include "support/fakeshapes.h"
#include "support/testenvironment.h"

using ZorbixTest::rectPath;

using CellList = QVector<QPoint>;
// Lets CSVGRect be used as a test column. CellList needs no such line, since Qt handles a QVector
// of a type it already knows.
Q_DECLARE_METATYPE(CSVGRect)

namespace {

// A fake shape hit inside its outline.
class HitShape : public ZorbixTest::FakeShape
{
public:
    using FakeShape::FakeShape;
    bool hitTest(const QPointF &point, QString &id) override
    {
        // The id is written on a hit alone; on a miss the caller's string stays as it was.
        if (!outlinePath().contains(point))
            return false;
        id = this->id();
        return true;
    }
};

CSVGElementShape *addFakeShape(CSVGElement *parent, const QPainterPath &source)
{
    auto element = std::make_unique<HitShape>(parent->document(), source);
    // The plain pointer is taken before release hands the element to the parent, since the
    // unique_ptr is empty afterwards.
    HitShape *shape = element.get();
    parent->appendChild(element.release(), true, false);
    shape->updateCTM(nullptr, false);
    return shape;
}

CellList cellsOf(const std::vector<CSVGTile *> &tiles)
{
    // A cell is told by the top left corner of its square. The order returned by the document is
    // kept, so the comparison covers it too.
    CellList cells;
    for (const CSVGTile *tile : tiles)
        cells.append(QPoint(int(tile->square.x), int(tile->square.y)));
    return cells;
}

// A shape container of the tag, appended to parent.
CSVGElementShape *addContainer(CSVGElement *parent, const QString &tag)
{
    auto element = std::make_unique<CSVGElementShape>(parent->document(), tag,
                                                      quint16(CSVGConfig::elementTagId(tag)));
    CSVGElementShape *shape = element.get();
    parent->appendChild(element.release(), true, false);
    return shape;
}

} // namespace

class tst_SvgTiles : public QObject
{
    Q_OBJECT

private slots:
    void keyPacking();
    void cellsOfRect_data();
    void cellsOfRect();
    void elementAtFindsTheTopmost();
    void leavingOrDyingElementsLeaveTheIndex_data();
    void leavingOrDyingElementsLeaveTheIndex();
    void hugeCoordinatesStayBounded();
};

void tst_SvgTiles::keyPacking()
{
    // The x coordinate fills the upper 32 bits of the key, y the lower 32.
    QCOMPARE(CSVGTile::keyFor(150, 300), (qint64(150) << 32) | 300);
    // As 32 bits -150 is FFFFFF6A. It must not be sign-extended, or its leading ones would
    // overwrite the half that holds x.
    QCOMPARE(CSVGTile::keyFor(0, -150), qint64(0xFFFFFF6A));
    QCOMPARE(CSVGTile::keyFor(-150, -150), qint64(0xFFFFFF6AFFFFFF6AULL));
    QVERIFY(CSVGTile::keyFor(-150, 0) != CSVGTile::keyFor(0, -150));
}

void tst_SvgTiles::cellsOfRect_data()
{
    QTest::addColumn<CSVGRect>("rect");
    QTest::addColumn<CellList>("cells");
    // 140 + 10 reaches exactly 150, and an end on the border takes in the next cell as well. The
    // cells come column by column, x before y.
    QTest::newRow("corner of four cells")
            << CSVGRect(140, 140, 10, 10)
            << CellList{{0, 0}, {0, 150}, {150, 0}, {150, 150}};
    // Negative coordinates round down: -10 belongs to the cell that starts at -150, not to the one
    // at 0.
    QTest::newRow("small negative") << CSVGRect(-10, -10, 5, 5) << CellList{{-150, -150}};
    // The rectangle starts exactly on -150, and the cell before it, from -300, is taken in too.
    QTest::newRow("on a negative multiple")
            << CSVGRect(-150, 10, 140, 10) << CellList{{-300, 0}, {-150, 0}};
    // The span from -200 to -160 ends short of -150, so the cell at -150 stays out.
    QTest::newRow("ends at -160") << CSVGRect(-200, 0, 40, 1) << CellList{{-300, 0}};
    QTest::newRow("inside one cell") << CSVGRect(1, 1, 10, 10) << CellList{{0, 0}};
}

void tst_SvgTiles::cellsOfRect()
{
    QFETCH(CSVGRect, rect);
    QFETCH(CellList, cells);
    CSVGDocument document;
    QCOMPARE(cellsOf(document.tilesForRect(rect)), cells);
    // A second request reuses the tiles.
    const size_t made = document.tiles().size();
    QCOMPARE(cellsOf(document.tilesForRect(rect)), cells);
    QCOMPARE(document.tiles().size(), made);
    for (const CSVGTile *tile : document.tilesForRect(rect))
        QCOMPARE(tile->key, CSVGTile::keyFor(int(tile->square.x), int(tile->square.y)));
}

void tst_SvgTiles::elementAtFindsTheTopmost()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElementShape *below = addFakeShape(root, rectPath(-20, 10, 30, 30));
    CSVGElementShape *group = ZorbixTest::addShapeGroup(root);
    CSVGElementShape *above = addFakeShape(group, rectPath(0, 0, 20, 20));
    // This gives below 2, group 3 and above 4. The index needs these numbers to decide which of
    // two overlapping shapes lies on top.
    document.numberAll();
    document.insertIntoTiles(root);

    QVERIFY(document.tilesOf(group).empty()); // containers are never entered
    // The shape runs from -20 to 10 across, on both sides of x = 0, and from 10 to 40 down within
    // one row of cells.
    QCOMPARE(document.tilesOf(below).size(), size_t(2));
    // Both shapes contain (5, 15), and the higher number wins.
    QCOMPARE(document.elementAt(5, 15), above);
    QCOMPARE(document.elementAt(-1, 20), below); // cell (-150, 0)
    // The cell has entries, but below ends at x = 10 and above at y = 20, so the outlines rule
    // both out.
    QCOMPARE(document.elementAt(15, 35), nullptr);
    QCOMPARE(document.elementAt(500, 500), nullptr);

    // A locked shape is passed over and the search goes on to the one underneath.
    above->setLocked(true);
    QCOMPARE(document.elementAt(5, 15), below);

    // Entered again after a renumbering, the list stays ordered.
    below->setZNumber(100);
    document.insertIntoTiles(below);
    above->setLocked(false);
    QCOMPARE(document.elementAt(5, 15), below);
    const CSVGTile *cell = document.tileForKey(CSVGTile::keyFor(0, 0));
    QVERIFY(cell);
    // Sorted by number, 4 before 100, with below listed once although it was entered twice.
    QCOMPARE(cell->elements, (std::vector<CSVGElement *>{above, below}));
}

void tst_SvgTiles::leavingOrDyingElementsLeaveTheIndex_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<bool>("deleteIt");
    for (const char *tag : {"a", "g", "switch", "symbol"}) {
        QTest::addRow("%s removed", tag) << QString::fromLatin1(tag) << false;
        QTest::addRow("%s deleted", tag) << QString::fromLatin1(tag) << true;
    }
}

void tst_SvgTiles::leavingOrDyingElementsLeaveTheIndex()
{
    QFETCH(QString, container);
    QFETCH(bool, deleteIt);
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    CSVGElementShape *holder = addContainer(root, container);
    CSVGElementShape *inner = addFakeShape(holder, rectPath(0, 0, 10, 10));
    document.numberAll();
    document.insertIntoTiles(root);
    QCOMPARE(document.elementAt(5, 5), inner);

    if (deleteIt) {
        // Deleting the container deletes inner with it, so both have to leave the cells.
        delete holder;
    } else {
        // The removed container stays alive and belongs to the test, which deletes it at the end.
        // Its descendants must leave the index together with it.
        QVERIFY(root->removeChild(holder, false));
        QVERIFY(document.tilesOf(inner).empty());
    }
    // Under the sanitizers a stale entry would be a use after free here.
    QCOMPARE(document.elementAt(5, 5), nullptr);
    for (const auto &tile : document.tiles())
        QVERIFY(tile->elements.empty());
    if (!deleteIt)
        delete holder;
}

void tst_SvgTiles::hugeCoordinatesStayBounded()
{
    CSVGDocument document;
    CSVGElement *root = document.getRootElement();
    // Entered cell by cell, a side of 1e9 would need more than six million cells in each
    // direction.
    CSVGElementShape *far = addFakeShape(root, rectPath(1e9, 1e9, 1e9, 1e9));
    CSVGElementShape *wide = addFakeShape(root, rectPath(-1e9, -1e9, 2e9, 2e9));
    CSVGElementShape *small = addFakeShape(root, rectPath(0, 0, 10, 10));
    // 1e15 does not fit the 32 bits that a coordinate has in a tile key.
    CSVGElementShape *beyond = addFakeShape(root, rectPath(1e15, -1e15, 10, 10));
    document.numberAll();
    document.insertIntoTiles(root);

    // At most one tile for small and one for beyond; the two oversized shapes add none.
    QVERIFY(document.tiles().size() <= 2);
    QVERIFY(document.tilesOf(far).empty());
    QVERIFY(document.tilesOf(beyond).size() <= 1);
    // The oversized shape is still found wherever it lies, below later ones.
    QCOMPARE(document.elementAt(5, 5), small);
    QCOMPARE(document.elementAt(-5000, 7000), wide);
    // The oversized shape has to be forgotten on deletion as well, although it is in no cell.
    delete wide;
    QCOMPARE(document.elementAt(-5000, 7000), nullptr);
}

ZORBIX_TEST_MAIN(tst_SvgTiles)
#include "tst_svgtiles.moc"
