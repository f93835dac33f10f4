#include "model/svgconfig.h"
#include "support/testenvironment.h"

#include <cmath>

class tst_SvgTextForms : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void numberText_data();
    void numberText();
    void intText();
    void parseLength_data();
    void parseLength();
    void parseLengthPointsFollowFactor();
    void parseLengthHugeNumbers();
    void parseLengthInt_data();
    void parseLengthInt();
};

void tst_SvgTextForms::cleanup()
{
    ZorbixTest::setStartupUnitFactors();
}

void tst_SvgTextForms::numberText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer") << 3.0 << "3";
    QTest::newRow("near integer above") << 3.00004 << "3";
    QTest::newRow("half") << 2.5 << "2.500000";
    QTest::newRow("just below is not rounded up") << 2.99999 << "2.999990";
    QTest::newRow("negative near integer") << -3.00005 << "-3";
    QTest::newRow("negative fraction") << -0.5 << "-0.500000";
    QTest::newRow("tiny") << 1e-5 << "0";
    QTest::newRow("tiny negative") << -0.00005 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("0.5") << 0.5 << "0.500000";
    QTest::newRow("million") << 1000000.0 << "1000000";
    QTest::newRow("six decimals round") << 1.23456789 << "1.234568";
    QTest::newRow("beyond int range") << 5e9 << "5000000000.000000";
    QTest::newRow("int max") << 2147483647.0 << "2147483647";
    QTest::newRow("int min") << -2147483648.0 << "-2147483648";
}

void tst_SvgTextForms::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CSVGConfig::numberText(value), text);
}

void tst_SvgTextForms::intText()
{
    QCOMPARE(CSVGConfig::intText(-42), QStringLiteral("-42"));
    QCOMPARE(CSVGConfig::intText(1234567), QStringLiteral("1234567"));
}

void tst_SvgTextForms::parseLength_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("leading blanks") << "  7" << 7.0;
    QTest::newRow("leading white space") << "\t\r\n7" << 7.0;
    QTest::newRow("no integer digits") << "-.5" << -0.5;
    QTest::newRow("blank after minus") << "- 5" << 0.0;
    QTest::newRow("plus is not a sign") << "+5" << 0.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("upper-case negative exponent") << "1E-2" << 0.01;
    QTest::newRow("fraction and exponent") << "1.5e-3" << 0.0015;
    QTest::newRow("exponent plus") << "2e+2" << 200.0;
    QTest::newRow("exponent not a number") << "2ex" << 2.0;
    QTest::newRow("em") << "3em" << 48.0;
    QTest::newRow("fraction em") << "2.5em" << 40.0;
    QTest::newRow("upper-case Em does nothing") << "3Em" << 3.0;
    QTest::newRow("inch") << "1in" << 96.0;
    QTest::newRow("cm unchanged") << "1cm" << 1.0;
    QTest::newRow("mm unchanged") << "-12.5mm" << -12.5;
    QTest::newRow("blank and minus") << " -12.5mm" << -12.5;
    QTest::newRow("px unchanged") << "10px" << 10.0;
    QTest::newRow("P unchanged") << "10PT" << 10.0;
    QTest::newRow("i without n") << "4ix" << 4.0;
    QTest::newRow("percent") << "50%" << 0.5;
    QTest::newRow("five fraction digits") << "0.123456789" << 0.12345;
    QTest::newRow("fraction truncated") << "0.999999" << 0.99999;
    QTest::newRow("second point ignored") << "1.2.3" << 1.2;
    QTest::newRow("letters only") << "abc" << 0.0;
    QTest::newRow("blank before unit") << "12.5 in" << 1200.0;
}

void tst_SvgTextForms::parseLength()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double result = CSVGConfig::parseLength(text);
    QVERIFY2(std::fabs(result - value) < 1e-12, qPrintable(QString::number(result, 'g', 17)));
}

void tst_SvgTextForms::parseLengthPointsFollowFactor()
{
    ZorbixTest::setStartupUnitFactors();
    QCOMPARE(CSVGConfig::parseLength(QStringLiteral("72pt")), 72 * 1.333039388414818);
    ZorbixTest::resetUnitFactors();
    QCOMPARE(CSVGConfig::parseLength(QStringLiteral("72pt")), 72.0);
}

void tst_SvgTextForms::parseLengthHugeNumbers()
{
    // More digits than a 64-bit integer holds must not overflow.
    const QString digits(30, QLatin1Char('9'));
    const double value = CSVGConfig::parseLength(digits);
    QVERIFY(value > 9.9e29 && value < 1.01e30);
    QVERIFY(CSVGConfig::parseLength(QStringLiteral("-") + digits + QStringLiteral(".5")) < -9.9e29);
}

void tst_SvgTextForms::parseLengthInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("truncated") << "2.9" << 2;
    QTest::newRow("negative truncated toward zero") << "-2.9" << -2;
    QTest::newRow("with unit") << "1in" << 96;
    QTest::newRow("beyond int range") << "1e20" << 2147483647;
}

void tst_SvgTextForms::parseLengthInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(CSVGConfig::parseLengthInt(text), value);
}

ZORBIX_TEST_MAIN(tst_SvgTextForms)
#include "tst_svgtextforms.moc"
