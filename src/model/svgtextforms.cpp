#include "geometry/truncatedint.h"
#include "model/svgconfig.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Truncation toward zero for the integer crossing test, kept within 32 bits so
// that the 64-bit products cannot overflow.
qint64 truncated32(double x)
{
    return truncatedInt(x);
}

int quadrant(const QPointF &v, const QPointF &p)
{
    if (v.x() >= p.x())
        return v.y() >= p.y() ? 0 : 3;
    return v.y() >= p.y() ? 1 : 2;
}

bool windingContains(const QPointF *vertices, int count, const QPointF &p)
{
    if (count <= 0)
        return false;
    int q = quadrant(vertices[count - 1], p);
    int w = 0;
    for (int i = 0; i < count; ++i) {
        const QPointF &prev = vertices[i == 0 ? count - 1 : i - 1];
        const QPointF &cur = vertices[i];
        const int c = quadrant(cur, p);
        if (c == q) {
            // same quadrant
        } else if (c == (q + 1) % 4) {
            w += 1;
        } else if (q == (c + 1) % 4) {
            w -= 1;
        } else {
            // Opposite quadrant: which side of the point the edge passes.
            const qint64 x1 = truncated32(prev.x());
            const qint64 y1 = truncated32(prev.y());
            const qint64 x2 = truncated32(cur.x());
            const qint64 y2 = truncated32(cur.y());
            const qint64 dx = x1 - x2;
            const qint64 dy = y1 - y2;
            const qint64 s = dy * truncated32(p.x() - prev.x()) + dx * (y1 - truncated32(p.y()));
            w += s > 0 ? 2 : -2;
        }
        q = c;
    }
    return w != 0;
}

bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// Room for the longest number numberText writes in its own digits: a sign,
// twelve digits, the point and six decimals.
constexpr int NumberTextCapacity = 24;
// Below this the six decimals of a number, counted in millionths, fit 64 bits.
constexpr double OwnDigitsLimit = 1e12;

// Writes the digits of value (below 1e19) and returns the end.
char *writeDigits(quint64 value, char *out)
{
    char reversed[20];
    int count = 0;
    do {
        reversed[count++] = char('0' + value % 10u);
        value /= 10u;
    } while (value != 0);
    while (count > 0)
        *out++ = reversed[--count];
    return out;
}

// |x| in millionths, as QString::number(x, 'f', 6) rounds it: the exact
// binary value rounded half away from zero. x is finite and its size below
// OwnDigitsLimit.
quint64 millionthsOf(double x)
{
    x = std::fabs(x);
    // x = mantissa * 2^(exponent - 53), mantissa an integer of 53 bits: the
    // millionths are mantissa * 10^6 shifted right, exactly in 128 bits.
    int exponent = 0;
    const double fraction = std::frexp(x, &exponent);
    const auto mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * 1000000u;
    if (shift <= 0)
        return static_cast<quint64>(scaled << -shift);
    if (shift >= 128)
        return 0;
    const unsigned __int128 whole = scaled >> shift;
    const unsigned __int128 rest = scaled - (whole << shift);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
    return static_cast<quint64>(whole) + (rest >= half ? 1u : 0u);
}

// x in fixed notation with six decimals, as QString::number(x, 'f', 6)
// writes it. Writing the digits here spares the general conversion, which
// long point lists spend most of their writing time in. x is finite and its
// size below OwnDigitsLimit; returns the end.
char *writeSixDecimals(double x, char *out)
{
    if (x < 0.0)
        *out++ = '-';
    const quint64 millionths = millionthsOf(x);
    out = writeDigits(millionths / 1000000u, out);
    *out++ = '.';
    quint64 decimals = millionths % 1000000u;
    for (int i = 5; i >= 0; --i) {
        out[i] = char('0' + decimals % 10u);
        decimals /= 10u;
    }
    return out + 6;
}

} // namespace

QString CSVGConfig::numberText(double x)
{
    QString text;
    appendNumberText(text, x);
    return text;
}

