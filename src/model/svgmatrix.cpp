#include "model/svgmatrix.h"

#include "model/svgconfig.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

double radians(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    // Beyond this no fraction of a turn is left in the number, and the
    // product below could overflow to inf (whose cosine is NaN).
    if (std::fabs(degrees) > 1e15)
        degrees = std::fmod(degrees, 360.0);
    return degrees * CSVGMatrix::Pi / 180.0;
}

bool isFinite(const CSVGMatrix &m)
{
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d)
        && std::isfinite(m.e) && std::isfinite(m.f);
}

constexpr int kMaxArguments = 6;
constexpr int kMaxNameLength = 128;

bool isFunctionSeparator(QChar ch)
{
    return ch == QLatin1Char('(') || ch == QLatin1Char(',') || ch == QLatin1Char(')')
        || ch == QLatin1Char(' ');
}

// Digits read into one integer below: up to 19 it never leaves 64 bits, so
// the value is the very one CSVGConfig::parseLength computes from them.
constexpr int kMaxWrittenDigits = 19;

bool isDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

// A number as CSVGConfig::appendNumberText writes it, "-"? digits ("."
// digits)?, read as parseLength reads it: the first LengthFractionDigits
// fraction digits counted, the rest passed over. p moves past it; false
// for any other form or more digits than kMaxWrittenDigits.
bool readWrittenNumber(const char16_t *&p, const char16_t *end, double &value)
{
    double sign = 1.0;
    if (p != end && *p == u'-') {
        sign = -1.0;
        ++p;
    }
    quint64 n = 0;
    const char16_t *const whole = p;
    for (; p != end && isDigit(*p); ++p)
        n = n * 10u + quint64(*p - u'0');
    int digits = int(p - whole);
    if (digits == 0 || digits > kMaxWrittenDigits)
        return false;
    double divisor = 1.0;
    if (p != end && *p == u'.') {
        ++p;
        const char16_t *const fraction = p;
        for (; p != end && isDigit(*p); ++p) {
            if (p - fraction < CSVGConfig::LengthFractionDigits) {
                n = n * 10u + quint64(*p - u'0');
                divisor *= 10.0;
                ++digits;
            }
        }
        if (p == fraction || digits > kMaxWrittenDigits)
            return false;
    }
    value = sign * static_cast<double>(n) / divisor;
    return true;
}

// The shortest text toString writes: six one-digit numbers.
constexpr int kShortestWritten = 19;

// m := the matrix of a text exactly in the form toString writes,
// "matrix(a,b,c,d,e,f)" and nothing around it, as the general reading
// reads it; false, m untouched, for any other text. Kept out of parse(), so
// that the texts it turns away (none, or a file's own) cost parse() little.
Q_NEVER_INLINE bool readWrittenForm(const QString &text, CSVGMatrix &m)
{
    static constexpr char16_t head[] = u"matrix(";
    constexpr int headLength = int(std::size(head)) - 1;
    const char16_t *p = reinterpret_cast<const char16_t *>(text.constData());
    const char16_t *const end = p + text.size();
    if (text.size() < kShortestWritten || !std::equal(head, head + headLength, p))
        return false;
    p += headLength;
    double values[6];
    for (int i = 0; i < 6; ++i) {
        if (!readWrittenNumber(p, end, values[i]) || p == end || *p != (i < 5 ? u',' : u')'))
            return false;
        ++p;
    }
    if (p != end)
        return false;
    // As the general reading: the identity times the function's matrix.
    // Numbers of at most 19 digits: the product stays finite.
    m = CSVGMatrix::product(
        CSVGMatrix(), CSVGMatrix(values[0], values[1], values[2], values[3], values[4], values[5]));
    return true;
}

} // namespace

CSVGMatrix::CSVGMatrix(double a, double b, double c, double d, double e, double f)
    : a(a)
    , b(b)
    , c(c)
    , d(d)
    , e(e)
    , f(f)
{
}

void CSVGMatrix::multiply(const CSVGMatrix &m)
{
    *this = product(*this, m);
}

CSVGMatrix CSVGMatrix::product(const CSVGMatrix &l, const CSVGMatrix &r)
{
    return CSVGMatrix(l.a * r.a + l.c * r.b, l.b * r.a + l.d * r.b, l.a * r.c + l.c * r.d,
                      l.b * r.c + l.d * r.d, l.a * r.e + l.c * r.f + l.e,
                      l.b * r.e + l.d * r.f + l.f);
}

namespace {

bool inverse(const CSVGMatrix &m, CSVGMatrix &out)
{
    const double determinant = m.a * m.d - m.b * m.c;
    if (!(std::fabs(determinant) > CSVGMatrix::SingularDeterminant) || !std::isfinite(determinant))
        return false;
    const double k = 1.0 / determinant;
    out = CSVGMatrix(k * m.d, -k * m.b, -k * m.c, k * m.a, k * (m.c * m.f - m.d * m.e),
                     k * (m.b * m.e - m.a * m.f));
    return std::isfinite(out.a) && std::isfinite(out.b) && std::isfinite(out.c)
        && std::isfinite(out.d) && std::isfinite(out.e) && std::isfinite(out.f);
}

} // namespace

bool CSVGMatrix::isInvertible() const
{
    CSVGMatrix unused;
    return inverse(*this, unused);
}

bool CSVGMatrix::invert()
{
    CSVGMatrix result;
    if (!inverse(*this, result))
        return false;
    *this = result;
    return true;
}

void CSVGMatrix::rotate(double angle)
{
    multiply(rotation(angle));
}

void CSVGMatrix::scale(double sx, double sy)
{
    multiply(scaling(sx, sy));
}

void CSVGMatrix::translate(double tx, double ty)
{
    multiply(translation(tx, ty));
}

