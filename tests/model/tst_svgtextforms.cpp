#include "model/svgconfig.h"
#include "support/testenvironment.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

class tst_SvgTextForms : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void numberText_data();
    void numberText();
    void numberTextRoundsAsFixedConversion();
    void writtenNumberIsTheTextReadBack();
    void millimetreText_data();
    void millimetreText();
    void intText();
    void parseLength_data();
    void parseLength();
    void parseLengthPointsFollowFactor();
    void parseLengthHugeNumbers();
    void parseLengthInt_data();
    void parseLengthInt();
    void lengthText_data();
    void lengthText();

    void paintKind_data();
    void paintKind();
    void parseColor_data();
    void parseColor();
    void colorGivesOpaqueQColor();
    void colorToHex_data();
    void colorToHex();
    void contrastColor_data();
    void contrastColor();
    void colorKeywordsAreTheSvgSet();

    void urlRefId_data();
    void urlRefId();
    void split_data();
    void split();
    void replaceAll_data();
    void replaceAll();
    void timestampText();
    void timestampTextIsUniqueAcrossThreads();

    void pointInPolygon_data();
    void pointInPolygon();
    void sidePoints_data();
    void sidePoints();
};

void tst_SvgTextForms::cleanup()
{
    ZorbixTest::setStartupUnitFactors();
}

void tst_SvgTextForms::millimetreText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("canvas") << 15000.0 << "15000mm";
    // Never rounded to six significant digits: every y of a job turns about it.
    QTest::newRow("eight digits") << 1234.5678 << "1234.5678mm";
    QTest::newRow("123 m") << 123456.75 << "123456.75mm";
    QTest::newRow("54 m") << 54321.125 << "54321.125mm";
    QTest::newRow("654 m") << 654321.49 << "654321.49mm";
    QTest::newRow("1.6 km") << 1607170.4 << "1607170.4mm";
    QTest::newRow("tiny") << 0.00001 << "0.00001mm";
    QTest::newRow("below what is read") << 0.000004 << "0mm";
    QTest::newRow("negative") << -12.5 << "-12.5mm";
    QTest::newRow("not finite") << qInf() << "0mm";
}

void tst_SvgTextForms::millimetreText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CSVGConfig::millimetreText(value), text);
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
    // Exactly half a millionth past: away from zero, on either side.
    QTest::newRow("tie up") << 0.0078125 << "0.007813";
    QTest::newRow("tie negative") << -0.0078125 << "-0.007813";
    QTest::newRow("rounds into the next integer") << 41.9999996 << "42.000000";
    QTest::newRow("beyond int range") << 5e9 << "5000000000.000000";
    QTest::newRow("twelve digits") << 999999999999.25 << "999999999999.250000";
    QTest::newRow("sixteen digits") << -1e15 - 0.5 << "-1000000000000000.500000";
    QTest::newRow("int max") << 2147483647.0 << "2147483647";
    QTest::newRow("int min") << -2147483648.0 << "-2147483648";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "0";
    QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "0";
    QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "0";
}

void tst_SvgTextForms::numberText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(CSVGConfig::numberText(value), text);
}

// The digits are written without QString::number; they must stay exactly
// its "%f", or every saved outline and plot file changes: rounding ties,
// neighbours of ties and magnitudes from tiny to far beyond an int.
void tst_SvgTextForms::numberTextRoundsAsFixedConversion()
{
    int mismatches = 0;
    const auto check = [&mismatches](double value) {
        const bool nearInt = std::fabs(value) < 2147483647.0
            && std::fabs(value - std::trunc(value)) <= 0.0001;
        if (nearInt)
            return;
        const QString expected = QString::number(value, 'f', 6);
        const QString written = CSVGConfig::numberText(value);
        if (written != expected && ++mismatches <= 5)
            qWarning() << qSetRealNumberPrecision(17) << value << written << expected;
    };
    for (int scale = 1; scale <= 30; ++scale) {
        for (int k = -3000; k <= 3000; k += 7) {
            const double tie = std::ldexp(double(k) * 1000003.0, -scale);
            for (double value : { tie, std::nextafter(tie, 1e300), std::nextafter(tie, -1e300) })
                check(value);
        }
    }
    for (int k = -20000; k <= 20000; ++k) {
        check(k / 1e6 + 0.0000005);
        check(k * 123.456789 + k / 1e7);
    }
    for (int exponent = -30; exponent <= 50; ++exponent) {
        check(std::ldexp(0.7071067811865476, exponent));
        check(-std::ldexp(0.9999999999999999, exponent));
    }
    QCOMPARE(mismatches, 0);
}