void CSVGConfig::appendNumberText(QString &text, double x)
{
    char buffer[NumberTextCapacity];
    char *end = buffer;
    // "nan" or "inf" in a file is unreadable to every SVG reader.
    if (!std::isfinite(x)) {
        *end++ = '0';
    } else {
        const bool inIntRange = x > static_cast<double>(std::numeric_limits<int>::min()) - 1.0
            && x < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
        const int t = inIntRange ? static_cast<int>(x) : 0;
        if (inIntRange && std::fabs(x - t) <= 0.0001) {
            if (t < 0)
                *end++ = '-';
            end = writeDigits(quint64(std::llabs(qint64(t))), end);
        } else if (std::fabs(x) < OwnDigitsLimit) {
            end = writeSixDecimals(x, end);
        } else {
            text += QString::number(x, 'f', 6);
            return;
        }
    }
    text.append(QLatin1String(buffer, int(end - buffer)));
}

double CSVGConfig::writtenNumber(double x)
{
    if (!std::isfinite(x))
        return 0.0;
    const bool inIntRange = x > static_cast<double>(std::numeric_limits<int>::min()) - 1.0
        && x < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
    const int t = inIntRange ? static_cast<int>(x) : 0;
    if (inIntRange && std::fabs(x - t) <= 0.0001)
        return double(t);
    if (!(std::fabs(x) < OwnDigitsLimit))
        return parseLength(numberText(x));
    // Six decimals written (writeSixDecimals), five read (parseLength): the
    // millionths without their last digit, divided as parseLength divides.
    const double sign = x < 0.0 ? -1.0 : 1.0;
    return sign * static_cast<double>(millionthsOf(x) / 10u) / 100000.0;
}

QString CSVGConfig::lengthNumberText(double millimetres)
{
    // "inf" or "nan" in a file is unreadable to every SVG reader.
    if (!std::isfinite(millimetres))
        return QStringLiteral("0");
    // Fixed notation with as many decimals as a length is read back with:
    // never an exponent (a reader that stops at the "e" would take a 1.6 km
    // page for 1.6 mm) and never rounded to a count of significant digits
    // (a page of 123456.75 mm written "123457mm" moves every y of the job).
    QString text = QString::number(millimetres, 'f', LengthFractionDigits);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text;
}

QString CSVGConfig::millimetreText(double millimetres)
{
    return lengthNumberText(millimetres) + QLatin1String("mm");
}

QString CSVGConfig::intText(int value)
{
    return QString::number(value);
}

double CSVGConfig::parseLength(const QString &text)
{
    return parseLength(QStringView(text));
}

double CSVGConfig::parseLength(QStringView text)
{
    const int length = int(text.size());
    if (length == 0)
        return 0.0;

    int i = 0;
    while (i < length && isXmlSpace(text.at(i)))
        ++i;
    double sign = 1.0;
    if (i < length && text.at(i) == QLatin1Char('-')) {
        sign = -1.0;
        ++i;
    }

    // Digits are gathered into one integer; digits that no longer fit scale
    // the result instead (integer part) or are dropped (fraction), so that
    // absurdly long numbers never overflow.
    constexpr quint64 kLimit = (std::numeric_limits<quint64>::max() - 9) / 10;
    quint64 n = 0;
    double overflowScale = 1.0;
    double divisor = 1.0;
    for (; i < length && isAsciiDigit(text.at(i)); ++i) {
        if (n <= kLimit)
            n = n * 10 + static_cast<quint64>(text.at(i).unicode() - '0');
        else
            overflowScale *= 10.0;
    }
    if (i < length && text.at(i) == QLatin1Char('.'))
        ++i;
    for (int fractionDigits = 0;
         i < length && fractionDigits < LengthFractionDigits && isAsciiDigit(text.at(i));
         ++i, ++fractionDigits) {
        if (n <= kLimit) {
            n = n * 10 + static_cast<quint64>(text.at(i).unicode() - '0');
            divisor *= 10.0;
        }
    }

    while (i < length) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('%') || ch == QLatin1Char('e') || ch == QLatin1Char('E')
            || ch == QLatin1Char('i') || ch == QLatin1Char('p') || ch == QLatin1Char('P'))
            break;
        ++i;
    }

    double value = sign * static_cast<double>(n) * overflowScale / divisor;
    if (i >= length)
        return std::isfinite(value) ? value : 0.0;

    const QChar unit = text.at(i);
    const QChar next = i + 1 < length ? text.at(i + 1) : QChar();
    if (unit == QLatin1Char('e') && next == QLatin1Char('m')) {
        value *= 16.0;
    } else if ((unit == QLatin1Char('e') || unit == QLatin1Char('E')) && next != QLatin1Char('m')) {
        bool ok = false;
        const int exponent = text.mid(i + 1).toString().toInt(&ok);
        if (ok) {
            value *= std::pow(10.0, exponent);
        } else {
            // An exponent followed by a unit ("1.60717e+06mm"): the unit
            // belongs to the length, not to the exponent.
            int j = i + 1;
            double exponentSign = 1.0;
            if (j < length && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-'))) {
                exponentSign = text.at(j) == QLatin1Char('-') ? -1.0 : 1.0;
                ++j;
            }
            const int digitsStart = j;
            double digits = 0.0;
            for (; j < length && isAsciiDigit(text.at(j)); ++j)
                digits = std::min(digits * 10.0 + (text.at(j).unicode() - '0'), 100000.0);
            if (j > digitsStart && j < length
                && ((text.at(j).isLetter() && text.at(j).toLower() != QLatin1Char('e'))
                    || text.at(j) == QLatin1Char('%')))
                value *= std::pow(10.0, exponentSign * digits);
        }
    } else if (unit == QLatin1Char('i') && next == QLatin1Char('n')) {
        value *= 96.0;
    } else if (unit == QLatin1Char('p') && next == QLatin1Char('t')) {
        value *= pixelsPerPoint();
    } else if (unit == QLatin1Char('%')) {
        value /= 100.0;
    }
    // "1e400" is no length a field can hold: unreadable, so 0.
    return std::isfinite(value) ? value : 0.0;
}

