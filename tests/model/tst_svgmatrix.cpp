/*
 * Exercises a six-number affine matrix: its products, inversion, rotation, text writing and text
 * reading. Tests with a table fetch their columns by name from the _data slot of the same name.
 * Results that go through trigonometry or decimal text are compared within a tolerance, while the
 * comparison of the two readers is done bit by bit. For that, parse() and parseAnyForm() get the
 * same text, first from a table of edge cases and then from matrices written by toString(), and
 * must agree on malformed text as well as on well-formed text.
 */
#include "model/svgconfig.h"
#include "model/svgmatrix.h"
#include "support/testenvironment.h"

#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <limits>

// Lets a matrix travel in a QVariant, which addColumn and QFETCH rely on. It has to stand at
// global scope and before the first use of the type as a column.
Q_DECLARE_METATYPE(CSVGMatrix)

namespace {

// The tolerance is absolute, whatever the size of the numbers. A NaN on either side fails, and so
// do two equal infinities, because their difference is NaN.
bool near(double x, double y)
{
    return std::fabs(x - y) < 1e-5;
}

bool sameMatrix(const CSVGMatrix &m, const CSVGMatrix &n)
{
    return near(m.a, n.a) && near(m.b, n.b) && near(m.c, n.c) && near(m.d, n.d) && near(m.e, n.e)
        && near(m.f, n.f);
}

// Ten significant digits keep a failure message short. The arg() call with six strings fills the
// six places in one pass.
QString describe(const CSVGMatrix &m)
{
    return QStringLiteral("(%1, %2, %3, %4, %5, %6)")
        .arg(QString::number(m.a, 'g', 10), QString::number(m.b, 'g', 10),
             QString::number(m.c, 'g', 10), QString::number(m.d, 'g', 10),
             QString::number(m.e, 'g', 10), QString::number(m.f, 'g', 10));
}

// Every entry the same to the bit, negative zero told from zero.
bool sameBits(const CSVGMatrix &m, const CSVGMatrix &n)
{
    // The entries are copied to arrays so that memcmp sees twelve plain doubles without padding
    // and does not depend on how the class lays out its members.
    const double left[] = { m.a, m.b, m.c, m.d, m.e, m.f };
    const double right[] = { n.a, n.b, n.c, n.d, n.e, n.f };
    // Comparing with == would take -0.0 for 0.0 and would call two identical NaNs different;
    // comparing bytes does neither.
    return std::memcmp(left, right, sizeof left) == 0;
}

// Seventeen significant digits are enough to tell any two different finite doubles apart, so a
// mismatch in the last bit can be seen in the message.
QString describeExactly(const CSVGMatrix &m)
{
    QStringList numbers;
    for (const double x : { m.a, m.b, m.c, m.d, m.e, m.f })
        numbers << QString::number(x, 'g', 17);
    return QLatin1Char('(') + numbers.join(QLatin1String(", ")) + QLatin1Char(')');
}

// parse() against the general reading of the same text.
void compareWithGeneralReading(const QString &text)
{
    // The two matrices start from different values, so an entry that a reader forgets to set shows
    // up as 9 against 7 instead of passing by chance.
    CSVGMatrix read(9, 9, 9, 9, 9, 9);
    read.parse(text);
    CSVGMatrix general(7, 7, 7, 7, 7, 7);
    general.parseAnyForm(text);
    // A failure here returns from this helper only. A caller that goes on afterwards has to ask
    // QTest::currentTestFailed() itself.
    QVERIFY2(sameBits(read, general),
             qPrintable(text + QLatin1String(": ") + describeExactly(read) + QLatin1String(" != ")
                        + describeExactly(general)));
}

} // namespace

// A macro rather than a function, so that a failure is reported at the line of the test and
// returns from that test. Both arguments are evaluated more than once and should have no side
// effects.
#define COMPARE_MATRIX(actual, expected)                                                           \
    QVERIFY2(sameMatrix((actual), (expected)),                                                     \
             qPrintable(describe(actual) + QLatin1String(" != ") + describe(expected)))