// What an outline written as text holds once read, found without the text:
// the same double, bit for bit, as reading the text back gives.
void tst_SvgTextForms::writtenNumberIsTheTextReadBack()
{
    int mismatches = 0;
    const auto check = [&mismatches](double value) {
        const double read = CSVGConfig::parseLength(CSVGConfig::numberText(value));
        const double found = CSVGConfig::writtenNumber(value);
        if (std::memcmp(&read, &found, sizeof(double)) != 0 && ++mismatches <= 5)
            qWarning() << qSetRealNumberPrecision(17) << value << read << found;
    };
    for (double value : { 0.0, -0.0, 3.00004, -3.00005, 0.00009, -0.00011, 2147483647.4,
                          -2147483648.6, 5e9 + 0.123456, 999999999999.25, 1e12 + 0.5, -3e15,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity() })
        check(value);
    for (int scale = 1; scale <= 30; ++scale) {
        for (int k = -3000; k <= 3000; k += 7) {
            const double tie = std::ldexp(double(k) * 1000003.0, -scale);
            for (double value : { tie, std::nextafter(tie, 1e300), std::nextafter(tie, -1e300) })
                check(value);
        }
    }
    for (int k = -20000; k <= 20000; ++k) {
        check(k / 1e6 + 0.0000005);
        check(k / 1e5 + 0.000005);
        check(k * 123.456789 + k / 1e7);
        check(k * 40.0125 / 3.0);
    }
    QCOMPARE(mismatches, 0);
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
    QTest::newRow("exponent then unit") << "1.60717e+06mm" << 1607170.0;
    QTest::newRow("negative exponent then unit") << "25e-1px" << 2.5;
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
    QTest::newRow("exponent overflows") << "1e400" << 0.0;
    QTest::newRow("negative exponent overflows") << "-1e400" << 0.0;
    QTest::newRow("zero times overflow") << "0e400" << 0.0;
    QTest::newRow("400 digits") << QString(400, QLatin1Char('9')) << 0.0;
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

void tst_SvgTextForms::lengthText_data()
{
    QTest::addColumn<double>("millimetres");
    QTest::addColumn<bool>("hideUnit");
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QString>("text");
    QTest::newRow("mm") << 12.5 << false << 0 << 2 << "12.50 mm";
    QTest::newRow("inch") << 12.5 << false << 1 << 2 << "0.49 in";
    QTest::newRow("hidden unit keeps the blank") << 12.5 << true << 0 << 2 << "12.50 ";
    QTest::newRow("inch hidden, three decimals") << 5.0 << true << 1 << 3 << "0.197 ";
    QTest::newRow("other unit is mm") << 3.0 << false << 7 << 0 << "3 mm";
    QTest::newRow("negative") << -1.26 << false << 0 << 1 << "-1.3 mm";
}

void tst_SvgTextForms::lengthText()
{
    QFETCH(double, millimetres);
    QFETCH(bool, hideUnit);
    QFETCH(int, unit);
    QFETCH(int, precision);
    QFETCH(QString, text);
    QCOMPARE(CSVGConfig::lengthText(millimetres, hideUnit, unit, precision), text);
}

void tst_SvgTextForms::paintKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("none") << "none" << 0;
    QTest::newRow("begins with none") << "nonesuch" << 0;
    QTest::newRow("hex") << "#fff" << 1;
    QTest::newRow("rgb") << "rgb(1,2,3)" << 2;
    QTest::newRow("RGB") << "RGB(1,2,3)" << 2;
    QTest::newRow("Rgb is a keyword") << "Rgb(1,2,3)" << 3;
    QTest::newRow("url exactly") << "url" << 4;
    QTest::newRow("url reference is a keyword") << "url(#g)" << 3;
    QTest::newRow("keyword") << "red" << 3;
    QTest::newRow("None") << "None" << 3;
}