void CSVGMatrix::preRotate(double angle)
{
    *this = product(rotation(angle), *this);
}

void CSVGMatrix::preScale(double sx, double sy)
{
    *this = product(scaling(sx, sy), *this);
}

void CSVGMatrix::preTranslate(double tx, double ty)
{
    *this = product(translation(tx, ty), *this);
}

QString CSVGMatrix::toString() const
{
    // What an ungrouping writes for every piece of a group without a
    // transform: one static text, so that thousands of pieces hold no text of
    // their own and dropping or replacing it later frees nothing.
    if (isIdentity())
        return QStringLiteral("matrix(1,0,0,1,0,0)");
    // The numbers written straight into one reused text, then one
    // allocation of the exact size: a paste or a move writes it for each
    // piece.
    thread_local QString scratch;
    scratch.resize(0);
    scratch += QLatin1String("matrix(");
    const double values[] = { a, b, c, d, e, f };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        if (i > 0)
            scratch += QLatin1Char(',');
        CSVGConfig::appendNumberText(scratch, values[i]);
    }
    scratch += QLatin1Char(')');
    return QString(scratch.constData(), scratch.size());
}

void CSVGMatrix::parse(const QString &text)
{
    // Almost every transform read again is one this program wrote (a move,
    // its undo and redo write thousands): that form is read straight, to the
    // same values as the general reading.
    if (text.size() < kShortestWritten) {
        parseAnyForm(text);
        return;
    }
    if (!readWrittenForm(text, *this))
        parseAnyForm(text);
}

void CSVGMatrix::parseAnyForm(const QString &text)
{
    *this = CSVGMatrix();
    // Most pieces have no transform at all.
    if (text.isEmpty())
        return;
    const int length = text.size();
    int start = 0;
    while (start < length && CSVGConfig::isXmlSpace(text.at(start)))
        ++start;
    // Each function ends at its ")"; text after the last ")" is ignored.
    // Read in place: every transform written is read again, thousands of
    // them per command.
    for (int close = text.indexOf(QLatin1Char(')'), start); close >= 0;
         close = text.indexOf(QLatin1Char(')'), start)) {
        applyFunction(QStringView(text).mid(start, close - start));
        start = close + 1;
        while (start < length && CSVGConfig::isXmlSpace(text.at(start)))
            ++start;
    }
    // A list whose product overflows places nothing anywhere sensible.
    if (!isFinite(*this))
        *this = CSVGMatrix();
}

void CSVGMatrix::applyFunction(QStringView piece)
{
    // Tokens are separated by "(", ",", ")" and blanks only; empty tokens fall
    // away, so separators before the name (", scale(2)") do no harm.
    QVarLengthArray<QStringView, kMaxArguments + 2> tokens;
    int tokenStart = -1;
    for (int i = 0; i <= piece.size(); ++i) {
        const bool separator = i == piece.size() || isFunctionSeparator(piece.at(i));
        if (separator) {
            if (tokenStart >= 0)
                tokens.append(piece.mid(tokenStart, i - tokenStart));
            tokenStart = -1;
            if (tokens.size() > kMaxArguments)
                break;
        } else if (tokenStart < 0) {
            tokenStart = i;
        }
    }
    if (tokens.isEmpty() || tokens.first().size() >= kMaxNameLength)
        return;

    const QStringView name = tokens.first();
    double p[kMaxArguments] = {};
    const int count = std::min<int>(int(tokens.size()) - 1, kMaxArguments);
    for (int i = 0; i < count; ++i)
        p[i] = CSVGConfig::parseLength(tokens.at(i + 1));

    if (name == QLatin1String("matrix")) {
        multiply(CSVGMatrix(p[0], p[1], p[2], p[3], p[4], p[5]));
    } else if (name == QLatin1String("translate")) {
        translate(p[0], p[1]);
    } else if (name == QLatin1String("scale")) {
        const double sy = (p[1] > -0.0001 && p[1] < 0.0001) ? p[0] : p[1];
        scale(p[0], sy);
    } else if (name == QLatin1String("rotate")) {
        // rotate(a, cx, cy) turns about (cx, cy); without a centre cx = cy = 0.
        translate(p[1], p[2]);
        rotate(p[0]);
        translate(-p[1], -p[2]);
    } else if (name == QLatin1String("skewX")) {
        multiply(CSVGMatrix(1, 0, std::tan(radians(p[0])), 1, 0, 0));
    } else if (name == QLatin1String("skewY")) {
        multiply(CSVGMatrix(1, std::tan(radians(p[0])), 0, 1, 0, 0));
    }
}

QPointF CSVGMatrix::map(const QPointF &p) const
{
    return QPointF(a * p.x() + c * p.y() + e, b * p.x() + d * p.y() + f);
}

QPainterPath CSVGMatrix::map(const QPainterPath &path) const
{
    if (isIdentity())
        return path;
    return toQTransform().map(path);
}

bool CSVGMatrix::isIdentity() const
{
    return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && e == 0.0 && f == 0.0;
}

QTransform CSVGMatrix::toQTransform() const
{
    // QTransform's (m11, m12, m21, m22, dx, dy) is the same order as SVG's.
    return QTransform(a, b, c, d, e, f);
}

CSVGMatrix CSVGMatrix::rotation(double angle)
{
    const double r = radians(angle);
    const double cosine = std::cos(r);
    const double sine = std::sin(r);
    return CSVGMatrix(cosine, sine, -sine, cosine, 0, 0);
}

CSVGMatrix CSVGMatrix::scaling(double sx, double sy)
{
    return CSVGMatrix(sx, 0, 0, sy, 0, 0);
}

CSVGMatrix CSVGMatrix::translation(double tx, double ty)
{
    return CSVGMatrix(1, 0, 0, 1, tx, ty);
}