// Qt Test runs the private slots in the order they are declared here. A slot ending in _data is
// not a test of its own but runs before its namesake to fill the rows.
class tst_SvgMatrix : public QObject
{
    Q_OBJECT

private slots:
    void defaultIsIdentity();
    void productOrder();
    void postAndPreForms();
    void invert();
    void singularRefusesToInvert_data();
    void singularRefusesToInvert();
    void rotationUsesShortPi();
    void toStringForms_data();
    void toStringForms();
    void parse_data();
    void parse();
    void rotateAboutCentreKeepsCentre();
    void parseRoundTrip();
    void writtenFormReadsAsTheGeneralReading_data();
    void writtenFormReadsAsTheGeneralReading();
    void writtenTransformsReadAsTheGeneralReading();
    void toQTransformMapsAlike();
};

void tst_SvgMatrix::defaultIsIdentity()
{
    const CSVGMatrix m;
    COMPARE_MATRIX(m, CSVGMatrix(1, 0, 0, 1, 0, 0));
    QVERIFY(m.isIdentity());
    QVERIFY(!CSVGMatrix(1, 0, 0, 1, 0.5, 0).isIdentity());
}

void tst_SvgMatrix::productOrder()
{
    // this x M applies M first: scale then move.
    CSVGMatrix m = CSVGMatrix::translation(10, 20);
    m.multiply(CSVGMatrix::scaling(2, 3));
    COMPARE_MATRIX(m, CSVGMatrix(2, 0, 0, 3, 10, 20));
    // Scaling takes (1, 1) to (2, 3) and the move then gives (12, 23). In the other order the
    // point would land on (22, 63).
    QCOMPARE(m.map(QPointF(1, 1)), QPointF(12, 23));

    // The general product formula, with all six numbers in play.
    CSVGMatrix p(1, 2, 3, 4, 5, 6);
    // Worked through: a = 1*7 + 3*8 = 31, b = 2*7 + 4*8 = 46, c = 1*9 + 3*10 = 39, d = 2*9 + 4*10
    // = 58, e = 1*11 + 3*12 + 5 = 52, f = 2*11 + 4*12 + 6 = 76.
    p.multiply(CSVGMatrix(7, 8, 9, 10, 11, 12));
    COMPARE_MATRIX(p, CSVGMatrix(31, 46, 39, 58, 52, 76));
}

void tst_SvgMatrix::postAndPreForms()
{
    // The pre forms multiply from the left, so the new step acts after what the matrix already
    // does: the move is not turned and stays (10, 0).
    CSVGMatrix pre = CSVGMatrix::rotation(90);
    pre.preTranslate(10, 0);
    COMPARE_MATRIX(pre, CSVGMatrix(0, 1, -1, 0, 10, 0));

    // The plain forms multiply from the right, so the new step acts on the point first. The move
    // is then turned with it, and (10, 0) becomes (0, 10).
    CSVGMatrix post = CSVGMatrix::rotation(90);
    post.translate(10, 0);
    COMPARE_MATRIX(post, CSVGMatrix(0, 1, -1, 0, 0, 10));

    CSVGMatrix scaled = CSVGMatrix::translation(5, 0);
    scaled.scale(2, 3);
    COMPARE_MATRIX(scaled, CSVGMatrix(2, 0, 0, 3, 5, 0));
    // Scaling after the move stretches the move too, 5 * 2 = 10, whereas scale() above leaves it
    // at 5.
    CSVGMatrix preScaled = CSVGMatrix::translation(5, 0);
    preScaled.preScale(2, 3);
    COMPARE_MATRIX(preScaled, CSVGMatrix(2, 0, 0, 3, 10, 0));

    CSVGMatrix turned = CSVGMatrix::translation(5, 0);
    turned.rotate(90);
    COMPARE_MATRIX(turned, CSVGMatrix(0, 1, -1, 0, 5, 0));
    CSVGMatrix preTurned = CSVGMatrix::translation(5, 0);
    preTurned.preRotate(90);
    COMPARE_MATRIX(preTurned, CSVGMatrix(0, 1, -1, 0, 0, 5));
}