void tst_SvgTextForms::paintKind()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QCOMPARE(CSVGConfig::paintKind(text), kind);
}

void tst_SvgTextForms::parseColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("packed");
    QTest::newRow("short hex") << "#fff" << 0xFFFFFFFFu;
    QTest::newRow("short hex digits doubled") << "#1a2" << 0xFF22AA11u;
    QTest::newRow("hex red") << "#FF0000" << 0xFF0000FFu;
    QTest::newRow("hex mixed case") << "#0a10Ff" << 0xFFFF100Au;
    QTest::newRow("hex stops at non-digit") << "#12zz" << 0xFF120000u;
    QTest::newRow("hex of five characters is not widened") << "#abcd" << 0xFFCDAB00u;
    QTest::newRow("hex too long saturates") << "#123456789" << 0xFFFFFFFFu;
    QTest::newRow("hash only") << "#" << 0xFF000000u;
    QTest::newRow("keyword red") << "red" << 0xFF0000FFu;
    QTest::newRow("keyword grey") << "grey" << 0xFF808080u;
    QTest::newRow("keyword aliceblue") << "aliceblue" << 0xFFFFF8F0u;
    QTest::newRow("rgb with blanks") << "rgb(0, 128, 255)" << 0xFFFF8000u;
    QTest::newRow("RGB") << "RGB(1,2,3)" << 0xFF030201u;
    QTest::newRow("rgb above 255 keeps low bits") << "rgb(300,0,0)" << 0xFF00002Cu;
    QTest::newRow("rgb percent") << "rgb(100%,0,0)" << 0xFF000001u;
    QTest::newRow("rgb negative") << "rgb(-1,0,0)" << 0xFF0000FFu;
    QTest::newRow("rgb fraction truncated") << "rgb(10.9,20.9,30.9)" << 0xFF1E140Au;
    QTest::newRow("rgb missing pieces are 0") << "rgb(7)" << 0xFF000007u;
    QTest::newRow("rgb extra pieces ignored") << "rgb(1,2,3,4)" << 0xFF030201u;
    QTest::newRow("rgb empty piece keeps its place") << "rgb(,5,)" << 0xFF000500u;
    QTest::newRow("rgb without parens") << "rgb 0 0 0" << 0u;
    QTest::newRow("rgb close before open") << "rgb)1,2,3(" << 0u;
    QTest::newRow("rgb without close") << "rgb(1,2,3" << 0u;
    QTest::newRow("none") << "none" << 0u;
    QTest::newRow("None is an unknown keyword") << "None" << 0xFF000000u;
    QTest::newRow("Red is an unknown keyword") << "Red" << 0xFF000000u;
    QTest::newRow("transparent") << "transparent" << 0xFF000000u;
    QTest::newRow("currentColor") << "currentColor" << 0xFF000000u;
    QTest::newRow("url reference") << "url(#g)" << 0xFF000000u;
    QTest::newRow("empty") << "" << 0xFF000000u;
    QTest::newRow("begins with none") << "nonesuch" << 0xFF000000u;
}

void tst_SvgTextForms::parseColor()
{
    QFETCH(QString, text);
    QFETCH(quint32, packed);
    const quint32 result = CSVGConfig::parseColor(text);
    QVERIFY2(result == packed, qPrintable(QString::number(result, 16)));
}

