#include "output/lengthunit.h"
#include "support/testenvironment.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

class tst_LengthUnit : public QObject
{
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void numberTooLargeIsOutOfRange();
    void unitTables();
};

void tst_LengthUnit::conversion_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<double>("expected");

    QTest::newRow("overcut text into px")
        << QByteArray("2.500000mm") << QByteArray("px") << 9.448818897637795;
    QTest::newRow("negative offset text")
        << QByteArray("-1.200000mm") << QByteArray("px") << -4.535433070866142;
    QTest::newRow("blanks around") << QByteArray(" 1in ") << QByteArray("mm") << 25.4;
    QTest::newRow("bare number is px") << QByteArray("5") << QByteArray("px") << 5.0;
    QTest::newRow("bare number into mm")
        << QByteArray("5") << QByteArray("mm") << 5.0 / 3.779527559055118;
    QTest::newRow("exponent") << QByteArray("1.5E2cm") << QByteArray("mm") << 1500.0;
    QTest::newRow("plus sign, blank before unit")
        << QByteArray("+.5 pt") << QByteArray("px") << 0.6666666666666666;
    QTest::newRow("into km") << QByteArray("10mm") << QByteArray("km") << 0.00001;
    QTest::newRow("quarter millimetres") << QByteArray("1Q") << QByteArray("mm") << 0.25;
    QTest::newRow("feet into yards") << QByteArray("3ft") << QByteArray("yd") << 1.0;
    QTest::newRow("picas into points") << QByteArray("1pc") << QByteArray("pt") << 12.0;
    QTest::newRow("ms is its own unit") << QByteArray("5ms") << QByteArray("px") << 0.0;
    QTest::newRow("unit without factor") << QByteArray("3em") << QByteArray("px") << 0.0;
    QTest::newRow("percent") << QByteArray("50%") << QByteArray("px") << 0.0;
    QTest::newRow("target without factor") << QByteArray("1in") << QByteArray("em") << 0.0;
    QTest::newRow("unknown target") << QByteArray("1in") << QByteArray("furlong") << 0.0;
    QTest::newRow("not a number") << QByteArray("abc") << QByteArray("px") << 0.0;
    QTest::newRow("empty") << QByteArray("") << QByteArray("px") << 0.0;
    QTest::newRow("trailing point") << QByteArray("5.") << QByteArray("px") << 0.0;
    QTest::newRow("split unit") << QByteArray("5 m m") << QByteArray("px") << 0.0;
    QTest::newRow("unit case matters") << QByteArray("5MM") << QByteArray("px") << 0.0;
    QTest::newRow("comma is no decimal point")
        << QByteArray("2,500000mm") << QByteArray("px") << 0.0;
}

void tst_LengthUnit::conversion()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, target);
    QFETCH(double, expected);

    const double result = parseLengthWithUnit(text.toStdString(), target.toStdString());
    if (expected == 0.0)
        QCOMPARE(result, 0.0);
    else
        QVERIFY2(std::abs(result - expected) <= 1e-12 * std::abs(expected),
                 QByteArray::number(result, 'g', 17).constData());
}

void tst_LengthUnit::numberTooLargeIsOutOfRange()
{
    QVERIFY_EXCEPTION_THROWN(parseLengthWithUnit("1e999mm", "px"), std::out_of_range);
}

void tst_LengthUnit::unitTables()
{
    const std::vector<std::string> &names = LengthUnits::names();
    QCOMPARE(names.size(), size_t(32));
    QCOMPARE(QByteArray::fromStdString(names[10]), QByteArray("ft"));
    QVERIFY(names[11].empty());
    QCOMPARE(QByteArray::fromStdString(names[12]), QByteArray("%"));
    QCOMPARE(QByteArray::fromStdString(names[20]), QByteArray("vmax"));
    QCOMPARE(QByteArray::fromStdString(names[31]), QByteArray("dppx"));

    const std::map<std::string, double> &factors = LengthUnits::factors();
    QCOMPARE(factors.size(), size_t(12));
    for (const auto &entry : factors)
        QVERIFY(std::find(names.begin(), names.end(), entry.first) != names.end());
    QCOMPARE(factors.at("in"), 96.0);
    QCOMPARE(factors.at("mm"), 3.779527559055118);
    QCOMPARE(factors.at(""), 1.0);
}

ZORBIX_TEST_MAIN(tst_LengthUnit)
#include "tst_lengthunit.moc"