void tst_SvgMatrix::invert()
{
    // The determinant is 2*3 - 1*(-1) = 7. The point (3.5, -2) maps to (16, -6.5), and the inverse
    // has to bring it back.
    CSVGMatrix m(2, 1, -1, 3, 7, -4);
    CSVGMatrix inverse = m;
    QVERIFY(inverse.invert());
    const QPointF p(3.5, -2);
    const QPointF back = inverse.map(m.map(p));
    QVERIFY(near(back.x(), p.x()) && near(back.y(), p.y()));
    m.multiply(inverse);
    COMPARE_MATRIX(m, CSVGMatrix());

    CSVGMatrix t = CSVGMatrix::translation(10, 20);
    QVERIFY(t.invert());
    COMPARE_MATRIX(t, CSVGMatrix::translation(-10, -20));
}

void tst_SvgMatrix::singularRefusesToInvert_data()
{
    QTest::addColumn<CSVGMatrix>("m");
    QTest::addColumn<bool>("invertible");
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("plane onto a line") << CSVGMatrix(1, 1, 1, 1, 0, 0) << false;
    QTest::newRow("zero scale") << CSVGMatrix::scaling(0, 1) << false;
    // The determinant is 5e-7 * 1e-6 = 5e-13 here and 2e-12 in the next row, so the threshold has
    // to lie between the two.
    QTest::newRow("determinant below the threshold") << CSVGMatrix(5e-7, 0, 0, 1e-6, 0, 0) << false;
    QTest::newRow("determinant just above") << CSVGMatrix(2e-6, 0, 0, 1e-6, 0, 0) << true;
    // An infinite or NaN entry needs a check of its own: the determinant is infinite in this row
    // and a harmless looking 1 in the next, where only the translation is NaN.
    QTest::newRow("infinite entry") << CSVGMatrix(inf, 0, 0, 1, 0, 0) << false;
    QTest::newRow("NaN translation") << CSVGMatrix(1, 0, 0, 1, nan, 0) << false;
    // The determinant is 1e-200 * 1e200 = 1 and passes the threshold, but the translation of the
    // inverse would be -1e200 * 1e200, which no double holds. The result has to be checked as
    // well.
    QTest::newRow("inverse overflows") << CSVGMatrix(1e-200, 0, 0, 1e200, 1e200, 0) << false;
    // The determinant is -1, so the threshold applies to its magnitude.
    QTest::newRow("mirror") << CSVGMatrix::scaling(-1, 1) << true;
}

void tst_SvgMatrix::singularRefusesToInvert()
{
    QFETCH(CSVGMatrix, m);
    QFETCH(bool, invertible);
    // The query and the operation are held to the same answer, so a caller may ask first and then
    // invert.
    QCOMPARE(m.isInvertible(), invertible);
    CSVGMatrix inverse = m;
    QCOMPARE(inverse.invert(), invertible);
    // Text is compared because COMPARE_MATRIX would fail on the rows with NaN or infinity even for
    // an untouched matrix.
    if (!invertible)
        QCOMPARE(inverse.toString(), m.toString()); // left as it was
}