void tst_SvgTextForms::colorGivesOpaqueQColor()
{
    QCOMPARE(CSVGConfig::color(QStringLiteral("rgb(0, 128, 255)")), QColor(0, 128, 255, 255));
    QCOMPARE(CSVGConfig::color(QStringLiteral("#FF0000")), QColor(255, 0, 0));
    // "none" has no colour, but as a QColor it is opaque black.
    QCOMPARE(CSVGConfig::color(QStringLiteral("none")), QColor(0, 0, 0, 255));
    QCOMPARE(CSVGConfig::toQColor(10, 20, 30), QColor(10, 20, 30, 255));
}

void tst_SvgTextForms::colorToHex_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("text");
    QTest::newRow("digits and letters") << QColor(10, 16, 255) << "#0A10FF";
    QTest::newRow("leading zero of red") << QColor(15, 0, 0) << "#0F0000";
    QTest::newRow("blue only") << QColor(16, 0, 255) << "#1000FF";
    QTest::newRow("white") << QColor(Qt::white) << "#FFFFFF";
    QTest::newRow("alpha ignored") << QColor(1, 2, 3, 4) << "#010203";
}

void tst_SvgTextForms::colorToHex()
{
    QFETCH(QColor, color);
    QFETCH(QString, text);
    QCOMPARE(CSVGConfig::colorToHex(color), text);
    QCOMPARE(CSVGConfig::colorToHex(static_cast<quint8>(color.red()),
                                    static_cast<quint8>(color.green()),
                                    static_cast<quint8>(color.blue())),
             text);
}

void tst_SvgTextForms::contrastColor_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QColor>("contrast");
    QTest::newRow("yellow") << QColor(255, 255, 0) << QColor(Qt::black);
    QTest::newRow("navy") << QColor(0, 0, 128) << QColor(Qt::white);
    QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black);
    // L = 150: 255 - 150 = 105 is still white; L = 151 is black.
    QTest::newRow("boundary white") << QColor(150, 150, 150) << QColor(Qt::white);
    QTest::newRow("boundary black") << QColor(151, 151, 151) << QColor(Qt::black);
    QTest::newRow("invalid") << QColor() << QColor(Qt::black);
}

void tst_SvgTextForms::contrastColor()
{
    QFETCH(QColor, color);
    QFETCH(QColor, contrast);
    QCOMPARE(CSVGConfig::contrastColor(color), contrast);
}

void tst_SvgTextForms::colorKeywordsAreTheSvgSet()
{
    const QMap<QString, QString> &keywords = CSVGConfig::colorKeywords();
    QCOMPARE(keywords.size(), 147);
    QCOMPARE(keywords.value(QStringLiteral("aliceblue")), QStringLiteral("rgb(240,248,255)"));
    QCOMPARE(keywords.value(QStringLiteral("black")), QStringLiteral("rgb(0,0,0)"));
    QVERIFY(!keywords.contains(QStringLiteral("transparent")));
    QVERIFY(!keywords.contains(QStringLiteral("currentColor")));

    // Qt knows the same keyword set (plus "transparent"); the values must agree.
    QStringList qtNames = QColor::colorNames();
    qtNames.removeAll(QStringLiteral("transparent"));
    QCOMPARE(QSet<QString>(keywords.keyBegin(), keywords.keyEnd()),
             QSet<QString>(qtNames.begin(), qtNames.end()));
    const QRegularExpression form(QStringLiteral("^rgb\\((\\d{1,3}),(\\d{1,3}),(\\d{1,3})\\)$"));
    for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
        QVERIFY2(form.match(it.value()).hasMatch(), qPrintable(it.value()));
        QCOMPARE(CSVGConfig::color(it.key()), QColor(it.key()));
    }
}

