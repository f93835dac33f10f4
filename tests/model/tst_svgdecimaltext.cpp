/*
 * Compares SvgDecimalText byte for byte with known good writers: two-decimal output with printf in
 * the C locale, integers with QByteArray::number. cLocaleFixed2 makes the reference and fixed2
 * calls the code under test, so a check is one comparison of their results. The table also holds
 * literal texts that test the reference itself, and a random run covers bit patterns, coordinates
 * and rounding boundaries. Values that are not finite are the exception: they are expected as 0.00
 * and tested apart from printf.
 */
#include "model/svgdecimaltext.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>

namespace {

// printf("%.2f") in the C locale, whatever locale the process runs in.
QByteArray cLocaleFixed2(double value)
{
    // The locale object is made once and kept for the life of the process. uselocale changes the
    // calling thread alone, and the previous locale is put back right after printing.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    const locale_t previous = uselocale(cLocale);
    // The longest finite result is the negated DBL_MAX: a sign, 309 digits, the point and two
    // decimals make 313 characters, plus the terminating null.
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, "%.2f", value);
    uselocale(previous);
    return QByteArray(buffer, length);
}

QByteArray fixed2(double value)
{
    char buffer[SvgDecimalText::Fixed2Capacity];
    // The byte array is built from the returned length, so the writer need not end its text with a
    // null.
    return QByteArray(buffer, SvgDecimalText::writeFixed2(value, buffer));
}

} // namespace

class tst_SvgDecimalText : public QObject
{
    Q_OBJECT

private slots:
    void matchesCLocalePrintf_data();
    void matchesCLocalePrintf();
    void matchesCLocalePrintfOnManyValues();
    void notFiniteIsWrittenAsZero();
    void integers();
};

void tst_SvgDecimalText::matchesCLocalePrintf_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("expected");

    // Ties that are exact in binary go to the even digit; the others follow
    // the exact binary value.
    QTest::newRow("0.125") << 0.125 << QByteArray("0.12");
    QTest::newRow("0.375") << 0.375 << QByteArray("0.38");
    QTest::newRow("-7.125") << -7.125 << QByteArray("-7.12");
    // 2.675 is stored as a double slightly below it and goes down to 2.67, while 0.005 is stored
    // slightly above and goes up to 0.01.
    QTest::newRow("2.675") << 2.675 << QByteArray("2.67");
    QTest::newRow("1.005") << 1.005 << QByteArray("1.00");
    QTest::newRow("0.015") << 0.015 << QByteArray("0.01");
    QTest::newRow("0.005") << 0.005 << QByteArray("0.01");
    QTest::newRow("0.0049999") << 0.0049999 << QByteArray("0.00");
    QTest::newRow("99.995") << 99.995 << QByteArray("100.00");
    QTest::newRow("0.995") << 0.995 << QByteArray("0.99");
    QTest::newRow("9.999") << 9.999 << QByteArray("10.00");
    QTest::newRow("zero") << 0.0 << QByteArray("0.00");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.00");
    QTest::newRow("small negative") << -0.001 << QByteArray("-0.00");
    QTest::newRow("smallest denormal")
        << std::numeric_limits<double>::denorm_min() << QByteArray("0.00");
    // The last double with a fraction: from 2^52 on the spacing of doubles is at least 1.
    QTest::newRow("2^52 - 0.5") << 4503599627370495.5 << QByteArray("4503599627370495.50");
    QTest::newRow("2^53") << 9007199254740992.0 << QByteArray("9007199254740992.00");
    QTest::newRow("1e15 + 0.125") << 1e15 + 0.125 << QByteArray("1000000000000000.12");
    QTest::newRow("-1e20") << -1e20 << QByteArray("-100000000000000000000.00");
    // An empty expected text means that the output is compared with printf alone; the 309 digits
    // are not spelled out.
    QTest::newRow("largest") << DBL_MAX << QByteArray();
    QTest::newRow("1e300") << 1e300 << QByteArray();
}

void tst_SvgDecimalText::matchesCLocalePrintf()
{
    QFETCH(double, value);
    QFETCH(QByteArray, expected);
    const QByteArray reference = cLocaleFixed2(value);
    if (!expected.isEmpty())
        QCOMPARE(reference, expected);
    QCOMPARE(fixed2(value), reference);
}

void tst_SvgDecimalText::matchesCLocalePrintfOnManyValues()
{
    // A fixed seed makes a failing value come back on the next run.
    QRandomGenerator random(20240501);
    int checked = 0;
    const auto check = [&checked](double value) {
        const QByteArray reference = cLocaleFixed2(value);
        const QByteArray ours = fixed2(value);
        if (ours != reference) {
            // QCOMPARE leaves the function without a value on failure, which a lambda returning
            // bool cannot do, so the failure is recorded by hand. Seventeen significant digits
            // identify the double exactly.
            QTest::qFail(
                qPrintable(QStringLiteral("%1: %2 instead of %3")
                               .arg(value, 0, 'g', 17)
                               .arg(QString::fromLatin1(ours), QString::fromLatin1(reference))),
                __FILE__, __LINE__);
            return false;
        }
        ++checked;
        return true;
    };

    for (int i = 0; i < 200000; ++i) {
        // Any bit pattern that is a finite double.
        quint64 bits = random.generate64();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value) && !check(value))
            return;
        // Design-sized coordinates, and values near the rounding boundaries.
        const double coordinate = (random.generateDouble() - 0.5) * std::pow(10.0, i % 12);
        if (!check(coordinate))
            return;
        // Thousandths from -1000 to 999.999, moved by 0.005: a draw of 1002670 gives 2.67 + 0.005
        // = 2.675. The neighbouring double on either side is checked as well, since the rounding
        // direction may change there.
        const double boundary = (std::int64_t(random.bounded(2000000)) - 1000000) / 1000.0 + 0.005;
        if (!check(boundary) || !check(std::nextafter(boundary, 0.0))
            || !check(std::nextafter(boundary, 1e9)))
            return;
    }
    QVERIFY(checked > 0);
}

// printf would write nan or inf here, which is why the random test skips these values. Negative
// infinity loses its sign too.
void tst_SvgDecimalText::notFiniteIsWrittenAsZero()
{
    QCOMPARE(fixed2(std::numeric_limits<double>::quiet_NaN()), QByteArray("0.00"));
    QCOMPARE(fixed2(std::numeric_limits<double>::infinity()), QByteArray("0.00"));
    QCOMPARE(fixed2(-std::numeric_limits<double>::infinity()), QByteArray("0.00"));
}

void tst_SvgDecimalText::integers()
{
    char buffer[16];
    // The smallest int is written as a difference because 2147483648 does not fit an int literal.
    // It has no positive counterpart, so a writer that negates its argument as int would overflow
    // on it. Its 11 characters are the longest text here.
    for (const int value : { 0, 1, -1, 42, 2147483647, -2147483647 - 1 }) {
        const int length = SvgDecimalText::writeInt(value, buffer);
        QCOMPARE(QByteArray(buffer, length), QByteArray::number(value));
    }
}

ZORBIX_TEST_MAIN(tst_SvgDecimalText)
#include "tst_svgdecimaltext.moc"