void tst_SvgMatrix::rotationUsesShortPi()
{
    // pi is taken as 3.1415926: cos 90 degrees is about 2.7e-8, not 6e-17.
    const CSVGMatrix r = CSVGMatrix::rotation(90);
    // QCOMPARE is relative for doubles, so it is still strict at 2.7e-8, where near() would accept
    // any tiny number.
    QCOMPARE(r.a, std::cos(90 * 3.1415926 / 180));
    QVERIFY(r.a > 1e-8);
    // sin 90 degrees is then just below 1, which truncation does not round up.
    QVERIFY(r.b < 1.0);
    // The sine falls short of 1 by about 3.6e-16, which is why the text says 1.000000 and not the
    // plain 1 of a whole number. The cosine of 2.7e-8 is written as 0.
    QCOMPARE(r.toString(), QStringLiteral("matrix(0,1.000000,-1.000000,0,0,0)"));
}

void tst_SvgMatrix::toStringForms_data()
{
    QTest::addColumn<CSVGMatrix>("matrix");
    QTest::addColumn<QString>("text");
    QTest::newRow("identity") << CSVGMatrix() << "matrix(1,0,0,1,0,0)";
    // Equal to the identity: written as the identity, without a sign.
    QTest::newRow("identity with negative zeros")
        << CSVGMatrix(1, -0.0, -0.0, 1, -0.0, -0.0) << "matrix(1,0,0,1,0,0)";
    QTest::newRow("near the identity")
        << CSVGMatrix(1, 0, 0, 1, 0.00001, 0) << "matrix(1,0,0,1,0,0)";
    QTest::newRow("translate 10.5")
        << CSVGMatrix::translation(10.5, 0) << "matrix(1,0,0,1,10.500000,0)";
    // Closeness to a whole number counts only after cutting toward zero: -3.00005 is 0.00005
    // beyond -3 and is written -3, but 2.99999 cuts to 2 and keeps its decimals.
    QTest::newRow("negative and truncated")
        << CSVGMatrix(-1, 0.25, 2.99999, -3.00005, 1e-5, -1234.5)
        << "matrix(-1,0.250000,2.999990,-3,0,-1234.500000)";
}

void tst_SvgMatrix::toStringForms()
{
    QFETCH(CSVGMatrix, matrix);
    QFETCH(QString, text);
    QCOMPARE(matrix.toString(), text);
}