void tst_SvgTextForms::urlRefId_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("id");
    QTest::newRow("url") << "url(#grad1)"
                         << "grad1";
    QTest::newRow("short") << "url(#a)"
                           << "a";
    QTest::newRow("href") << "#grad1"
                          << "grad1";
    QTest::newRow("plain") << "grad1"
                           << "grad1";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("first hash and first paren") << "url(#a#b) x)"
                                                << "a#b";
    QTest::newRow("paren without hash") << "abc)def"
                                        << "abc";
}

void tst_SvgTextForms::urlRefId()
{
    QFETCH(QString, text);
    QFETCH(QString, id);
    QCOMPARE(CSVGConfig::urlRefId(text), id);
}

void tst_SvgTextForms::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiters");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("empty pieces dropped") << ",a,,b,"
                                          << "," << QStringList { "a", "b" };
    QTest::newRow("several delimiters") << " 0 0,10;;20 "
                                        << " ,;" << QStringList { "0", "0", "10", "20" };
    QTest::newRow("empty text") << ""
                                << "," << QStringList();
    QTest::newRow("delimiters only") << ",,, ,"
                                     << ", " << QStringList();
    QTest::newRow("no delimiter met") << "abc"
                                      << "," << QStringList { "abc" };
}

void tst_SvgTextForms::split()
{
    QFETCH(QString, text);
    QFETCH(QString, delimiters);
    QFETCH(QStringList, pieces);
    QCOMPARE(CSVGConfig::split(text, delimiters), pieces);
}

void tst_SvgTextForms::replaceAll_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("result");
    QTest::newRow("every occurrence") << "url(#a) url(#a)"
                                      << "url(#a"
                                      << "url(#b"
                                      << "url(#b) url(#b)";
    QTest::newRow("inserted text not searched again") << "aa"
                                                      << "a"
                                                      << "aa"
                                                      << "aaaa";
    QTest::newRow("grows into a match") << "aab"
                                        << "ab"
                                        << "b"
                                        << "ab";
    QTest::newRow("removal") << "x&#xA;y&#xA;"
                             << "&#xA;"
                             << ""
                             << "xy";
    QTest::newRow("empty search") << "abc"
                                  << ""
                                  << "x"
                                  << "abc";
    QTest::newRow("no match") << "abc"
                              << "z"
                              << "x"
                              << "abc";
    QTest::newRow("case-sensitive") << "Abc"
                                    << "a"
                                    << "x"
                                    << "Abc";
}

void tst_SvgTextForms::replaceAll()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QString, result);
    QCOMPARE(CSVGConfig::replaceAll(text, search, replacement), result);
}

void tst_SvgTextForms::timestampText()
{
    const QDateTime before = QDateTime::currentDateTime();
    const QString first = CSVGConfig::timestampText();
    const QString second = CSVGConfig::timestampText();
    const QDateTime after = QDateTime::currentDateTime();

    const QRegularExpression form(QStringLiteral("^(\\d{10})(\\d+)$"));
    const QRegularExpressionMatch m1 = form.match(first);
    const QRegularExpressionMatch m2 = form.match(second);
    QVERIFY2(m1.hasMatch(), qPrintable(first));
    QVERIFY2(m2.hasMatch(), qPrintable(second));
    const QString format = QStringLiteral("MMddhhmmss");
    const QString time = m1.captured(1);
    QVERIFY2(time == QLocale::c().toString(before, format)
                 || time == QLocale::c().toString(after, format),
             qPrintable(time));
    // The running number goes up by one per call.
    QCOMPARE(m2.captured(2).toInt(), m1.captured(2).toInt() + 1);
}

void tst_SvgTextForms::timestampTextIsUniqueAcrossThreads()
{
    constexpr int kThreads = 8;
    constexpr int kCalls = 500;
    std::vector<QStringList> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&results, t] {
            for (int i = 0; i < kCalls; ++i)
                results[static_cast<size_t>(t)].append(CSVGConfig::timestampText().mid(10));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QSet<QString> numbers;
    for (const QStringList &stamps : results)
        for (const QString &n : stamps)
            numbers.insert(n);
    QCOMPARE(numbers.size(), kThreads * kCalls);
}

