/*
 * Checks the geometry of CSVGRect: conversion to and from QRectF, growing, overlap and
 * containment, emptiness, corner form and bounding boxes under a CSVGMatrix. Table-driven tests
 * get their rows from the function of the same name ending in _data, which Qt Test runs first, and
 * read them back with QFETCH by column name. Rectangles are compared through sameRect, which
 * tolerates small rounding errors, while predicates are compared exactly.
 */
#include "model/svgmatrix.h"
#include "model/svgrect.h"
#include "support/testenvironment.h"

#include <cmath>

// Lets CSVGRect travel through QVariant, which addColumn and QFETCH need. It has to stay at global
// scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(CSVGRect)

namespace {

// The tolerance is absolute, so differences of 1e-5 or more fail at any magnitude, and a NaN on
// either side never matches.
bool near(double x, double y)
{
    return std::fabs(x - y) < 1e-5;
}

bool sameRect(const CSVGRect &r, const CSVGRect &s)
{
    return near(r.x, s.x) && near(r.y, s.y) && near(r.width, s.width) && near(r.height, s.height);
}

} // namespace

// Q_OBJECT in a .cpp file needs the .moc include at the end, or the slots have no meta-object code
// to run from.
class tst_SvgRect : public QObject
{
    Q_OBJECT

private slots:
    void constructionAndConversion();
    void inflated();
    void relations_data();
    void relations();
    void isEmpty_data();
    void isEmpty();
    void containsPointIncludesEdges();
    void corners();
    void transformed_data();
    void transformed();
};

void tst_SvgRect::constructionAndConversion()
{
    QVERIFY(sameRect(CSVGRect(), CSVGRect(0, 0, 0, 0)));
    CSVGRect r(1, 2, 3, 4);
    QCOMPARE(r.toQRectF(), QRectF(1, 2, 3, 4));
    // Negative sizes pass through unchanged.
    QVERIFY(sameRect(CSVGRect::fromQRectF(QRectF(5, 6, -7, 8)), CSVGRect(5, 6, -7, 8)));
    r.clear();
    QVERIFY(sameRect(r, CSVGRect()));
}

void tst_SvgRect::inflated()
{
    // Each margin applies to both sides: x is 10 - 1 = 9 and width 30 + 2 * 1 = 32.
    QVERIFY(sameRect(CSVGRect(10, 20, 30, 40).inflated(1, 2), CSVGRect(9, 18, 32, 44)));
    QVERIFY(sameRect(CSVGRect(10, 20, 30, 40).inflated(-1, 0), CSVGRect(11, 20, 28, 40)));
}

void tst_SvgRect::relations_data()
{
    QTest::addColumn<CSVGRect>("outer");
    QTest::addColumn<CSVGRect>("other");
    QTest::addColumn<bool>("intersects");
    QTest::addColumn<bool>("contains");

    const CSVGRect box(0, 0, 10, 10);
    QTest::newRow("inside") << box << CSVGRect(2, 2, 5, 5) << true << true;
    QTest::newRow("same") << box << box << true << true;
    // Touching counts as intersecting, even at a single corner, but not as containing.
    QTest::newRow("sharing the right edge") << box << CSVGRect(10, 0, 5, 10) << true << false;
    QTest::newRow("sharing a corner") << box << CSVGRect(10, 10, 1, 1) << true << false;
    QTest::newRow("overlapping") << box << CSVGRect(5, 5, 10, 10) << true << false;
    QTest::newRow("apart") << box << CSVGRect(10.001, 0, 5, 10) << false << false;
    QTest::newRow("below") << box << CSVGRect(0, 11, 10, 10) << false << false;
    QTest::newRow("around") << box << CSVGRect(-1, -1, 12, 12) << true << false;
}

void tst_SvgRect::relations()
{
    QFETCH(CSVGRect, outer);
    QFETCH(CSVGRect, other);
    QFETCH(bool, intersects);
    QFETCH(bool, contains);
    QCOMPARE(outer.intersects(other), intersects);
    // Intersection must be symmetric; containment is checked in one direction only.
    QCOMPARE(other.intersects(outer), intersects);
    QCOMPARE(outer.contains(other), contains);
    QCOMPARE(outer.encloses(other), contains);
}

void tst_SvgRect::isEmpty_data()
{
    QTest::addColumn<CSVGRect>("rect");
    QTest::addColumn<bool>("empty");
    QTest::newRow("zero") << CSVGRect() << true;
    // The 4e-7 and 6e-7 rows bracket the emptiness threshold. It applies to magnitude, so -5 by -5
    // is not empty.
    QTest::newRow("width 4e-7") << CSVGRect(0, 0, 4e-7, 10) << true;
    QTest::newRow("height -4e-7") << CSVGRect(0, 0, 10, -4e-7) << true;
    QTest::newRow("width 6e-7") << CSVGRect(0, 0, 6e-7, 10) << false;
    QTest::newRow("negative sizes") << CSVGRect(0, 0, -5, -5) << false;
}

void tst_SvgRect::isEmpty()
{
    QFETCH(CSVGRect, rect);
    QFETCH(bool, empty);
    QCOMPARE(rect.isEmpty(), empty);
}

void tst_SvgRect::containsPointIncludesEdges()
{
    const CSVGRect r(0, 0, 10, 20);
    QVERIFY(r.containsPoint(QPointF(0, 0)));
    QVERIFY(r.containsPoint(QPointF(10, 20)));
    QVERIFY(r.containsPoint(QPointF(5, 5)));
    QVERIFY(!r.containsPoint(QPointF(10.0001, 5)));
    QVERIFY(!r.containsPoint(QPointF(5, -0.0001)));
}

void tst_SvgRect::corners()
{
    // The result holds right and bottom in width and height: 1 + 3 = 4 and 2 + 4 = 6.
    QVERIFY(sameRect(CSVGRect(1, 2, 3, 4).corners(), CSVGRect(1, 2, 4, 6)));
}

void tst_SvgRect::transformed_data()
{
    QTest::addColumn<CSVGRect>("rect");
    QTest::addColumn<QString>("transform");
    QTest::addColumn<CSVGRect>("expected");
    QTest::newRow("identity") << CSVGRect(1, 2, 3, 4) << "" << CSVGRect(1, 2, 3, 4);
    // Rotation maps (x, y) to (-y, x), so corner (10, 20) lands on (-20, 10).
    QTest::newRow("rotate 90") << CSVGRect(0, 0, 10, 20) << "rotate(90)"
                               << CSVGRect(-20, 0, 20, 10);
    QTest::newRow("rotate 45") << CSVGRect(0, 0, 10, 10) << "rotate(45)"
                               << CSVGRect(-std::sqrt(50.0), 0, std::sqrt(200.0), std::sqrt(200.0));
    // The scale acts first: x from 1 to 3 becomes -3 to -1, then moves to 7 to 9.
    QTest::newRow("mirror and move")
        << CSVGRect(1, 1, 2, 3) << "translate(10,0) scale(-1,1)" << CSVGRect(7, 1, 2, 3);
}

void tst_SvgRect::transformed()
{
    QFETCH(CSVGRect, rect);
    QFETCH(QString, transform);
    QFETCH(CSVGRect, expected);
    CSVGMatrix m;
    m.parse(transform);
    const CSVGRect result = rect.transformed(m);
    QVERIFY2(sameRect(result, expected),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(QString::number(result.x), QString::number(result.y),
                                 QString::number(result.width), QString::number(result.height))));
}

ZORBIX_TEST_MAIN(tst_SvgRect)
#include "tst_svgrect.moc"