void tst_SvgMatrix::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CSVGMatrix>("expected");

    const CSVGMatrix identity;
    auto rotated = [](double angle) { return CSVGMatrix::rotation(angle); };
    // A list of functions is a product from left to right, so the expected matrix is built with
    // the plain forms in the order of the text.
    CSVGMatrix moveThenTurn = CSVGMatrix::translation(10, 20);
    moveThenTurn.rotate(90);
    CSVGMatrix moveThenScale = CSVGMatrix::translation(1, 2);
    moveThenScale.scale(2, 2);

    QTest::newRow("empty") << "" << identity;
    QTest::newRow("blanks only") << " \t\r\n " << identity;
    QTest::newRow("matrix") << "matrix(1,2,3,4,5,6)" << CSVGMatrix(1, 2, 3, 4, 5, 6);
    QTest::newRow("matrix, blanks") << "matrix(1 2 3 4 5 6)" << CSVGMatrix(1, 2, 3, 4, 5, 6);
    QTest::newRow("matrix, extra args ignored")
        << "matrix(1,2,3,4,5,6,7,8)" << CSVGMatrix(1, 2, 3, 4, 5, 6);
    QTest::newRow("matrix, missing args are 0") << "matrix(1,2)" << CSVGMatrix(1, 2, 0, 0, 0, 0);
    QTest::newRow("translate") << "translate(10,20)" << CSVGMatrix::translation(10, 20);
    QTest::newRow("translate, no ty") << "translate(7)" << CSVGMatrix::translation(7, 0);
    QTest::newRow("translate, units") << "translate(1in,50%)" << CSVGMatrix::translation(96, 0.5);
    QTest::newRow("translate, exponent")
        << "translate(1e2,-1.5E1)" << CSVGMatrix::translation(100, -15);
    QTest::newRow("scale one") << "scale(2)" << CSVGMatrix::scaling(2, 2);
    // A second factor of 0 or 0.00005 counts as absent and the first factor is used for both axes.
    // The row with 0.001 keeps its value, so the cut lies between those two.
    QTest::newRow("scale, sy 0") << "scale(2,0)" << CSVGMatrix::scaling(2, 2);
    QTest::newRow("scale, sy tiny") << "scale(2,0.00005)" << CSVGMatrix::scaling(2, 2);
    QTest::newRow("scale, sy small") << "scale(2,0.001)" << CSVGMatrix::scaling(2, 0.001);
    QTest::newRow("scale two") << "scale(2,-3)" << CSVGMatrix::scaling(2, -3);
    QTest::newRow("rotate") << "rotate(90)" << rotated(90);
    // The translation is the centre minus the turned centre: (50, 50) - (-50, 50) = (100, 0).
    QTest::newRow("rotate about centre")
        << "rotate(90,50,50)" << CSVGMatrix(rotated(90).a, 1, -1, rotated(90).d, 100, 0);
    QTest::newRow("skewX") << "skewX(45)"
                           << CSVGMatrix(1, 0, std::tan(45 * 3.1415926 / 180), 1, 0, 0);
    QTest::newRow("skewY") << "skewY(45)"
                           << CSVGMatrix(1, std::tan(45 * 3.1415926 / 180), 0, 1, 0, 0);
    QTest::newRow("list, blanks") << "translate(10,20) rotate(90)" << moveThenTurn;
    QTest::newRow("list, line breaks") << "\n translate(10,20)\n\trotate(90)\n" << moveThenTurn;
    QTest::newRow("list, comma") << "translate(1,2), scale(2)" << moveThenScale;
    QTest::newRow("list, comma no blank") << "translate(1,2),scale(2)" << moveThenScale;
    QTest::newRow("blank before paren") << "translate (10,20)" << CSVGMatrix::translation(10, 20);
    QTest::newRow("tab inside is no separator")
        << "translate(1,\t2)" << CSVGMatrix::translation(1, 2);
    // A blank may stand between name and parenthesis, as in the row above, but a tab there keeps
    // the function from being recognised.
    QTest::newRow("tab after name") << "translate\t(1,2)" << identity;
    // Malformed texts leave the matrix as far as it got.
    QTest::newRow("no closing paren") << "translate(5,5" << identity;
    QTest::newRow("second without paren")
        << "translate(5,5)scale(2" << CSVGMatrix::translation(5, 5);
    QTest::newRow("upper-case name") << "Translate(5,5)" << identity;
    QTest::newRow("unknown name skipped")
        << "foo(1) translate(3,4)" << CSVGMatrix::translation(3, 4);
    QTest::newRow("long unknown name")
        << QString(127, QLatin1Char('x')) + "(1) translate(1,2)" << CSVGMatrix::translation(1, 2);
    QTest::newRow("bad numbers") << "translate(a,b)" << identity;
    QTest::newRow("plus sign reads 0") << "translate(+5,5)" << CSVGMatrix::translation(0, 5);
    QTest::newRow("only parens") << "()()" << identity;
    QTest::newRow("stray close paren") << ")translate(1,1)" << CSVGMatrix::translation(1, 1);
    // Nothing non-finite reaches a matrix.
    QTest::newRow("huge angle") << "rotate(1e308)" << CSVGMatrix::rotation(std::fmod(1e308, 360.0));
    // Only the number that overflows becomes 0; the 2 beside it is kept.
    QTest::newRow("overflowing number") << "translate(1e400,2)" << CSVGMatrix::translation(0, 2);
    // Here 1e300 * 1e300 overflows in the product, and the expected result is the identity, not
    // the first matrix of the list.
    QTest::newRow("overflowing product") << "matrix(1e300,0,0,1e300,0,0) scale(1e300)" << identity;
}

