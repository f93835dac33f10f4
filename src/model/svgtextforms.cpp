#include "model/svgconfig.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero into an int, clamped to the int range (NaN gives 0),
// so that out-of-range values never reach an undefined conversion.
int truncatedInt(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

bool isAsciiDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

} // namespace

QString CSVGConfig::numberText(double x)
{
    const bool inIntRange = x > static_cast<double>(std::numeric_limits<int>::min()) - 1.0
        && x < static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
    if (inIntRange) {
        const int t = static_cast<int>(x);
        if (std::fabs(x - t) <= 0.0001)
            return QString::number(t);
    }
    return QString::number(x, 'f', 6);
}

QString CSVGConfig::intText(int value)
{
    return QString::number(value);
}

double CSVGConfig::parseLength(const QString &text)
{
    const int length = text.size();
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
    for (int fractionDigits = 0; i < length && fractionDigits < 5 && isAsciiDigit(text.at(i));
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
        return value;

    const QChar unit = text.at(i);
    const QChar next = i + 1 < length ? text.at(i + 1) : QChar();
    if (unit == QLatin1Char('e') && next == QLatin1Char('m')) {
        value *= 16.0;
    } else if ((unit == QLatin1Char('e') || unit == QLatin1Char('E')) && next != QLatin1Char('m')) {
        bool ok = false;
        const int exponent = text.mid(i + 1).toInt(&ok);
        if (ok)
            value *= std::pow(10.0, exponent);
    } else if (unit == QLatin1Char('i') && next == QLatin1Char('n')) {
        value *= 96.0;
    } else if (unit == QLatin1Char('p') && next == QLatin1Char('t')) {
        value *= pixelsPerPoint();
    } else if (unit == QLatin1Char('%')) {
        value /= 100.0;
    }
    return value;
}

int CSVGConfig::parseLengthInt(const QString &text)
{
    if (text.isEmpty())
        return 0;
    return truncatedInt(parseLength(text));
}