void tst_SvgTextForms::pointInPolygon_data()
{
    QTest::addColumn<QVector<QPointF>>("polygon");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");

    const QVector<QPointF> square { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    const QVector<QPointF> reversed { { 0, 10 }, { 10, 10 }, { 10, 0 }, { 0, 0 } };
    // Only its last vertex lies on the other side of the point: the edges into
    // and out of it cross opposite quadrants.
    const QVector<QPointF> triangle { { -10, -10 }, { 10, 10 }, { 10, -10 } };
    // A concave outline: the notch is outside.
    const QVector<QPointF> lShape { { 0, 0 },   { 20, 0 },  { 20, 10 },
                                    { 10, 10 }, { 10, 20 }, { 0, 20 } };

    QTest::newRow("square inside") << square << QPointF(5, 5) << true;
    QTest::newRow("square outside right") << square << QPointF(15, 5) << false;
    QTest::newRow("square outside above") << square << QPointF(5, -1) << false;
    QTest::newRow("reversed inside") << reversed << QPointF(5, 5) << true;
    QTest::newRow("reversed outside") << reversed << QPointF(-5, 5) << false;
    QTest::newRow("below the diagonal") << triangle << QPointF(5, 0) << true;
    QTest::newRow("above the diagonal") << triangle << QPointF(0, 5) << false;
    QTest::newRow("L inside the foot") << lShape << QPointF(15, 5) << true;
    QTest::newRow("L in the notch") << lShape << QPointF(15, 15) << false;
    QTest::newRow("empty") << QVector<QPointF>() << QPointF(0, 0) << false;
    QTest::newRow("single vertex") << QVector<QPointF> { { 1, 1 } } << QPointF(1, 1) << false;
}

void tst_SvgTextForms::pointInPolygon()
{
    QFETCH(QVector<QPointF>, polygon);
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    QCOMPARE(CSVGConfig::pointInPolygon(polygon, point), inside);
    QCOMPARE(CSVGConfig::pointInPolygon(polygon.toList(), point), inside);
    QCOMPARE(CSVGConfig::pointInPolygon(QPolygonF(polygon), point), inside);
}

void tst_SvgTextForms::sidePoints_data()
{
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<double>("d");
    QTest::addColumn<QPointF>("sideA");
    QTest::addColumn<QPointF>("sideB");
    QTest::newRow("along x") << QPointF(0, 0) << QPointF(10, 0) << 2.0 << QPointF(0, -2)
                             << QPointF(10, -2);
    QTest::newRow("along x, other side")
        << QPointF(0, 0) << QPointF(10, 0) << -2.0 << QPointF(0, 2) << QPointF(10, 2);
    QTest::newRow("along y") << QPointF(1, 1) << QPointF(1, 5) << 1.0 << QPointF(2, 1)
                             << QPointF(2, 5);
    QTest::newRow("diagonal") << QPointF(0, 0) << QPointF(3, 4) << 5.0 << QPointF(4, -3)
                              << QPointF(7, 1);
    QTest::newRow("zero length") << QPointF(3, 3) << QPointF(3, 3) << 2.0 << QPointF(0, 0)
                                 << QPointF(0, 0);
}

void tst_SvgTextForms::sidePoints()
{
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(double, d);
    QFETCH(QPointF, sideA);
    QFETCH(QPointF, sideB);
    QPointF outA(-99, -99);
    QPointF outB(-99, -99);
    CSVGConfig::sidePoints(a, b, d, outA, outB);
    QCOMPARE(outA, sideA);
    QCOMPARE(outB, sideB);
}

ZORBIX_TEST_MAIN(tst_SvgTextForms)
#include "tst_svgtextforms.moc"