void tst_SvgMatrix::parse()
{
    QFETCH(QString, text);
    QFETCH(CSVGMatrix, expected);
    // Starting from nines proves that parse() replaces the matrix, even for an empty text that has
    // to give the identity.
    CSVGMatrix m(9, 9, 9, 9, 9, 9);
    m.parse(text);
    COMPARE_MATRIX(m, expected);
}

void tst_SvgMatrix::rotateAboutCentreKeepsCentre()
{
    CSVGMatrix m;
    m.parse(QStringLiteral("rotate(90,50,50)"));
    const QPointF centre = m.map(QPointF(50, 50));
    QVERIFY(near(centre.x(), 50) && near(centre.y(), 50));
    // A point 10 to the right of the centre ends 10 below it, as y grows downward.
    const QPointF p = m.map(QPointF(60, 50));
    QVERIFY(near(p.x(), 50) && near(p.y(), 60));

    CSVGMatrix composed;
    composed.parse(QStringLiteral("translate(50,50) rotate(90) translate(-50,-50)"));
    COMPARE_MATRIX(m, composed);
}

void tst_SvgMatrix::parseRoundTrip()
{
    CSVGMatrix m;
    m.parse(QStringLiteral("matrix(1,0,0,1,10,20)"));
    QCOMPARE(m.toString(), QStringLiteral("matrix(1,0,0,1,10,20)"));

    CSVGMatrix n;
    // The turn gives entries that six decimals cannot hold, so this round trip is compared within
    // the tolerance and not as text.
    n.parse(QStringLiteral("translate(3.25,-7) rotate(30) scale(2,0.5)"));
    CSVGMatrix back;
    back.parse(n.toString());
    COMPARE_MATRIX(back, n);
}

void tst_SvgMatrix::writtenFormReadsAsTheGeneralReading_data()
{
    QTest::addColumn<QString>("text");
    // The forms toString writes, at their edges.
    QTest::newRow("identity") << "matrix(1,0,0,1,0,0)";
    QTest::newRow("a move") << "matrix(1,0,0,1,3,-2)";
    QTest::newRow("six decimals")
        << "matrix(0.866025,0.500000,-0.500000,0.866025,-1234.500000,98765.432109)";
    QTest::newRow("negative zeros") << "matrix(-0,-0,-0,-0,-0,-0)";
    QTest::newRow("negative below one") << "matrix(-0.000101,1,0,-0.999999,0,-0.5)";
    QTest::newRow("int limits") << "matrix(1,0,0,1,-2147483648,2147483647)";
    QTest::newRow("past the int range") << "matrix(1,0,0,1,-2147483648.500000,4294967296.000000)";
    QTest::newRow("longest six-decimal numbers")
        << "matrix(1,0,0,1,-999999999999.999999,999999999999.999999)";
    // The names count the whole digits plus five fraction digits: 14 + 5 = 19 here, 15 + 5 = 20 in
    // the next row. Nineteen digits fit an unsigned 64-bit integer in any case; twenty may not,
    // the largest being 18446744073709551615.
    QTest::newRow("nineteen digits read") << "matrix(1,0,0,1,99999999999999.999999,-0.1)";
    QTest::newRow("twenty digits read") << "matrix(1,0,0,1,999999999999999.999999,0)";
    QTest::newRow("twenty whole digits") << "matrix(1,0,0,1,18446744073709551615,0)";
    QTest::newRow("largest double written")
        << "matrix(1,0,0,1," + QString::number(std::numeric_limits<double>::max(), 'f', 6) + ",0)";
    QTest::newRow("fraction digits past five") << "matrix(1.123456789012,0,0,1,0.000009,0)";
    // Near misses the general reading reads otherwise than digit by digit.
    QTest::newRow("exponent") << "matrix(1,0,0,1,1e3,2)";
    QTest::newRow("exponent, negative") << "matrix(1,0,0,1,1.5E-2,2)";
    QTest::newRow("units") << "matrix(1,0,0,1,3%,1in)";
    QTest::newRow("plus sign") << "matrix(1,0,0,1,+3,2)";
    QTest::newRow("point without digits") << "matrix(1.,0,0,1,.5,0)";
    QTest::newRow("lone minus") << "matrix(1,0,0,1,-,2)";
    QTest::newRow("blanks") << "matrix(1, 0, 0, 1, 3, 2)";
    QTest::newRow("leading blank") << " matrix(1,0,0,1,3,2)";
    QTest::newRow("trailing blank") << "matrix(1,0,0,1,3,2) ";
    QTest::newRow("a second function") << "matrix(1,0,0,1,3,2)translate(1,1)";
    QTest::newRow("five numbers") << "matrix(1,0,0,1,3)";
    QTest::newRow("seven numbers") << "matrix(1,0,0,1,3,2,5)";
    QTest::newRow("no closing paren") << "matrix(1,0,0,1,3,2";
    QTest::newRow("upper case") << "Matrix(1,0,0,1,3,2)";
    QTest::newRow("a translation") << "translate(3,2)";
}