int CSVGConfig::parseLengthInt(const QString &text)
{
    return parseLengthInt(QStringView(text));
}

int CSVGConfig::parseLengthInt(QStringView text)
{
    if (text.isEmpty())
        return 0;
    return truncatedInt(parseLength(text));
}

QString CSVGConfig::lengthText(double millimetres, bool hideUnit, int unit, int precision)
{
    const bool inches = unit == 1;
    const double value = inches ? millimetres / 25.4 : millimetres;
    const QString word
        = hideUnit ? QString() : (inches ? QStringLiteral("in") : QStringLiteral("mm"));
    return QString::number(value, 'f', precision) + QLatin1Char(' ') + word;
}

QString CSVGConfig::urlRefId(const QString &text)
{
    QString id = text;
    const int hash = id.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        id = id.mid(hash + 1);
    const int close = id.indexOf(QLatin1Char(')'));
    if (close >= 0)
        id.truncate(close);
    return id;
}

QStringList CSVGConfig::split(const QString &text, const QString &delimiters)
{
    QStringList pieces;
    int start = -1;
    for (int i = 0; i <= text.size(); ++i) {
        if (i == text.size() || delimiters.contains(text.at(i))) {
            if (start >= 0)
                pieces.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return pieces;
}

QString CSVGConfig::replaceAll(const QString &text, const QString &search,
                               const QString &replacement)
{
    if (search.isEmpty())
        return text;
    QString result;
    int from = 0;
    for (int found = text.indexOf(search, from); found >= 0; found = text.indexOf(search, from)) {
        result += text.midRef(from, found - from);
        result += replacement;
        from = found + search.size();
    }
    result += text.midRef(from);
    return result;
}

QString CSVGConfig::timestampText()
{
    const qint64 stamp = static_cast<qint64>(instance().m_stampCounter.fetch_add(1)) + 1;
    return QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("MMddhhmmss"))
        + QString::number(stamp);
}

bool CSVGConfig::pointInPolygon(const QVector<QPointF> &polygon, const QPointF &point)
{
    return windingContains(polygon.constData(), polygon.size(), point);
}

bool CSVGConfig::pointInPolygon(const QList<QPointF> &polygon, const QPointF &point)
{
    const QVector<QPointF> vertices = polygon.toVector();
    return windingContains(vertices.constData(), vertices.size(), point);
}

void CSVGConfig::sidePoints(const QPointF &a, const QPointF &b, double d, QPointF &sideA,
                            QPointF &sideB)
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) {
        sideA = QPointF(0, 0);
        sideB = QPointF(0, 0);
        return;
    }
    const QPointF offset(d * dy / length, -d * dx / length);
    sideA = a + offset;
    sideB = b + offset;
}