void tst_SvgMatrix::writtenFormReadsAsTheGeneralReading()
{
    // The table has no expected matrix: the general reading is the reference, whatever it makes of
    // the text.
    QFETCH(QString, text);
    compareWithGeneralReading(text);
}

void tst_SvgMatrix::writtenTransformsReadAsTheGeneralReading()
{
    // A fixed seed repeats the same sequence of draws on each run, so a failure can be reproduced.
    QRandomGenerator random(117);
    // Numbers of every form the writer has: whole, near whole, six
    // decimals, past the int range, past the six-decimal range.
    const auto number = [&random]() -> double {
        const double unit = random.generateDouble() * 2.0 - 1.0;
        switch (random.bounded(8)) {
        case 0:
            return double(random.bounded(-5000, 5000));
        case 1:
            // Lands up to 2e-4 on either side of a whole number, around the small distances that
            // toString() drops.
            return std::round(unit * 1000.0) + unit * 2e-4;
        case 2:
            return unit;
        case 3:
            return unit * 1e5;
        case 4:
            // Goes beyond 2147483647 in some draws and stays below it in others, so both sides of
            // the int limit occur.
            return unit * 3e9;
        case 5:
            return unit * 1e12;
        case 6:
            return unit * std::pow(10.0, random.bounded(13, 25));
        default:
            return std::ldexp(unit, random.bounded(-30, 30));
        }
    };
    for (int i = 0; i < 20000; ++i) {
        CSVGMatrix m;
        switch (i % 3) {
        case 0: // a move, a drag or a nudge
            m = CSVGMatrix::translation(number(), number());
            break;
        case 1: // a turn about a point, then a move
            m = CSVGMatrix::rotation(random.generateDouble() * 720.0 - 360.0);
            m.preTranslate(number(), number());
            break;
        default:
            m = CSVGMatrix(number(), number(), number(), number(), number(), number());
            break;
        }
        compareWithGeneralReading(m.toString());
        // Without this the loop would go on after a failure in the helper and could report
        // thousands of mismatches.
        if (QTest::currentTestFailed())
            return;
    }
}

void tst_SvgMatrix::toQTransformMapsAlike()
{
    CSVGMatrix m;
    // Turn, skew and uneven scale together make b and c differ, so swapping them on the way to
    // QTransform would move the mapped point.
    m.parse(QStringLiteral("translate(3,4) rotate(30) skewX(10) scale(2,3)"));
    const QPointF p(1.5, -2.5);
    const QPointF viaQt = m.toQTransform().map(p);
    const QPointF own = m.map(p);
    QVERIFY(near(viaQt.x(), own.x()) && near(viaQt.y(), own.y()));
}

ZORBIX_TEST_MAIN(tst_SvgMatrix)
#include "tst_svgmatrix.moc"
